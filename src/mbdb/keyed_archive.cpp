// Keyed-archive reading: UIDs resolved one step at a time, values read tolerantly.
#include "mbdb/keyed_archive.h"

#include <cmath>

#include "mbdb/plist_limits.h"
#include "mbdb/plist_string.h"

namespace {

// The archive of one file's details has a dozen objects; these leave ample room.
constexpr size_t kArchiveMaxDepth = 32;
constexpr size_t kArchiveMaxNodes = 1 << 16;
constexpr size_t kArchiveMaxBytes = 16u << 20;

}  // namespace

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
    PlistStringValue(Member(Member(object, "$class"), "$classname"), &name);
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
