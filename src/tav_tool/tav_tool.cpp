// File and text routines shared by both deliverables.
#include "tav_tool.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

extern "C" {

FILE* TAVfopen(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr) {
        return nullptr;
    }
    return std::fopen(path, mode);
}

int TAVIsFileExists(const char* path) {
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0) {
        return 0;
    }
    return S_ISREG(st.st_mode) ? 1 : 0;
}

uint64_t TAVGetFileSize(const char* path) {
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    return static_cast<uint64_t>(st.st_size);
}

int TAVIsLittleEndian(void) {
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1 ? 1 : 0;
}

int TAVOneUnicode2UTF8(const void* unit, int unitSize, char* out) {
    if (unit == nullptr || out == nullptr || unitSize != 2) {
        return 0;
    }
    uint16_t c;
    std::memcpy(&c, unit, 2);
    // A lone surrogate half cannot be written on its own; it converts to nothing.
    if (c >= 0xD800 && c <= 0xDFFF) {
        return 0;
    }
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
}

}  // extern "C"
