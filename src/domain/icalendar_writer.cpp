#include "domain/icalendar_writer.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <set>

#include "common/string_util.h"
#include "domain/content_line.h"

#ifndef HARVEST_VERSION
#define HARVEST_VERSION "0"
#endif

namespace harvest {

namespace {

constexpr char kUidDomain[] = "@velmora-backup-harvest";

bool IsDigits(const std::string& text, size_t at, size_t count) {
    for (size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

int Number(const std::string& text, size_t at, size_t count) {
    return std::stoi(text.substr(at, count));
}

// "YYYY-MM-DD hh:mm:ss" (or the date alone) as a broken-down time; false for other texts.
bool ParseRecordTime(const std::string& text, struct tm* out) {
    if (text.size() < 10 || !IsDigits(text, 0, 4) || text[4] != '-' || !IsDigits(text, 5, 2) ||
        text[7] != '-' || !IsDigits(text, 8, 2)) {
        return false;
    }
    struct tm t {};
    t.tm_year = Number(text, 0, 4) - 1900;
    t.tm_mon = Number(text, 5, 2) - 1;
    t.tm_mday = Number(text, 8, 2);
    if (text.size() > 10) {
        if (text.size() < 19 || text[10] != ' ' || !IsDigits(text, 11, 2) || text[13] != ':' ||
            !IsDigits(text, 14, 2) || text[16] != ':' || !IsDigits(text, 17, 2)) {
            return false;
        }
        t.tm_hour = Number(text, 11, 2);
        t.tm_min = Number(text, 14, 2);
        t.tm_sec = Number(text, 17, 2);
    }
    if (t.tm_mon > 11 || t.tm_mday < 1 || t.tm_hour > 23 || t.tm_min > 59 || t.tm_sec > 59) {
        return false;
    }
    // A day the month does not have ("02-30") would be written as it is.
    struct tm check = t;
    const time_t moment = timegm(&check);
    struct tm back {};
    if (gmtime_r(&moment, &back) == nullptr || back.tm_mday != t.tm_mday ||
        back.tm_mon != t.tm_mon) {
        return false;
    }
    *out = t;
    return true;
}

std::string DateValue(const struct tm& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return text;
}

std::string DateTimeValue(const struct tm& t, bool utc) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d%s", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, utc ? "Z" : "");
    return text;
}

// The date `days` after the date of `t` (its time is not looked at).
struct tm DaysLater(const struct tm& t, int days) {
    struct tm noon = t;
    noon.tm_hour = 12;
    noon.tm_min = 0;
    noon.tm_sec = 0;
    const time_t moment = timegm(&noon) + static_cast<time_t>(days) * 86400;
    struct tm later {};
    gmtime_r(&moment, &later);
    return later;
}

// A property's name with its value type, and its value; empty when the record has no date.
struct TimeProperty {
    std::string name;
    std::string value;
};

TimeProperty TimeOf(const std::string& name, const std::string& recordTime, bool allDay,
                    bool zoned) {
    struct tm t {};
    if (!ParseRecordTime(recordTime, &t)) {
        return {};
    }
    if (allDay) {
        return {name + ";VALUE=DATE", DateValue(t)};
    }
    if (zoned) {
        struct tm local = t;
        local.tm_isdst = -1;
        const time_t moment = mktime(&local);
        struct tm utc {};
        if (moment != static_cast<time_t>(-1) && gmtime_r(&moment, &utc) != nullptr) {
            return {name, DateTimeValue(utc, true)};
        }
    }
    return {name, DateTimeValue(t, false)};
}

// The exclusive end date of an all-day item: the day after its last day, unless the end is
// already at midnight; never on or before the start.
TimeProperty AllDayEnd(const std::string& startText, const std::string& endText) {
    struct tm start {};
    struct tm end {};
    if (!ParseRecordTime(endText, &end)) {
        return {};
    }
    const bool midnight = end.tm_hour == 0 && end.tm_min == 0 && end.tm_sec == 0;
    struct tm last = midnight ? end : DaysLater(end, 1);
    if (ParseRecordTime(startText, &start) && DateValue(last) <= DateValue(start)) {
        last = DaysLater(start, 1);
    }
    return {"DTEND;VALUE=DATE", DateValue(last)};
}

// 128 bits of two FNV-1a hashes with different starting values, in hex.
std::string HashHex(const std::string& data) {
    uint64_t first = 0xcbf29ce484222325ull;
    uint64_t second = 0x84222325cbf29ce4ull;
    for (const char c : data) {
        const auto byte = static_cast<uint8_t>(c);
        first = (first ^ byte) * 0x100000001b3ull;
        second = (second ^ byte) * 0x100000001b3ull;
        second ^= second >> 29;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(first),
                  static_cast<unsigned long long>(second));
    return text;
}

void AppendText(std::string* out, const char* name, const wxString& text) {
    const std::string value = StringUtil::ToUtf8(text);
    if (!value.empty()) {
        AppendContentLine(out, name, EscapeContentText(value));
    }
}

void AppendTime(std::string* out, const TimeProperty& property) {
    if (!property.value.empty()) {
        AppendContentLine(out, property.name, property.value);
    }
}

class Writer {
  public:
    Writer(const ICalendarOptions& options, const std::string& stamp)
        : options_(options), stamp_(stamp) {}

    void Append(std::string* out, const Calendar& item, bool reminder) {
        const bool allDay = item.allDay == "YES";
        const bool zoned = !item.area.empty();
        const std::string startText = StringUtil::ToUtf8(item.startDate);
        const std::string endText = StringUtil::ToUtf8(item.endDate);
        TimeProperty start;
        TimeProperty end;
        if (reminder) {
            start = TimeOf("DUE", startText, allDay, zoned);
        } else {
            start = TimeOf("DTSTART", startText, allDay, zoned);
            end = allDay ? AllDayEnd(startText, endText) : TimeOf("DTEND", endText, false, zoned);
        }
        const char* component = reminder ? "VTODO" : "VEVENT";
        *out += std::string("BEGIN:") + component + "\r\n";
        AppendContentLine(out, "UID", Uid(item, component, start, end));
        AppendContentLine(out, "DTSTAMP", stamp_);
        AppendTime(out, start);
        AppendTime(out, end);
        AppendText(out, "SUMMARY", item.title);
        AppendText(out, "LOCATION", item.location);
        AppendText(out, "DESCRIPTION", item.description);
        const std::string url = StringUtil::ToUtf8(item.url);
        if (!url.empty()) {
            AppendContentLine(out, "URL", ContentUri(url));
        }
        if (reminder) {
            AppendContentLine(out, "STATUS",
                              item.status == "Completed" ? "COMPLETED" : "NEEDS-ACTION");
        }
        *out += std::string("END:") + component + "\r\n";
    }

  private:
    std::string Uid(const Calendar& item, const char* component, const TimeProperty& start,
                    const TimeProperty& end) {
        const char separator = '\x1F';
        std::string data = options_.uidSeed;
        for (const std::string& part :
             {std::string(component), StringUtil::ToUtf8(item.title), start.name + start.value,
              end.name + end.value, StringUtil::ToUtf8(item.location),
              StringUtil::ToUtf8(item.description), StringUtil::ToUtf8(item.url)}) {
            data += separator;
            data += part;
        }
        const std::string base = HashHex(data);
        std::string uid = base + kUidDomain;
        for (int n = 2; !used_.insert(uid).second; ++n) {
            uid = base + "-" + std::to_string(n) + kUidDomain;
        }
        return uid;
    }

    const ICalendarOptions& options_;
    const std::string stamp_;
    std::set<std::string> used_;
};

}  // namespace

std::string ICalendarText(const std::vector<const Calendar*>& events,
                          const std::vector<const Calendar*>& reminders,
                          const ICalendarOptions& options) {
    const time_t stampMoment =
        options.stampUnix >= 0 ? static_cast<time_t>(options.stampUnix) : std::time(nullptr);
    struct tm stampTime {};
    gmtime_r(&stampMoment, &stampTime);
    Writer writer(options, DateTimeValue(stampTime, true));
    std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    AppendContentLine(&out, "PRODID", "-//Velmora//Velmora Backup Harvest " HARVEST_VERSION "//EN");
    out += "CALSCALE:GREGORIAN\r\n";
    for (const Calendar* item : events) {
        if (item != nullptr) {
            writer.Append(&out, *item, false);
        }
    }
    for (const Calendar* item : reminders) {
        if (item != nullptr) {
            writer.Append(&out, *item, true);
        }
    }
    out += "END:VCALENDAR\r\n";
    return out;
}

}  // namespace harvest
