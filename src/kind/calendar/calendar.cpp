// Reading of the calendar database.
#include "kind/calendar/calendar.h"

#include <cstring>

#include "util/text_convert.h"

namespace {

const char kSourcePath[] = "Library/Calendar/Calendar.sqlitedb";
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

// A date column in seconds since 2001; an item without the date shows the time of reading.
std::string DateText(const char* column) {
    return column == nullptr ? NowText() : Epoch2001Text(TextToInt64(column));
}

bool IsSet(const char* column) {
    return column != nullptr && column[0] != '\0' && std::strcmp(column, "0") != 0;
}

}  // namespace

Calendar::~Calendar() {
    for (CalendarItem*& item : items) {
        SafeDelete(item);
    }
}

void Calendar::ReadDatabase(Manifest* source) {
    manifest = source;
    BackupDatabase db;
    if (!db.OpenBackedUp(source, kSourcePath)) {
        return;
    }
    // A statement that stops part way keeps the items read before the fault.
    db.Run(kStatement, [this](const BackupRow& row) {
        auto* item = new CalendarItem();
        items.push_back(item);
        item->type = CalendarType(row.Column(0));
        item->title = TextOrEmpty(row.Column(1));
        item->location = TextOrEmpty(row.Column(2));
        item->description = TextOrEmpty(row.Column(3));
        item->url = TextOrEmpty(row.Column(4));
        item->startDate = DateText(row.Column(5));
        item->endDate = DateText(row.Column(6));
        item->area = TextOrEmpty(row.Column(7));
        item->allDay = IsSet(row.Column(8)) ? "YES" : "NO";
        item->status = IsSet(row.Column(9)) ? "Completed" : "Uncompleted";
    });
}

plist_t Calendar::Query(Manifest* source, int32_t flag) {
    if (items.empty()) {
        ReadDatabase(source);
    }
    if (items.empty()) {
        return nullptr;
    }
    plist_t array = plist_new_array();
    for (const CalendarItem* item : items) {
        const CalendarItem* checked = GuardedAccess(item);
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
