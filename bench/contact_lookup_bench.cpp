// Names put to a call log of 5,000 calls in a backup of 20,000 files: once with no address
// book and once with an address book of one contact. Without a book every lookup must cost
// what it costs with one (the book is looked for once, not once per call). Prints both
// times, in alternating rounds, and their ratio; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "backup_builder.h"
#include "bench_util.h"
#include "device_schemas.h"
#include "kind/call/call_history.h"
#include "kind/contact/contact.h"
#include "mbdb/mbdb.h"

namespace {

constexpr int kCalls = 5000;
constexpr int kOtherFiles = 20000;
constexpr int kRounds = 5;

std::string CallRows() {
    return std::string(fixture::kCallHistorySchema) +
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(kCalls) +
           ") INSERT INTO call (address, date, flags, duration) SELECT '+1415' || (5000000 + i), "
           "1370000000 + i * 60, 4 + i % 2, i % 600 FROM n;";
}

void WriteBackup(fixture::BackupBuilder& builder, bool withBook) {
    for (int i = 0; i < kOtherFiles; ++i) {
        fixture::ManifestEntry entry;
        entry.domain = "AppDomain-com.example.app" + std::to_string(i % 50);
        entry.path = "Documents/file" + std::to_string(i);
        builder.AddEntry(entry);
    }
    builder.AddDatabase("WirelessDomain", "Library/CallHistory/call_history.db", CallRows());
    if (withBook) {
        builder.AddDatabase("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb",
                            std::string(fixture::kAddressBookSchema) +
                                "INSERT INTO ABPerson (ROWID, First, Last) VALUES (1, 'Anna', "
                                "'Berg');"
                                "INSERT INTO ABMultiValue (record_id, value) VALUES (1, "
                                "'+14155000001');");
    }
    builder.Write();
}

// Milliseconds to read and name the call log with a fresh pair of kinds.
double QueryMilliseconds(Mbdb* manifest, size_t* calls) {
    const auto start = std::chrono::steady_clock::now();
    Contact contacts;
    CallHistory history;
    history.SetContactKind(&contacts);
    plist_t tree = history.Query(manifest, 0);
    const auto end = std::chrono::steady_clock::now();
    *calls = tree == nullptr ? 0 : plist_array_get_size(tree);
    plist_free(tree);
    return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main() {
    fixture::TempDir dir;
    fixture::BackupBuilder without(dir.Path(), "without");
    fixture::BackupBuilder with(dir.Path(), "with");
    WriteBackup(without, false);
    WriteBackup(with, true);
    Mbdb manifestWithout;
    Mbdb manifestWith;
    manifestWithout.Parse(without.Folder());
    manifestWith.Parse(with.Folder());

    double bestWithout = 1e18;
    double bestWith = 1e18;
    size_t calls = 0;
    for (int round = 0; round < kRounds; ++round) {
        bestWithout = std::min(bestWithout, QueryMilliseconds(&manifestWithout, &calls));
        bestWith = std::min(bestWith, QueryMilliseconds(&manifestWith, &calls));
    }
    std::printf("%d calls, %d other files, best of %d rounds\n", kCalls, kOtherFiles, kRounds);
    std::printf("no address book:       %8.2f ms (%zu calls)\n", bestWithout, calls);
    std::printf("one-contact book:      %8.2f ms\n", bestWith);
    std::printf("ratio (none / one):    %8.2f\n", bestWithout / bestWith);
    bench::Result("call names without an address book", bench::Format("%.2f ms", bestWithout),
                  bench::Format("%.2f ms", bestWith), bestWithout / bestWith, "<= 1.5x",
                  bestWithout / bestWith <= 1.5);
    return 0;
}
