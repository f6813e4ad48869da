// Reads unsigned big-endian numbers out of byte buffers.
#ifndef UTIL_BIG_ENDIAN_BIT_CONVERTER_H
#define UTIL_BIG_ENDIAN_BIT_CONVERTER_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tav_tool.h"

// The unsigned big-endian number of `width` (2, 4 or 8) bytes at `offset` of `buffer`;
// the caller guarantees that the bytes are there.
inline uint64_t ReadBigEndian(const unsigned char* buffer, size_t offset, size_t width) {
    unsigned char scratch[8] = {0};
    if (width != 2 && width != 4 && width != 8) {
        return 0;
    }
    if (TAVIsLittleEndian()) {
        for (size_t i = 0; i < width; ++i) {
            scratch[i] = buffer[offset + width - 1 - i];
        }
    } else {
        std::memcpy(scratch, buffer + offset, width);
    }
    switch (width) {
        case 2: {
            uint16_t v;
            std::memcpy(&v, scratch, 2);
            return v;
        }
        case 4: {
            uint32_t v;
            std::memcpy(&v, scratch, 4);
            return v;
        }
        default: {
            uint64_t v;
            std::memcpy(&v, scratch, 8);
            return v;
        }
    }
}

#endif
