// Photos of a large camera roll: a backup with 20,000 photo assets (14,000 under DCIM), each
// with its backed-up file, among 50,000 manifest entries. Prints the time of the backup scan,
// of the first query (database read and file lookup), of the second code (a filter of what
// the first read) and of a repeated query, with the peak resident memory.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "backup_builder.h"
#include "backupcore.h"
#include "media_fixture.h"

namespace {

constexpr int kPhotos = 20000;
constexpr int kCameraRoll = 14000;
constexpr int kOtherEntries = 30000;

double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

uint32_t Count(plist_t tree) {
    return tree == nullptr ? 0 : plist_array_get_size(tree);
}

long PeakRssKb() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long CurrentRssKb() {
    long pages = 0;
    long resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) {
        return 0;
    }
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
        resident = 0;
    }
    std::fclose(statm);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Times one query, frees its tree (the program converts and frees each tree at once).
void TimeQuery(DataRecoveryService* service, BackupRecord* record, uint32_t code,
               const char* what) {
    const auto start = std::chrono::steady_clock::now();
    plist_t tree = service->QueryKind(record, code);
    const double elapsed = Milliseconds(start);
    const long withTree = CurrentRssKb();
    std::printf("code %u, %s: %.1f ms, %u assets; resident %ld KB with the tree\n", code, what,
                elapsed, Count(tree), withTree);
    plist_free(tree);
}

}  // namespace

int main() {
    fixture::TempDir home;
    fixture::ScopedDataHome data(home.Path());
    fixture::BackupBuilder backup(data.BackupRoot(), "0123456789abcdef0123456789abcdef01234567");

    auto start = std::chrono::steady_clock::now();
    {
        std::vector<fixture::PhotoAsset> assets;
        assets.reserve(kPhotos);
        const std::string jpeg = fixture::JpegBytes();
        for (int i = 0; i < kPhotos; ++i) {
            char folder[64];
            char name[32];
            if (i < kCameraRoll) {
                std::snprintf(folder, sizeof folder, "DCIM/%03dAPPLE", 100 + i / 1000);
            } else {
                std::snprintf(folder, sizeof folder, "PhotoData/Sync/%03dSYNCD", 100 + i / 1000);
            }
            std::snprintf(name, sizeof name, "IMG_%05d.JPG", i);
            fixture::PhotoAsset asset;
            asset.directory = folder;
            asset.fileName = name;
            asset.bytes = jpeg;
            assets.push_back(asset);
        }
        fixture::AddPhotoLibrary(backup, assets);
    }  // the fixture's own copies are gone before the reader starts
    for (int i = 0; i < kOtherEntries; ++i) {
        fixture::ManifestEntry entry;
        entry.domain = "AppDomain-com.example.app" + std::to_string(i % 50);
        entry.path = "Library/Caches/file" + std::to_string(i) + ".dat";
        backup.AddEntry(entry);
    }
    backup.Write();
    std::printf("fixture: %d photos, %d manifest entries, written in %.0f ms\n", kPhotos,
                kPhotos + 1 + kOtherEntries, Milliseconds(start));
    const long fixtureRss = PeakRssKb();

    DataRecoveryService* service = CreateDataRecoveryService();
    start = std::chrono::steady_clock::now();
    BackupRecord* list = service->ScanBackups();
    std::printf("scan (manifest of %d entries): %.1f ms\n", kPhotos + 1 + kOtherEntries,
                Milliseconds(start));
    if (list == nullptr) {
        std::printf("no backup found\n");
        return 1;
    }

    std::printf("resident after the scan: %ld KB\n", CurrentRssKb());
    TimeQuery(service, list, kKindCameraRoll, "first query (read and look up)");
    TimeQuery(service, list, kKindPhotos, "from the cache");
    TimeQuery(service, list, kKindCameraRoll, "again, from the cache");

    std::printf("peak resident memory: %ld KB after writing the fixture, %ld KB at the end\n",
                fixtureRss, PeakRssKb());
    service->FreeBackupList(list);
    FreeiDeviceBackupService(service);
    return 0;
}
