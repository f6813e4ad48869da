// Fuzz target: the typedstream reader of message bodies on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kind/sms/typedstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TypedStreamText(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
