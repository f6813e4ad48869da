// Calendar items and reminders as iCalendar, read back by python3-icalendar run as a
// process: dates, times and their zones, texts, statuses and stable UIDs.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "backup_builder.h"
#include "domain/icalendar_writer.h"
#include "python_reader.h"

namespace {

using harvest::Calendar;
using harvest::ICalendarOptions;
using harvest::ICalendarText;
using testing_support::ReadBack;

// Prints every component as {"name": ..., "props": {NAME: text}}, dates and times as
// "date:YYYY-MM-DD", "utc:YYYY-MM-DDThh:mm:ss" or "floating:YYYY-MM-DDThh:mm:ss"; checks the
// bytes as they are: CRLF only, no line over 75 octets, every line whole UTF-8 on its own.
const char kICalendarReader[] = R"(import datetime, json, sys, icalendar
raw = open(sys.argv[1], 'rb').read()
assert raw.endswith(b'\r\n'), 'no CRLF at the end'
for line in raw.split(b'\r\n'):
    assert b'\n' not in line and b'\r' not in line, line
    assert len(line) <= 75, (len(line), line)
    line.decode('utf-8', 'strict')
calendar = icalendar.Calendar.from_ical(raw)
def text(value):
    dt = getattr(value, 'dt', None)
    if isinstance(dt, datetime.datetime):
        kind = 'floating' if dt.tzinfo is None else ('utc' if dt.utcoffset() == datetime.timedelta(0) else 'zoned')
        return kind + ':' + dt.replace(tzinfo=None).isoformat()
    if isinstance(dt, datetime.date):
        return 'date:' + dt.isoformat()
    return str(value)
components = []
for component in calendar.walk():
    components.append({'name': component.name, 'props': {k: text(v) for k, v in component.items()}})
print(json.dumps(components))
)";

using Props = std::map<std::string, std::string>;
struct Component {
    std::string name;
    Props props;
};

std::vector<Component> Components(const rapidjson::Value& read) {
    std::vector<Component> components;
    for (const auto& item : read.GetArray()) {
        Component component{item["name"].GetString(), {}};
        for (const auto& prop : item["props"].GetObject()) {
            component.props[prop.name.GetString()] = prop.value.GetString();
        }
        components.push_back(component);
    }
    return components;
}

Calendar Item(const char* title, const char* start, const char* end, const char* area,
              const char* allDay, const char* status = "Uncompleted") {
    Calendar item;
    item.title = wxString::FromUTF8(title);
    item.startDate = start;
    item.endDate = end;
    item.area = area;
    item.allDay = allDay;
    item.status = status;
    return item;
}

// Props without UID and DTSTAMP, which the tests look at on their own.
Props Shown(Props props) {
    props.erase("UID");
    props.erase("DTSTAMP");
    return props;
}

class ICalendarTextTest : public testing::Test {
  protected:
    // A zone with summer time, given by its rules so that no zone database is needed.
    fixture::ScopedTimeZone zone_{"CET-1CEST,M3.5.0,M10.5.0/3"};
};

TEST_F(ICalendarTextTest, IcalendarReadsEventsAndRemindersBack) {
    SKIP_WITHOUT_PYTHON_MODULE("icalendar", "python3-icalendar");
    Calendar summer = Item("Review, part 1; draft", "2024-07-01 14:30:00", "2024-07-01 16:00:00",
                           "Europe/Berlin", "NO");
    summer.location = wxString::FromUTF8("Raum 3 \\ Ost, Köln");
    summer.description =
        wxString::FromUTF8("Bring:\n- notes\r\n- 中文 🎉 \"quoted\"; ") + wxString('y', 150);
    summer.url = "https://example.org/a?b=1,2;c=3";
    const Calendar winter =
        Item("Winter", "2024-01-15 09:00:00", "2024-01-15 09:30:00", "Europe/Berlin", "NO");
    const Calendar holiday =
        Item("Holiday", "2024-12-24 00:00:00", "2024-12-24 23:59:59", "", "YES");
    const Calendar trip = Item("Trip", "2024-12-25 00:00:00", "2024-12-28 00:00:00", "", "YES");
    const Calendar floating = Item("Floating", "2024-03-10 08:00:00", "", "", "NO");
    const Calendar undated = Item("", "", "", "", "NO");
    Calendar done = Item("Call Ben", "2024-05-02 10:00:00", "", "", "NO", "Completed");
    done.description = "about, the; offer";
    const Calendar open = Item("Buy milk", "", "", "", "NO");

    ICalendarOptions options;
    options.uidSeed = "serial-1";
    options.stampUnix = 1700000000;
    const std::string text = ICalendarText(
        {&summer, &winter, &holiday, &trip, &floating, &undated, nullptr}, {&done, &open}, options);
    const rapidjson::Document read = ReadBack(kICalendarReader, text);
    ASSERT_TRUE(read.IsArray());
    const auto components = Components(read);
    ASSERT_EQ(components.size(), 9u);
    EXPECT_EQ(components[0].name, "VCALENDAR");
    EXPECT_EQ(components[0].props.at("VERSION"), "2.0");
    EXPECT_NE(components[0].props.at("PRODID").find("Velmora Backup Harvest"), std::string::npos);

    const std::string description =
        std::string("Bring:\n- notes\n- 中文 🎉 \"quoted\"; ") + std::string(150, 'y');
    const std::vector<std::pair<std::string, Props>> expected = {
        {"VEVENT",
         {{"SUMMARY", "Review, part 1; draft"},
          {"LOCATION", "Raum 3 \\ Ost, Köln"},
          {"DESCRIPTION", description},
          {"URL", "https://example.org/a?b=1,2;c=3"},
          {"DTSTART", "utc:2024-07-01T12:30:00"},
          {"DTEND", "utc:2024-07-01T14:00:00"}}},
        {"VEVENT",
         {{"SUMMARY", "Winter"},
          {"DTSTART", "utc:2024-01-15T08:00:00"},
          {"DTEND", "utc:2024-01-15T08:30:00"}}},
        {"VEVENT",
         {{"SUMMARY", "Holiday"}, {"DTSTART", "date:2024-12-24"}, {"DTEND", "date:2024-12-25"}}},
        {"VEVENT",
         {{"SUMMARY", "Trip"}, {"DTSTART", "date:2024-12-25"}, {"DTEND", "date:2024-12-28"}}},
        {"VEVENT", {{"SUMMARY", "Floating"}, {"DTSTART", "floating:2024-03-10T08:00:00"}}},
        {"VEVENT", {}},
        {"VTODO",
         {{"SUMMARY", "Call Ben"},
          {"DESCRIPTION", "about, the; offer"},
          {"DUE", "floating:2024-05-02T10:00:00"},
          {"STATUS", "COMPLETED"}}},
        {"VTODO", {{"SUMMARY", "Buy milk"}, {"STATUS", "NEEDS-ACTION"}}},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        const Component& component = components[i + 1];
        EXPECT_EQ(component.name, expected[i].first) << i;
        EXPECT_EQ(Shown(component.props), expected[i].second) << i;
        EXPECT_EQ(component.props.at("DTSTAMP"), "utc:2023-11-14T22:13:20") << i;
        EXPECT_NE(component.props.at("UID").find("@velmora-backup-harvest"), std::string::npos);
    }
    EXPECT_NE(text.find("\r\n "), std::string::npos) << "the description is folded";
}

