// The sample phone of today, read through the library's service: a Manifest.db backup
// whose every kind comes from the database of current device software.
#include <gtest/gtest.h>

#include <string>

#include "backup_builder.h"
#include "backupcore.h"
#include "kind/kind.h"
#include "media_fixture.h"
#include "sample_backup.h"

namespace {

// The texts under `key` of every entry of a tree, joined by "|".
std::string Column(plist_t tree, const char* key) {
    std::string out;
    for (uint32_t i = 0; i < plist_array_get_size(tree); ++i) {
        out += (i == 0 ? "" : "|") + DictString(plist_array_get_item(tree, i), key);
    }
    return out;
}

}  // namespace

TEST(SampleToday, EveryCodeAnswersFromTheNewerDatabases) {
    fixture::ScopedTimeZone zone("America/New_York");
    fixture::TempDir temp;
    fixture::ScopedDataHome home(temp.Path() + "data");
    const fixture::SampleCounts counts = fixture::WriteTodaysPhone(home.BackupRoot());
    const std::string before = fixture::TreeDigest(home.BackupRoot());

    DataRecoveryService* service = CreateDataRecoveryService();
    BackupRecord* list = service->ScanBackups();
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->deviceName, "Maya's iPhone 15");
    const int expected[kKindCount] = {counts.calls,       counts.contacts,  counts.threads,
                                      counts.attachments, counts.notes,     counts.safari,
                                      counts.calendar,    counts.reminders, counts.voiceMemos,
                                      counts.cameraRoll,  counts.photos};
    plist_t trees[kKindCount] = {};
    for (uint32_t code = 0; code < kKindCount; ++code) {
        trees[code] = service->QueryKind(list, code);
        ASSERT_NE(trees[code], nullptr) << code;
        EXPECT_GT(expected[code], 0) << code;
        EXPECT_EQ(static_cast<int>(plist_array_get_size(trees[code])), expected[code]) << code;
    }
    // Calls: the three types, names from the book, also for an address stored as a blob.
    const std::string types = Column(trees[kKindCallHistory], "type");
    EXPECT_NE(types.find("Missed"), std::string::npos);
    EXPECT_NE(types.find("Outgoing"), std::string::npos);
    EXPECT_NE(types.find("Incoming"), std::string::npos);
    EXPECT_EQ(Column(trees[kKindCallHistory], "name").substr(0, 25), "Maya Lindqvist|Noah Fisch");
    // Messages: texts of archived strings, the group's own name.
    plist_t first = plist_array_get_item(trees[kKindMessages], 0);
    EXPECT_EQ(DictString(first, "another"), "Maya Lindqvist");
    plist_t message = plist_array_get_item(plist_dict_get_item(first, "message"), 0);
    EXPECT_EQ(DictString(message, "text"), "Morning! Coffee later? ☕");
    // 2024-03-01 09:00:00 UTC is 04:00 in New York.
    EXPECT_EQ(DictString(message, "date"), "2024-03-01 04:00:00");
    EXPECT_EQ(DictString(plist_array_get_item(trees[kKindMessages], 4), "another"),
              "Climbing crew");
    // Notes: bodies from the compressed data, the locked note's title alone.
    EXPECT_EQ(Column(trees[kKindNotes], "title"), "Groceries|Trip to Lisbon|Gift ideas|Passwords");
    EXPECT_EQ(DictString(plist_array_get_item(trees[kKindNotes], 0), "body"),
              "Groceries\nOat milk\nTomatoes\nBasil");
    EXPECT_EQ(DictString(plist_array_get_item(trees[kKindNotes], 3), "body"), "");
    // Safari: the history database's latest visit beside the bookmarks.
    EXPECT_NE(Column(trees[kKindSafari], "title").find("News: today"), std::string::npos);
    // Calendar: the floating holiday at its own day in New York too.
    EXPECT_EQ(Column(trees[kKindCalendar], "start_date").substr(20), "2024-02-29 00:00:00");
    EXPECT_EQ(Column(trees[kKindReminders], "title"),
              "Water the plants|Book flights|Call the garage");
    // Voice memos: label, else title, else the file's name; each with its file.
    EXPECT_EQ(Column(trees[kKindVoiceMemos], "name"),
              "Lecture: cell biology|Home 12|20240227 120000-5F3A2.m4a");
    EXPECT_EQ(Column(trees[kKindVoiceMemos], "path").find("||"), std::string::npos);
    for (plist_t tree : trees) {
        plist_free(tree);
    }
    service->FreeBackupList(list);
    FreeiDeviceBackupService(service);
    EXPECT_EQ(fixture::TreeDigest(home.BackupRoot()), before);
}

// KindStatus counts a kind from the records it keeps, without building its tree: on a fresh
// list, before any query, the counts of both sample phones are what the queries then give.
TEST(SampleToday, KindStatusCountsWhatTheQueryGives) {
    fixture::TempDir temp;
    fixture::ScopedDataHome home(temp.Path() + "data");
    fixture::WriteSampleBackups(home.BackupRoot());
    fixture::WriteTodaysPhone(home.BackupRoot());
    DataRecoveryService* service = CreateDataRecoveryService();
    BackupRecord* list = service->ScanBackups();
    ASSERT_NE(list, nullptr);
    int readable = 0;
    for (BackupRecord* record = list; record != nullptr; record = record->next) {
        if (record->isEncrypted != 0) {
            continue;
        }
        ++readable;
        for (uint32_t code = 0; code < kKindCount; ++code) {
            int32_t counted = -1;
            const int32_t status = KindStatus(record, code, &counted);
            PlistPtr tree(service->QueryKind(record, code));
            EXPECT_EQ(counted, TreeItemCount(tree.get())) << record->folderPath << " " << code;
            // Once queried, the status is the same without a count.
            EXPECT_EQ(KindStatus(record, code, nullptr), status) << code;
        }
    }
    EXPECT_EQ(readable, 3);
    service->FreeBackupList(list);
    FreeiDeviceBackupService(service);
}
