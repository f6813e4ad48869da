// Reading of Safari's bookmarks database and history property list.
#include "kind/safari/history.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kind/common/table_columns.h"
#include "mbdb/plist_limits.h"
#include "util/text_convert.h"

namespace {

const char kHomeDomain[] = "HomeDomain";
const char kSafariDomain[] = "AppDomain-com.apple.mobilesafari";
const char kHistoryPath[] = "Library/Safari/History.plist";
const char kBookmarksPath[] = "Library/Safari/Bookmarks.db";
// Device software since 2014 keeps the history in a database in Safari's own domain.
const char kHistoryDatabasePath[] = "Library/Safari/History.db";
// Each history item with its latest visit (the largest visit time; of equal times the
// later row).
std::string HistoryDatabaseStatement(BackupDatabase& db) {
    const TableColumns items(db, "history_items");
    const TableColumns visits(db, "history_visits");
    return "select " + items.Or("i", "url") + "," + visits.Or("v", "title") + "," +
           visits.Or("v", "visit_time") + "," + items.Or("i", "visit_count") +
           " from history_items i join history_visits v on v.id = (select w.id from "
           "history_visits w where w.history_item = i.id order by " +
           visits.Or("w", "visit_time") + " desc, w.id desc limit 1) order by i.rowid";
}
const char kBookmarksStatement[] = "select title,url from bookmarks";
const char kHistoryItems[] = "WebHistoryDates";

// Folders and separators carry no url; some devices store the text "NULL" for them.
bool IsBookmarkUrl(const char* url) {
    return url != nullptr && url[0] != '\0' && std::strcmp(url, "NULL") != 0;
}

// Seconds since 2001 of a history date. Safari writes it as the text of a real number;
// numeric nodes are taken by their whole seconds. False for any other node.
bool HistorySeconds(plist_t node, int64_t* seconds) {
    switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            std::string text;
            PlistStringValue(node, &text);
            // A text that holds no number is no date.
            return ColumnNumber(text.c_str(), seconds);
        }
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            *seconds = static_cast<int64_t>(value);  // libplist keeps negative numbers this way
            return true;
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            // Out of range (or not a number) is no date.
            if (!std::isfinite(value) || std::fabs(value) >= 9.0e18) {
                return false;
            }
            *seconds = static_cast<int64_t>(value);
            return true;
        }
        default:
            return false;
    }
}

// A copy of a value of a history item; null for a dictionary or an array, which carry no
// url, title or count. A string is copied up to its first NUL byte: a string node holding
// one (a binary list can carry it) makes the library's own copy claim more bytes than it
// keeps.
plist_t CopyValue(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            std::string text;
            PlistStringValue(node, &text);
            return plist_new_string(text.c_str());
        }
        case PLIST_BOOLEAN:
        case PLIST_UINT:
        case PLIST_REAL:
        case PLIST_DATE:
        case PLIST_DATA:
            return plist_copy(node);
        default:
            return nullptr;
    }
}

void SetCopy(plist_t entry, const char* key, plist_t value) {
    plist_t copy = CopyValue(value);
    if (copy != nullptr) {
        plist_dict_set_item(entry, key, copy);
    }
}

// One history entry from one WebHistoryDates item; nothing for an item without entries.
void AppendHistoryEntry(plist_t item, plist_t result) {
    if (plist_get_node_type(item) != PLIST_DICT) {
        return;
    }
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(item, &iter);
    if (iter == nullptr) {
        return;
    }
    plist_t entry = nullptr;
    for (;;) {
        // Keys are only compared, never fetched: the library's key accessor aborts on a key
        // holding a NUL byte.
        plist_t value = nullptr;
        plist_dict_next_item(item, iter, nullptr, &value);
        if (value == nullptr) {
            break;
        }
        plist_t key = plist_dict_item_get_key(value);
        if (entry == nullptr) {
            // The URL is the first entry of the item, whatever its key (the device uses "").
            entry = plist_new_dict();
            plist_t url = CopyValue(value);
            plist_dict_set_item(entry, "url", url != nullptr ? url : plist_new_string(""));
            InsertText(entry, "type", "history");
        } else if (key == nullptr) {
            continue;
        } else if (plist_key_val_compare(key, "title") == 0) {
            SetCopy(entry, "title", value);
        } else if (plist_key_val_compare(key, "lastVisitedDate") == 0) {
            int64_t seconds = 0;
            if (HistorySeconds(value, &seconds)) {
                InsertText(entry, "lastVisitedDate", Epoch2001Text(seconds));
            }
        } else if (plist_key_val_compare(key, "visitCount") == 0) {
            SetCopy(entry, "visitCount", value);
        }
    }
    std::free(iter);
    if (entry != nullptr) {
        plist_array_append_item(result, entry);
    }
}

