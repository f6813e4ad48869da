// Number, date, duration and text conversions shared by every kind.
#include "util/text_convert.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "tav_tool.h"

namespace {

std::string FormatLocal(const struct tm& t, bool padDayWithBlank) {
    const int year = t.tm_year + 1900;
    const auto inRange = [](int value, int low, int high) { return value >= low && value <= high; };
    if (inRange(year, 0, 9999) && inRange(t.tm_mon, 0, 11) && inRange(t.tm_mday, 1, 31) &&
        inRange(t.tm_hour, 0, 23) && inRange(t.tm_min, 0, 59) && inRange(t.tm_sec, 0, 60)) {
        // Written digit by digit: this runs for every date of every row.
        char text[19];
        const auto two = [&text](int at, int value) {
            text[at] = static_cast<char>('0' + value / 10);
            text[at + 1] = static_cast<char>('0' + value % 10);
        };
        two(0, year / 100);
        two(2, year % 100);
        text[4] = '-';
        two(5, t.tm_mon + 1);
        text[7] = '-';
        two(8, t.tm_mday);
        if (padDayWithBlank && t.tm_mday < 10) {
            text[8] = ' ';
        }
        text[10] = ' ';
        two(11, t.tm_hour);
        text[13] = ':';
        two(14, t.tm_min);
        text[16] = ':';
        two(17, t.tm_sec);
        return std::string(text, sizeof text);
    }
    char buffer[64];
    std::snprintf(
        buffer, sizeof buffer,
        padDayWithBlank ? "%.4d-%.2d-%2d %.2d:%.2d:%.2d" : "%.4d-%.2d-%.2d %.2d:%.2d:%.2d",
        t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buffer;
}

// strtoll with atoi's reading, saturating instead of overflowing.
long long LeadingInteger(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    return end == text ? 0 : value;  // strtoll saturates at LLONG_MIN/LLONG_MAX
}

}  // namespace

std::string UnixTimeText(int64_t unixSeconds) {
    if (unixSeconds < static_cast<int64_t>(LLONG_MIN / 2) ||
        unixSeconds > static_cast<int64_t>(LLONG_MAX / 2)) {
        return std::string();
    }
    time_t t = static_cast<time_t>(unixSeconds);
    struct tm local;
    if (localtime_r(&t, &local) == nullptr) {
        return std::string();
    }
    return FormatLocal(local, false);
}

std::string Epoch2001Text(int64_t seconds2001) {
    // Device dates count from the reference date in UTC, not from local midnight.
    if (seconds2001 > INT64_MAX - kEpoch2001Offset || seconds2001 < INT64_MIN / 2) {
        return std::string();
    }
    return UnixTimeText(seconds2001 + kEpoch2001Offset);
}

std::string Epoch2001WallClockText(int64_t seconds2001) {
    if (seconds2001 > INT64_MAX - kEpoch2001Offset || seconds2001 < LLONG_MIN / 2) {
        return std::string();
    }
    time_t t = static_cast<time_t>(seconds2001 + kEpoch2001Offset);
    struct tm wall;
    if (gmtime_r(&t, &wall) == nullptr) {
        return std::string();
    }
    return FormatLocal(wall, false);
}

std::string NowText() {
    time_t now = std::time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) == nullptr) {
        return std::string();
    }
    return FormatLocal(local, true);
}

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// The moments written by hand: 1900-01-01 00:00:00 UTC up to (not including) 9999-01-01
// 00:00:00 UTC, so that the local time of each, whatever the zone's offset, has a year of
// four digits. Moments outside go the way of UnixTimeText.
constexpr int64_t kFirstHandWritten = -2208988800;
constexpr int64_t kEndHandWritten = 253370764800;

int64_t FloorDiv(int64_t value, int64_t by) {
    const int64_t quotient = value / by;
    return quotient * by > value ? quotient - 1 : quotient;
}

struct CivilTime {
    int64_t year;
    int month;  // 1-12
    int day;    // 1-31
    int hour;
    int minute;
    int second;
};

