// Fuzz target: the manifest reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "mbdb/mbdb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Mbdb manifest;
    manifest.ParseBytes(data, size);
    for (const Mbdb::MBFileRecord& record : manifest.Records()) {
        (void)manifest.FindByIndex(record.path);
        (void)manifest.FindFirst(record.domain, record.path);
        (void)record.Properties();
    }
    return 0;
}
