// The backup scan: which folders become records, what the records hold, and the service
// record's dispatch of kind codes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "backup_builder.h"
#include "backupcore.h"
#include "mbdb/mbdb.h"

using fixture::BackupBuilder;
using fixture::ManifestLayout;
using fixture::PlistFormat;
using fixture::ScopedDataHome;
using fixture::ScopedTimeZone;
using fixture::TempDir;
using fixture::WriteFile;

namespace {

class Scan : public testing::Test {
  protected:
    Scan() : home_(temp_.Path() + "data"), service_(CreateDataRecoveryService()) {}
    ~Scan() override {
        if (list_ != nullptr) {
            EXPECT_EQ(service_->FreeBackupList(list_), 0);
        }
        FreeiDeviceBackupService(service_);
    }

    std::string Root() const { return home_.BackupRoot(); }
    BackupRecord* ScanNow() {
        list_ = service_->ScanBackups();
        return list_;
    }
    static int Count(const BackupRecord* r) {
        int n = 0;
        for (; r != nullptr; r = r->next) {
            ++n;
        }
        return n;
    }

    TempDir temp_;
    ScopedDataHome home_;
    ScopedTimeZone zone_{"UTC0"};
    DataRecoveryService* service_;
    BackupRecord* list_ = nullptr;
};

}  // namespace

TEST_F(Scan, NoRootGivesNull) {
    EXPECT_EQ(ScanNow(), nullptr);
}

TEST_F(Scan, ReadsTheRecordOfEachCompleteFolderInNameOrder) {
    BackupBuilder("" + Root(), "b-second")
        .DeviceName("Anna's iPhone")
        .SerialNumber("C39XK1ABCD")
        .LastBackupDate(1370095200)  // 2013-06-01 14:00:00 UTC
        .Encrypted(true)
        .Write();
    BackupBuilder(Root(), "a-first").Format(PlistFormat::kXml).DeviceName("iPad").Write();
    // Plain files and folders lacking one of the three files are passed over.
    WriteFile(Root() + "stray.txt", "x");
    WriteFile(Root() + "no-manifest/Info.plist", "x");
    WriteFile(Root() + "no-manifest/Manifest.plist", "x");
    WriteFile(Root() + "no-info/Manifest.mbdb", "x");
    WriteFile(Root() + "no-info/Manifest.plist", "x");

    BackupRecord* first = ScanNow();
    ASSERT_EQ(Count(first), 2);
    EXPECT_STREQ(first->deviceName, "iPad");
    EXPECT_EQ(first->serialNumber, nullptr);
    EXPECT_EQ(first->lastBackupDate, nullptr);
    EXPECT_EQ(first->isEncrypted, 0);  // "IsEncrypted" missing
    EXPECT_EQ(std::string(first->folderPath), Root() + "a-first/");

    BackupRecord* second = first->next;
    EXPECT_STREQ(second->deviceName, "Anna's iPhone");
    EXPECT_STREQ(second->serialNumber, "C39XK1ABCD");
    EXPECT_STREQ(second->lastBackupDate, "2013-06-01 14:00:00");
    EXPECT_EQ(second->isEncrypted, 1);
    EXPECT_NE(second->manifest, nullptr);
}

TEST_F(Scan, LastBackupDateFollowsTheTimeZone) {
    ScopedTimeZone newYork("America/New_York");
    BackupBuilder(Root(), "x").LastBackupDate(1370095200).Write();
    ASSERT_NE(ScanNow(), nullptr);
    EXPECT_STREQ(list_->lastBackupDate, "2013-06-01 10:00:00");
}

