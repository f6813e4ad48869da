// Files the fuzz targets hand their input to: one temporary file per process, rewritten for
// every input.
#ifndef FUZZ_FUZZ_FILES_H
#define FUZZ_FUZZ_FILES_H

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace fuzz_files {

// Writes `size` bytes to `path`, replacing what was there (nothing is written for size 0).
inline void Write(const std::string& path, const void* data, size_t size) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out != nullptr) {
        if (size > 0) {
            std::fwrite(data, 1, size, out);
        }
        std::fclose(out);
    }
}

// A new empty file named /tmp/<prefix>-XXXXXX, made once and kept for the process.
inline std::string NewTempFile(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    const int fd = mkstemp(&pattern[0]);
    if (fd >= 0) {
        close(fd);
    }
    return pattern;
}

}  // namespace fuzz_files

#endif
