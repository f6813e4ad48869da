// The key bag of an encrypted backup (Manifest.plist's BackupKeyBag): a run of tag-length-value
// items, each a 4-byte ASCII tag, a 4-byte big-endian length and the value. The items before
// the first class describe the bag and how the password key is made; then one group per
// protection class, each opened by a UUID item, holds that class's wrapped key. The bag comes
// from outside: every length is checked, and rounds above a sane bound are refused rather
// than spun through for hours.
#ifndef MBDB_KEY_BAG_H
#define MBDB_KEY_BAG_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One protection class of a key bag.
struct KeyBagClass {
    uint32_t protectionClass = 0;  // CLAS
    uint32_t wrap = 0;             // WRAP: 2 set when the password key wraps the class key
    uint32_t keyType = 0;          // KTYP
    std::string wrappedKey;        // WPKY: 40 bytes, a 32-byte key in AES key wrap
};

// What ParseKeyBag read.
struct KeyBag {
    uint32_t version = 0;                     // VERS
    uint32_t type = 0;                        // TYPE
    uint32_t wrap = 0;                        // WRAP of the bag
    std::string uuid;                         // UUID of the bag
    std::string salt;                         // SALT: salt of the PBKDF2-HMAC-SHA1 step
    uint32_t iterations = 0;                  // ITER: its rounds
    bool hasDoubleProtection = false;         // DPSL present: a PBKDF2-HMAC-SHA256 step comes first
    std::string doubleProtectionSalt;         // DPSL
    uint32_t doubleProtectionIterations = 0;  // DPIC
    std::vector<KeyBagClass> classes;
};

// The most rounds either derivation step is allowed (real bags ask for 10,000 and 10,000,000).
constexpr uint32_t kMaxKeyBagRounds = 20000000;
// The length of a wrapped 256-bit key (class and file keys alike).
constexpr size_t kWrappedKeyBytes = 40;

// Reads a key bag; false (with `out` unspecified) when it is cut short, an item's length runs
// past the end, SALT or ITER is missing, a round count is 0 or above kMaxKeyBagRounds, a
// number item is not 4 bytes, or a class lacks its CLAS or a WPKY of kWrappedKeyBytes bytes.
bool ParseKeyBag(const uint8_t* data, size_t size, KeyBag* out);

// The class of that number; null when the bag has none.
const KeyBagClass* FindKeyBagClass(const KeyBag& bag, uint32_t protectionClass);

#endif