TEST_F(Scan, DamagedPropertyListsKeepTheFolderListed) {
    BackupBuilder(Root(), "empty").Write();
    WriteFile(Root() + "empty/Info.plist", "");
    WriteFile(Root() + "empty/Manifest.plist", "");
    BackupBuilder(Root(), "garbled").DeviceName("x").Encrypted(true).Write();
    WriteFile(Root() + "garbled/Info.plist", "bplist00\x01\x02garbage");
    WriteFile(Root() + "garbled/Manifest.plist", "<plist><dict><key>IsEncrypted</key>");
    BackupBuilder(Root(), "not-a-dict").Write();
    WriteFile(Root() + "not-a-dict/Info.plist",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array>"
              "</plist>");
    BackupRecord* r = ScanNow();
    ASSERT_EQ(Count(r), 3);
    for (; r != nullptr; r = r->next) {
        EXPECT_EQ(r->deviceName, nullptr) << r->folderPath;
        EXPECT_EQ(r->isEncrypted, 0) << r->folderPath;
    }
}

TEST_F(Scan, DamagedManifestLeavesTheBackupListedButEmpty) {
    BackupBuilder(Root(), "x").DeviceName("d").Write();
    WriteFile(Root() + "x/Manifest.mbdb", "mbdb\x05\x01");
    ASSERT_NE(ScanNow(), nullptr);
    EXPECT_TRUE(list_->manifest->Entries().empty());
    for (uint32_t code = 0; code < kKindCount; ++code) {
        plist_t tree = service_->QueryKind(list_, code);
        // Contacts, messages, notes and Safari answer an empty array; the others null.
        if (code == kKindContacts || code == kKindMessages || code == kKindNotes ||
            code == kKindSafari) {
            ASSERT_NE(tree, nullptr);
            EXPECT_EQ(plist_array_get_size(tree), 0u);
        } else {
            EXPECT_EQ(tree, nullptr) << code;
        }
        if (tree != nullptr) {
            plist_free(tree);
        }
    }
}

TEST_F(Scan, FolderNamesOutsideAsciiStayUtf8) {
    BackupBuilder(Root(), "J\xC3\xBCrgen \xE4\xB8\xAD").DeviceName("d").Write();
    ASSERT_NE(ScanNow(), nullptr);
    EXPECT_EQ(std::string(list_->folderPath), Root() + "J\xC3\xBCrgen \xE4\xB8\xAD/");
}

TEST_F(Scan, CodesOutsideTheTableGiveNullAndLeaveTheRecord) {
    BackupBuilder(Root(), "x").DeviceName("d").Write();
    ASSERT_NE(ScanNow(), nullptr);
    const BackupRecord before = *list_;
    for (uint32_t code : {11u, 12u, 255u, 0xFFFFFFFFu}) {
        EXPECT_EQ(service_->QueryKind(list_, code), nullptr);
    }
    EXPECT_EQ(std::memcmp(&before, list_, sizeof before), 0);
    EXPECT_EQ(service_->QueryKind(nullptr, 1), nullptr);
}

TEST_F(Scan, EveryScanBuildsANewList) {
    BackupBuilder(Root(), "x").DeviceName("d").Write();
    BackupRecord* one = service_->ScanBackups();
    BackupRecord* two = service_->ScanBackups();
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    EXPECT_NE(one->manifest, two->manifest);
    EXPECT_EQ(service_->FreeBackupList(one), 0);
    EXPECT_EQ(service_->FreeBackupList(two), 0);
}

