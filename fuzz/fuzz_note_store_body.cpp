// Fuzz target: the note store's body reader (gzip inflating, then the protocol-buffer
// walk) on arbitrary bytes, compressed or not.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kind/note/note_store_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    NoteStoreBodyText(bytes);
    // The protocol-buffer walk on the raw bytes too, for inputs that are not gzip.
    std::string field;
    ProtobufField(bytes, 2, &field);
    // A small cap, so that the cap's own path is met often.
    std::string inflated;
    GunzipBytes(bytes, 4096, &inflated);
    return 0;
}
