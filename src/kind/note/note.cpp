// Reading of the notes database.
#include "kind/note/note.h"

#include "util/text_convert.h"

namespace {

const char kSourcePath[] = "Library/Notes/notes.sqlite";
const char kStatement[] =
    "select t.ZCREATIONDATE,t.ZMODIFICATIONDATE,t.ztitle,b.ZCONTENT from ZNOTE t inner join "
    "ZNOTEBODY b on t.zbody = b.Z_PK";

// Dates are stored as real seconds since 2001; the whole seconds count. A missing date
// stays empty rather than showing as the first second of 2001.
std::string DateText(const char* stored) {
    return stored == nullptr ? std::string() : Epoch2001Text(TextToInt64(stored));
}

}  // namespace

plist_t Note::Query(Manifest* source, int32_t) {
    plist_t array = plist_new_array();
    BackupDatabase db;
    if (!db.OpenBackedUp(source, kSourcePath)) {
        return array;
    }
    // A failing statement keeps the notes delivered before it.
    db.Run(kStatement, [array](const BackupRow& row) {
        plist_t dict = plist_new_dict();
        plist_array_append_item(array, dict);
        InsertText(dict, "create_date", DateText(row.Column(0)));
        InsertText(dict, "modify_date", DateText(row.Column(1)));
        InsertText(dict, "title", row.Column(2));
        InsertText(dict, "body", row.Column(3));
    });
    return array;
}
