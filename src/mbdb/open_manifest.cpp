// Picks the reader of a backup's layout.
#include "mbdb/open_manifest.h"

#include <sys/stat.h>

#include "mbdb/manifest_db.h"
#include "mbdb/mbdb.h"

namespace {

// True when the folder holds an entry of that name of any type: a folder or FIFO in place
// of the manifest still makes a backup, listed as unreadable.
bool HasEntry(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool HasManifest(const std::string& folder) {
    return HasEntry(folder + "Manifest.db") || HasEntry(folder + "Manifest.mbdb");
}

std::unique_ptr<Manifest> NewManifestReader(const std::string& folder) {
    // When a folder holds both, Manifest.db wins: device software writes it since 2016 and
    // no longer the older file, so a Manifest.mbdb beside it is left from an earlier backup
    // of the same device and lists files the folder may no longer hold.
    if (HasEntry(folder + "Manifest.db")) {
        return std::make_unique<ManifestDb>();
    }
    if (HasEntry(folder + "Manifest.mbdb")) {
        return std::make_unique<Mbdb>();
    }
    return nullptr;
}

std::unique_ptr<Manifest> OpenManifest(const std::string& folder, bool encrypted) {
    std::unique_ptr<Manifest> manifest = NewManifestReader(folder);
    if (manifest != nullptr) {
        manifest->SetEncrypted(encrypted);
        manifest->Parse(folder);
    }
    return manifest;
}
