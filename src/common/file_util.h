// Size texts of the item grids.
#ifndef COMMON_FILE_UTIL_H
#define COMMON_FILE_UTIL_H

#include <cstdint>

#include <wx/string.h>

// Static operations only; safe on any thread.
class FileUtil {
  public:
    virtual ~FileUtil() = default;

    // "%.1f B", "%.1f KB", "%.1f MB" or "%.1f GB" of a byte count, in steps of 1024: the
    // largest unit in which the count is at least 1 (GB for anything larger).
    static wxString FormatSize(uint64_t bytes);
};

#endif
