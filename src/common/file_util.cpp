// Size texts.
#include "common/file_util.h"

wxString FileUtil::FormatSize(uint64_t bytes) {
    const double b = static_cast<double>(bytes);
    const double k = b / 1024;
    const double m = k / 1024;
    const double g = m / 1024;
    if (k < 1) {
        return wxString::Format("%.1f B", b);
    }
    if (m < 1) {
        return wxString::Format("%.1f KB", k);
    }
    if (g < 1) {
        return wxString::Format("%.1f MB", m);
    }
    return wxString::Format("%.1f GB", g);
}
