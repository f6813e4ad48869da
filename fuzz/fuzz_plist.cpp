// Fuzz target: the property-list loader and the backup description readers on arbitrary
// bytes, written as Info.plist and Manifest.plist of a backup folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_files.h"
#include "kind/kind.h"
#include "mbdb/plist_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz_files::NewTempFile("fuzz-plist");
    fuzz_files::Write(path, data, size);
    PlistPtr tree(LoadPlistFile(path, kDescriptionPlistMaxBytes));
    if (tree && plist_get_node_type(tree.get()) == PLIST_DICT) {
        (void)DictString(tree.get(), "Device Name");
    }
    return 0;
}
