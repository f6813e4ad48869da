// Scans a backup whose manifest holds 200,000 entries and queries the call log through it.
// Prints the time of the scan and the peak memory; asserts nothing.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "backup_builder.h"
#include "backupcore.h"
#include "device_schemas.h"

int main() {
    using Clock = std::chrono::steady_clock;
    fixture::TempDir temp;
    fixture::ScopedDataHome home(temp.Path() + "data");
    fixture::BackupBuilder builder(home.BackupRoot(), "big");
    builder.DeviceName("Big iPhone");
    for (int i = 0; i < 200000; ++i) {
        fixture::ManifestEntry entry;
        entry.domain = i % 3 == 0 ? "CameraRollDomain" : "AppDomain-com.example.app";
        char path[96];
        std::snprintf(path, sizeof path, "Media/DCIM/%03dAPPLE/IMG_%06d.JPG", i / 1000, i);
        entry.path = path;
        entry.dataHash = std::string(20, '\x5a');
        entry.properties = {{"com.apple.assetsd.UUID", "0123456789abcdef"}};
        builder.AddEntry(entry);
    }
    builder.AddDatabase("WirelessDomain", "Library/CallHistory/call_history.db",
                        std::string(fixture::kCallHistorySchema) +
                            "INSERT INTO call (address, date, flags, duration) VALUES "
                            "('5551234567', 1370095200, 5, 60);");
    builder.Write();

    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const long peakBefore = usage.ru_maxrss / 1024;
    DataRecoveryService* service = CreateDataRecoveryService();
    const auto start = Clock::now();
    BackupRecord* list = service->ScanBackups();
    const auto scanned = Clock::now();
    plist_t calls = service->QueryKind(list, kKindCallHistory);
    const auto queried = Clock::now();
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "200000-entry manifest: scan %.0f ms, call log query %.1f ms, peak RSS %ld MB "
        "(%ld MB before the scan, with the fixture in memory)\n",
        std::chrono::duration<double, std::milli>(scanned - start).count(),
        std::chrono::duration<double, std::milli>(queried - scanned).count(),
        usage.ru_maxrss / 1024, peakBefore);
    if (calls != nullptr) {
        plist_free(calls);
    }
    service->FreeBackupList(list);
    FreeiDeviceBackupService(service);
    return list != nullptr ? 0 : 1;
}
