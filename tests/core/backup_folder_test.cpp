// A backup folder outside the backup root, opened by its path: either layout, a copied
// backup root, folders that are no backup, hostile entries in place of Info.plist, and the
// texts of Info.plist.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "backup_builder.h"
#include "backupcore.h"
#include "mbdb/manifest.h"

using fixture::BackupBuilder;
using fixture::ManifestLayout;
using fixture::ScopedDataHome;
using fixture::TempDir;
using fixture::WriteFile;

namespace {

struct ListOwner {
    explicit ListOwner(BackupRecord* first) : list(first) {}
    ~ListOwner() {
        DataRecoveryService* service = CreateDataRecoveryService();
        service->FreeBackupList(list);
        FreeiDeviceBackupService(service);
    }
    BackupRecord* list;
};

int Count(const BackupRecord* r) {
    int n = 0;
    for (; r != nullptr; r = r->next) {
        ++n;
    }
    return n;
}

std::string InfoText(plist_t texts, const char* key) {
    plist_t node = plist_dict_get_item(texts, key);
    char* value = nullptr;
    if (node != nullptr) {
        plist_get_string_val(node, &value);
    }
    const std::string text = value != nullptr ? value : "";
    std::free(value);
    return text;
}

class OpenFolder : public testing::Test {
  protected:
    // The reader's own root is elsewhere and empty: nothing comes from it.
    OpenFolder() : home_(temp_.Path() + "data") {}
    std::string Outside() const { return temp_.Path() + "external disk/"; }

    TempDir temp_;
    ScopedDataHome home_;
};

TEST_F(OpenFolder, ReadsABackupOfEitherLayoutAsTheScanDoes) {
    for (ManifestLayout layout : {ManifestLayout::kFlat, ManifestLayout::kDatabase}) {
        const bool flat = layout == ManifestLayout::kFlat;
        SCOPED_TRACE(flat ? "Manifest.mbdb" : "Manifest.db");
        BackupBuilder builder(Outside(), flat ? "old" : "new");
        builder.Layout(layout).DeviceName("Kim's iPhone").SerialNumber("F2LT0001");
        builder.AddFile("MediaDomain", "Media/y.jpg", "yy");
        builder.Write();
        // Given without the final slash, through a link: the record holds the real folder.
        const std::string link = temp_.Path() + (flat ? "link-old" : "link-new");
        std::filesystem::create_directory_symlink(builder.Folder(), link);
        ListOwner opened(OpenBackupFolder(link.c_str()));
        ASSERT_EQ(Count(opened.list), 1);
        EXPECT_EQ(std::string(opened.list->folderPath), builder.Folder());
        EXPECT_STREQ(opened.list->deviceName, "Kim's iPhone");
        EXPECT_STREQ(opened.list->serialNumber, "F2LT0001");
        EXPECT_EQ(BackupStatus(opened.list, nullptr), kBackupReadable);
        ASSERT_NE(opened.list->manifest, nullptr);
        EXPECT_NE(opened.list->manifest->FindFirst("MediaDomain", "Media/y.jpg"), nullptr);
    }
}

TEST_F(OpenFolder, ACopiedBackupRootGivesEveryBackupInIt) {
    BackupBuilder(Outside(), "b").DeviceName("second").Write();
    BackupBuilder(Outside(), "a").DeviceName("first").Write();
    WriteFile(Outside() + "notes/readme.txt", "x");
    ListOwner opened(OpenBackupFolder(Outside().c_str()));
    ASSERT_EQ(Count(opened.list), 2);
    EXPECT_STREQ(opened.list->deviceName, "first");
    EXPECT_STREQ(opened.list->next->deviceName, "second");
}

TEST_F(OpenFolder, PathsThatHoldNoBackupGiveNull) {
    WriteFile(Outside() + "photos/a.jpg", "x");
    WriteFile(Outside() + "half/Info.plist", "x");  // no manifest
    WriteFile(Outside() + "plain-file", "x");
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"empty path", ""},
        {"missing", Outside() + "nothing here"},
        {"a file", Outside() + "plain-file"},
        {"folder of pictures", Outside() + "photos"},
        {"half a backup", Outside() + "half/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenBackupFolder(c.path.c_str()), nullptr) << c.name;
    }
    EXPECT_EQ(OpenBackupFolder(nullptr), nullptr);
}

TEST_F(OpenFolder, ALinkOrFifoInPlaceOfInfoPlistLeavesTheBackupUnreadable) {
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link");
        BackupBuilder builder(Outside(), fifo ? "fifo" : "link");
        builder.DeviceName("hidden").AddFile("HomeDomain", "a.txt", "a");
        builder.Write();
        const std::string info = builder.Folder() + "Info.plist";
        WriteFile(temp_.Path() + "elsewhere.plist", fixture::ReadFile(info));
        ASSERT_EQ(unlink(info.c_str()), 0);
        if (fifo) {
            ASSERT_EQ(mkfifo(info.c_str(), 0600), 0);
        } else {
            std::filesystem::create_symlink(temp_.Path() + "elsewhere.plist", info);
        }
        // Answers at once (no wait for a writer of the FIFO) and follows no link.
        ListOwner opened(OpenBackupFolder(builder.Folder().c_str()));
        ASSERT_EQ(Count(opened.list), 1);
        EXPECT_EQ(opened.list->deviceName, nullptr);
        const char* reason = nullptr;
        EXPECT_EQ(BackupStatus(opened.list, &reason), kBackupUnreadable);
        EXPECT_STREQ(reason, "Info.plist is not a regular file");
        EXPECT_EQ(BackupInfoTexts(opened.list), nullptr);
    }
}

TEST_F(OpenFolder, InfoTextsHoldTheStringEntriesOfInfoPlist) {
    BackupBuilder builder(Outside(), "x");
    builder.DeviceName("Kim's iPhone").SerialNumber("F2LT0001").LastBackupDate(1370000000);
    builder.Write();
    ListOwner opened(OpenBackupFolder(builder.Folder().c_str()));
    ASSERT_NE(opened.list, nullptr);
    plist_t texts = BackupInfoTexts(opened.list);
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(InfoText(texts, "Device Name"), "Kim's iPhone");
    EXPECT_FALSE(InfoText(texts, "Product Type").empty());
    EXPECT_FALSE(InfoText(texts, "Product Version").empty());
    EXPECT_EQ(plist_dict_get_item(texts, "Last Backup Date"), nullptr) << "a date, not a text";
    plist_free(texts);

    // Damaged: no texts, and nothing breaks.
    WriteFile(builder.Folder() + "Info.plist", "bplist00\x01\x02");
    EXPECT_EQ(BackupInfoTexts(opened.list), nullptr);
}

}  // namespace
