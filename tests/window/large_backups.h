// Backups with large manifests, for the tests that watch the window while the reader
// scans: `count` backups "0-large", "1-large", ... named "Large 0", "Large 1", ... with
// serial numbers "L0", "L1", ..., each with the same manifest of `entries` entries.
#ifndef TESTS_WINDOW_LARGE_BACKUPS_H
#define TESTS_WINDOW_LARGE_BACKUPS_H

#include <string>
#include <vector>

#include "backup_builder.h"

namespace large_backups {

inline void Write(const std::string& root, int count, int entries) {
    std::vector<fixture::ManifestEntry> list;
    for (int k = 0; k < entries; ++k) {
        fixture::ManifestEntry entry;
        entry.domain = "CameraRollDomain";
        entry.path = "Media/DCIM/100APPLE/IMG_" + std::to_string(k) + ".JPG";
        entry.dataHash = std::string(20, '\x5a');
        list.push_back(entry);
    }
    const std::string manifest = fixture::EncodeManifest(list);
    for (int i = 0; i < count; ++i) {
        fixture::BackupBuilder backup(root, std::to_string(i) + "-large");
        backup.DeviceName("Large " + std::to_string(i)).SerialNumber("L" + std::to_string(i));
        backup.Write();
        // One manifest written once, copied into each backup: quicker than building each.
        fixture::WriteFile(backup.Folder() + "Manifest.mbdb", manifest);
    }
}

}  // namespace large_backups

#endif
