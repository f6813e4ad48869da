// Reading of a backup's key bag.
#include "mbdb/key_bag.h"

#include <cstring>

namespace {

// The most bytes a salt may hold (real ones hold 20).
constexpr size_t kMaxSaltBytes = 1024;

uint32_t BigEndian32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

bool TagIs(const uint8_t* tag, const char* name) {
    return std::memcmp(tag, name, 4) == 0;
}

// A number item: exactly four big-endian bytes.
bool ReadNumber(const uint8_t* value, size_t length, uint32_t* out) {
    if (length != 4) {
        return false;
    }
    *out = BigEndian32(value);
    return true;
}

bool RoundsSane(uint32_t rounds) {
    return rounds > 0 && rounds <= kMaxKeyBagRounds;
}

bool ClassWhole(const KeyBagClass& entry, bool hasClass) {
    return hasClass && entry.wrappedKey.size() == kWrappedKeyBytes;
}

}  // namespace

bool ParseKeyBag(const uint8_t* data, size_t size, KeyBag* out) {
    *out = KeyBag();
    if (data == nullptr) {
        return false;
    }
    bool seenBagUuid = false;
    bool hasSalt = false;
    bool hasIterations = false;
    bool hasDpic = false;
    bool inClass = false;
    bool classHasNumber = false;
    KeyBagClass current;
    size_t pos = 0;
    while (pos < size) {
        if (size - pos < 8) {
            return false;  // an item cut short
        }
        const uint8_t* tag = data + pos;
        const size_t length = BigEndian32(data + pos + 4);
        pos += 8;
        if (size - pos < length) {
            return false;  // a length past the end
        }
        const uint8_t* value = data + pos;
        pos += length;
        if (TagIs(tag, "UUID")) {
            if (!seenBagUuid) {
                seenBagUuid = true;
                out->uuid.assign(reinterpret_cast<const char*>(value), length);
                continue;
            }
            // Every later UUID opens the group of one class.
            if (inClass) {
                if (!ClassWhole(current, classHasNumber)) {
                    return false;
                }
                out->classes.push_back(current);
            }
            current = KeyBagClass();
            inClass = true;
            classHasNumber = false;
            continue;
        }
        uint32_t number = 0;
        if (inClass) {
            if (TagIs(tag, "CLAS")) {
                if (!ReadNumber(value, length, &current.protectionClass)) {
                    return false;
                }
                classHasNumber = true;
            } else if (TagIs(tag, "WRAP")) {
                if (!ReadNumber(value, length, &current.wrap)) {
                    return false;
                }
            } else if (TagIs(tag, "KTYP")) {
                if (!ReadNumber(value, length, &current.keyType)) {
                    return false;
                }
            } else if (TagIs(tag, "WPKY")) {
                current.wrappedKey.assign(reinterpret_cast<const char*>(value), length);
            }
            // PBKY and tags unknown today are passed over.
            continue;
        }
        if (TagIs(tag, "VERS")) {
            if (!ReadNumber(value, length, &out->version)) {
                return false;
            }
        } else if (TagIs(tag, "TYPE")) {
            if (!ReadNumber(value, length, &out->type)) {
                return false;
            }
        } else if (TagIs(tag, "WRAP")) {
            if (!ReadNumber(value, length, &out->wrap)) {
                return false;
            }
        } else if (TagIs(tag, "SALT")) {
            if (length == 0 || length > kMaxSaltBytes) {
                return false;
            }
            out->salt.assign(reinterpret_cast<const char*>(value), length);
            hasSalt = true;
        } else if (TagIs(tag, "ITER")) {
            if (!ReadNumber(value, length, &number) || !RoundsSane(number)) {
                return false;
            }
            out->iterations = number;
            hasIterations = true;
        } else if (TagIs(tag, "DPSL")) {
            if (length == 0 || length > kMaxSaltBytes) {
                return false;
            }
            out->doubleProtectionSalt.assign(reinterpret_cast<const char*>(value), length);
            out->hasDoubleProtection = true;
        } else if (TagIs(tag, "DPIC")) {
            if (!ReadNumber(value, length, &number) || !RoundsSane(number)) {
                return false;
            }
            out->doubleProtectionIterations = number;
            hasDpic = true;
        }
        // HMCK, DPWT and tags unknown today are passed over.
    }
    if (inClass) {
        if (!ClassWhole(current, classHasNumber)) {
            return false;
        }
        out->classes.push_back(current);
    }
    if (!hasSalt || !hasIterations || out->classes.empty()) {
        return false;
    }
    // A SHA-256 salt without its rounds (or rounds without a salt) cannot be used.
    return out->hasDoubleProtection == hasDpic;
}

const KeyBagClass* FindKeyBagClass(const KeyBag& bag, uint32_t protectionClass) {
    for (const KeyBagClass& entry : bag.classes) {
        if (entry.protectionClass == protectionClass) {
            return &entry;
        }
    }
    return nullptr;
}
