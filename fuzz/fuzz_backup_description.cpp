// Fuzz target: a backup whose Info.plist and Manifest.plist hold the input, scanned through
// the C interface as the program does at start-up.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backupcore.h"
#include "fuzz_files.h"

namespace {

using fuzz_files::Write;

// A data folder whose backup root holds one backup with a manifest of one entry.
std::string MakeBackupFolder() {
    char pattern[] = "/tmp/fuzz-description-XXXXXX";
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
    static const unsigned char kManifest[] = {
        'm',  'b',  'd',  'b',  5,    0, 0, 1, 'D', 0, 1, 'p', 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0x81, 0xA4, 0, 0, 0, 0,   0, 0, 0,   0,    0,    0,
        0,    0,    0,    0,    0,    0, 0, 0, 0,   0, 0, 0,   0,    0,    0,
        0,    0,    0,    0,    0,    0, 0, 0, 0,   0, 0, 0,   0};
    Write(path + "/Manifest.mbdb", kManifest, sizeof kManifest);
    return path + "/";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = MakeBackupFolder();
    static DataRecoveryService* service = CreateDataRecoveryService();
    Write(folder + "Info.plist", data, size);
    Write(folder + "Manifest.plist", data, size);
    BackupRecord* list = service->ScanBackups();
    if (list != nullptr) {
        const char* reason = nullptr;
        (void)BackupStatus(list, &reason);
        service->FreeBackupList(list);
    }
    return 0;
}
