// Camera roll and photos: the split by DCIM, lookup of each asset's backed-up copy through
// the manifest, hostile file names, caching across the two codes and damaged databases.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "backup_builder.h"
#include "backupcore.h"
#include "kind/photo/photo.h"
#include "manifest_read.h"
#include "media_fixture.h"
#include "mbdb/mbdb.h"

using fixture::BackupBuilder;
using fixture::PhotoAsset;
using fixture::PlistText;
using fixture::QueryText;
using fixture::SqlValue;
using fixture::WriteAndRead;

namespace {

PhotoAsset Asset(const char* directory, const char* fileName, std::optional<std::string> bytes,
                 const char* domain = "CameraRollDomain") {
    PhotoAsset asset;
    asset.directory = directory;
    asset.fileName = fileName;
    asset.bytes = std::move(bytes);
    asset.domain = domain;
    return asset;
}

// The tree of one asset whose copy is the file domain/"Media/"directory/fileName.
std::string AssetText(const BackupBuilder& backup, const std::string& domain,
                      const std::string& directory, const std::string& fileName, size_t size,
                      int type) {
    const std::string queryPath = "Media/" + directory + "/" + fileName;
    return "{\"file_name\":\"" + fileName + "\",\"path\":\"" +
           backup.StoredPath(domain, queryPath) + "\",\"size\":u" + std::to_string(size) +
           ",\"type\":u" + std::to_string(type) + ",\"query_path\":\"" + queryPath +
           "\",\"domain\":\"CameraRollDomain\",\"modified\":u1370000000}";
}

// An asset the database lists whose file the backup lacks: kept, with no path and size 0.
std::string MissingText(const std::string& directory, const std::string& fileName, int type) {
    return "{\"file_name\":\"" + fileName + "\",\"path\":\"\",\"size\":u0,\"type\":u" +
           std::to_string(type) + ",\"query_path\":\"Media/" + directory + "/" + fileName +
           "\"}";
}

class PhotoTest : public ::testing::Test {
  protected:
    fixture::TempDir dir_;
    BackupBuilder backup_{dir_.Path(), "backup"};
    Photo kind_;
};

}  // namespace

TEST_F(PhotoTest, SplitsTheAssetsWithACopyByDcim) {
    const std::string jpeg = fixture::JpegBytes();
    const std::string mov = fixture::MovBytes();
    const std::string png = fixture::PngBytes(64, 48, fixture::Rgba{200, 30, 30, 255});
    const std::string shared = fixture::PngBytes(8, 8, fixture::Rgba{0, 0, 255, 128});
    fixture::AddPhotoLibrary(
        backup_, {Asset("DCIM/100APPLE", "IMG_0001.JPG", jpeg),
                  Asset("PhotoData/Sync/100SYNCD", "IMG_0002.PNG", png, "MediaDomain"),
                  Asset("DCIM/100APPLE", "IMG_0003.MOV", mov),
                  Asset("DCIM/100APPLE", "IMG_0004.JPG", std::nullopt),  // not backed up
                  Asset("PhotoStreamsData/1234/100APPLE", "IMG_0005.PNG", shared),
                  Asset(nullptr, "IMG_0006.JPG", std::nullopt),
                  Asset("DCIM/100APPLE", nullptr, std::nullopt)});
    auto manifest = WriteAndRead(backup_);

    EXPECT_EQ(
        QueryText(kind_, manifest.get(), 1),
        "[" +
            AssetText(backup_, "CameraRollDomain", "DCIM/100APPLE", "IMG_0001.JPG", jpeg.size(),
                      1) +
            "," +
            AssetText(backup_, "CameraRollDomain", "DCIM/100APPLE", "IMG_0003.MOV", mov.size(), 1) +
            "," + MissingText("DCIM/100APPLE", "IMG_0004.JPG", 1) + "]");
    // The copy in the media domain is not the photo library's: copies are found in the
    // camera roll domain only, and the asset is listed as missing.
    EXPECT_EQ(QueryText(kind_, manifest.get(), 0),
              "[" + MissingText("PhotoData/Sync/100SYNCD", "IMG_0002.PNG", 0) + "," +
                  AssetText(backup_, "CameraRollDomain", "PhotoStreamsData/1234/100APPLE",
                            "IMG_0005.PNG", shared.size(), 0) +
                  "]");
}

