// The backup scan of a manifest of ROWS entries (200,000 by default) in both layouts, beside
// what the machine allows for the same file measured in the same run: for Manifest.mbdb,
// reading the file, walking its records and one SHA-1 per entry (what the stored names take);
// for Manifest.db, SQLite stepping the Files table and reading its columns. Also the memory
// the scan keeps and how its cost grows from ROWS to four times ROWS entries.
#include <gcrypt.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "backup_builder.h"
#include "backupcore.h"
#include "bench_util.h"
#include "lean_manifest.h"

namespace {


void AddEntries(fixture::BackupBuilder& builder, int count) {
    for (int i = 0; i < count; ++i) {
        fixture::ManifestEntry entry;
        entry.domain = i % 3 == 0 ? "CameraRollDomain"
                                  : "AppDomain-com.example.app" + std::to_string(i % 97);
        char path[96];
        std::snprintf(path, sizeof path, "Media/DCIM/%03dAPPLE/IMG_%06d.JPG", i / 1000 % 1000,
                      i);
        entry.path = path;
        entry.dataHash = std::string(20, '\x5a');
        entry.length = 1000 + static_cast<uint64_t>(i);
        entry.inode = 400000 + static_cast<uint64_t>(i);
        entry.properties = {{"com.apple.assetsd.UUID", "0123456789abcdef"}};
        builder.AddEntry(entry);
    }
}

// The limit of today's layout: SQLite stepping the Files table, each column read as stored.
size_t StepFilesTable(const std::string& path) {
    sqlite3* db = nullptr;
    const std::string uri = "file:" + path + "?immutable=1";
    sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid, fileID, domain, relativePath, flags FROM Files", -1,
                       &statement, nullptr);
    size_t rows = 0;
    size_t bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        bytes += static_cast<size_t>(sqlite3_column_int64(statement, 0));
        for (int column = 1; column < 4; ++column) {
            sqlite3_column_text(statement, column);
            bytes += static_cast<size_t>(sqlite3_column_bytes(statement, column));
        }
        bytes += static_cast<size_t>(sqlite3_column_int64(statement, 4));
        ++rows;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows + (bytes == 0 ? 1 : 0);
}

// The scan of the library: every backup under the root (here the one), its manifest read.
size_t Scan(DataRecoveryService* service) {
    BackupRecord* list = service->ScanBackups();
    size_t found = list != nullptr && list->manifest != nullptr ? 1 : 0;
    service->FreeBackupList(list);
    return found;
}

struct Layout {
    const char* name;
    fixture::ManifestLayout layout;
    const char* file;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--memory") {
        // The memory of one scan of the backups under the data folder `argv[2]`.
        setenv("XDG_DATA_HOME", argv[2], 1);
        DataRecoveryService* service = CreateDataRecoveryService();
        BackupRecord* list = nullptr;
        bench::PrintMemory(bench::PeakGrowthMegabytes([&] { list = service->ScanBackups(); }));
        service->FreeBackupList(list);
        FreeiDeviceBackupService(service);
        return 0;
    }
    const int rows = bench::Rows(argc, argv);
    gcry_check_version(nullptr);
    const Layout layouts[] = {{"Manifest.mbdb", fixture::ManifestLayout::kFlat, "Manifest.mbdb"},
                              {"Manifest.db", fixture::ManifestLayout::kDatabase, "Manifest.db"}};
    DataRecoveryService* service = CreateDataRecoveryService();
    for (const Layout& layout : layouts) {
        if (std::getenv("HARVEST_BENCH_LAYOUT") != nullptr &&
            std::string(std::getenv("HARVEST_BENCH_LAYOUT")) != layout.name) {
            continue;
        }
        double minima[2] = {0, 0};
        double limitMinima[2] = {0, 0};
        const int sizes[2] = {rows, 4 * rows};
        for (int s = 0; s < 2; ++s) {
            fixture::TempDir temp;
            fixture::ScopedDataHome home(temp.Path() + "data");
            const auto written = bench::Clock::now();
            {
                fixture::BackupBuilder builder(home.BackupRoot(), "big");
                builder.Layout(layout.layout).DeviceName("Big iPhone");
                AddEntries(builder, sizes[s]);
                builder.Write();
            }
            std::printf("%s of %d entries written in %.0f ms\n", layout.name, sizes[s],
                        bench::MillisecondsSince(written));
            const std::string file = home.BackupRoot() + "big/" + layout.file;
            const std::string work =
                std::string("manifest scan, ") + layout.name + ", " + std::to_string(sizes[s] / 1000) + "k";
            const bench::Comparison c = bench::Compare(
                work, [&] { Scan(service); },
                [&] {
                    if (layout.layout == fixture::ManifestLayout::kFlat) {
                        bench::LeanMbdbWalk(file);
                    } else {
                        StepFilesTable(file);
                    }
                });
            minima[s] = c.ours.Min();
            limitMinima[s] = c.limit.Min();
            if (s == 0) {
                bench::ReportRatio(work, c, 1.5);
                const double peak =
                    bench::MeasureInFreshProcess(argv[0], {temp.Path() + "data"});
                bench::Result(std::string("manifest memory, ") + layout.name + ", " +
                                  std::to_string(sizes[s] / 1000) + "k",
                              bench::Format("%.0f MB", peak), "-", peak / 100, "<= 100 MB",
                              peak <= 100);
            }
        }
        bench::ReportExponent(std::string("manifest scan cost growth, ") + layout.name, rows,
                              minima[0], 4.0 * rows, minima[1], limitMinima[0],
                              limitMinima[1]);
    }
    FreeiDeviceBackupService(service);
    return 0;
}
