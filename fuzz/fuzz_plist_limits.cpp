// Fuzz target: the property-list bounds checks and the parse behind them on arbitrary bytes
// (up to 2 MB: run with -max_len=2097152), so that nesting the checker lets through never
// reaches libplist's recursion too deep.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kind/kind.h"
#include "mbdb/plist_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)XmlPlistWithinLimits(bytes.data(), bytes.size(), kPlistMaxDepth);
    (void)BinaryPlistWithinLimits(reinterpret_cast<const unsigned char*>(bytes.data()),
                                  bytes.size(), kPlistMaxDepth, 2 * bytes.size() + 1024);
    PlistPtr tree(ParsePlistBytes(bytes, kDescriptionPlistMaxBytes));
    if (tree && plist_get_node_type(tree.get()) == PLIST_DICT) {
        double seconds = 0;
        (void)PlistDateSeconds(plist_dict_get_item(tree.get(), "Last Backup Date"), &seconds);
    }
    return 0;
}