struct AssetCase {
    const char* name;
    SqlValue directory;
    SqlValue fileName;
    const char* manifestPath;  // the backed-up file stored for the asset; null for none
    int code;                  // 9, 10, or 0 when neither code returns the asset
};

class PhotoAssetTest : public PhotoTest, public ::testing::WithParamInterface<AssetCase> {};

TEST_P(PhotoAssetTest, ReturnsTheAssetForItsCode) {
    PhotoAsset asset;
    asset.directory = GetParam().directory;
    asset.fileName = GetParam().fileName;
    fixture::AddPhotoLibrary(backup_, {asset});
    if (GetParam().manifestPath != nullptr) {
        backup_.AddFile("CameraRollDomain", GetParam().manifestPath, fixture::JpegBytes());
    }
    auto manifest = WriteAndRead(backup_);
    // Counts, first on a kind of their own, give what the queries give.
    Photo counted;
    const int32_t cameraRollCount = counted.CountItems(manifest.get(), 1);
    const int32_t photosCount = counted.CountItems(manifest.get(), 0);
    PlistPtr cameraRoll(kind_.Query(manifest.get(), 1));
    PlistPtr photos(kind_.Query(manifest.get(), 0));
    EXPECT_EQ(cameraRollCount, TreeItemCount(cameraRoll.get()));
    EXPECT_EQ(photosCount, TreeItemCount(photos.get()));
    const bool isAsset =
        GetParam().directory.Literal() != "NULL" && GetParam().fileName.Literal() != "NULL";
    ASSERT_EQ(cameraRoll != nullptr, isAsset);
    if (!isAsset) {
        return;  // a row the statement leaves out: no assets at all
    }
    // An asset without its copy is listed as missing; only those with one count here.
    const auto withCopy = [](plist_t tree) {
        uint32_t count = 0;
        for (uint32_t i = 0; i < plist_array_get_size(tree); ++i) {
            count += DictString(plist_array_get_item(tree, i), "path").empty() ? 0u : 1u;
        }
        return count;
    };
    EXPECT_EQ(withCopy(cameraRoll.get()), GetParam().code == 9 ? 1u : 0u);
    EXPECT_EQ(withCopy(photos.get()), GetParam().code == 10 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Assets, PhotoAssetTest,
    ::testing::Values(
        AssetCase{"UnderDcim", "DCIM/100APPLE", "IMG_0001.JPG", "Media/DCIM/100APPLE/IMG_0001.JPG",
                  9},
        AssetCase{"DeeperUnderDcim", "DCIM/100APPLE/Edits", "E.JPG",
                  "Media/DCIM/100APPLE/Edits/E.JPG", 9},
        AssetCase{"OtherFolder", "PhotoData/Sync/100SYNCD", "IMG.JPG",
                  "Media/PhotoData/Sync/100SYNCD/IMG.JPG", 10},
        AssetCase{"LowerCaseDcim", "dcim/100APPLE", "IMG.JPG", "Media/dcim/100APPLE/IMG.JPG", 10},
        AssetCase{"DcimInTheFileName", "PhotoData", "DCIM_copy.JPG",
                  "Media/PhotoData/DCIM_copy.JPG", 9},
        AssetCase{"NumberAsFolder", 100, "IMG.JPG", "Media/100/IMG.JPG", 10},
        AssetCase{"NotInTheBackup", "DCIM/100APPLE", "IMG_0009.JPG", nullptr, 0},
        AssetCase{"OtherCaseInTheManifest", "DCIM/100APPLE", "IMG_0001.JPG",
                  "Media/DCIM/100APPLE/img_0001.jpg", 0},
        AssetCase{"NoMediaPrefixInTheManifest", "DCIM/100APPLE", "IMG_0001.JPG",
                  "DCIM/100APPLE/IMG_0001.JPG", 0},
        AssetCase{"NullFolder", nullptr, "IMG.JPG", "Media/IMG.JPG", 0},
        AssetCase{"NullFileName", "DCIM/100APPLE", nullptr, "Media/DCIM/100APPLE/", 0}),
    [](const ::testing::TestParamInfo<AssetCase>& row) { return row.param.name; });

TEST_F(PhotoTest, TakesTheCameraRollCopyNotOneOfTheSamePathInAnotherDomain) {
    const std::string earlier = fixture::JpegBytes();
    const std::string later = fixture::PngBytes(4, 4, fixture::Rgba{1, 2, 3, 255});
    fixture::AddPhotoLibrary(backup_, {Asset("DCIM/100APPLE", "IMG_0001.JPG", earlier)});
    backup_.AddFile("MediaDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", later);
    auto manifest = WriteAndRead(backup_);
    EXPECT_EQ(
        QueryText(kind_, manifest.get(), 1),
        "[" +
            AssetText(backup_, "CameraRollDomain", "DCIM/100APPLE", "IMG_0001.JPG", earlier.size(),
                      1) +
            "]");
}

TEST_F(PhotoTest, AManifestEntryWithoutItsFileIsNoCopy) {
    fixture::AddPhotoLibrary(backup_, {Asset("DCIM/100APPLE", "IMG_0001.JPG", std::nullopt),
                                       Asset("DCIM/100APPLE", "IMG_0002.JPG", "2")});
    fixture::ManifestEntry entry;
    entry.domain = "CameraRollDomain";
    entry.path = "Media/DCIM/100APPLE/IMG_0001.JPG";
    entry.length = 2048;
    backup_.AddEntry(entry);
    auto manifest = WriteAndRead(backup_);
    EXPECT_EQ(
        QueryText(kind_, manifest.get(), 1),
        "[" + MissingText("DCIM/100APPLE", "IMG_0001.JPG", 1) + "," +
            AssetText(backup_, "CameraRollDomain", "DCIM/100APPLE", "IMG_0002.JPG", 1, 1) + "]");
}

TEST_F(PhotoTest, HostileFileNamesPassUnchangedAndNeverLeaveTheBackupFolder) {
    const std::string escape = "../../../../../../etc/passwd";
    const std::string binary = std::string("\xff\xfe\x01 \"q\"\n.JPG");
    fixture::AddPhotoLibrary(backup_, {Asset("DCIM", escape.c_str(), std::nullopt),
                                       Asset("DCIM/100APPLE", binary.c_str(), std::nullopt),
                                       Asset("DCIM//etc", "passwd", std::nullopt)});
    // Even a manifest that names such paths only ever leads to its own stored files.
    backup_.AddFile("CameraRollDomain", "Media/DCIM/" + escape, "a");
    backup_.AddFile("CameraRollDomain", "Media/DCIM/100APPLE/" + binary, "bb");
    backup_.AddFile("CameraRollDomain", "Media/DCIM//etc/passwd", "ccc");
    auto manifest = WriteAndRead(backup_);
    PlistPtr tree(kind_.Query(manifest.get(), 1));
    ASSERT_EQ(plist_array_get_size(tree.get()), 3u);
    const std::string names[] = {escape, binary, "passwd"};
    for (uint32_t i = 0; i < 3; ++i) {
        plist_t asset = plist_array_get_item(tree.get(), i);
        EXPECT_EQ(DictString(asset, "file_name"), names[i]);
        const std::string path = DictString(asset, "path");
        // The stored name sits in the folder itself, or in its two-digit sub-folder.
        const std::string stored = path.substr(path.find_last_of('/') + 1);
        ASSERT_EQ(stored.size(), 40u) << path;
        EXPECT_EQ(stored.find_first_not_of("0123456789abcdef"), std::string::npos);
        const std::string folder = backup_.GetLayout() == fixture::ManifestLayout::kFlat
                                       ? backup_.Folder()
                                       : backup_.Folder() + stored.substr(0, 2) + "/";
        EXPECT_EQ(path, folder + stored);
        uint64_t size = 0;
        plist_get_uint_val(plist_dict_get_item(asset, "size"), &size);
        EXPECT_EQ(size, i + 1);
    }
}

TEST_F(PhotoTest, TheSecondCodeFiltersWhatTheFirstRead) {
    const std::string stored = fixture::AddPhotoLibrary(
        backup_, {Asset("DCIM/100APPLE", "IMG_0001.JPG", "1"), Asset("PhotoData", "P.PNG", "2")});
    auto manifest = WriteAndRead(backup_);
    const std::string cameraRoll = QueryText(kind_, manifest.get(), 1);
    ASSERT_NE(cameraRoll, "null");
    std::remove(stored.c_str());
    EXPECT_EQ(QueryText(kind_, manifest.get(), 0),
              "[" + AssetText(backup_, "CameraRollDomain", "PhotoData", "P.PNG", 1, 0) + "]");
    EXPECT_EQ(QueryText(kind_, manifest.get(), 1), cameraRoll);
}

TEST_F(PhotoTest, AQueryThatFoundNoAssetReadsAgain) {
    fixture::ManifestEntry entry;
    entry.domain = fixture::kPhotosDomain;
    entry.path = fixture::kPhotosPath;
    backup_.AddEntry(entry);
    backup_.AddFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", "1");
    auto manifest = WriteAndRead(backup_);
    EXPECT_EQ(QueryText(kind_, manifest.get(), 1), "null");
    fixture::WriteDatabase(
        backup_.StoredPath(entry.domain, entry.path),
        fixture::PhotosDatabaseScript({Asset("DCIM/100APPLE", "IMG_0001.JPG", std::nullopt)}));
    EXPECT_EQ(
        QueryText(kind_, manifest.get(), 1),
        "[" + AssetText(backup_, "CameraRollDomain", "DCIM/100APPLE", "IMG_0001.JPG", 1, 1) + "]");
}

TEST_F(PhotoTest, AssetsWithoutCopiesAreKeptAsMissing) {
    fixture::AddPhotoLibrary(backup_, {Asset("DCIM/100APPLE", "IMG_0001.JPG", std::nullopt)});
    auto manifest = WriteAndRead(backup_);
    EXPECT_EQ(QueryText(kind_, manifest.get(), 1),
              "[" + MissingText("DCIM/100APPLE", "IMG_0001.JPG", 1) + "]");
    EXPECT_EQ(QueryText(kind_, manifest.get(), 0), "[]");
}

struct DamagedPhotosCase {
    const char* name;
    void (*store)(BackupBuilder*);
};

class DamagedPhotosTest : public PhotoTest,
                          public ::testing::WithParamInterface<DamagedPhotosCase> {};

TEST_P(DamagedPhotosTest, GivesNullForBothCodes) {
    backup_.AddFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", "1");
    GetParam().store(&backup_);
    auto manifest = WriteAndRead(backup_);
    EXPECT_EQ(QueryText(kind_, manifest.get(), 1), "null");
    EXPECT_EQ(QueryText(kind_, manifest.get(), 0), "null");
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, DamagedPhotosTest,
    ::testing::Values(
        DamagedPhotosCase{"NoDatabase", [](BackupBuilder*) {}},
        DamagedPhotosCase{"NotSqlite",
                          [](BackupBuilder* b) {
                              b->AddFile(fixture::kPhotosDomain, fixture::kPhotosPath,
                                         std::string(4096, '\x5a'));
                          }},
        DamagedPhotosCase{"NoAssetTable",
                          [](BackupBuilder* b) {
                              b->AddDatabase(fixture::kPhotosDomain, fixture::kPhotosPath,
                                             "CREATE TABLE ZOTHER (ZDIRECTORY, ZFILENAME);"
                                             "INSERT INTO ZOTHER VALUES ('DCIM/100APPLE', "
                                             "'IMG_0001.JPG');");
                          }},
        DamagedPhotosCase{"NoDirectoryColumn",
                          [](BackupBuilder* b) {
                              b->AddDatabase(
                                  fixture::kPhotosDomain, fixture::kPhotosPath,
                                  fixture::PhotosDatabaseScript(
                                      {Asset("DCIM/100APPLE", "IMG_0001.JPG", std::nullopt)}) +
                                      "DROP INDEX ZGENERICASSET_ZDIRECTORY_INDEX;"
                                      "ALTER TABLE ZGENERICASSET DROP COLUMN ZDIRECTORY;");
                          }},
        DamagedPhotosCase{"EveryColumnNull",
                          [](BackupBuilder* b) {
                              b->AddDatabase(fixture::kPhotosDomain, fixture::kPhotosPath,
                                             fixture::PhotosDatabaseScript({}) +
                                                 "INSERT INTO ZGENERICASSET (Z_PK) VALUES (1);");
                          }}),
    [](const ::testing::TestParamInfo<DamagedPhotosCase>& row) { return row.param.name; });

TEST_F(PhotoTest, ADatabaseDamagedPartWayKeepsTheAssetsBeforeTheFault) {
    std::vector<PhotoAsset> assets;
    for (int i = 0; i < 400; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        assets.push_back(Asset("DCIM/100APPLE", name, "x"));
    }
    // Without the index and vacuumed, the table's pages lie one after the other.
    const std::string stored = fixture::AddPhotoLibrary(backup_, assets);
    fixture::WriteDatabase(stored, fixture::PhotosDatabaseScript(assets) +
                                       "DROP INDEX ZGENERICASSET_ZDIRECTORY_INDEX; VACUUM;");
    auto manifest = WriteAndRead(backup_);
    std::string bytes = fixture::ReadFile(stored);
    const size_t page = 4096;
    ASSERT_GT(bytes.size(), 8 * page);
    const size_t middle = bytes.size() / page / 2 * page;
    bytes.replace(middle, page, std::string(page, '\xA5'));
    fixture::WriteFile(stored, bytes);

    PlistPtr tree(kind_.Query(manifest.get(), 1));
    ASSERT_NE(tree, nullptr);
    const uint32_t count = plist_array_get_size(tree.get());
    EXPECT_GT(count, 0u);
    EXPECT_LT(count, 400u);
    for (uint32_t i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04u.JPG", i);
        EXPECT_EQ(DictString(plist_array_get_item(tree.get(), i), "file_name"), name);
    }
}

TEST(PhotoService, CodesNineAndTenShareOneReadAndLeaveTheBackupAlone) {
    fixture::TempDir home;
    fixture::ScopedDataHome data(home.Path());
    BackupBuilder backup(data.BackupRoot(), "0123456789abcdef0123456789abcdef01234567");
    const std::string jpeg = fixture::JpegBytes();
    const std::string png = fixture::PngBytes(2, 2, fixture::Rgba{9, 9, 9, 255});
    fixture::AddPhotoLibrary(backup, {Asset("DCIM/100APPLE", "IMG_0001.JPG", jpeg),
                                      Asset("PhotoData/Sync", "IMG_0002.PNG", png)});
    backup.Write();
    const std::string before = fixture::TreeDigest(backup.Folder());

    DataRecoveryService* service = CreateDataRecoveryService();
    BackupRecord* list = service->ScanBackups();
    ASSERT_NE(list, nullptr);
    for (int round = 0; round < 2; ++round) {
        PlistPtr cameraRoll(service->QueryKind(list, kKindCameraRoll));
        PlistPtr photos(service->QueryKind(list, kKindPhotos));
        EXPECT_EQ(PlistText(cameraRoll.get()),
                  "[" +
                      AssetText(backup, "CameraRollDomain", "DCIM/100APPLE", "IMG_0001.JPG",
                                jpeg.size(), 1) +
                      "]");
        EXPECT_EQ(PlistText(photos.get()),
                  "[" +
                      AssetText(backup, "CameraRollDomain", "PhotoData/Sync", "IMG_0002.PNG",
                                png.size(), 0) +
                      "]");
    }
    service->FreeBackupList(list);
    FreeiDeviceBackupService(service);
    EXPECT_EQ(fixture::TreeDigest(backup.Folder()), before);
}
