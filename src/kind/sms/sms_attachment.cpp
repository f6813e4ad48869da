// Reading of the attachment table of the messages database and lookup of each copy.
#include "kind/sms/sms_attachment.h"

#include <algorithm>
#include <cstring>

#include "util/text_convert.h"

namespace {

const char kSourceDomain[] = "HomeDomain";
const char kSourcePath[] = "Library/SMS/sms.db";
const char kStatement[] = "select filename,mime_type from attachment";
// The attachment files live in the media domain, whatever domain holds the database.
const char kAttachmentDomain[] = "MediaDomain";
// Stored file names start with the home folder, "~/".
constexpr size_t kHomePrefixLength = 2;

// The extension of a device path from its last "." on, dot included. A dot that belongs to
// a folder name gives none, so that the generated name never holds a "/" and cannot lead
// a copy out of the folder it is written into.
std::string Extension(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) {
        return std::string();
    }
    return path.substr(dot);
}

}  // namespace

void SmsAttachment::ReadAssets(Manifest* source) {
    BackupDatabase db;
    if (db.OpenBackedUp(source, kSourceDomain, kSourcePath)) {
        // A failing statement keeps the rows read before it.
        db.Run(kStatement, [this](const BackupRow& row) {
            const char* filename = row.Column(0);
            if (filename == nullptr) {
                return;
            }
            assets.push_back(std::make_unique<AttachmentAsset>());
            AttachmentAsset* asset = assets.back().get();
            if (std::strlen(filename) > kHomePrefixLength) {
                asset->queryPath = filename + kHomePrefixLength;
            }
            const char* mimeType = row.Column(1);
            asset->type = mimeType != nullptr && std::strstr(mimeType, "image") != nullptr ? 0 : 1;
        });
    }
    if (source == nullptr) {
        return;
    }
    // The device path is only ever a key into the manifest: the copy's location comes
    // from the manifest, never from the path itself.
    const Manifest* checked = GuardedAccess(source);
    std::vector<const ManifestRecord*> records;
    records.reserve(assets.size());
    for (const auto& asset : assets) {
        const AttachmentAsset* item = GuardedAccess(asset.get());
        // The empty path names a domain's root folder, never a file.
        records.push_back(item->queryPath.empty()
                              ? nullptr
                              : checked->FindFirst(kAttachmentDomain, item->queryPath));
    }
    // A copy that is not a regular file inside the backup counts as missing.
    std::vector<ContentCheck> copies = checked->CheckContents(records);
    for (size_t i = 0; i < assets.size(); ++i) {
        if (!copies[i].found) {
            continue;
        }
        AttachmentAsset* item = assets[i].get();
        item->path = std::move(copies[i].path);
        item->size = copies[i].size;
        item->modified = copies[i].modified;
    }
}

int32_t SmsAttachment::CountItems(Manifest* source, int32_t) {
    if (assets.empty()) {
        ReadAssets(source);
    }
    size_t count = 0;
    for (const auto& asset : assets) {
        if (!GuardedAccess(asset.get())->path.empty()) {
            ++count;
        }
    }
    return ItemCountOf(count);
}

plist_t SmsAttachment::Query(Manifest* source, int32_t) {
    if (assets.empty()) {
        ReadAssets(source);
    }
    if (assets.empty()) {
        return nullptr;
    }
    plist_t array = plist_new_array();
    for (size_t i = 0; i < assets.size(); ++i) {
        const AttachmentAsset* asset = GuardedAccess(assets[i].get());
        if (asset->path.empty()) {
            continue;  // no copy in the backup; the number stays taken
        }
        // The name the file had on the device; the numbered form stands in for none.
        const size_t slash = asset->queryPath.rfind('/');
        std::string name =
            slash == std::string::npos ? asset->queryPath : asset->queryPath.substr(slash + 1);
        if (name.empty() || name == "." || name == "..") {
            name = "IMG_" + std::to_string(i + 1) + Extension(asset->queryPath);
        }
        plist_t dict = plist_new_dict();
        InsertText(dict, "file_name", name);
        InsertText(dict, "path", asset->path);
        plist_dict_set_item(dict, "size", plist_new_uint(asset->size));
        plist_dict_set_item(
            dict, "type", plist_new_uint(static_cast<uint64_t>(static_cast<int64_t>(asset->type))));
        InsertText(dict, "query_path", asset->queryPath);
        InsertText(dict, "domain", kAttachmentDomain);
        plist_dict_set_item(
            dict, "modified",
            plist_new_uint(static_cast<uint64_t>(std::max<int64_t>(asset->modified, 0))));
        plist_array_append_item(array, dict);
    }
    return array;
}
