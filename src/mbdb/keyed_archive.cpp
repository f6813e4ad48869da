// Keyed-archive reading, and the bounds check of a binary property list's object graph.
#include "mbdb/keyed_archive.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;
// The archive of one file's details has a dozen objects; these leave ample room.
constexpr size_t kArchiveMaxDepth = 32;
constexpr size_t kArchiveMaxNodes = 1 << 16;
constexpr size_t kArchiveMaxBytes = 16u << 20;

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

KeyedArchive::~KeyedArchive() {
    if (tree_ != nullptr) {
        plist_free(tree_);
    }
}

bool KeyedArchive::Parse(const unsigned char* data, size_t size) {
    if (tree_ != nullptr || size > kArchiveMaxBytes ||
        !BinaryPlistWithinLimits(data, size, kArchiveMaxDepth, kArchiveMaxNodes)) {
        return false;
    }
    plist_t tree = nullptr;  // the parser leaves a non-null start value in place
    plist_from_bin(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), &tree);
    if (tree == nullptr) {
        return false;
    }
    tree_ = tree;
    if (plist_get_node_type(tree_) != PLIST_DICT) {
        return false;
    }
    plist_t objects = plist_dict_get_item(tree_, "$objects");
    plist_t top = plist_dict_get_item(tree_, "$top");
    if (objects == nullptr || plist_get_node_type(objects) != PLIST_ARRAY || top == nullptr ||
        plist_get_node_type(top) != PLIST_DICT) {
        return false;
    }
    objects_ = objects;
    plist_t root = Resolve(plist_dict_get_item(top, "root"));
    root_ = root;
    return true;
}

plist_t KeyedArchive::Root() const {
    return root_;
}

plist_t KeyedArchive::Resolve(plist_t node) const {
    if (node == nullptr || plist_get_node_type(node) != PLIST_UID) {
        return node;
    }
    if (objects_ == nullptr) {
        return nullptr;
    }
    uint64_t index = 0;
    plist_get_uid_val(node, &index);
    // UID 0 is the archiver's null reference.
    if (index == 0 || index >= plist_array_get_size(objects_)) {
        return nullptr;
    }
    plist_t object = plist_array_get_item(objects_, static_cast<uint32_t>(index));
    // An archiver never stores a bare reference as an object; following one could loop.
    if (object == nullptr || plist_get_node_type(object) == PLIST_UID) {
        return nullptr;
    }
    return object;
}

plist_t KeyedArchive::Member(plist_t object, const char* key) const {
    if (object == nullptr || plist_get_node_type(object) != PLIST_DICT) {
        return nullptr;
    }
    return Resolve(plist_dict_get_item(object, key));
}

std::string KeyedArchive::ClassName(plist_t object) const {
    std::string name;
    ArchiveString(Member(Member(object, "$class"), "$classname"), &name);
    return name;
}

bool ArchiveNumber(plist_t node, uint64_t* out) {
    *out = 0;
    if (node == nullptr) {
        return false;
    }
    switch (plist_get_node_type(node)) {
        case PLIST_UINT:
            plist_get_uint_val(node, out);
            return true;
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            if (!std::isfinite(value) || value <= -9.2e18 || value >= 1.8e19) {
                return false;
            }
            *out = value < 0 ? static_cast<uint64_t>(static_cast<int64_t>(value))
                             : static_cast<uint64_t>(value);
            return true;
        }
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            *out = value != 0 ? 1 : 0;
            return true;
        }
        default:
            return false;
    }
}

bool ArchiveString(plist_t node, std::string* out) {
    out->clear();
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) {
        return false;
    }
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (text != nullptr) {
        out->assign(text, static_cast<size_t>(length));
        // The library's own accessors stop at a NUL byte; so does every text read here.
        const size_t nul = out->find('\0');
        if (nul != std::string::npos) {
            out->resize(nul);
        }
    }
    return true;
}

bool ArchiveBytes(const KeyedArchive& archive, plist_t node, std::string* out) {
    out->clear();
    if (node != nullptr && plist_get_node_type(node) == PLIST_DICT) {
        node = archive.Member(node, "NS.data");
    }
    if (node == nullptr || plist_get_node_type(node) != PLIST_DATA) {
        return false;
    }
    uint64_t length = 0;
    const char* bytes = plist_get_data_ptr(node, &length);
    if (bytes != nullptr) {
        out->assign(bytes, static_cast<size_t>(length));
    }
    return true;
}
