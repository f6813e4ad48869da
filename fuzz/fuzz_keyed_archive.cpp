// Fuzz target: the keyed-archive reader and the decoding of a Manifest.db file record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mbdb/keyed_archive.h"
#include "mbdb/manifest_db.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ManifestDetails details;
    DecodeFileRecord(data, size, &details);
    KeyedArchive archive;
    if (archive.Parse(data, size)) {
        plist_t root = archive.Root();
        (void)archive.ClassName(root);
        std::string bytes;
        ArchiveBytes(archive, archive.Member(root, "NS.data"), &bytes);
        for (const char* key : {"$class", "RelativePath", "Target", "EncryptionKey"}) {
            (void)archive.ClassName(archive.Member(root, key));
        }
    }
    return 0;
}
