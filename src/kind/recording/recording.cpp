// Reading of the voice memo database and matching of the memos to their audio files.
#include "kind/recording/recording.h"

#include "kind/common/table_columns.h"
#include "util/text_convert.h"

namespace {

const char kSourceDomain[] = "MediaDomain";
const char kSourcePath[] = "Media/Recordings/Recordings.db";
const char kStatement[] = "select ZDATE,ZDURATION,ZPATH from ZRECORDING";
const char kRecordingsFolder[] = "Media/Recordings/";

// Device software since 2018 keeps memos in a database in the app group's folder, each
// row naming its audio file in the folder beside it.
const char kCloudDomain[] = "AppDomainGroup-group.com.apple.VoiceMemos.shared";
const char kCloudPath[] = "Recordings/CloudRecordings.db";
const char kCloudFolder[] = "Recordings/";
const char kCloudTable[] = "ZCLOUDRECORDING";

// The file name of a device path: the part after its last "/"; empty when there is no "/"
// or nothing follows it.
std::string FileNameOf(const char* devicePath) {
    if (devicePath == nullptr) {
        return std::string();
    }
    const std::string text = devicePath;
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? std::string() : text.substr(slash + 1);
}

// The part of a stored path after its last "/" (all of it when there is none).
std::string LastPart(const char* stored) {
    const std::string text = TextOrEmpty(stored);
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// The name itself when it can name a file of a folder (not empty, ".", ".." and without
// "/"); else empty.
std::string PlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return std::string();
    }
    return name;
}

const char* FirstNonEmpty(const char* a, const char* b) {
    if (a != nullptr && *a != '\0') {
        return a;
    }
    return b != nullptr && *b != '\0' ? b : nullptr;
}

// Keeps the memo's file, where it was on the device and when its record was last changed.
void NoteCopy(const ManifestRecord& record, ContentCheck& copy, VoiceMemos* memo) {
    memo->path = std::move(copy.path);
    memo->size = copy.size;
    memo->domain = record.domain;
    memo->queryPath = record.path;
    memo->modified = copy.modified;
}

}  // namespace

bool Recording::ReadCloudRecordings(Manifest* source) {
    BackupDatabase db;
    if (!db.OpenBackedUp(source, kCloudDomain, kCloudPath)) {
        return false;
    }
    const TableColumns columns(db, kCloudTable);
    if (columns.Empty()) {
        return false;
    }
    const std::string sql = "select " + columns.Or("r", "ZDATE") + "," +
                            columns.Or("r", "ZDURATION") + "," +
                            columns.Or("r", "ZCUSTOMLABEL") + "," +
                            columns.Or("r", "ZENCRYPTEDTITLE") + "," + columns.Or("r", "ZPATH") +
                            " from ZCLOUDRECORDING r order by r.rowid";
    // The record of each memo's file (null for none), checked together once all are read.
    std::vector<const ManifestRecord*> records;
    const Manifest* checked = source != nullptr ? GuardedAccess(source) : nullptr;
    db.Run(sql.c_str(), [this, checked, &records](const BackupRow& row) {
        auto memo = std::make_unique<VoiceMemos>();
        memo->date = Epoch2001ColumnText(row, 0);
        memo->duration = DurationColumnText(row, 1);
        const std::string fileName = LastPart(row.Column(4));
        const char* label = FirstNonEmpty(row.Column(2), row.Column(3));
        memo->name = label != nullptr ? std::string(label) : fileName;
        // The stored name only selects a manifest record of the memo folder; the file's
        // location comes from the record.
        const ManifestRecord* record = nullptr;
        if (!PlainFileName(fileName).empty() && checked != nullptr) {
            record = checked->FindFirst(kCloudDomain, std::string(kCloudFolder) + fileName);
        }
        records.push_back(record);
        try {
            memos.push_back(std::move(memo));
        } catch (...) {
            records.pop_back();  // the two stay side by side
            throw;
        }
    });
    if (checked != nullptr) {
        std::vector<ContentCheck> copies = checked->CheckContents(records);
        for (size_t i = 0; i < records.size(); ++i) {
            if (copies[i].found) {
                NoteCopy(*records[i], copies[i], memos[i].get());
            }
        }
    }
    return true;
}

void Recording::ReadDatabase(Manifest* source) {
    BackupDatabase db;
    if (!db.OpenBackedUp(source, kSourceDomain, kSourcePath)) {
        return;
    }
    // A statement that stops part way keeps the memos read before the fault.
    db.Run(kStatement, [this](const BackupRow& row) {
        auto memo = std::make_unique<VoiceMemos>();
        memo->date = Epoch2001ColumnText(row, 0);
        memo->duration = DurationColumnText(row, 1);
        memo->name = FileNameOf(row.Column(2));
        memos.push_back(std::move(memo));
    });
}

void Recording::MatchFiles(Manifest* source) {
    if (source == nullptr) {
        return;
    }
    const Manifest* checked = GuardedAccess(source);
    std::vector<const ManifestRecord*> records;
    records.reserve(memos.size());
    for (const auto& memo : memos) {
        // The memo's file is the one of exactly its name in the recordings folder of the
        // media domain: "1.m4a" never gets "11.m4a", and a name that is no plain file name
        // ("." or "..") gets nothing.
        const std::string name = PlainFileName(GuardedAccess(memo.get())->name);
        records.push_back(name.empty() ? nullptr
                                       : checked->FindFirst(kSourceDomain,
                                                            std::string(kRecordingsFolder) + name));
    }
    std::vector<ContentCheck> copies = checked->CheckContents(records);
    for (size_t i = 0; i < records.size(); ++i) {
        if (copies[i].found) {
            NoteCopy(*records[i], copies[i], memos[i].get());
        }
    }
}

void Recording::Load(Manifest* source) {
    if (memos.empty() && !ReadCloudRecordings(source)) {
        ReadDatabase(source);
        MatchFiles(source);
    }
}

int32_t Recording::CountItems(Manifest* source, int32_t) {
    Load(source);
    return ItemCountOf(memos.size());
}

plist_t Recording::Query(Manifest* source, int32_t) {
    Load(source);
    if (memos.empty()) {
        return nullptr;
    }
    plist_t array = plist_new_array();
    for (const auto& memo : memos) {
        const VoiceMemos* checked = GuardedAccess(memo.get());
        plist_t dict = plist_new_dict();
        InsertText(dict, "date", checked->date);
        InsertText(dict, "duration", checked->duration);
        InsertText(dict, "name", checked->name);
        InsertText(dict, "path", checked->path);
        plist_dict_set_item(dict, "size", plist_new_uint(checked->size));
        if (!checked->path.empty()) {
            InsertText(dict, "domain", checked->domain);
            InsertText(dict, "query_path", checked->queryPath);
            plist_dict_set_item(dict, "modified", plist_new_uint(static_cast<uint64_t>(
                                                      checked->modified > 0 ? checked->modified : 0)));
        }
        plist_array_append_item(array, dict);
    }
    return array;
}
