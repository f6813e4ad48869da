// Calendar and reminders: the split by calendar title, the item tree, value conversions,
// caching across the two codes and damaged databases.
#include <gtest/gtest.h>

#include <memory>

#include "backup_builder.h"
#include "backupcore.h"
#include "kind/calendar/calendar.h"
#include "manifest_read.h"
#include "media_fixture.h"
#include "mbdb/mbdb.h"
#include "util/text_convert.h"

using fixture::AddCalendarDatabase;
using fixture::BackupBuilder;
using fixture::CalendarEvent;
using fixture::PlistText;
using fixture::QueryText;
using fixture::SqlValue;
using fixture::WriteAndRead;

namespace {

CalendarEvent Event(SqlValue calendar, SqlValue summary) {
    CalendarEvent event;
    event.calendar = calendar;
    event.summary = summary;
    event.startDate = 392000000;
    event.endDate = 392003600;
    return event;
}

// The item tree of one event whose summary is "x" (all other values as in Event()).
std::string ItemText(int type) {
    return std::string("{\"title\":\"x\",\"type\":u") + std::to_string(type) +
           ",\"location\":\"\",\"description\":\"\",\"url\":\"\",\"start_date\":\"2013-06-04 "
           "00:53:20\",\"end_date\":\"2013-06-04 01:53:20\",\"area\":\"Europe/Berlin\","
           "\"all_day\":\"NO\",\"status\":\"Uncompleted\"}";
}

class CalendarTest : public ::testing::Test {
  protected:
    fixture::ScopedTimeZone zone_{"UTC"};
    fixture::TempDir dir_;
    BackupBuilder backup_{dir_.Path(), "backup"};
    Calendar kind_;
};

}  // namespace

TEST_F(CalendarTest, BuildsTheItemTreeInRowOrder) {
    CalendarEvent dentist = Event("Home", "Dentist");
    dentist.location = "Praxis Dr. Weiß, Hauptstraße 5";
    dentist.description = "Bring the \"blue\" card";
    dentist.url = "https://example.org/termin?id=7";
    dentist.startTz = "Europe/Berlin";
    dentist.allDay = 0;
    dentist.status = 0;
    CalendarEvent holiday = Event("Work", "Holiday");
    holiday.startTz = "_float";
    holiday.allDay = 1;
    holiday.status = 1;
    AddCalendarDatabase(backup_, {dentist, holiday});
    auto manifest = WriteAndRead(backup_);

    EXPECT_EQ(QueryText(kind_, manifest.get(), 1),
              "[{\"title\":\"Dentist\",\"type\":u1,\"location\":\"Praxis Dr. Weiß, Hauptstraße "
              "5\",\"description\":\"Bring the \\\"blue\\\" card\",\"url\":\"https://example.org/"
              "termin?id=7\",\"start_date\":\"2013-06-04 00:53:20\",\"end_date\":\"2013-06-04 "
              "01:53:20\",\"area\":\"Europe/Berlin\",\"all_day\":\"NO\",\"status\":"
              "\"Uncompleted\"},"
              "{\"title\":\"Holiday\",\"type\":u1,\"location\":\"\",\"description\":\"\",\"url\":"
              "\"\",\"start_date\":\"2013-06-04 00:53:20\",\"end_date\":\"2013-06-04 01:53:20\","
              "\"area\":\"\",\"all_day\":\"YES\",\"status\":\"Completed\"}]");
    // Items but none of the special calendars: an empty array, not null.
    EXPECT_EQ(QueryText(kind_, manifest.get(), 0), "[]");
}

struct CalendarTitleCase {
    const char* name;
    SqlValue title;
    int type;  // 1: code 6 (ordinary), 0: code 7 (special)
};

class CalendarTitleTest : public CalendarTest,
                          public ::testing::WithParamInterface<CalendarTitleCase> {};

TEST_P(CalendarTitleTest, SortsTheItemByItsCalendarTitle) {
    AddCalendarDatabase(backup_, {Event(GetParam().title, "x")});
    auto manifest = WriteAndRead(backup_);
    const std::string item = "[" + ItemText(GetParam().type) + "]";
    EXPECT_EQ(QueryText(kind_, manifest.get(), GetParam().type), item);
    EXPECT_EQ(QueryText(kind_, manifest.get(), 1 - GetParam().type), "[]");
}

