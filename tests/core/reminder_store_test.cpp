// Reminders of the newer reminder stores, which replace the calendar database's task items,
// and floating calendar items, shown at their stored wall-clock time in every time zone.
#include <gtest/gtest.h>

#include <string>

#include "backup_builder.h"
#include "kind/calendar/calendar.h"
#include "manifest_read.h"
#include "media_fixture.h"
#include "newer_fixture.h"

using fixture::CalendarEvent;
using fixture::StoreReminder;

namespace {

std::string ItemText(const std::string& title, int type, const std::string& description,
                     const std::string& start, const std::string& end, const std::string& area,
                     const std::string& allDay, const std::string& status,
                     const std::string& location = "") {
    return "{\"title\":\"" + title + "\",\"type\":u" + std::to_string(type) +
           ",\"location\":\"" + location + "\",\"description\":\"" + description +
           "\",\"url\":\"\",\"start_date\":\"" + start + "\",\"end_date\":\"" + end +
           "\",\"area\":\"" + area + "\",\"all_day\":\"" + allDay + "\",\"status\":\"" + status +
           "\"}";
}

StoreReminder Reminder(const char* title, fixture::SqlValue due, int completed = 0,
                       int deleted = 0) {
    StoreReminder reminder;
    reminder.title = title;
    reminder.notes = "note";
    reminder.dueDate = std::move(due);
    reminder.completed = completed;
    reminder.markedForDeletion = deleted;
    return reminder;
}

CalendarEvent Event(const char* calendar, const char* summary) {
    CalendarEvent event;
    event.calendar = calendar;
    event.summary = summary;
    event.startDate = 392000000;
    event.endDate = 392003600;
    return event;
}

class ReminderStoreTest : public testing::Test {
  protected:
    fixture::TempDir dir_;
    fixture::BackupBuilder backup_{dir_.Path(), "backup"};
    Calendar kind_;
};

}  // namespace

struct ReminderCase {
    const char* name;
    StoreReminder reminder;
    std::string expected;  // the whole tree
};

class ReminderRows : public ReminderStoreTest, public testing::WithParamInterface<ReminderCase> {};

