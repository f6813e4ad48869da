// The backups harvest-cli reads, through the reader's C interface: those of the machine's
// backup folder or of another one, or one backup folder given by its path; and the
// password of an encrypted one.
#ifndef CLI_CLI_BACKUPS_H
#define CLI_CLI_BACKUPS_H

#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "backupcore.h"
#include "domain/kind_obj.h"

namespace cli {

// Frees a property-list tree that goes out of scope.
struct PlistFree {
    void operator()(void* tree) const {
        if (tree != nullptr) {
            plist_free(static_cast<plist_t>(tree));
        }
    }
};
using PlistTree = std::unique_ptr<void, PlistFree>;

// The backups of one scan; the reader's records live as long as this.
class BackupSet {
  public:
    BackupSet();
    ~BackupSet();
    BackupSet(const BackupSet&) = delete;
    BackupSet& operator=(const BackupSet&) = delete;

    // Scans `root` (empty: the machine's backup folder), in place of any earlier scan; false
    // when the reader cannot be started or `root` is not a folder.
    bool ScanRoot(const std::string& root);
    // Scans the one backup folder `folder`, in place of any earlier scan; false when it is
    // not a folder.
    bool ScanFolder(const std::string& folder);

    std::vector<std::unique_ptr<harvest::Device>>& Devices() { return devices_; }
    // Where the backup really is (its folder as given, not the reader's view of it),
    // ending in "/".
    std::string FolderOf(const harvest::Device& device) const;
    // "Manifest.db" or "Manifest.mbdb": the manifest the reader reads.
    static std::string LayoutOf(const std::string& folder);
    // The reader's tree of one kind; null when the backup holds none.
    PlistTree Query(harvest::Device& device, uint32_t code);
    // The records of one kind, read and converted; kept on the device.
    std::shared_ptr<harvest::RecordList> Load(harvest::Device& device, uint32_t code);

  private:
    // Frees the records of the last scan.
    void Release();
    // One device per record of the list.
    void TakeRecords();

    DataRecoveryService* service_ = nullptr;
    BackupRecord* list_ = nullptr;
    std::vector<std::unique_ptr<harvest::Device>> devices_;
};

// The password of an encrypted backup: from the file, else HARVEST_PASSWORD, else typed on
// the terminal with echo off. False, with `error` set, when the file cannot be read or there
// is no way to ask.
bool GetPassword(const std::string& file, const wxString& backupName, std::string* password,
                 wxString* error);

// Overwrites the bytes of a secret before it is let go.
void Wipe(std::string* secret);

}  // namespace cli

#endif