INSTANTIATE_TEST_SUITE_P(
    Titles, CalendarTitleTest,
    ::testing::Values(CalendarTitleCase{"Home", "Home", 1}, CalendarTitleCase{"Work", "Work", 1},
                      CalendarTitleCase{"Birthdays", "Birthdays", 0},
                      CalendarTitleCase{"FacebookBirthdays", "Facebook Birthdays", 0},
                      CalendarTitleCase{"DefaultTasks", "DEFAULT_TASK_CALENDAR_NAME", 0},
                      CalendarTitleCase{"Reminders", "Reminders", 0},
                      CalendarTitleCase{"LowerBirthdays", "birthdays", 1},
                      CalendarTitleCase{"UpperReminders", "REMINDERS", 1},
                      CalendarTitleCase{"DefaultTasksLower", "default_task_calendar_name", 1},
                      CalendarTitleCase{"TrailingBlank", "Reminders ", 1},
                      CalendarTitleCase{"EmptyTitle", "", 1},
                      CalendarTitleCase{"NullTitle", nullptr, 1}),
    [](const ::testing::TestParamInfo<CalendarTitleCase>& row) { return row.param.name; });

struct CalendarValueCase {
    const char* name;
    void (*change)(CalendarEvent*);
    const char* key;
    const char* expected;
};

class CalendarValueTest : public CalendarTest,
                          public ::testing::WithParamInterface<CalendarValueCase> {};