// Sets an environment variable (or unsets it, for null) and puts back the earlier value
// however the test ends, so that a failed check cannot leave the variable to later tests.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* earlier = std::getenv(name)) {
            earlier_ = earlier;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (earlier_) {
            setenv(name_, earlier_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> earlier_;
};

TEST(ScanRoot, FallsBackToTheHomeFolderWhenTheDataHomeIsRelative) {
    TempDir temp;
    const ScopedVariable home("HOME", (temp.Path() + "home").c_str());
    const ScopedVariable dataHome("XDG_DATA_HOME", "relative/path");
    BackupBuilder(temp.Path() + "home/.local/share/Apple Computer/MobileSync/Backup/", "x")
        .DeviceName("from home")
        .Write();
    DataRecoveryService* service = CreateDataRecoveryService();
    BackupRecord* list = service->ScanBackups();
    EXPECT_NE(list, nullptr);
    if (list != nullptr) {
        EXPECT_STREQ(list->deviceName, "from home");
        service->FreeBackupList(list);
    }
    FreeiDeviceBackupService(service);
}

TEST_F(Scan, ListsBackupsOfBothLayoutsAlike) {
    for (ManifestLayout layout : {ManifestLayout::kFlat, ManifestLayout::kDatabase}) {
        const bool flat = layout == ManifestLayout::kFlat;
        BackupBuilder builder(Root(), flat ? "a-flat" : "b-database");
        builder.Layout(layout).DeviceName(flat ? "Old" : "New").LastBackupDate(1370095200);
        builder.AddFile("HomeDomain", "Library/Preferences/x.plist", "x");
        builder.AddFile("MediaDomain", "Media/y.jpg", "yy");
        builder.Write();
    }
    ASSERT_TRUE(std::filesystem::exists(Root() + "b-database/Manifest.db"));
    ASSERT_FALSE(std::filesystem::exists(Root() + "b-database/Manifest.mbdb"));
    BackupRecord* first = ScanNow();
    ASSERT_EQ(Count(first), 2);
    for (BackupRecord* r = first; r != nullptr; r = r->next) {
        SCOPED_TRACE(r->folderPath);
        EXPECT_STREQ(r->lastBackupDate, "2013-06-01 14:00:00");
        ASSERT_NE(r->manifest, nullptr);
        ASSERT_EQ(r->manifest->Entries().size(), 2u);
        EXPECT_EQ(r->manifest->FolderPath(), std::string(r->folderPath));
        const ManifestRecord* y = r->manifest->FindFirst("MediaDomain", "Media/y.jpg");
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(fixture::ReadFile(r->manifest->BackedUpFilePath(*y)), "yy");
    }
    EXPECT_STREQ(first->deviceName, "Old");
    EXPECT_STREQ(first->next->deviceName, "New");
    const std::string name = fixture::StoredName("MediaDomain", "Media/y.jpg");
    EXPECT_EQ(first->manifest->BackedUpFilePath(*first->manifest->Entries().back()),
              Root() + "a-flat/" + name);
    EXPECT_EQ(first->next->manifest->BackedUpFilePath(*first->next->manifest->Entries().back()),
              Root() + "b-database/" + name.substr(0, 2) + "/" + name);
}

TEST_F(Scan, ManifestDbWinsOverAManifestMbdbBesideIt) {
    BackupBuilder older(Root(), "x");
    older.Layout(ManifestLayout::kFlat).AddFile("HomeDomain", "old.txt", "o");
    older.Write();
    BackupBuilder newer(Root(), "x");
    newer.Layout(ManifestLayout::kDatabase).AddFile("HomeDomain", "new.txt", "n");
    newer.Write();
    ASSERT_NE(ScanNow(), nullptr);
    ASSERT_EQ(Count(list_), 1);
    ASSERT_EQ(list_->manifest->Entries().size(), 1u);
    EXPECT_EQ(list_->manifest->Entries().front()->path, "new.txt");
}

TEST_F(Scan, ADamagedManifestDbLeavesTheBackupListedButEmpty) {
    BackupBuilder(Root(), "x").Layout(ManifestLayout::kDatabase).DeviceName("d").Write();
    WriteFile(Root() + "x/Manifest.db", "not a database");
    ASSERT_NE(ScanNow(), nullptr);
    EXPECT_STREQ(list_->deviceName, "d");
    EXPECT_TRUE(list_->manifest->Entries().empty());
    for (uint32_t code = 0; code < kKindCount; ++code) {
        plist_t tree = service_->QueryKind(list_, code);
        if (tree != nullptr) {
            EXPECT_EQ(plist_array_get_size(tree), 0u) << code;
            plist_free(tree);
        }
    }
}

TEST_F(Scan, AFolderWithoutEitherManifestIsNoBackup) {
    BackupBuilder(Root(), "x").Layout(ManifestLayout::kDatabase).DeviceName("d").Write();
    std::remove((Root() + "x/Manifest.db").c_str());
    EXPECT_EQ(ScanNow(), nullptr);
}