TEST_F(ICalendarTextTest, UidsAreStableAcrossRunsAndUniqueWithinOne) {
    const Calendar a =
        Item("Stand-up", "2024-07-01 09:00:00", "2024-07-01 09:15:00", "Europe/Berlin", "NO");
    const Calendar b =
        Item("Stand-up", "2024-07-02 09:00:00", "2024-07-02 09:15:00", "Europe/Berlin", "NO");
    ICalendarOptions first;
    first.uidSeed = "serial-1";
    first.stampUnix = 1;
    ICalendarOptions later = first;
    later.stampUnix = 2000000000;
    ICalendarOptions other = first;
    other.uidSeed = "serial-2";
    auto uids = [](const std::string& text) {
        std::vector<std::string> found;
        for (size_t at = text.find("\r\nUID:"); at != std::string::npos;
             at = text.find("\r\nUID:", at + 1)) {
            found.push_back(text.substr(at + 6, text.find("\r\n", at + 6) - at - 6));
        }
        return found;
    };
    const auto run1 = uids(ICalendarText({&a, &b, &a}, {&a}, first));
    const auto run2 = uids(ICalendarText({&a, &b, &a}, {&a}, later));
    ASSERT_EQ(run1.size(), 4u);
    EXPECT_EQ(run1, run2) << "the time of writing is no part of a UID";
    EXPECT_NE(run1[0], run1[1]);
    EXPECT_NE(run1[0], run1[3]) << "an event and a reminder of the same texts";
    EXPECT_EQ(run1[2], run1[0].substr(0, run1[0].find('@')) + "-2@velmora-backup-harvest");
    EXPECT_NE(uids(ICalendarText({&a}, {}, other))[0], run1[0]) << "another backup";
    {
        // A zoned item is the same moment, so the same UID, on a machine in another zone.
        fixture::ScopedTimeZone newYork("EST5EDT,M3.2.0,M11.1.0");
        const Calendar moved =
            Item("Stand-up", "2024-07-01 03:00:00", "2024-07-01 03:15:00", "Europe/Berlin", "NO");
        EXPECT_EQ(uids(ICalendarText({&moved}, {}, first))[0], run1[0]);
    }
}

TEST_F(ICalendarTextTest, AllDayEndsNeverComeBeforeTheDayAfterTheStart) {
    ICalendarOptions options;
    options.stampUnix = 0;
    struct Case {
        const char* start;
        const char* end;
        const char* dtend;  // "" for none
    } cases[] = {
        {"2024-02-28 00:00:00", "2024-02-29 23:59:59", "DTEND;VALUE=DATE:20240301"},
        {"2024-12-31 00:00:00", "2024-12-31 23:59:59", "DTEND;VALUE=DATE:20250101"},
        {"2024-05-01 00:00:00", "2024-05-01 00:00:00", "DTEND;VALUE=DATE:20240502"},
        {"2024-05-01 00:00:00", "2024-04-01 00:00:00", "DTEND;VALUE=DATE:20240502"},
        {"2024-05-01 00:00:00", "", ""},
        {"2024-05-01 00:00:00", "not a date", ""},
        {"2024-05-01 00:00:00", "2024-02-30 00:00:00", ""},
    };
    for (const Case& c : cases) {
        const Calendar item = Item("Day", c.start, c.end, "", "YES");
        const std::string text = ICalendarText({&item}, {}, options);
        EXPECT_NE(text.find("DTSTART;VALUE=DATE:2024"), std::string::npos) << text;
        if (*c.dtend == '\0') {
            EXPECT_EQ(text.find("DTEND"), std::string::npos) << c.start << " " << c.end;
        } else {
            EXPECT_NE(text.find(std::string("\r\n") + c.dtend + "\r\n"), std::string::npos)
                << c.start << " " << c.end << "\n"
                << text;
        }
    }
    const Calendar noSuchDay = Item("Day", "2024-02-30 00:00:00", "", "", "YES");
    EXPECT_EQ(ICalendarText({&noSuchDay}, {}, options).find("DTSTART"), std::string::npos)
        << "a day the month does not have";
}

}  // namespace
