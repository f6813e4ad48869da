// Inflating a note's data and walking its protocol-buffer fields.
#include "kind/note/note_store_body.h"

#include <zlib.h>

namespace {

// A gzip member starts with these two bytes.
constexpr unsigned char kGzipMagic0 = 0x1f;
constexpr unsigned char kGzipMagic1 = 0x8b;
// zlib's window bits for a gzip wrapper only (not zlib, not raw deflate).
constexpr int kGzipWindowBits = 16 + MAX_WBITS;
constexpr size_t kChunk = 64 * 1024;

enum WireType : uint32_t { kVarint = 0, kLengthDelimited = 2 };

// Reads a varint at `*pos`; false when it runs past the end or beyond ten bytes.
bool ReadVarint(const std::string& bytes, size_t* pos, uint64_t* value) {
    *value = 0;
    for (int shift = 0; shift < 70; shift += 7) {
        if (*pos >= bytes.size()) {
            return false;
        }
        const auto byte = static_cast<unsigned char>(bytes[(*pos)++]);
        *value |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool GunzipBytes(const std::string& compressed, size_t limit, std::string* out) {
    out->clear();
    if (compressed.size() < 2 || static_cast<unsigned char>(compressed[0]) != kGzipMagic0 ||
        static_cast<unsigned char>(compressed[1]) != kGzipMagic1 ||
        compressed.size() > static_cast<size_t>(UINT32_MAX)) {
        return false;
    }
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) {
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string chunk(kChunk, '\0');
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(&chunk[0]);
        stream.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            break;
        }
        const size_t produced = chunk.size() - stream.avail_out;
        if (out->size() + produced > limit) {
            rc = Z_MEM_ERROR;  // more than a note can hold: stop before it is all in memory
            break;
        }
        out->append(chunk, 0, produced);
        if (rc == Z_OK && produced == 0 && stream.avail_in == 0) {
            rc = Z_BUF_ERROR;  // cut short: no input left before the end of the stream
        }
    }
    inflateEnd(&stream);
    if (rc != Z_STREAM_END) {
        out->clear();
        return false;
    }
    return true;
}

bool ProtobufField(const std::string& message, uint32_t number, std::string* out) {
    out->clear();
    size_t pos = 0;
    while (pos < message.size()) {
        uint64_t key = 0;
        if (!ReadVarint(message, &pos, &key)) {
            return false;
        }
        const uint64_t field = key >> 3;
        const auto wire = static_cast<uint32_t>(key & 7);
        if (wire == kVarint) {
            uint64_t ignored = 0;
            if (!ReadVarint(message, &pos, &ignored)) {
                return false;
            }
        } else if (wire == kLengthDelimited) {
            uint64_t length = 0;
            if (!ReadVarint(message, &pos, &length) || length > message.size() - pos) {
                return false;
            }
            const auto size = static_cast<size_t>(length);
            if (field == number) {
                out->assign(message, pos, size);
                return true;
            }
            pos += size;
        } else {
            return false;
        }
    }
    return false;
}

std::string NoteStoreBodyText(const std::string& storedData) {
    std::string inflated;
    if (!GunzipBytes(storedData, kMaxInflatedNoteSize, &inflated)) {
        return std::string();
    }
    std::string document;
    std::string note;
    std::string text;
    if (!ProtobufField(inflated, 2, &document) || !ProtobufField(document, 3, &note) ||
        !ProtobufField(note, 2, &text)) {
        return std::string();
    }
    return text;
}
