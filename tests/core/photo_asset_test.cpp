// The photo library of newer device software, whose asset table is ZASSET: the same split
// by DCIM and the same lookup of each copy.
#include <gtest/gtest.h>

#include <string>

#include "backup_builder.h"
#include "kind/photo/photo.h"
#include "manifest_read.h"
#include "media_fixture.h"
#include "newer_fixture.h"

namespace {

fixture::PhotoAsset Asset(const char* directory, const char* fileName,
                          std::optional<std::string> bytes) {
    fixture::PhotoAsset asset;
    asset.directory = directory;
    asset.fileName = fileName;
    asset.bytes = std::move(bytes);
    return asset;
}

}  // namespace

TEST(PhotoAsset, TheRenamedTableGivesBothCodes) {
    fixture::TempDir dir;
    fixture::BackupBuilder backup(dir.Path(), "backup");
    fixture::AddAssetLibrary(backup, {Asset("DCIM/100APPLE", "IMG_0001.HEIC", "heic"),
                                      Asset("PhotoData/Mutations/DCIM", "IMG_0002.JPG", "jp"),
                                      Asset("DCIM/101APPLE", "IMG_0003.MOV", std::nullopt)});
    auto manifest = fixture::WriteAndRead(backup);
    Photo kind;
    PlistPtr roll(kind.Query(manifest.get(), 1));
    PlistPtr library(kind.Query(manifest.get(), 0));
    // The movie the backup lacks stays, shown as missing.
    ASSERT_EQ(plist_array_get_size(roll.get()), 3u);
    EXPECT_EQ(DictString(plist_array_get_item(roll.get(), 2), "path"), "");
    EXPECT_EQ(DictString(plist_array_get_item(roll.get(), 0), "path"),
              backup.StoredPath("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.HEIC"));
    // "DCIM" anywhere in the folder marks the camera roll, as in the older table.
    EXPECT_EQ(DictString(plist_array_get_item(roll.get(), 1), "file_name"), "IMG_0002.JPG");
    EXPECT_EQ(plist_array_get_size(library.get()), 0u);
}

TEST(PhotoAsset, TheOlderTableIsReadWhenBothArePresent) {
    fixture::TempDir dir;
    fixture::BackupBuilder backup(dir.Path(), "backup");
    backup.AddDatabase(fixture::kPhotosDomain, fixture::kPhotosPath,
                       "CREATE TABLE ZGENERICASSET (Z_PK INTEGER PRIMARY KEY, ZDIRECTORY, "
                       "ZFILENAME); CREATE TABLE ZASSET (Z_PK INTEGER PRIMARY KEY, ZDIRECTORY, "
                       "ZFILENAME);"
                       "INSERT INTO ZGENERICASSET VALUES (1, 'DCIM/100APPLE', 'OLD.JPG');"
                       "INSERT INTO ZASSET VALUES (1, 'DCIM/100APPLE', 'NEW.JPG');");
    backup.AddFile("CameraRollDomain", "Media/DCIM/100APPLE/OLD.JPG", "o");
    backup.AddFile("CameraRollDomain", "Media/DCIM/100APPLE/NEW.JPG", "n");
    auto manifest = fixture::WriteAndRead(backup);
    Photo kind;
    PlistPtr roll(kind.Query(manifest.get(), 1));
    ASSERT_EQ(plist_array_get_size(roll.get()), 1u);
    EXPECT_EQ(DictString(plist_array_get_item(roll.get(), 0), "file_name"), "OLD.JPG");
}

TEST(PhotoAsset, ALibraryOfAnotherDomainIsNotTheDevices) {
    fixture::TempDir dir;
    fixture::BackupBuilder backup(dir.Path(), "backup");
    backup.AddDatabase("AppDomain-com.example.photos", fixture::kPhotosPath,
                       fixture::AssetLibraryScript({Asset("DCIM/100APPLE", "A.JPG", "a")}));
    backup.AddFile("CameraRollDomain", "Media/DCIM/100APPLE/A.JPG", "a");
    auto manifest = fixture::WriteAndRead(backup);
    Photo kind;
    EXPECT_EQ(fixture::QueryText(kind, manifest.get(), 1), "null");
}
