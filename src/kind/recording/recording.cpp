// Reading of the voice memo database and matching of the memos to their audio files.
#include "kind/recording/recording.h"

#include "tav_tool.h"
#include "util/text_convert.h"

namespace {

const char kSourcePath[] = "Media/Recordings/Recordings.db";
const char kStatement[] = "select ZDATE,ZDURATION,ZPATH from ZRECORDING";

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

// Whole seconds of a duration column (stored as a real); a negative or unreadable value
// gives 0, a value beyond the text's range the largest one.
uint32_t DurationSeconds(const char* column) {
    const int64_t seconds = TextToInt64(column);
    if (seconds < 0) {
        return 0;
    }
    return seconds > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(seconds);
}

}  // namespace

Recording::~Recording() {
    for (VoiceMemos*& memo : memos) {
        SafeDelete(memo);
    }
}

void Recording::ReadDatabase(Manifest* source) {
    manifest = source;
    BackupDatabase db;
    if (!db.OpenBackedUp(source, kSourcePath)) {
        return;
    }
    // A statement that stops part way keeps the memos read before the fault.
    db.Run(kStatement, [this](const BackupRow& row) {
        auto* memo = new VoiceMemos();
        memos.push_back(memo);
        memo->date = Epoch2001Text(TextToInt64(row.Column(0)));
        memo->duration = DurationText(DurationSeconds(row.Column(1)));
        memo->name = FileNameOf(row.Column(2));
    });
}

void Recording::MatchFiles() {
    if (manifest == nullptr) {
        return;
    }
    const Manifest* checked = GuardedAccess(manifest);
    std::vector<VoiceMemos*> waiting;
    for (VoiceMemos* memo : memos) {
        if (!GuardedAccess(memo)->name.empty()) {
            waiting.push_back(memo);
        }
    }
    // The walk ends as soon as every memo has its file.
    for (const ManifestRecord* entry : checked->Entries()) {
        if (waiting.empty()) {
            break;
        }
        std::string path;  // the record's copy, looked at once per record
        bool looked = false;
        bool held = false;
        for (auto it = waiting.begin(); it != waiting.end();) {
            VoiceMemos* memo = *it;
            if (entry->path.find(memo->name) == std::string::npos) {
                ++it;
                continue;
            }
            if (!looked) {
                // The name only selects a manifest record; the file's location comes from
                // the record, so it always lies inside the backup folder.
                path = checked->BackedUpFilePath(*entry);
                held = TAVIsFileExists(path.c_str()) != 0;
                looked = true;
            }
            if (!held) {
                // An entry whose file the backup does not hold: a later record may have it.
                break;
            }
            memo->path = path;
            memo->size = TAVGetFileSize(path.c_str());
            it = waiting.erase(it);
        }
    }
}

plist_t Recording::Query(Manifest* source, int32_t) {
    if (memos.empty()) {
        ReadDatabase(source);
        MatchFiles();
    }
    if (memos.empty()) {
        return nullptr;
    }
    plist_t array = plist_new_array();
    for (const VoiceMemos* memo : memos) {
        const VoiceMemos* checked = GuardedAccess(memo);
        plist_t dict = plist_new_dict();
        InsertText(dict, "date", checked->date);
        InsertText(dict, "duration", checked->duration);
        InsertText(dict, "name", checked->name);
        InsertText(dict, "path", checked->path);
        plist_dict_set_item(dict, "size", plist_new_uint(checked->size));
        plist_array_append_item(array, dict);
    }
    return array;
}
