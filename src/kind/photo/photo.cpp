// Reading of the photo library database and lookup of each asset's backed-up copy.
#include "kind/photo/photo.h"

#include <algorithm>
#include <cstring>

#include "util/text_convert.h"

namespace {

const char kSourceDomain[] = "CameraRollDomain";
const char kSourcePath[] = "Media/PhotoData/Photos.sqlite";
const char kStatement[] =
    "select ZDIRECTORY || '/' || ZFILENAME,ZFILENAME from ZGENERICASSET where ZFILENAME is not "
    "null and ZDIRECTORY is not null";
// Device software since 2020 renamed the asset table; its columns stayed.
const char kAssetTable[] = "ZASSET";
const char kAssetStatement[] =
    "select ZDIRECTORY || '/' || ZFILENAME,ZFILENAME from ZASSET where ZFILENAME is not "
    "null and ZDIRECTORY is not null";
// Asset folders are relative to the device's media folder.
const char kMediaPrefix[] = "Media/";
const char kCameraRollMark[] = "DCIM";

}  // namespace

void Photo::ReadDatabase(Manifest* source) {
    BackupDatabase db;
    if (!db.OpenBackedUp(source, kSourceDomain, kSourcePath)) {
        return;
    }
    const bool generic = db.HasTable("ZGENERICASSET") || !db.HasTable(kAssetTable);
    // A statement that stops part way keeps the assets read before the fault.
    db.Run(generic ? kStatement : kAssetStatement, [this](const BackupRow& row) {
        const char* folderAndName = row.Column(0);
        auto asset = std::make_unique<GenericAsset>();
        asset->type =
            folderAndName != nullptr && std::strstr(folderAndName, kCameraRollMark) != nullptr ? 1
                                                                                               : 0;
        asset->queryPath = kMediaPrefix + TextOrEmpty(folderAndName);
        asset->fileName = TextOrEmpty(row.Column(1));
        assets.push_back(std::move(asset));
    });
}

void Photo::FindCopies(Manifest* source) {
    if (source == nullptr) {
        return;
    }
    const Manifest* checked = GuardedAccess(source);
    // The names from the database only select a manifest record; the copy's location comes
    // from the record alone, so it always lies inside the backup folder. Copies of the camera
    // roll and the photo library are the camera roll domain's; a file of the same path in
    // another domain is not one of them.
    std::vector<const ManifestRecord*> records;
    records.reserve(assets.size());
    for (const auto& asset : assets) {
        records.push_back(checked->FindFirst(kSourceDomain, GuardedAccess(asset.get())->queryPath));
    }
    // A manifest entry whose file the backup does not hold as a regular file (missing, or a
    // link, FIFO, device or folder in its place) is no copy either.
    std::vector<ContentCheck> copies = checked->CheckContents(records);
    for (size_t i = 0; i < assets.size(); ++i) {
        if (!copies[i].found) {
            continue;
        }
        GenericAsset* current = assets[i].get();
        current->path = std::move(copies[i].path);
        current->size = copies[i].size;
        current->modified = copies[i].modified;
    }
}

void Photo::Load(Manifest* source) {
    if (assets.empty()) {
        ReadDatabase(source);
        FindCopies(source);
    }
}

int32_t Photo::CountItems(Manifest* source, int32_t flag) {
    Load(source);
    size_t count = 0;
    for (const auto& asset : assets) {
        if (GuardedAccess(asset.get())->type == flag) {
            ++count;
        }
    }
    return ItemCountOf(count);
}

plist_t Photo::Query(Manifest* source, int32_t flag) {
    Load(source);
    if (assets.empty()) {
        return nullptr;
    }
    plist_t array = plist_new_array();
    for (const auto& asset : assets) {
        const GenericAsset* checked = GuardedAccess(asset.get());
        if (checked->type != flag) {
            continue;
        }
        plist_t dict = plist_new_dict();
        InsertText(dict, "file_name", checked->fileName);
        InsertText(dict, "path", checked->path);
        plist_dict_set_item(dict, "size", plist_new_uint(checked->size));
        plist_dict_set_item(dict, "type", plist_new_uint(static_cast<uint64_t>(checked->type)));
        InsertText(dict, "query_path", checked->queryPath);
        if (!checked->path.empty()) {
            InsertText(dict, "domain", kSourceDomain);
            plist_dict_set_item(
                dict, "modified",
                plist_new_uint(static_cast<uint64_t>(std::max<int64_t>(checked->modified, 0))));
        }
        plist_array_append_item(array, dict);
    }
    return array;
}