bool IsBookmarksSource(const ManifestRecord& entry) {
    return entry.path == kBookmarksPath &&
           (entry.domain == kHomeDomain || entry.domain == kSafariDomain);
}

bool IsHistoryPlist(const ManifestRecord& entry) {
    return entry.path == kHistoryPath && entry.domain == kHomeDomain;
}

bool IsHistoryDatabase(const ManifestRecord& entry) {
    return entry.path == kHistoryDatabasePath && entry.domain == kSafariDomain;
}

}  // namespace

void History::ReadHistoryDatabase(const Manifest* manifest, const ManifestRecord* source,
                                  plist_t result) {
    BackupDatabase db;
    if (!db.OpenRecord(manifest, source)) {
        return;
    }
    // A failing statement keeps the entries delivered before the fault.
    db.Run(HistoryDatabaseStatement(db).c_str(), [&](const BackupRow& row) {
        plist_t entry = plist_new_dict();
        InsertText(entry, "url", row.Column(0));
        InsertText(entry, "type", "history");
        InsertText(entry, "title", row.Column(1));
        InsertText(entry, "lastVisitedDate", Epoch2001ColumnText(row.Column(2)));
        const int64_t count = TextToInt64(row.Column(3));
        plist_dict_set_item(entry, "visitCount",
                            plist_new_uint(static_cast<uint64_t>(count < 0 ? 0 : count)));
        plist_array_append_item(result, entry);
    });
}

void History::ReadBookmarks(const Manifest* manifest, const ManifestRecord* source,
                            plist_t result) {
    BackupDatabase db;
    if (!db.OpenRecord(manifest, source)) {
        return;
    }
    // A failing statement keeps the bookmarks delivered before the fault.
    db.Run(kBookmarksStatement, [&](const BackupRow& row) {
        const char* url = row.Column(1);
        if (!IsBookmarkUrl(url)) {
            return;
        }
        plist_t entry = plist_new_dict();
        InsertText(entry, "url", url);
        InsertText(entry, "type", "bookmark");
        InsertText(entry, "title", row.Column(0));
        // The database keeps no visit time for a bookmark: the text stays empty rather than
        // carrying a made-up one.
        InsertText(entry, "lastVisitedDate", "");
        plist_dict_set_item(entry, "visitCount", plist_new_uint(1));
        plist_array_append_item(result, entry);
    });
}

void History::ReadHistory(const Manifest* manifest, const ManifestRecord* entry,
                          plist_t result) {
    PlistPtr tree(LoadBackedUpPlist(manifest, entry, kHistoryPlistMaxBytes));
    if (!tree || plist_get_node_type(tree.get()) != PLIST_DICT) {
        return;
    }
    plist_t items = plist_dict_get_item(tree.get(), kHistoryItems);
    if (items == nullptr || plist_get_node_type(items) != PLIST_ARRAY) {
        return;
    }
    const uint32_t count = plist_array_get_size(items);
    for (uint32_t i = 0; i < count; ++i) {
        AppendHistoryEntry(plist_array_get_item(items, i), result);
    }
}

plist_t History::Query(Manifest* manifest, int32_t) {
    plist_t result = plist_new_array();
    if (manifest == nullptr) {
        return result;
    }
    const Manifest* checked = GuardedAccess(manifest);
    // The history database takes the place of the property list of older software.
    const bool historyDatabase =
        checked->FindFirst(kSafariDomain, kHistoryDatabasePath) != nullptr;
    int found = 0;
    for (const ManifestRecord* entry : checked->Entries()) {
        if (historyDatabase ? IsHistoryDatabase(*entry) : IsHistoryPlist(*entry)) {
            if (historyDatabase) {
                ReadHistoryDatabase(checked, entry, result);
            } else {
                ReadHistory(checked, entry, result);
            }
            ++found;
        } else if (IsBookmarksSource(*entry)) {
            ReadBookmarks(checked, entry, result);
            ++found;
        } else if (found > 1) {
            // Both sources are usually found side by side; the rest of the manifest is
            // not walked.
            break;
        }
    }
    return result;
}
