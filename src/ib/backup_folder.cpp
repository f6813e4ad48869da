// A backup folder anywhere on the machine (an external disk, a copy from another computer),
// and the texts of a backup's Info.plist.
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "backupcore.h"
#include "ib/backup_records.h"
#include "kind/kind.h"

namespace {

// The folder as an absolute path without links, ending in "/"; empty when it is no folder.
std::string ResolvedFolder(const char* path) {
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr) {
        return std::string();
    }
    std::string folder = resolved;
    std::free(resolved);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return std::string();
    }
    if (folder.back() != '/') {
        folder.push_back('/');
    }
    return folder;
}

BackupRecord* OpenFolder(const char* path) {
    const std::string folder = ResolvedFolder(path);
    if (folder.empty()) {
        return nullptr;
    }
    if (IsBackupFolder(folder)) {
        return NewBackupRecord(folder);
    }
    // A copied MobileSync/Backup folder holds the backups one level down.
    return ScanBackupFolders(folder);
}

plist_t InfoTexts(const BackupRecord* record) {
    PlistPtr info(LoadBackupInfo(record->folderPath));
    if (!info) {
        return nullptr;
    }
    plist_t texts = plist_new_dict();
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(info.get(), &iter);
    if (iter == nullptr) {
        return texts;
    }
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(info.get(), iter, &key, &value);
        if (key == nullptr) {
            break;
        }
        if (value != nullptr && plist_get_node_type(value) == PLIST_STRING) {
            plist_dict_set_item(texts, key, plist_copy(value));
        }
        std::free(key);
    }
    std::free(iter);
    return texts;
}

}  // namespace

extern "C" {

BackupRecord* OpenBackupFolder(const char* folderPath) {
    if (folderPath == nullptr || folderPath[0] == '\0') {
        return nullptr;
    }
    try {
        return OpenFolder(folderPath);
    } catch (...) {
        return nullptr;
    }
}

plist_t BackupInfoTexts(const BackupRecord* record) {
    if (record == nullptr || record->folderPath == nullptr) {
        return nullptr;
    }
    try {
        return InfoTexts(record);
    } catch (...) {
        return nullptr;
    }
}

}  // extern "C"
