// Picks the reader of a backup's layout.
#include "mbdb/open_manifest.h"

#include "mbdb/manifest_db.h"
#include "mbdb/mbdb.h"
#include "tav_tool.h"

bool HasManifest(const std::string& folder) {
    return TAVIsFileExists((folder + "Manifest.db").c_str()) ||
           TAVIsFileExists((folder + "Manifest.mbdb").c_str());
}

std::unique_ptr<Manifest> NewManifestReader(const std::string& folder) {
    // When a folder holds both, Manifest.db wins: device software writes it since 2016 and
    // no longer the older file, so a Manifest.mbdb beside it is left from an earlier backup
    // of the same device and lists files the folder may no longer hold.
    if (TAVIsFileExists((folder + "Manifest.db").c_str())) {
        return std::make_unique<ManifestDb>();
    }
    if (TAVIsFileExists((folder + "Manifest.mbdb").c_str())) {
        return std::make_unique<Mbdb>();
    }
    return nullptr;
}

std::unique_ptr<Manifest> OpenManifest(const std::string& folder) {
    std::unique_ptr<Manifest> manifest = NewManifestReader(folder);
    if (manifest != nullptr) {
        manifest->Parse(folder);
    }
    return manifest;
}
