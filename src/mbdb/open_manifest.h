// The choice of manifest reader for a backup folder.
#ifndef MBDB_OPEN_MANIFEST_H
#define MBDB_OPEN_MANIFEST_H

#include <memory>
#include <string>

#include "mbdb/manifest.h"

// True when the folder (ending in "/") holds a manifest of either layout.
bool HasManifest(const std::string& folder);
// A new reader for the manifest layout of `folder` (ending in "/"), not yet parsed; null
// when the folder holds neither manifest.
std::unique_ptr<Manifest> NewManifestReader(const std::string& folder);
// The manifest of the backup in `folder` (ending in "/"), read by the reader of its layout;
// null when the folder holds neither manifest. A manifest that cannot be read gives a reader
// with no entries. For an `encrypted` backup, a Manifest.db is read only once it is unlocked.
std::unique_ptr<Manifest> OpenManifest(const std::string& folder, bool encrypted = false);

#endif
