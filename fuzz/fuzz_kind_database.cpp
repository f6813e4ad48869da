// Fuzz target: one database as every kind. The input is stored as the source database of
// every kind (older and newer sources alike) in a backup, then every kind code is queried
// and its state asked through the C interface.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backupcore.h"
#include "fuzz_files.h"
#include "mbdb/manifest.h"  // BackupFileName

namespace {

const char* const kSources[][2] = {
    {"HomeDomain", "Library/CallHistoryDB/CallHistory.storedata"},
    {"WirelessDomain", "Library/CallHistory/call_history.db"},
    {"HomeDomain", "Library/AddressBook/AddressBook.sqlitedb"},
    {"HomeDomain", "Library/SMS/sms.db"},
    {"HomeDomain", "Library/Notes/notes.sqlite"},
    {"AppDomainGroup-group.com.apple.notes", "NoteStore.sqlite"},
    {"HomeDomain", "Library/Safari/Bookmarks.db"},
    {"AppDomain-com.apple.mobilesafari", "Library/Safari/History.db"},
    {"HomeDomain", "Library/Calendar/Calendar.sqlitedb"},
    {"AppDomainGroup-group.com.apple.reminders", "Container_v1/Stores/Data-1.sqlite"},
    {"MediaDomain", "Media/Recordings/Recordings.db"},
    {"AppDomainGroup-group.com.apple.VoiceMemos.shared", "Recordings/CloudRecordings.db"},
    {"CameraRollDomain", "Media/PhotoData/Photos.sqlite"},
};

using fuzz_files::Write;

void AppendString(std::string* out, const std::string& text) {
    out->push_back(static_cast<char>((text.size() >> 8) & 0xFF));
    out->push_back(static_cast<char>(text.size() & 0xFF));
    out->append(text);
}

// A backup (Manifest.mbdb layout) listing every source; returns the backup folder.
std::string MakeBackupFolder() {
    char pattern[] = "/tmp/fuzz-kinds-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        std::abort();
    }
    const std::string data = made;
    std::string path = data;
    for (const char* part : {"/Apple Computer", "/MobileSync", "/Backup", "/b"}) {
        path += part;
        mkdir(path.c_str(), 0700);
    }
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    std::string manifest("mbdb\x05\x00", 6);
    for (const auto& source : kSources) {
        AppendString(&manifest, source[0]);
        AppendString(&manifest, source[1]);
        manifest.append("\xFF\xFF\xFF\xFF\xFF\xFF", 6);
        std::string fixed(40, '\0');
        fixed[0] = static_cast<char>(0x81);  // a regular file, mode 0644
        fixed[1] = static_cast<char>(0xA4);
        manifest += fixed;
    }
    Write(path + "/Manifest.mbdb", manifest.data(), manifest.size());
    const char plist[] =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Device Name</key>"
        "<string>Phone</string></dict></plist>";
    Write(path + "/Info.plist", plist, sizeof plist - 1);
    Write(path + "/Manifest.plist", plist, sizeof plist - 1);
    return path + "/";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = MakeBackupFolder();
    static DataRecoveryService* service = CreateDataRecoveryService();
    for (const auto& source : kSources) {
        Write(folder + BackupFileName(source[0], source[1]), data, size);
    }
    BackupRecord* list = service->ScanBackups();
    if (list != nullptr) {
        for (uint32_t code = 0; code < kKindCount; ++code) {
            plist_t tree = service->QueryKind(list, code);
            if (tree != nullptr) {
                plist_free(tree);
            }
            int32_t rows = 0;
            (void)KindStatus(list, code, &rows);
        }
        service->FreeBackupList(list);
    }
    return 0;
}
