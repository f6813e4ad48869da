// Reading of the calendar database.
#include "kind/calendar/calendar.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kind/common/table_columns.h"
#include "kind/common/text_table.h"
#include "util/text_convert.h"

namespace {

const char kSourceDomain[] = "HomeDomain";
const char kSourcePath[] = "Library/Calendar/Calendar.sqlitedb";

// Device software since 2019 keeps reminders in one store per account.
const char kReminderDomain[] = "AppDomainGroup-group.com.apple.reminders";
const char kReminderStorePrefix[] = "Container_v1/Stores/Data-";
const char kReminderStoreSuffix[] = ".sqlite";
const char kReminderTable[] = "ZREMCDREMINDER";

// The time zone of all-day and floating items: their stored time is a wall-clock time.
const char kFloatingZone[] = "_float";
const char kStatement[] =
    "select c.title,ci.summary as title,l.title as location,ci.description,ci.url,"
    "ci.start_date,ci.end_date,ci.start_tz,ci.all_day,ci.status from CalendarItem ci left join "
    "Location l  on ci.location_id = l.ROWID left join Calendar c on c.ROWID = ci.calendar_id";

// The birthday and task calendars; the comparison is exact and case-sensitive.
const char* const kSpecialCalendars[] = {"Birthdays", "Facebook Birthdays",
                                         "DEFAULT_TASK_CALENDAR_NAME", "Reminders"};

int32_t CalendarType(const char* calendarTitle) {
    if (calendarTitle != nullptr) {
        for (const char* special : kSpecialCalendars) {
            if (std::strcmp(calendarTitle, special) == 0) {
                return 0;
            }
        }
    }
    return 1;
}

// The texts each item keeps, in this order, and the bits of its flags.
enum ItemText : size_t {
    kTitle,
    kLocation,
    kDescription,
    kUrl,
    kStartDate,
    kEndDate,
    kArea,
    kItemTexts
};
constexpr uint8_t kOrdinary = 1;  // type 1; type 0 without it
constexpr uint8_t kAllDay = 2;
constexpr uint8_t kCompleted = 4;

// A date column in seconds since 2001; empty for an item without the date (never the time of
// reading) and for a value that is no date. A floating item shows its stored wall-clock time
// in every time zone.
void AddDate(TextTable& table, const BackupRow& row, int column, bool floating,
             LocalTimeTexts& dates) {
    int64_t seconds = 0;
    char text[LocalTimeTexts::kTextSize];
    const bool written = row.Number(column, &seconds) &&
                         (floating ? WriteWallClockText(seconds, text)
                                   : dates.Epoch2001(seconds, text));
    table.Add(written ? text : "");
}

// One reminder of a store: its title, notes and due date; no location, address or end.
void AddReminder(TextTable& reminders, std::vector<uint8_t>& flags, const BackupRow& row,
                 LocalTimeTexts& dates) {
    reminders.Add(row.Column(0));
    reminders.Add("");
    reminders.Add(row.Column(1));
    reminders.Add("");
    int64_t seconds = 0;
    char text[LocalTimeTexts::kTextSize];
    reminders.Add(row.Number(2, &seconds) && dates.Epoch2001(seconds, text) ? text : "");
    reminders.Add("");
    reminders.Add("");
    flags.push_back(row.Integer(3) == 1 ? kCompleted : 0);
}

bool IsReminderStore(std::string_view path) {
    const size_t prefix = sizeof kReminderStorePrefix - 1;
    const size_t suffix = sizeof kReminderStoreSuffix - 1;
    return path.size() > prefix + suffix && path.compare(0, prefix, kReminderStorePrefix) == 0 &&
           path.compare(path.size() - suffix, suffix, kReminderStoreSuffix) == 0 &&
           path.find('/', prefix) == std::string_view::npos;
}

bool IsSet(const char* column) {
    return column != nullptr && column[0] != '\0' && std::strcmp(column, "0") != 0;
}

// IsSet of the column's text, without writing an integer out as text first.
bool IsSet(const BackupRow& row, int index) {
    return row.HoldsInteger(index) ? row.Integer(index) != 0 : IsSet(row.Column(index));
}

}  // namespace

