// The bounds checks of binary and XML property lists.
#include "mbdb/plist_limits.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;

uint64_t ReadUnsigned(const unsigned char* p, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        value = (value << 8) | p[i];
    }
    return value;
}

// The object table of a binary property list, checked against its own bytes.
class ObjectTable {
  public:
    ObjectTable(const unsigned char* data, size_t size) : data_(data), size_(size) {}

    bool Load() {
        if (size_ < kHeaderSize + kTrailerSize || std::memcmp(data_, "bplist00", 8) != 0) {
            return false;
        }
        const unsigned char* trailer = data_ + size_ - kTrailerSize;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        count_ = ReadUnsigned(trailer + 8, 8);
        top_ = ReadUnsigned(trailer + 16, 8);
        tableStart_ = ReadUnsigned(trailer + 24, 8);
        const uint64_t tableRoom = size_ - kTrailerSize;
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || count_ == 0 ||
            top_ >= count_ || tableStart_ < kHeaderSize || tableStart_ > tableRoom ||
            count_ > (tableRoom - tableStart_) / offsetSize_) {
            return false;
        }
        return true;
    }

    uint64_t Count() const { return count_; }
    uint64_t Top() const { return top_; }

    // The references of object `index`: none for a scalar; false when the object or its
    // references lie outside the object area or name no object.
    bool References(uint64_t index, std::vector<uint64_t>* refs) const {
        refs->clear();
        const uint64_t offset =
            ReadUnsigned(data_ + tableStart_ + index * offsetSize_, offsetSize_);
        if (offset < kHeaderSize || offset >= tableStart_) {
            return false;
        }
        const unsigned marker = data_[offset];
        const unsigned type = marker >> 4;
        if (type != 0xA && type != 0xC && type != 0xD) {
            return true;
        }
        uint64_t pos = offset + 1;
        uint64_t length = marker & 0xF;
        if (length == 0xF) {
            if (pos >= tableStart_ || (data_[pos] >> 4) != 0x1) {
                return false;
            }
            const size_t width = size_t{1} << (data_[pos] & 0xF);
            ++pos;
            if (width > 8 || tableStart_ - pos < width) {
                return false;
            }
            length = ReadUnsigned(data_ + pos, width);
            pos += width;
        }
        const uint64_t perEntry = type == 0xD ? 2 : 1;
        const uint64_t room = (tableStart_ - pos) / refSize_;
        if (length > room / perEntry) {
            return false;
        }
        const uint64_t total = length * perEntry;
        refs->reserve(static_cast<size_t>(total));
        for (uint64_t i = 0; i < total; ++i) {
            const uint64_t ref = ReadUnsigned(data_ + pos + i * refSize_, refSize_);
            if (ref >= count_) {
                return false;
            }
            refs->push_back(ref);
        }
        return true;
    }

  private:
    const unsigned char* data_;
    size_t size_;
    size_t offsetSize_ = 0;
    size_t refSize_ = 0;
    uint64_t count_ = 0;
    uint64_t top_ = 0;
    uint64_t tableStart_ = 0;
};

}  // namespace

bool BinaryPlistWithinLimits(const unsigned char* data, size_t size, size_t maxDepth,
                             size_t maxNodes) {
    if (data == nullptr) {
        return false;
    }
    ObjectTable table(data, size);
    if (!table.Load()) {
        return false;
    }
    enum : unsigned char { kUnseen, kOpen, kDone };
    const size_t count = static_cast<size_t>(table.Count());
    std::vector<unsigned char> state(count, kUnseen);
    std::vector<uint32_t> depth(count, 0);
    std::vector<uint64_t> nodes(count, 0);
    struct Frame {
        uint64_t index;
        std::vector<uint64_t> refs;
        size_t next = 0;
    };
    // An explicit stack: the walk itself must not recurse on hostile nesting.
    std::vector<Frame> stack;
    auto open = [&](uint64_t index) {
        Frame frame;
        frame.index = index;
        if (!table.References(index, &frame.refs)) {
            return false;
        }
        state[index] = kOpen;
        stack.push_back(std::move(frame));
        return stack.size() <= maxDepth;
    };
    if (!open(table.Top())) {
        return false;
    }
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.refs.size()) {
            const uint64_t child = frame.refs[frame.next++];
            if (state[child] == kOpen) {
                return false;  // a cycle
            }
            if (state[child] == kUnseen && !open(child)) {
                return false;
            }
            continue;
        }
        uint32_t deepest = 0;
        uint64_t total = 1;
        for (uint64_t child : frame.refs) {
            deepest = std::max(deepest, depth[child]);
            total += nodes[child];
            if (total > maxNodes) {
                return false;
            }
        }
        depth[frame.index] = deepest + 1;
        nodes[frame.index] = total;
        state[frame.index] = kDone;
        stack.pop_back();
    }
    return depth[table.Top()] <= maxDepth && nodes[table.Top()] <= maxNodes;
}


