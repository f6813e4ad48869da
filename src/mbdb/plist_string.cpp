// Reading a string node without the property-list library's accessor that aborts on NUL.
#include "mbdb/plist_string.h"

bool PlistStringValue(plist_t node, std::string* out) {
    out->clear();
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) {
        return false;
    }
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (text != nullptr) {
        out->assign(text, static_cast<size_t>(length));
        const size_t nul = out->find('\0');
        if (nul != std::string::npos) {
            out->resize(nul);
        }
    }
    return true;
}
