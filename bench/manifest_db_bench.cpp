// Reads a Manifest.db of 200,000 files with the manifest reader, beside SQLite itself stepping
// over the same Files table, in alternating rounds. Prints both medians and their ratio; the
// reader is meant to stay within twice SQLite's time. Asserts nothing.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "backup_builder.h"
#include "mbdb/database_uri.h"
#include "mbdb/manifest_db.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// SQLite alone: every row's four columns, taken as text, as a reader of the table would.
size_t StepFilesTable(const std::string& path) {
    sqlite3* db = OpenImmutableDatabase(path);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT fileID, domain, relativePath, flags FROM Files", -1, &statement,
                       nullptr);
    size_t rows = 0;
    size_t bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < 3; ++column) {
            sqlite3_column_text(statement, column);
            bytes += static_cast<size_t>(sqlite3_column_bytes(statement, column));
        }
        bytes += static_cast<size_t>(sqlite3_column_int64(statement, 3));
        ++rows;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows + (bytes == 0 ? 1 : 0);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    constexpr int kFiles = 200000;
    constexpr int kRounds = 7;
    fixture::TempDir temp;
    fixture::BackupBuilder builder(temp.Path(), "big");
    builder.Layout(fixture::ManifestLayout::kDatabase).DeviceName("Big iPhone");
    for (int i = 0; i < kFiles; ++i) {
        fixture::ManifestEntry entry;
        entry.domain = i % 3 == 0 ? "CameraRollDomain" : "AppDomain-com.example.app";
        char path[96];
        std::snprintf(path, sizeof path, "Media/DCIM/%03dAPPLE/IMG_%06d.JPG", i / 1000, i);
        entry.path = path;
        entry.length = 1000 + static_cast<uint64_t>(i);
        entry.inode = 400000 + static_cast<uint64_t>(i);
        entry.properties = {{"com.apple.assetsd.UUID", "0123456789abcdef"}};
        builder.AddEntry(entry);
    }
    builder.Write();
    const std::string database = builder.Folder() + "Manifest.db";

    std::vector<double> ours;
    std::vector<double> theirs;
    size_t entries = 0;
    size_t rows = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto manifest = std::make_unique<ManifestDb>();
        auto start = Clock::now();
        manifest->Parse(builder.Folder());
        ours.push_back(Milliseconds(start));
        entries = manifest->Entries().size();
        manifest.reset();
        start = Clock::now();
        rows = StepFilesTable(database);
        theirs.push_back(Milliseconds(start));
    }
    const double ourMedian = Median(ours);
    const double theirMedian = Median(theirs);
    std::printf("%d-file Manifest.db, median of %d alternating rounds:\n", kFiles, kRounds);
    std::printf("  manifest reader (Parse):          %8.1f ms  (%zu entries)\n", ourMedian,
                entries);
    std::printf("  sqlite3 stepping the Files table: %8.1f ms  (%zu rows)\n", theirMedian, rows);
    std::printf("  ratio: %.2f (limit 2.00)\n", ourMedian / theirMedian);
    return entries == static_cast<size_t>(kFiles) ? 0 : 1;
}