bool Calendar::ReadReminderStores(Manifest* source, TextTable& reminders,
                                  std::vector<uint8_t>& reminderFlags) {
    if (source == nullptr) {
        return false;
    }
    std::vector<const ManifestRecord*> stores;
    for (const ManifestRecord* entry : GuardedAccess(source)->EntriesOfDomain(kReminderDomain)) {
        if (IsReminderStore(entry->path)) {
            stores.push_back(entry);
        }
    }
    std::stable_sort(stores.begin(), stores.end(),
                     [](const ManifestRecord* a, const ManifestRecord* b) {
                         return a->path < b->path;
                     });
    bool found = false;
    LocalTimeTexts dates;
    for (const ManifestRecord* store : stores) {
        BackupDatabase db;
        if (!db.OpenRecord(source, store)) {
            continue;
        }
        const TableColumns columns(db, kReminderTable);
        if (columns.Empty()) {
            continue;
        }
        found = true;
        const std::string sql =
            "select " + columns.Or("r", "ZTITLE") + "," + columns.Or("r", "ZNOTES") + "," +
            columns.Or("r", "ZDUEDATE") + "," + columns.Or("r", "ZCOMPLETED") +
            " from ZREMCDREMINDER r where " + columns.Or("r", "ZMARKEDFORDELETION") +
            " is not 1 order by r.rowid";
        db.Run(sql.c_str(), [&reminders, &reminderFlags, &dates](const BackupRow& row) {
            const size_t rows = reminders.Rows();
            try {
                AddReminder(reminders, reminderFlags, row, dates);
            } catch (...) {
                reminders.Truncate(rows);
                throw;
            }
        });
    }
    return found;
}

void Calendar::ReadDatabase(Manifest* source) {
    items.Clear();
    flags.clear();
    TextTable reminders(kItemTexts);
    std::vector<uint8_t> reminderFlags;
    const bool reminderStores = ReadReminderStores(source, reminders, reminderFlags);
    BackupDatabase db;
    if (db.OpenBackedUp(source, kSourceDomain, kSourcePath)) {
        ReadCalendarItems(db, reminderStores);
    }
    // The reminders follow the calendar's items.
    items.TakeRows(reminders);
    flags.insert(flags.end(), reminderFlags.begin(), reminderFlags.end());
}

void Calendar::ReadCalendarItems(BackupDatabase& db, bool reminderStores) {
    LocalTimeTexts dates;
    // A statement that stops part way keeps the items read before the fault.
    db.Run(kStatement, [this, reminderStores, &dates](const BackupRow& row) {
        const int32_t type = CalendarType(row.Column(0));
        if (type == 0 && reminderStores) {
            return;  // the stores are the one source of reminders
        }
        // Every text is taken before the row counts, so that a row cut short leaves none.
        const size_t rows = items.Rows();
        try {
            items.Add(row.Column(1));
            items.Add(row.Column(2));
            items.Add(row.Column(3));
            items.Add(row.Column(4));
            const char* zone = row.Column(7);
            const bool floating = zone != nullptr && std::strcmp(zone, kFloatingZone) == 0;
            AddDate(items, row, 5, floating, dates);
            AddDate(items, row, 6, floating, dates);
            items.Add(floating ? nullptr : zone);
            uint8_t flag = type == 1 ? kOrdinary : 0;
            flag = static_cast<uint8_t>(flag | (IsSet(row, 8) ? kAllDay : 0));
            flag = static_cast<uint8_t>(flag | (IsSet(row, 9) ? kCompleted : 0));
            flags.push_back(flag);
        } catch (...) {
            items.Truncate(rows);
            throw;
        }
    });
}

int32_t Calendar::CountItems(Manifest* source, int32_t flag) {
    if (flags.empty()) {
        ReadDatabase(source);
    }
    size_t count = 0;
    for (uint8_t item : flags) {
        count += ((item & kOrdinary) != 0 ? 1 : 0) == flag ? 1 : 0;
    }
    return ItemCountOf(count);
}

plist_t Calendar::Query(Manifest* source, int32_t flag) {
    if (flags.empty()) {
        ReadDatabase(source);
    }
    if (flags.empty()) {
        return nullptr;
    }
    plist_t array = plist_new_array();
    for (size_t i = 0; i < flags.size(); ++i) {
        const int32_t type = (flags[i] & kOrdinary) != 0 ? 1 : 0;
        if (type != flag) {
            continue;
        }
        plist_t dict = plist_new_dict();
        InsertText(dict, "title", items.Text(i, kTitle));
        plist_dict_set_item(dict, "type", plist_new_uint(static_cast<uint64_t>(type)));
        InsertText(dict, "location", items.Text(i, kLocation));
        InsertText(dict, "description", items.Text(i, kDescription));
        InsertText(dict, "url", items.Text(i, kUrl));
        InsertText(dict, "start_date", items.Text(i, kStartDate));
        InsertText(dict, "end_date", items.Text(i, kEndDate));
        InsertText(dict, "area", items.Text(i, kArea));
        InsertText(dict, "all_day", (flags[i] & kAllDay) != 0 ? "YES" : "NO");
        InsertText(dict, "status", (flags[i] & kCompleted) != 0 ? "Completed" : "Uncompleted");
        plist_array_append_item(array, dict);
    }
    return array;
}
