// Fuzz target: the property-list loader and the backup description readers on arbitrary
// bytes, written as Info.plist and Manifest.plist of a backup folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kind/kind.h"
#include "mbdb/plist_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        char pattern[] = "/tmp/fuzz-plist-XXXXXX";
        int fd = mkstemp(pattern);
        if (fd >= 0) {
            close(fd);
        }
        return std::string(pattern);
    }();
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    PlistPtr tree(LoadPlistFile(path, kDescriptionPlistMaxBytes));
    if (tree && plist_get_node_type(tree.get()) == PLIST_DICT) {
        (void)DictString(tree.get(), "Device Name");
    }
    return 0;
}
