// Reading never writes: a whole backup is byte-identical after scanning and querying every
// kind code, with no file added (no journal, -wal or -shm), also for WAL-mode databases.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "backup_builder.h"
#include "backupcore.h"
#include "mbdb/manifest.h"
#include "device_schemas.h"
#include "sample_backup.h"

using fixture::BackupBuilder;
using fixture::TempDir;

namespace {

// Every device database this reader knows, filled with a few rows each.
void AddEveryKind(BackupBuilder& builder) {
    builder.AddDatabase("WirelessDomain", "Library/CallHistory/call_history.db",
                        std::string("PRAGMA journal_mode=WAL;") + fixture::kCallHistorySchema +
                            "INSERT INTO call (name, address, date, flags, duration) VALUES "
                            "(NULL, '5551234567', 1370095200, 5, 60);");
    builder.AddDatabase(
        "HomeDomain", "Library/AddressBook/AddressBook.sqlitedb",
        std::string(fixture::kAddressBookSchema) +
            "INSERT INTO ABPerson (ROWID, First) VALUES (1, 'Anna');"
            "INSERT INTO ABMultiValue (record_id, value) VALUES (1, '5551234567');");
}

}  // namespace

TEST(ReadOnly, ScanningAndQueryingEveryCodeLeavesTheBackupUntouched) {
    TempDir temp;
    fixture::ScopedDataHome home(temp.Path() + "data");
    BackupBuilder builder(home.BackupRoot(), "backup");
    builder.DeviceName("Phone");
    AddEveryKind(builder);
    builder.Write();
    const std::string before = fixture::TreeDigest(home.BackupRoot());

    DataRecoveryService* service = CreateDataRecoveryService();
    BackupRecord* list = service->ScanBackups();
    ASSERT_NE(list, nullptr);
    int answered = 0;
    for (int round = 0; round < 2; ++round) {
        for (uint32_t code = 0; code <= kKindCount; ++code) {
            plist_t tree = service->QueryKind(list, code);
            if (tree != nullptr) {
                ++answered;
                plist_free(tree);
            }
        }
    }
    EXPECT_GE(answered, 4);  // calls and contacts, twice
    service->FreeBackupList(list);
    FreeiDeviceBackupService(service);

    EXPECT_EQ(fixture::TreeDigest(home.BackupRoot()), before);
}

TEST(ReadOnly, ReadsFromAFolderWithoutWriteAccess) {
    if (geteuid() == 0) {
        // Root writes into a folder of mode 0555 all the same: the test could not fail.
        GTEST_SKIP() << "run as root, which ignores the folder's missing write access";
    }
    TempDir temp;
    fixture::ScopedDataHome home(temp.Path() + "data");
    BackupBuilder builder(home.BackupRoot(), "backup");
    AddEveryKind(builder);
    builder.Write();
    ASSERT_EQ(chmod(builder.Folder().c_str(), 0555), 0);

    DataRecoveryService* service = CreateDataRecoveryService();
    BackupRecord* list = service->ScanBackups();
    ASSERT_NE(list, nullptr);
    plist_t calls = service->QueryKind(list, kKindCallHistory);
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(plist_array_get_size(calls), 1u);
    plist_free(calls);
    service->FreeBackupList(list);
    FreeiDeviceBackupService(service);
    chmod(builder.Folder().c_str(), 0755);
}

TEST(ReadOnly, TheSampleBackupAnswersEveryKindAndStaysUntouched) {
    TempDir temp;
    fixture::ScopedDataHome home(temp.Path() + "data");
    const fixture::SampleCounts counts = fixture::WriteSampleBackups(home.BackupRoot());
    const std::string before = fixture::TreeDigest(home.BackupRoot());

    DataRecoveryService* service = CreateDataRecoveryService();
    BackupRecord* list = service->ScanBackups();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->next, nullptr);
    ASSERT_NE(list->next->next, nullptr);
    EXPECT_EQ(list->next->isEncrypted, 1);
    EXPECT_EQ(list->next->next->deviceName, nullptr);
    const int expected[kKindCount] = {counts.calls,       counts.contacts,  counts.threads,
                                      counts.attachments, counts.notes,     counts.safari,
                                      counts.calendar,    counts.reminders, counts.voiceMemos,
                                      counts.cameraRoll,  counts.photos};
    for (int round = 0; round < 2; ++round) {
        for (uint32_t code = 0; code < kKindCount; ++code) {
            plist_t tree = service->QueryKind(list, code);
            ASSERT_NE(tree, nullptr) << code;
            EXPECT_EQ(static_cast<int>(plist_array_get_size(tree)), expected[code]) << code;
            plist_free(tree);
        }
    }
    service->FreeBackupList(list);
    FreeiDeviceBackupService(service);
    EXPECT_EQ(fixture::TreeDigest(home.BackupRoot()), before);
}

TEST(ReadOnly, AManifestDbBackupInWalModeStaysUntouchedAndGetsNoCompanionFiles) {
    TempDir temp;
    fixture::ScopedDataHome home(temp.Path() + "data");
    BackupBuilder builder(home.BackupRoot(), "backup");
    builder.Layout(fixture::ManifestLayout::kDatabase).DeviceName("Phone");
    AddEveryKind(builder);
    builder.Write();
    // In WAL mode any open that is not immutable would leave -wal and -shm files beside it.
    fixture::ChangeDatabase(builder.Folder() + "Manifest.db", "PRAGMA journal_mode=WAL;");
    const std::string before = fixture::TreeDigest(home.BackupRoot());

    DataRecoveryService* service = CreateDataRecoveryService();
    BackupRecord* list = service->ScanBackups();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->manifest->Entries().size(), 2u);
    for (uint32_t code = 0; code <= kKindCount; ++code) {
        if (plist_t tree = service->QueryKind(list, code)) {
            plist_free(tree);
        }
    }
    for (const ManifestRecord* entry : list->manifest->Entries()) {
        ManifestDetails details;
        EXPECT_TRUE(list->manifest->Details(*entry, &details));
        EXPECT_EQ(details.relativePath, entry->path);
    }
    service->FreeBackupList(list);
    FreeiDeviceBackupService(service);

    EXPECT_EQ(fixture::TreeDigest(home.BackupRoot()), before);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        EXPECT_FALSE(std::filesystem::exists(builder.Folder() + "Manifest.db" + suffix)) << suffix;
    }
}
