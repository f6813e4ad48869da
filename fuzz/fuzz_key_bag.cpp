// Fuzz target: the key-bag reader, and the class lookup on what it read.
#include <cstddef>
#include <cstdint>

#include "mbdb/key_bag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KeyBag bag;
    if (ParseKeyBag(data, size, &bag)) {
        for (const KeyBagClass& entry : bag.classes) {
            (void)FindKeyBagClass(bag, entry.protectionClass);
        }
    }
    return 0;
}