TEST_P(CalendarValueTest, ConvertsTheColumn) {
    CalendarEvent event = Event("Home", "x");
    GetParam().change(&event);
    AddCalendarDatabase(backup_, {event});
    auto manifest = WriteAndRead(backup_);
    PlistPtr tree(kind_.Query(manifest.get(), 1));
    ASSERT_EQ(plist_array_get_size(tree.get()), 1u);
    EXPECT_EQ(DictString(plist_array_get_item(tree.get(), 0), GetParam().key), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, CalendarValueTest,
    ::testing::Values(
        CalendarValueCase{"Status0", [](CalendarEvent* e) { e->status = 0; }, "status",
                          "Uncompleted"},
        CalendarValueCase{"Status1", [](CalendarEvent* e) { e->status = 1; }, "status",
                          "Completed"},
        CalendarValueCase{"Status3", [](CalendarEvent* e) { e->status = 3; }, "status",
                          "Completed"},
        CalendarValueCase{"StatusNull", [](CalendarEvent* e) { e->status = nullptr; }, "status",
                          "Uncompleted"},
        CalendarValueCase{"StatusEmpty", [](CalendarEvent* e) { e->status = ""; }, "status",
                          "Uncompleted"},
        CalendarValueCase{"AllDay1", [](CalendarEvent* e) { e->allDay = 1; }, "all_day", "YES"},
        CalendarValueCase{"AllDay0", [](CalendarEvent* e) { e->allDay = 0; }, "all_day", "NO"},
        CalendarValueCase{"AllDayNull", [](CalendarEvent* e) { e->allDay = nullptr; }, "all_day",
                          "NO"},
        CalendarValueCase{"StartReal", [](CalendarEvent* e) { e->startDate = 392000000.75; },
                          "start_date", "2013-06-04 00:53:20"},
        CalendarValueCase{"StartBeyond32Bits",
                          [](CalendarEvent* e) { e->startDate = 5000000000LL; }, "start_date",
                          "2159-06-12 08:53:20"},
        CalendarValueCase{"StartBefore2001", [](CalendarEvent* e) { e->startDate = -31622400; },
                          "start_date", "2000-01-01 00:00:00"},
        // A text that is no number is no date: no made-up 2001-01-01.
        CalendarValueCase{"StartText", [](CalendarEvent* e) { e->startDate = "tomorrow"; },
                          "start_date", ""},
        CalendarValueCase{"StartEmptyText", [](CalendarEvent* e) { e->startDate = ""; },
                          "start_date", ""},
        // Beyond what a date can hold: no text, and no overflow on the way.
        CalendarValueCase{"StartHugeText",
                          [](CalendarEvent* e) { e->startDate = "99999999999999999999 s"; },
                          "start_date", ""},
        CalendarValueCase{"EndHugeNegativeText",
                          [](CalendarEvent* e) { e->endDate = "-99999999999999999999 s"; },
                          "end_date", ""},
        // A real beyond what a date can hold gives no text (once its leading digit, 9 s).
        CalendarValueCase{"StartHugeReal", [](CalendarEvent* e) { e->startDate = 9.5e18; },
                          "start_date", ""},
        CalendarValueCase{"NullLocation", [](CalendarEvent* e) { e->location = nullptr; },
                          "location", ""},
        CalendarValueCase{"NullTimeZone", [](CalendarEvent* e) { e->startTz = nullptr; }, "area",
                          ""}),
    [](const ::testing::TestParamInfo<CalendarValueCase>& row) { return row.param.name; });

TEST_F(CalendarTest, NullDatesGiveEmptyTextsNotTheTimeOfReading) {
    CalendarEvent event = Event("Home", "x");
    event.startDate = nullptr;
    event.endDate = nullptr;
    AddCalendarDatabase(backup_, {event});
    auto manifest = WriteAndRead(backup_);
    PlistPtr tree(kind_.Query(manifest.get(), 1));
    ASSERT_EQ(plist_array_get_size(tree.get()), 1u);
    plist_t item = plist_array_get_item(tree.get(), 0);
    for (const char* key : {"start_date", "end_date"}) {
        EXPECT_EQ(DictString(item, key), "") << key;
    }
}

TEST_F(CalendarTest, TheSecondCodeFiltersWhatTheFirstRead) {
    const std::string stored =
        AddCalendarDatabase(backup_, {Event("Home", "x"), Event("Birthdays", "x")});
    auto manifest = WriteAndRead(backup_);
    EXPECT_EQ(QueryText(kind_, manifest.get(), 1), "[" + ItemText(1) + "]");
    // The database is not opened again: the items come from the first read.
    std::remove(stored.c_str());
    EXPECT_EQ(QueryText(kind_, manifest.get(), 0), "[" + ItemText(0) + "]");
    EXPECT_EQ(QueryText(kind_, manifest.get(), 1), "[" + ItemText(1) + "]");
}

TEST_F(CalendarTest, AQueryThatFoundNothingReadsAgain) {
    fixture::ManifestEntry entry;
    entry.domain = fixture::kCalendarDomain;
    entry.path = fixture::kCalendarPath;
    backup_.AddEntry(entry);
    auto manifest = WriteAndRead(backup_);
    EXPECT_EQ(QueryText(kind_, manifest.get(), 1), "null");
    fixture::WriteDatabase(backup_.StoredPath(entry.domain, entry.path),
                           fixture::CalendarDatabaseScript({Event("Home", "x")}));
    EXPECT_EQ(QueryText(kind_, manifest.get(), 1), "[" + ItemText(1) + "]");
}

TEST_F(CalendarTest, TakesTheFirstDatabaseOfThePathInManifestOrder) {
    AddCalendarDatabase(backup_, {Event("Home", "x")}, "HomeDomain");
    AddCalendarDatabase(backup_, {Event("Home", "other")}, "AppDomain-com.apple.mobilecal");
    auto manifest = WriteAndRead(backup_);
    EXPECT_EQ(QueryText(kind_, manifest.get(), 1), "[" + ItemText(1) + "]");
}

struct DamagedCalendarCase {
    const char* name;
    // Stores the damaged source into the backup.
    void (*store)(BackupBuilder*);
};

class DamagedCalendarTest : public CalendarTest,
                            public ::testing::WithParamInterface<DamagedCalendarCase> {};

TEST_P(DamagedCalendarTest, GivesNullForBothCodes) {
    GetParam().store(&backup_);
    auto manifest = WriteAndRead(backup_);
    EXPECT_EQ(QueryText(kind_, manifest.get(), 1), "null");
    EXPECT_EQ(QueryText(kind_, manifest.get(), 0), "null");
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, DamagedCalendarTest,
    ::testing::Values(
        DamagedCalendarCase{"NoDatabase", [](BackupBuilder*) {}},
        DamagedCalendarCase{"OtherCaseOfThePath",
                            [](BackupBuilder* b) {
                                b->AddDatabase(
                                    fixture::kCalendarDomain, "Library/Calendar/calendar.sqlitedb",
                                    fixture::CalendarDatabaseScript({Event("Home", "x")}));
                            }},
        DamagedCalendarCase{"NotSqlite",
                            [](BackupBuilder* b) {
                                b->AddFile(fixture::kCalendarDomain, fixture::kCalendarPath,
                                           "This is not a database, just some text.\n");
                            }},
        DamagedCalendarCase{"EmptyFile",
                            [](BackupBuilder* b) {
                                b->AddFile(fixture::kCalendarDomain, fixture::kCalendarPath, "");
                            }},
        DamagedCalendarCase{"NoLocationTable",
                            [](BackupBuilder* b) {
                                b->AddDatabase(
                                    fixture::kCalendarDomain, fixture::kCalendarPath,
                                    fixture::CalendarDatabaseScript({Event("Home", "x")}) +
                                        "DROP TABLE Location;");
                            }},
        DamagedCalendarCase{"NoStatusColumn",
                            [](BackupBuilder* b) {
                                b->AddDatabase(
                                    fixture::kCalendarDomain, fixture::kCalendarPath,
                                    fixture::CalendarDatabaseScript({Event("Home", "x")}) +
                                        "ALTER TABLE CalendarItem DROP COLUMN status;");
                            }},
        DamagedCalendarCase{"NoItems",
                            [](BackupBuilder* b) {
                                b->AddDatabase(fixture::kCalendarDomain, fixture::kCalendarPath,
                                               fixture::CalendarDatabaseScript({}));
                            }}),
    [](const ::testing::TestParamInfo<DamagedCalendarCase>& row) { return row.param.name; });

TEST_F(CalendarTest, AnItemWithEveryColumnNullIsAnOrdinaryItem) {
    // Fill in the row by hand: not even a calendar or a location to join.
    backup_.AddDatabase(
        fixture::kCalendarDomain, fixture::kCalendarPath,
        fixture::CalendarDatabaseScript({}) + "INSERT INTO CalendarItem (ROWID) VALUES (1);");
    auto manifest = WriteAndRead(backup_);
    PlistPtr tree(kind_.Query(manifest.get(), 1));
    ASSERT_EQ(plist_array_get_size(tree.get()), 1u);
    plist_t item = plist_array_get_item(tree.get(), 0);
    EXPECT_EQ(DictString(item, "title"), "");
    EXPECT_EQ(DictString(item, "all_day"), "NO");
    EXPECT_EQ(DictString(item, "status"), "Uncompleted");
    EXPECT_EQ(DictString(item, "start_date"), "");
    EXPECT_EQ(QueryText(kind_, manifest.get(), 0), "[]");
}

TEST(CalendarService, CodesSixAndSevenShareOneReadAndLeaveTheBackupAlone) {
    fixture::ScopedTimeZone zone("UTC");
    fixture::TempDir home;
    fixture::ScopedDataHome data(home.Path());
    BackupBuilder backup(data.BackupRoot(), "0123456789abcdef0123456789abcdef01234567");
    AddCalendarDatabase(backup, {Event("Home", "x"), Event("Reminders", "x")});
    backup.Write();
    const std::string before = fixture::TreeDigest(backup.Folder());

    DataRecoveryService* service = CreateDataRecoveryService();
    BackupRecord* list = service->ScanBackups();
    ASSERT_NE(list, nullptr);
    for (int round = 0; round < 2; ++round) {
        PlistPtr calendar(service->QueryKind(list, kKindCalendar));
        PlistPtr reminders(service->QueryKind(list, kKindReminders));
        EXPECT_EQ(PlistText(calendar.get()), "[" + ItemText(1) + "]");
        EXPECT_EQ(PlistText(reminders.get()), "[" + ItemText(0) + "]");
    }
    service->FreeBackupList(list);
    FreeiDeviceBackupService(service);
    EXPECT_EQ(fixture::TreeDigest(backup.Folder()), before);
}