// The proleptic Gregorian calendar date and time of a count of seconds from 1970-01-01
// 00:00:00 (H. Hinnant's days-to-civil algorithm).
CivilTime CivilOf(int64_t seconds) {
    const int64_t days = FloorDiv(seconds, kSecondsPerDay);
    const int64_t inDay = seconds - days * kSecondsPerDay;
    const int64_t z = days + 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    CivilTime civil;
    civil.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    civil.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    civil.year = yearOfEra + era * 400 + (civil.month <= 2 ? 1 : 0);
    civil.hour = static_cast<int>(inDay / 3600);
    civil.minute = static_cast<int>(inDay % 3600 / 60);
    civil.second = static_cast<int>(inDay % 60);
    return civil;
}

bool SameTime(const CivilTime& civil, const struct tm& t) {
    return civil.year == static_cast<int64_t>(t.tm_year) + 1900 && civil.month == t.tm_mon + 1 &&
           civil.day == t.tm_mday && civil.hour == t.tm_hour && civil.minute == t.tm_min &&
           civil.second == t.tm_sec;
}

void WriteTwo(char* at, int value) {
    at[0] = static_cast<char>('0' + value / 10);
    at[1] = static_cast<char>('0' + value % 10);
}

void CopyText(const std::string& text, char (&out)[LocalTimeTexts::kTextSize]) {
    const size_t length = std::min(text.size(), sizeof out - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

// "YYYY-MM-DD hh:mm:ss" as FormatLocal writes it, for a year of four digits; false for
// any other year.
bool WriteCivilText(const CivilTime& civil, char (&out)[LocalTimeTexts::kTextSize]) {
    if (civil.year < 1000 || civil.year > 9999) {
        return false;
    }
    const int year = static_cast<int>(civil.year);
    WriteTwo(out, year / 100);
    WriteTwo(out + 2, year % 100);
    out[4] = '-';
    WriteTwo(out + 5, civil.month);
    out[7] = '-';
    WriteTwo(out + 8, civil.day);
    out[10] = ' ';
    WriteTwo(out + 11, civil.hour);
    out[13] = ':';
    WriteTwo(out + 14, civil.minute);
    out[16] = ':';
    WriteTwo(out + 17, civil.second);
    out[19] = '\0';
    return true;
}

}  // namespace

const LocalTimeTexts::Day& LocalTimeTexts::DayOf(int64_t day) {
    Day& known = days_[static_cast<uint64_t>(day) % kDays];
    if (known.day == day) {
        return known;
    }
    known.day = day;
    known.uniform = false;
    // The offset is taken at four moments of the day; every zone of the time zone database
    // changes its offset at most once in a day, and such a day is converted moment by moment.
    const int64_t start = day * kSecondsPerDay;
    const int64_t probes[] = {start, start + 8 * 3600, start + 16 * 3600,
                              start + kSecondsPerDay - 1};
    long offset = 0;
    for (size_t i = 0; i < sizeof probes / sizeof probes[0]; ++i) {
        const time_t moment = static_cast<time_t>(probes[i]);
        struct tm local;
        if (localtime_r(&moment, &local) == nullptr || (i > 0 && local.tm_gmtoff != offset)) {
            return known;
        }
        offset = local.tm_gmtoff;
        // A zone whose local time is not the moment plus its offset (one that counts leap
        // seconds) is left to the C library.
        if (!SameTime(CivilOf(probes[i] + offset), local)) {
            return known;
        }
    }
    known.offset = static_cast<int64_t>(offset);
    known.uniform = true;
    return known;
}

bool LocalTimeTexts::Unix(int64_t unixSeconds, char (&out)[kTextSize]) {
    if (unixSeconds >= kFirstHandWritten && unixSeconds < kEndHandWritten) {
        const Day& day = DayOf(FloorDiv(unixSeconds, kSecondsPerDay));
        if (day.uniform) {
            if (WriteCivilText(CivilOf(unixSeconds + day.offset), out)) {
                return true;
            }
        }
    }
    CopyText(UnixTimeText(unixSeconds), out);
    return out[0] != '\0';
}

bool LocalTimeTexts::Epoch2001(int64_t seconds2001, char (&out)[kTextSize]) {
    // The bounds of Epoch2001Text.
    if (seconds2001 > INT64_MAX - kEpoch2001Offset || seconds2001 < INT64_MIN / 2) {
        out[0] = '\0';
        return false;
    }
    return Unix(seconds2001 + kEpoch2001Offset, out);
}

bool WriteWallClockText(int64_t seconds2001, char (&out)[LocalTimeTexts::kTextSize]) {
    if (seconds2001 >= kFirstHandWritten - kEpoch2001Offset &&
        seconds2001 < kEndHandWritten - kEpoch2001Offset &&
        WriteCivilText(CivilOf(seconds2001 + kEpoch2001Offset), out)) {
        return true;
    }
    CopyText(Epoch2001WallClockText(seconds2001), out);
    return out[0] != '\0';
}

void WriteDurationText(uint32_t seconds, char (&out)[LocalTimeTexts::kTextSize]) {
    const uint32_t hours = seconds / 3600;
    if (hours >= 100) {
        CopyText(DurationText(seconds), out);
        return;
    }
    WriteTwo(out, static_cast<int>(hours));
    out[2] = ':';
    WriteTwo(out + 3, static_cast<int>(seconds % 3600 / 60));
    out[5] = ':';
    WriteTwo(out + 6, static_cast<int>(seconds % 60));
    out[8] = '\0';
}

std::string DurationText(uint32_t seconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2u:%.2u:%.2u", seconds / 3600, (seconds % 3600) / 60,
                  seconds % 60);
    return buffer;
}