TEST_P(ReminderRows, BecomeCodeSevenItems) {
    fixture::ScopedTimeZone zone("UTC0");
    fixture::AddReminderStore(backup_, "A1", {GetParam().reminder});
    auto manifest = fixture::WriteAndRead(backup_);
    EXPECT_EQ(fixture::QueryText(kind_, manifest.get(), 0), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReminderRows,
    testing::Values(
        ReminderCase{"Open", Reminder("Call mum", 600000000.7),
                     "[" +
                         ItemText("Call mum", 0, "note", "2020-01-06 10:40:00", "", "", "NO",
                                  "Uncompleted") +
                         "]"},
        ReminderCase{"Completed", Reminder("Pay rent", 600000000.0, 1),
                     "[" +
                         ItemText("Pay rent", 0, "note", "2020-01-06 10:40:00", "", "", "NO",
                                  "Completed") +
                         "]"},
        ReminderCase{"NoDueDate", Reminder("Someday", nullptr),
                     "[" + ItemText("Someday", 0, "note", "", "", "", "NO", "Uncompleted") + "]"},
        // The store's only reminder is deleted: no items at all.
        ReminderCase{"MarkedForDeletion", Reminder("Gone", 0.0, 0, 1), "null"}),
    [](const testing::TestParamInfo<ReminderCase>& row) { return row.param.name; });

TEST_F(ReminderStoreTest, EveryStoreInPathOrderReplacesTheCalendarsTasks) {
    fixture::ScopedTimeZone zone("UTC0");
    fixture::AddCalendarDatabase(backup_, {Event("Home", "Dentist"), Event("Reminders", "Old")});
    fixture::AddReminderStore(backup_, "B2", {Reminder("Second store", nullptr)});
    fixture::AddReminderStore(backup_, "A1", {Reminder("First store", nullptr)});
    backup_.AddFile(fixture::kReminderDomain, "Container_v1/Stores/Data-C3.sqlite-wal", "x");
    backup_.AddDatabase("AppDomain-com.example.todo", fixture::ReminderStorePath("A0"),
                        fixture::ReminderStoreScript({Reminder("App", nullptr)}));
    auto manifest = fixture::WriteAndRead(backup_);
    EXPECT_EQ(fixture::QueryText(kind_, manifest.get(), 0),
              "[" + ItemText("First store", 0, "note", "", "", "", "NO", "Uncompleted") + "," +
                  ItemText("Second store", 0, "note", "", "", "", "NO", "Uncompleted") + "]");
    // The calendar's own items stay code 6.
    EXPECT_EQ(fixture::QueryText(kind_, manifest.get(), 1),
              "[" +
                  ItemText("Dentist", 1, "", "2013-06-04 00:53:20", "2013-06-04 01:53:20",
                           "Europe/Berlin", "NO", "Uncompleted") +
                  "]");
}

TEST_F(ReminderStoreTest, WithoutStoresTheCalendarsTasksRemain) {
    fixture::ScopedTimeZone zone("UTC0");
    fixture::AddCalendarDatabase(backup_, {Event("Reminders", "Old")});
    auto manifest = fixture::WriteAndRead(backup_);
    EXPECT_EQ(fixture::QueryText(kind_, manifest.get(), 0),
              "[" +
                  ItemText("Old", 0, "", "2013-06-04 00:53:20", "2013-06-04 01:53:20",
                           "Europe/Berlin", "NO", "Uncompleted") +
                  "]");
}

// An all-day holiday is stored as midnight of its day, a wall-clock time: it shows that
// day in every zone, with no area; a timed item shows the local time of its moment.
struct ZoneCase {
    const char* name;
    const char* zone;
    const char* timedStart;
};

class FloatingItems : public ReminderStoreTest, public testing::WithParamInterface<ZoneCase> {};

TEST_P(FloatingItems, KeepTheirWallClockTimeInEveryZone) {
    fixture::ScopedTimeZone zone(GetParam().zone);
    CalendarEvent holiday = Event("Holidays", "New Year's Day");
    holiday.startDate = 725760000;  // 2024-01-01 00:00:00 as a wall-clock time
    holiday.endDate = 725846399;
    holiday.startTz = "_float";
    holiday.allDay = 1;
    CalendarEvent meeting = Event("Work", "Call");
    meeting.startDate = 725760000;
    meeting.endDate = 725763600;
    meeting.startTz = "Europe/Berlin";
    fixture::AddCalendarDatabase(backup_, {holiday, meeting});
    auto manifest = fixture::WriteAndRead(backup_);
    PlistPtr tree(kind_.Query(manifest.get(), 1));
    ASSERT_EQ(plist_array_get_size(tree.get()), 2u);
    plist_t first = plist_array_get_item(tree.get(), 0);
    EXPECT_EQ(DictString(first, "start_date"), "2024-01-01 00:00:00");
    EXPECT_EQ(DictString(first, "end_date"), "2024-01-01 23:59:59");
    EXPECT_EQ(DictString(first, "area"), "");
    plist_t second = plist_array_get_item(tree.get(), 1);
    EXPECT_EQ(DictString(second, "start_date"), GetParam().timedStart);
    EXPECT_EQ(DictString(second, "area"), "Europe/Berlin");
}

INSTANTIATE_TEST_SUITE_P(
    Zones, FloatingItems,
    testing::Values(ZoneCase{"Utc", "UTC0", "2024-01-01 00:00:00"},
                    ZoneCase{"NewYork", "America/New_York", "2023-12-31 19:00:00"},
                    ZoneCase{"Tokyo", "Asia/Tokyo", "2024-01-01 09:00:00"},
                    ZoneCase{"Honolulu", "Pacific/Honolulu", "2023-12-31 14:00:00"}),
    [](const testing::TestParamInfo<ZoneCase>& row) { return row.param.name; });
