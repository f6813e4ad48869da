// A reader of the little-endian typedstream that an attributed string archives to.
//
// The stream is a header (streamer version, the signature "streamtyped", system version)
// followed by typed values: a type-encoding string, then one value per character of it.
// Single bytes stand for small integers except the tags 0x80 to 0x91; reference numbers
// count from 0x92. Strings of type encodings and class names are "shared": kept in one
// table and later named by reference; classes and objects are numbered in a second table.
#include "kind/sms/typedstream.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kTagInteger2 = -127;  // 0x81: a 16-bit integer follows
constexpr int kTagInteger4 = -126;  // 0x82: a 32-bit integer follows
constexpr int kTagFloat = -125;     // 0x83: a float or double follows
constexpr int kTagNew = -124;       // 0x84: a literal string, class or object follows
constexpr int kTagNil = -123;       // 0x85
constexpr int kTagEnd = -122;       // 0x86: the end of an object's values
constexpr int kFirstTag = -128;
constexpr int kLastTag = -111;
constexpr int kFirstReference = kLastTag + 1;

const char kSignature[] = "streamtyped";
// Deeper nesting than any attributed string needs ends the reading.
constexpr int kMaxDepth = 16;

class Reader {
  public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}

    std::string Text() {
        int32_t version = 0;
        std::string signature;
        int32_t system = 0;
        if (!ReadInteger(&version) || (version != 3 && version != 4) ||
            !ReadUnshared(&signature) || signature != kSignature || !ReadInteger(&system)) {
            return std::string();
        }
        std::string encoding;
        if (!ReadSharedString(&encoding) || encoding != "@") {
            return std::string();
        }
        std::string text;
        return ReadObjectValue(0, &text) && found_ ? text : std::string();
    }

  private:
    bool ReadByte(int* value) {
        if (pos_ >= bytes_.size()) {
            return false;
        }
        *value = static_cast<int8_t>(static_cast<unsigned char>(bytes_[pos_++]));
        return true;
    }

    bool ReadLittleEndian(size_t size, uint32_t* value) {
        if (size > bytes_.size() - pos_) {
            return false;
        }
        *value = 0;
        for (size_t i = 0; i < size; ++i) {
            *value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes_[pos_ + i]))
                      << (8 * i);
        }
        pos_ += size;
        return true;
    }

    // An integer whose first byte (the head) is already read.
    bool IntegerAfterHead(int head, int32_t* value) {
        uint32_t raw = 0;
        if (head == kTagInteger2) {
            if (!ReadLittleEndian(2, &raw)) {
                return false;
            }
            *value = static_cast<int16_t>(static_cast<uint16_t>(raw));
            return true;
        }
        if (head == kTagInteger4) {
            if (!ReadLittleEndian(4, &raw)) {
                return false;
            }
            *value = static_cast<int32_t>(raw);
            return true;
        }
        if (head >= kFirstTag && head <= kLastTag) {
            return false;
        }
        *value = head;
        return true;
    }

    bool ReadInteger(int32_t* value) {
        int head = 0;
        return ReadByte(&head) && IntegerAfterHead(head, value);
    }

    // A reference number whose head is read: a single byte from 0x92, or a longer integer.
    bool ReferenceAfterHead(int head, size_t* index) {
        int32_t number = 0;
        if (!IntegerAfterHead(head, &number) || number < kFirstReference) {
            return false;
        }
        *index = static_cast<size_t>(number - kFirstReference);
        return true;
    }

    // A length-prefixed run of bytes (the signature, the contents of a "+" value).
    bool ReadUnshared(std::string* out) {
        int32_t length = 0;
        if (!ReadInteger(&length) || length < 0 ||
            static_cast<size_t>(length) > bytes_.size() - pos_) {
            return false;
        }
        out->assign(bytes_, pos_, static_cast<size_t>(length));
        pos_ += static_cast<size_t>(length);
        return true;
    }

    bool ReadSharedString(std::string* out) {
        int head = 0;
        if (!ReadByte(&head)) {
            return false;
        }
        if (head == kTagNew) {
            if (!ReadUnshared(out)) {
                return false;
            }
            shared_.push_back(*out);
            return true;
        }
        size_t index = 0;
        if (!ReferenceAfterHead(head, &index) || index >= shared_.size()) {
            return false;
        }
        *out = shared_[index];
        return true;
    }

    // A class chain: literal classes down to a nil or a class read before. True with
    // `isString` telling whether any class of the chain is a string class.
    bool ReadClass(bool* isString) {
        for (int links = 0; links < kMaxDepth; ++links) {
            int head = 0;
            if (!ReadByte(&head)) {
                return false;
            }
            if (head == kTagNil) {
                return true;
            }
            if (head != kTagNew) {
                size_t index = 0;
                if (!ReferenceAfterHead(head, &index) || index >= objects_.size() ||
                    objects_[index].kind != Entry::kClass) {
                    return false;
                }
                *isString = *isString || objects_[index].isString;
                return true;
            }
            std::string name;
            int32_t version = 0;
            if (!ReadSharedString(&name) || !ReadInteger(&version)) {
                return false;
            }
            const bool stringClass = name == "NSString" || name == "NSMutableString";
            objects_.push_back({Entry::kClass, stringClass});
            *isString = *isString || stringClass;
        }
        return false;
    }

    // One value of type "@": nil, a reference to an object read before, or a new object.
    bool ReadObjectValue(int depth, std::string* text) {
        int head = 0;
        if (depth > kMaxDepth || !ReadByte(&head)) {
            return false;
        }
        if (head == kTagNil) {
            return true;
        }
        if (head != kTagNew) {
            size_t index = 0;
            return ReferenceAfterHead(head, &index) && index < objects_.size();
        }
        objects_.push_back({Entry::kObject, false});
        bool isString = false;
        if (!ReadClass(&isString)) {
            return false;
        }
        // The object's values, group by group, up to its end tag.
        for (;;) {
            if (pos_ >= bytes_.size()) {
                return false;
            }
            if (static_cast<int8_t>(static_cast<unsigned char>(bytes_[pos_])) == kTagEnd) {
                ++pos_;
                return true;
            }
            std::string encoding;
            if (!ReadSharedString(&encoding)) {
                return false;
            }
            for (char type : encoding) {
                if (!ReadValue(type, isString, depth, text)) {
                    return false;
                }
                if (found_) {
                    return true;  // the rest of the stream is not needed
                }
            }
        }
    }

    bool ReadValue(char type, bool inString, int depth, std::string* text) {
        switch (type) {
            case '@':
                return ReadObjectValue(depth + 1, text);
            case '+': {
                std::string bytes;
                if (!ReadUnshared(&bytes)) {
                    return false;
                }
                if (inString) {
                    *text = bytes;
                    found_ = true;
                }
                return true;
            }
            case 'c':
            case 'C':
            case 's':
            case 'S':
            case 'i':
            case 'I':
            case 'l':
            case 'L':
            case 'q':
            case 'Q': {
                int32_t ignored = 0;
                return ReadInteger(&ignored);
            }
            case 'f':
            case 'd': {
                int head = 0;
                if (!ReadByte(&head)) {
                    return false;
                }
                if (head == kTagFloat) {
                    uint32_t ignored = 0;
                    const size_t size = type == 'f' ? 4 : 8;
                    return size <= bytes_.size() - pos_ && ReadLittleEndian(size / 2, &ignored) &&
                           ReadLittleEndian(size / 2, &ignored);
                }
                int32_t ignored = 0;
                return IntegerAfterHead(head, &ignored);
            }
            default:
                return false;  // a type this reader does not need to know
        }
    }

    struct Entry {
        enum Kind { kClass, kObject } kind;
        bool isString;
    };

    const std::string& bytes_;
    size_t pos_ = 0;
    std::vector<std::string> shared_;
    std::vector<Entry> objects_;
    bool found_ = false;
};

}  // namespace

std::string TypedStreamText(const std::string& stream) {
    return Reader(stream).Text();
}