bool ColumnNumber(const char* text, int64_t* out) {
    *out = 0;
    if (text == nullptr || *text == '\0' || std::isspace(static_cast<unsigned char>(*text))) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long long whole = std::strtoll(text, &end, 10);
    if (end != text && *end == '\0' && errno == 0) {
        *out = static_cast<int64_t>(whole);
        return true;
    }
    errno = 0;
    end = nullptr;
    const double real = std::strtod(text, &end);
    // ±9.2e18 keeps the cut value inside 64 bits.
    if (end == text || *end != '\0' || !std::isfinite(real) || std::fabs(real) >= 9.2e18) {
        return false;
    }
    *out = static_cast<int64_t>(real);
    return true;
}

std::string Epoch2001ColumnText(const char* text) {
    int64_t seconds = 0;
    return ColumnNumber(text, &seconds) ? Epoch2001Text(seconds) : std::string();
}

std::string UnixColumnText(const char* text) {
    int64_t seconds = 0;
    return ColumnNumber(text, &seconds) ? UnixTimeText(seconds) : std::string();
}

std::string DurationColumnText(const char* text) {
    int64_t seconds = 0;
    if (!ColumnNumber(text, &seconds) || seconds < 0 || seconds > UINT32_MAX) {
        return std::string();
    }
    return DurationText(static_cast<uint32_t>(seconds));
}

int32_t TextToInt32(const char* text) {
    long long value = LeadingInteger(text);
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

int64_t TextToInt64(const char* text) {
    return static_cast<int64_t>(LeadingInteger(text));
}

std::string TextOrEmpty(const char* text) {
    return text == nullptr ? std::string() : text;
}

void InsertText(plist_t dict, const char* key, const char* text) {
    plist_dict_set_item(dict, key, plist_new_string(text == nullptr ? "" : text));
}

void InsertText(plist_t dict, const char* key, const std::string& text) {
    plist_dict_set_item(dict, key, plist_new_string(text.c_str()));
}

bool IsDigitsOr(const char* text, char other) {
    if (text == nullptr) {
        return true;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        if (!(*p >= '0' && *p <= '9') && *p != other) {
            return false;
        }
    }
    return true;
}

bool SplitJoin(const char* text, const char* delimiters, const char* joiner, std::string* out) {
    out->clear();
    if (text == nullptr) {
        return false;
    }
    std::string token;
    bool first = true;
    auto flush = [&]() {
        if (token.empty()) {
            return;
        }
        if (!first && joiner != nullptr) {
            out->append(joiner);
        }
        out->append(token);
        token.clear();
        first = false;
    };
    for (const char* p = text; *p != '\0'; ++p) {
        if (std::strchr(delimiters, *p) != nullptr) {
            flush();
        } else {
            token.push_back(*p);
        }
    }
    flush();
    return !out->empty();
}

char UpperHexDigit(unsigned value) {
    return "0123456789ABCDEF"[value & 0xF];
}

std::string Utf16ToUtf8(const uint16_t* units, size_t count) {
    std::string result;
    for (size_t i = 0; i < count; ++i) {
        char buffer[4] = {0, 0, 0, 0};
        TAVOneUnicode2UTF8(&units[i], 2, buffer);
        result.append(buffer);
    }
    return result;
}
