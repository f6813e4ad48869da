// Reading of the notes database and of the newer note store.
#include "kind/note/note.h"

#include "kind/common/table_columns.h"
#include "kind/note/note_store_body.h"
#include "util/text_convert.h"

namespace {

const char kSourceDomain[] = "HomeDomain";
const char kSourcePath[] = "Library/Notes/notes.sqlite";
const char kStatement[] =
    "select t.ZCREATIONDATE,t.ZMODIFICATIONDATE,t.ztitle,b.ZCONTENT from ZNOTE t inner join "
    "ZNOTEBODY b on t.zbody = b.Z_PK";

const char kStoreDomain[] = "AppDomainGroup-group.com.apple.notes";
const char kStorePath[] = "NoteStore.sqlite";
const char kStoreObjects[] = "ZICCLOUDSYNCINGOBJECT";
const char kStoreData[] = "ZICNOTEDATA";

// Dates are stored as real seconds since 2001; the whole seconds count. A missing date
// stays empty rather than showing as the first second of 2001.
void InsertDates(plist_t dict, const BackupRow& row, LocalTimeTexts& dates) {
    InsertEpoch2001Column(dict, "create_date", row, 0, dates);
    InsertEpoch2001Column(dict, "modify_date", row, 1, dates);
}

bool IsSet(const char* column) {
    return column != nullptr && TextToInt64(column) != 0;
}

// The statement over the note store, columns: creation date, modification date, title,
// password flag, data (hex); false when the store has no notes table.
bool StoreStatement(BackupDatabase& db, std::string* sql) {
    const TableColumns note(db, kStoreObjects);
    const TableColumns data(db, kStoreData);
    if (!note.Has("ZNOTEDATA")) {
        return false;
    }
    const std::string body = data.Has("ZDATA") && data.Has("Z_PK") ? "hex(d.ZDATA)" : "NULL";
    *sql = "select " + note.FirstOf("n", {"ZCREATIONDATE3", "ZCREATIONDATE1", "ZCREATIONDATE"}) +
           "," + note.FirstOf("n", {"ZMODIFICATIONDATE1", "ZMODIFICATIONDATE"}) + "," +
           note.Or("n", "ZTITLE1") + "," + note.Or("n", "ZISPASSWORDPROTECTED") +
           "," + body + " from ZICCLOUDSYNCINGOBJECT n";
    if (body != "NULL") {
        *sql += " left join ZICNOTEDATA d on d.Z_PK = n.ZNOTEDATA";
    }
    *sql += " where n.ZNOTEDATA is not null order by n.rowid";
    return true;
}

// The notes of the note store; false when the backup has no readable store.
bool ReadStore(Manifest* source, plist_t array) {
    BackupDatabase db;
    std::string sql;
    if (!db.OpenBackedUp(source, kStoreDomain, kStorePath) || !StoreStatement(db, &sql)) {
        return false;
    }
    LocalTimeTexts dates;
    db.Run(sql.c_str(), [array, &dates](const BackupRow& row) {
        plist_t dict = plist_new_dict();
        plist_array_append_item(array, dict);
        InsertDates(dict, row, dates);
        InsertColumnText(dict, "title", row, 2);
        // A locked note's data is encrypted: its title is all it shows.
        const bool locked = IsSet(row.Column(3));
        const char* data = row.Column(4);
        InsertText(dict, "body",
                   locked || data == nullptr ? std::string()
                                             : NoteStoreBodyText(HexBytes(data)));
    });
    return true;
}

}  // namespace

int32_t Note::CountItems(Manifest* source, int32_t) {
    // The same sources and statements as Query; every row it steps becomes one note.
    size_t count = 0;
    const auto countRow = [&count](const BackupRow&) { ++count; };
    BackupDatabase store;
    std::string sql;
    if (store.OpenBackedUp(source, kStoreDomain, kStorePath) && StoreStatement(store, &sql)) {
        store.Run(sql.c_str(), countRow);
        return ItemCountOf(count);
    }
    BackupDatabase db;
    if (db.OpenBackedUp(source, kSourceDomain, kSourcePath)) {
        db.Run(kStatement, countRow);
    }
    return ItemCountOf(count);
}

plist_t Note::Query(Manifest* source, int32_t) {
    plist_t array = plist_new_array();
    if (ReadStore(source, array)) {
        return array;
    }
    BackupDatabase db;
    if (!db.OpenBackedUp(source, kSourceDomain, kSourcePath)) {
        return array;
    }
    // A failing statement keeps the notes delivered before it.
    LocalTimeTexts dates;
    db.Run(kStatement, [array, &dates](const BackupRow& row) {
        plist_t dict = plist_new_dict();
        plist_array_append_item(array, dict);
        InsertDates(dict, row, dates);
        InsertColumnText(dict, "title", row, 2);
        InsertColumnText(dict, "body", row, 3);
    });
    return array;
}
