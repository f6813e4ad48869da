// Checking many entries' copies at once answers, entry by entry, what HasContent, the
// entry's path and its details answer one at a time: only a regular file inside the backup
// folder is a copy, whatever lies in the place of the others.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backup_builder.h"
#include "backupcore.h"
#include "ib/backup_records.h"
#include "manifest_read.h"
#include "mbdb/manifest.h"

namespace fs = std::filesystem;

namespace {

const char kDomain[] = "CameraRollDomain";

std::string PathOf(int i) {
    return "Media/DCIM/100APPLE/IMG_" + std::to_string(i) + ".JPG";
}

// What lies in the place of entry i's copy.
enum class Place { kStored, kNotStored, kLinkOut, kLinkIn, kFifo, kFolder };

// Most entries stored, or (`sparse`) most left out, as a backup may leave out the files of
// a kind; among those stored, some of every other place.
Place PlaceOf(int i, bool sparse) {
    if (sparse && i % 10 != 0) {
        return Place::kNotStored;
    }
    switch ((sparse ? i / 10 : i) % 23) {
        case 3:
            return Place::kNotStored;
        case 7:
            return Place::kLinkOut;
        case 11:
            return Place::kLinkIn;
        case 13:
            return Place::kFifo;
        case 17:
            return Place::kFolder;
        default:
            return Place::kStored;
    }
}

// Enough entries for the checks to be shared by several threads.
constexpr int kEntries = 6000;

struct Backup {
    bool encrypted;
    bool sparse;
};

class ContentChecks : public testing::TestWithParam<Backup> {};

TEST_P(ContentChecks, AnswerAsEachEntryAlone) {
    fixture::TempDir temp;
    const std::string outside = temp.Path() + "outside";
    fixture::WriteFile(outside, "a file outside the backup");
    fixture::BackupBuilder builder(temp.Path(), "backup");
    const bool sparse = GetParam().sparse;
    if (GetParam().encrypted) {
        builder.EncryptWith("password");
    }
    for (int i = 0; i < kEntries; ++i) {
        if (PlaceOf(i, sparse) == Place::kNotStored) {
            fixture::ManifestEntry entry;
            entry.domain = kDomain;
            entry.path = PathOf(i);
            builder.AddEntry(entry);
        } else {
            // Sizes differ, so that a size given to the wrong entry shows.
            builder.AddFile(kDomain, PathOf(i), std::string(static_cast<size_t>(1 + i % 50), 'x'));
        }
    }
    builder.Write();
    const std::string inside = builder.StoredPath(kDomain, PathOf(0));
    for (int i = 0; i < kEntries; ++i) {
        const std::string stored = builder.StoredPath(kDomain, PathOf(i));
        switch (PlaceOf(i, sparse)) {
            case Place::kLinkOut:
                fs::remove(stored);
                fs::create_symlink(outside, stored);
                break;
            case Place::kLinkIn:
                fs::remove(stored);
                fs::create_symlink(inside, stored);
                break;
            case Place::kFifo:
                fs::remove(stored);
                ASSERT_EQ(mkfifo(stored.c_str(), 0600), 0);
                break;
            case Place::kFolder:
                fs::remove(stored);
                fs::create_directory(stored);
                break;
            default:
                break;
        }
    }
    // The backup as the program opens it, unlocked when encrypted.
    std::unique_ptr<BackupRecord, int (*)(BackupRecord*)> record(
        OpenBackupFolder(builder.Folder().c_str()), &FreeBackupRecords);
    ASSERT_NE(record, nullptr);
    if (GetParam().encrypted) {
        ASSERT_EQ(UnlockBackup(record.get(), "password"), 0);
    }
    ASSERT_NE(record->manifest, nullptr);
    const Manifest& manifest = *record->manifest;
    // Every entry, a null one and one entry twice, in an order of their own.
    std::vector<const ManifestRecord*> wanted;
    for (int i = kEntries - 1; i >= 0; --i) {
        wanted.push_back(manifest.FindFirst(kDomain, PathOf(i)));
        ASSERT_NE(wanted.back(), nullptr) << i;
    }
    wanted.insert(wanted.begin() + 100, nullptr);
    wanted.push_back(wanted.front());

    const std::vector<ContentCheck> checks = manifest.CheckContents(wanted);
    ASSERT_EQ(checks.size(), wanted.size());
    size_t found = 0;
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i] == nullptr) {
            EXPECT_FALSE(checks[i].found);
            continue;
        }
        uint64_t size = 0;
        const bool has = manifest.HasContent(*wanted[i], &size);
        ASSERT_EQ(checks[i].found, has) << wanted[i]->path;
        if (!has) {
            EXPECT_TRUE(checks[i].path.empty());
            continue;
        }
        ++found;
        EXPECT_EQ(checks[i].path, manifest.BackedUpFilePath(*wanted[i]));
        EXPECT_EQ(checks[i].size, size);
        ManifestDetails details;
        ASSERT_TRUE(manifest.Details(*wanted[i], &details));
        EXPECT_EQ(checks[i].modified, details.lastModified);
    }
    // Only the stored regular files (and the entry given twice, when it is one) are copies.
    size_t stored = PlaceOf(kEntries - 1, sparse) == Place::kStored ? 1 : 0;
    for (int i = 0; i < kEntries; ++i) {
        stored += PlaceOf(i, sparse) == Place::kStored ? 1 : 0;
    }
    EXPECT_EQ(found, stored);
}

INSTANTIATE_TEST_SUITE_P(Backups, ContentChecks,
                         testing::Values(Backup{false, false}, Backup{true, false},
                                         Backup{false, true}, Backup{true, true}),
                         [](const testing::TestParamInfo<Backup>& row) {
                             return std::string(row.param.encrypted ? "Encrypted" : "Plain") +
                                    (row.param.sparse ? "MostlyLeftOut" : "MostlyStored");
                         });

// A sub-folder of the newer layout that is a link, even to the backup's own folder, holds
// no copy: the entries below it are not found.
TEST(ContentChecks, NothingBelowALinkedSubFolder) {
    fixture::TempDir temp;
    fixture::BackupBuilder builder(temp.Path(), "backup");
    builder.Layout(fixture::ManifestLayout::kDatabase);
    std::vector<std::string> paths;
    for (int i = 0; i < 400; ++i) {
        builder.AddFile(kDomain, PathOf(i), "bytes");
        paths.push_back(PathOf(i));
    }
    builder.Write();
    const std::string stored = builder.StoredPath(kDomain, paths[0]);
    const std::string subFolder = stored.substr(0, stored.rfind('/'));
    fs::rename(subFolder, subFolder + ".real");
    fs::create_symlink(subFolder + ".real", subFolder);
    fixture::AnyLayoutManifest manifest;
    ASSERT_TRUE(manifest.Parse(builder.Folder()));
    std::vector<const ManifestRecord*> wanted;
    for (const std::string& path : paths) {
        wanted.push_back(manifest.FindFirst(kDomain, path));
    }
    const std::vector<ContentCheck> checks = manifest.CheckContents(wanted);
    size_t below = 0;
    for (size_t i = 0; i < wanted.size(); ++i) {
        const std::string path = builder.StoredPath(kDomain, paths[i]);
        const bool linked = path.compare(0, subFolder.size() + 1, subFolder + "/") == 0;
        below += linked ? 1 : 0;
        EXPECT_EQ(checks[i].found, !linked) << path;
        EXPECT_EQ(checks[i].found, manifest.HasContent(*wanted[i])) << path;
    }
    EXPECT_GT(below, 0u);
}

}  // namespace