namespace {

bool StartsWith(const char* p, const char* end, const char* text) {
    const size_t length = std::strlen(text);
    return static_cast<size_t>(end - p) >= length && std::memcmp(p, text, length) == 0;
}

// The position just after the first `text` at or after `p`; null when there is none.
const char* After(const char* p, const char* end, const char* text) {
    const size_t length = std::strlen(text);
    for (; static_cast<size_t>(end - p) >= length; ++p) {
        if (std::memcmp(p, text, length) == 0) {
            return p + length;
        }
    }
    return nullptr;
}

bool IsNameEnd(char c) {
    return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// True when the tag starting at `p` (just after "<" or "</") is named `name`.
bool TagNamed(const char* p, const char* end, const char* name) {
    const size_t length = std::strlen(name);
    return static_cast<size_t>(end - p) > length && std::memcmp(p, name, length) == 0 &&
           IsNameEnd(p[length]);
}

}  // namespace

bool XmlPlistWithinLimits(const char* data, size_t size, size_t maxDepth) {
    if (data == nullptr) {
        return false;
    }
    const char* p = data;
    const char* end = data + size;
    size_t depth = 0;
    while (p < end) {
        if (*p != '<') {
            ++p;
            continue;
        }
        if (StartsWith(p, end, "<!--")) {
            p = After(p + 4, end, "-->");
        } else if (StartsWith(p, end, "<![CDATA[")) {
            p = After(p + 9, end, "]]>");
        } else if (StartsWith(p, end, "<?")) {
            p = After(p + 2, end, "?>");
        } else if (StartsWith(p, end, "<!")) {
            // A declaration; an internal subset in brackets may hold ">".
            const char* q = p + 2;
            int brackets = 0;
            while (q < end && (*q != '>' || brackets > 0)) {
                brackets += *q == '[' ? 1 : (*q == ']' && brackets > 0 ? -1 : 0);
                ++q;
            }
            p = q < end ? q + 1 : nullptr;
        } else {
            const bool closing = p + 1 < end && p[1] == '/';
            const char* name = p + (closing ? 2 : 1);
            const bool container = TagNamed(name, end, "array") || TagNamed(name, end, "dict");
            // The tag runs to its ">"; quoted attribute values may hold one.
            const char* q = name;
            char quote = 0;
            while (q < end && (quote != 0 || *q != '>')) {
                if (quote != 0) {
                    quote = *q == quote ? 0 : quote;
                } else if (*q == '"' || *q == '\'') {
                    quote = *q;
                }
                ++q;
            }
            if (q >= end) {
                return false;
            }
            const bool empty = q[-1] == '/';
            if (container && closing) {
                depth -= depth > 0 ? 1 : 0;
            } else if (container && !empty && ++depth > maxDepth) {
                return false;
            }
            p = q + 1;
        }
        if (p == nullptr) {
            return false;
        }
    }
    return true;
}

bool PlistWithinLimits(const char* data, size_t size, size_t maxBytes) {
    if (data == nullptr || size > maxBytes) {
        return false;
    }
    if (size >= 8 && std::memcmp(data, "bplist00", 8) == 0) {
        return BinaryPlistWithinLimits(reinterpret_cast<const unsigned char*>(data), size,
                                       kPlistMaxDepth, 2 * size + 1024);
    }
    return XmlPlistWithinLimits(data, size, kPlistMaxDepth);
}
