// Reading of the calendar database.
#include "kind/calendar/calendar.h"

#include <algorithm>
#include <cstring>

#include "kind/common/table_columns.h"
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

// A date column in seconds since 2001; empty for an item without the date (never the time of
// reading) and for a value that is no date. A floating item shows its stored wall-clock time
// in every time zone.
std::string DateText(const BackupRow& row, int column, bool floating) {
    int64_t seconds = 0;
    if (!row.Number(column, &seconds)) {
        return std::string();
    }
    return floating ? Epoch2001WallClockText(seconds) : Epoch2001Text(seconds);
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

}  // namespace

bool Calendar::ReadReminderStores(Manifest* source) {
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
        db.Run(sql.c_str(), [this](const BackupRow& row) {
            auto item = std::make_unique<CalendarItem>();
            item->type = 0;
            item->title = TextOrEmpty(row.Column(0));
            item->description = TextOrEmpty(row.Column(1));
            item->startDate = Epoch2001ColumnText(row, 2);
            item->allDay = "NO";
            item->status = row.Integer(3) == 1 ? "Completed" : "Uncompleted";
            items.push_back(std::move(item));
        });
    }
    return found;
}

void Calendar::ReadDatabase(Manifest* source) {
    const bool reminderStores = ReadReminderStores(source);
    std::vector<std::unique_ptr<CalendarItem>> reminders;
    reminders.swap(items);
    BackupDatabase db;
    if (db.OpenBackedUp(source, kSourceDomain, kSourcePath)) {
        ReadCalendarItems(db, reminderStores);
    }
    // The reminders follow the calendar's items.
    for (auto& reminder : reminders) {
        items.push_back(std::move(reminder));
    }
}

void Calendar::ReadCalendarItems(BackupDatabase& db, bool reminderStores) {
    // A statement that stops part way keeps the items read before the fault.
    db.Run(kStatement, [this, reminderStores](const BackupRow& row) {
        const int32_t type = CalendarType(row.Column(0));
        if (type == 0 && reminderStores) {
            return;  // the stores are the one source of reminders
        }
        auto item = std::make_unique<CalendarItem>();
        item->type = type;
        item->title = TextOrEmpty(row.Column(1));
        item->location = TextOrEmpty(row.Column(2));
        item->description = TextOrEmpty(row.Column(3));
        item->url = TextOrEmpty(row.Column(4));
        const char* zone = row.Column(7);
        const bool floating = zone != nullptr && std::strcmp(zone, kFloatingZone) == 0;
        item->startDate = DateText(row, 5, floating);
        item->endDate = DateText(row, 6, floating);
        item->area = floating ? std::string() : TextOrEmpty(zone);
        item->allDay = IsSet(row.Column(8)) ? "YES" : "NO";
        item->status = IsSet(row.Column(9)) ? "Completed" : "Uncompleted";
        items.push_back(std::move(item));
    });
}

int32_t Calendar::CountItems(Manifest* source, int32_t flag) {
    if (items.empty()) {
        ReadDatabase(source);
    }
    size_t count = 0;
    for (const auto& item : items) {
        count += GuardedAccess(item.get())->type == flag ? 1 : 0;
    }
    return ItemCountOf(count);
}

plist_t Calendar::Query(Manifest* source, int32_t flag) {
    if (items.empty()) {
        ReadDatabase(source);
    }
    if (items.empty()) {
        return nullptr;
    }
    plist_t array = plist_new_array();
    for (const auto& item : items) {
        const CalendarItem* checked = GuardedAccess(item.get());
        if (checked->type != flag) {
            continue;
        }
        plist_t dict = plist_new_dict();
        InsertText(dict, "title", checked->title);
        plist_dict_set_item(dict, "type", plist_new_uint(static_cast<uint64_t>(checked->type)));
        InsertText(dict, "location", checked->location);
        InsertText(dict, "description", checked->description);
        InsertText(dict, "url", checked->url);
        InsertText(dict, "start_date", checked->startDate);
        InsertText(dict, "end_date", checked->endDate);
        InsertText(dict, "area", checked->area);
        InsertText(dict, "all_day", checked->allDay);
        InsertText(dict, "status", checked->status);
        plist_array_append_item(array, dict);
    }
    return array;
}
