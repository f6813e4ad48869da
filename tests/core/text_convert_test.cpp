// Text conversions: dates in two time zones, durations, numbers and the text helpers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "backup_builder.h"
#include "util/text_convert.h"

using fixture::ScopedTimeZone;

struct ZoneCase {
    const char* name;
    const char* zone;
    int64_t seconds2001;
    const char* epoch2001;  // Epoch2001Text of seconds2001
    int64_t unix;
    const char* unixText;  // UnixTimeText of unix
};

class DatesInZones : public testing::TestWithParam<ZoneCase> {};

TEST_P(DatesInZones, ShowTheLocalTimeOfTheTrueMoment) {
    ScopedTimeZone zone(GetParam().zone);
    EXPECT_EQ(Epoch2001Text(GetParam().seconds2001), GetParam().epoch2001);
    EXPECT_EQ(UnixTimeText(GetParam().unix), GetParam().unixText);
}

// 14:00 UTC on 2013-06-01 is 391788000 seconds after 2001-01-01 UTC and Unix 1370095200.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatesInZones,
    testing::Values(
        ZoneCase{"Utc", "UTC0", 391788000, "2013-06-01 14:00:00", 0, "1970-01-01 00:00:00"},
        ZoneCase{"NewYorkSummer", "America/New_York", 391788000, "2013-06-01 10:00:00", 1370095200,
                 "2013-06-01 10:00:00"},
        ZoneCase{"NewYorkReferenceDate", "America/New_York", 0, "2000-12-31 19:00:00", 0,
                 "1969-12-31 19:00:00"},
        ZoneCase{"PlusOne", "CET-1", 0, "2001-01-01 01:00:00", 0, "1970-01-01 01:00:00"},
        ZoneCase{"BeforeReference", "UTC0", -86400, "2000-12-31 00:00:00", -1,
                 "1969-12-31 23:59:59"}),
    [](const testing::TestParamInfo<ZoneCase>& row) { return row.param.name; });

// Calls (Unix seconds) and messages (seconds since 2001) of one moment show one text,
// worked out by hand: 14:00 UTC on 2013-06-01 is 10:00 in New York (summer time).
TEST(Dates, CallsAndMessagesOfOneMomentShowTheSameText) {
    ScopedTimeZone zone("America/New_York");
    const int64_t unix = 1370095200;
    EXPECT_EQ(Epoch2001Text(unix - kEpoch2001Offset), "2013-06-01 10:00:00");
    EXPECT_EQ(UnixTimeText(unix), "2013-06-01 10:00:00");
}

// Values at and beyond what a date text can show, each with its exact answer.
TEST(Dates, HugeValuesGiveTheirTextOrNothing) {
    ScopedTimeZone zone("UTC0");
    EXPECT_EQ(Epoch2001Text(INT64_MAX), "");
    EXPECT_EQ(Epoch2001Text(INT64_MAX - kEpoch2001Offset), "");
    EXPECT_EQ(UnixTimeText(INT64_MIN), "");
    EXPECT_EQ(UnixTimeText(INT64_MAX), "");
    // Year 1 keeps its four digits.
    EXPECT_EQ(UnixTimeText(-62135596800), "0001-01-01 00:00:00");
    // The last second of year 9999, and the first of year 10000 with its fifth digit.
    EXPECT_EQ(UnixTimeText(253402300799), "9999-12-31 23:59:59");
    EXPECT_EQ(UnixTimeText(253402300800), "10000-01-01 00:00:00");
    // A nanosecond count read as seconds lies beyond any year a calendar holds.
    EXPECT_EQ(Epoch2001Text(378741600000000000LL), "");
    EXPECT_EQ(Epoch2001WallClockText(378741600000000000LL), "");
    EXPECT_EQ(Epoch2001WallClockText(INT64_MIN), "");
}

// A floating time is shown as stored, whatever the zone.
TEST(Dates, WallClockTimesIgnoreTheZone) {
    for (const char* name : {"UTC0", "America/New_York", "Asia/Tokyo", "Pacific/Kiritimati"}) {
        ScopedTimeZone zone(name);
        EXPECT_EQ(Epoch2001WallClockText(0), "2001-01-01 00:00:00") << name;
        EXPECT_EQ(Epoch2001WallClockText(725760000), "2024-01-01 00:00:00") << name;
        EXPECT_EQ(Epoch2001WallClockText(-1), "2000-12-31 23:59:59") << name;
    }
}

TEST(Dates, NowTextPadsTheDayWithABlank) {
    const std::string now = NowText();
    ASSERT_EQ(now.size(), 19u);
    time_t t = std::time(nullptr);
    struct tm local;
    localtime_r(&t, &local);
    if (local.tm_mday < 10) {
        EXPECT_EQ(now[8], ' ');
    } else {
        EXPECT_NE(now[8], ' ');
    }
    EXPECT_EQ(now[4], '-');
    EXPECT_EQ(now[10], ' ');
}

// The hand-written texts of a query's dates are the C library's texts, byte for byte: in zones
// with summer time, with offsets of minutes, with a change of half an hour, with rules given
// in TZ itself and with leap seconds; across every change of 2013 (moments 20 minutes apart),
// over the years 1900-9999 visited out of order, and at the edges of what is written by hand.
TEST(Dates, QueryTextsEqualTheTextsOfTheCLibrary) {
    std::vector<int64_t> moments;
    for (int64_t t = 1356998400; t < 1388534400; t += 1200) {  // 2013, UTC
        moments.push_back(t);
    }
    for (int64_t t = -2208988800 - 86400; t < 253402300800 + 86400; t += 86400 * 97 + 3541) {
        moments.push_back(t);
        moments.push_back(1372636800 - (t - 1372636800) / 3);  // back and forth across days
    }
    for (int64_t t : {INT64_MIN, INT64_MIN / 2 - 1, int64_t{-62135596800}, int64_t{-2208988801},
                      int64_t{-2208988800}, int64_t{-1}, int64_t{0}, int64_t{253370764799},
                      int64_t{253370764800}, int64_t{253402300799}, int64_t{253402300800},
                      INT64_MAX / 2 + 1, INT64_MAX}) {
        moments.push_back(t);
    }
    std::vector<const char*> zones = {"UTC0",           "America/New_York",
                                      "Europe/Berlin",  "CET-1CEST,M3.5.0,M10.5.0/3",
                                      "Asia/Kathmandu", "Australia/Lord_Howe",
                                      "America/St_Johns"};
    if (FILE* leap = std::fopen("/usr/share/zoneinfo/right/Europe/Berlin", "rb")) {
        std::fclose(leap);
        zones.push_back("right/Europe/Berlin");
    }
    for (const char* name : zones) {
        ScopedTimeZone zone(name);
        LocalTimeTexts texts;  // one for all the moments, as for the rows of a query
        std::string mismatch;
        for (int64_t t : moments) {
            char text[LocalTimeTexts::kTextSize];
            const std::string expected = UnixTimeText(t);
            if (texts.Unix(t, text) != !expected.empty() || expected != text) {
                mismatch = std::to_string(t) + ": " + text + " for " + expected;
                break;
            }
            const int64_t since2001 = t / 2;
            const std::string expected2001 = Epoch2001Text(since2001);
            if (texts.Epoch2001(since2001, text) != !expected2001.empty() ||
                expected2001 != text) {
                mismatch = "2001+" + std::to_string(since2001) + ": " + text + " for " +
                           expected2001;
                break;
            }
        }
        EXPECT_EQ(mismatch, "") << name;
    }
    // Worked out by hand: New York's first summer second of 2013, and the last winter one.
    ScopedTimeZone zone("America/New_York");
    LocalTimeTexts texts;
    char text[LocalTimeTexts::kTextSize];
    EXPECT_TRUE(texts.Unix(1362898800, text));
    EXPECT_STREQ(text, "2013-03-10 03:00:00");
    EXPECT_TRUE(texts.Unix(1362898799, text));
    EXPECT_STREQ(text, "2013-03-10 01:59:59");
    EXPECT_FALSE(texts.Epoch2001(INT64_MAX, text));
    EXPECT_STREQ(text, "");
}

TEST(Dates, WrittenWallClockTimesAndDurationsEqualTheirTexts) {
    ScopedTimeZone zone("Asia/Tokyo");
    for (int64_t t : {INT64_MIN, int64_t{-3187296001}, int64_t{-3187296000}, int64_t{-1},
                      int64_t{0}, int64_t{725760000}, int64_t{252392457599},
                      int64_t{252392457600}, int64_t{252423993600}, int64_t{378741600000000000},
                      INT64_MAX}) {
        char text[LocalTimeTexts::kTextSize];
        const std::string expected = Epoch2001WallClockText(t);
        EXPECT_EQ(WriteWallClockText(t, text), !expected.empty()) << t;
        EXPECT_EQ(std::string(text), expected) << t;
    }
    for (uint32_t seconds : {0u, 75u, 3725u, 359999u, 360000u, UINT32_MAX}) {
        char text[LocalTimeTexts::kTextSize];
        WriteDurationText(seconds, text);
        EXPECT_EQ(std::string(text), DurationText(seconds)) << seconds;
    }
}

TEST(Durations, HoursAreNotLimitedToTwoDigits) {
    EXPECT_EQ(DurationText(0), "00:00:00");
    EXPECT_EQ(DurationText(75), "00:01:15");
    EXPECT_EQ(DurationText(3725), "01:02:05");
    EXPECT_EQ(DurationText(360000), "100:00:00");
}

struct NumberCase {
    const char* name;
    const char* text;
    int32_t as32;
    int64_t as64;
};

class Numbers : public testing::TestWithParam<NumberCase> {};

TEST_P(Numbers, ReadTheLeadingIntegerAndSaturate) {
    EXPECT_EQ(TextToInt32(GetParam().text), GetParam().as32);
    EXPECT_EQ(TextToInt64(GetParam().text), GetParam().as64);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Numbers,
    testing::Values(NumberCase{"Null", nullptr, 0, 0}, NumberCase{"Plain", "42", 42, 42},
                    NumberCase{"Blanks", "  89abc", 89, 89}, NumberCase{"Fraction", "12.7", 12, 12},
                    NumberCase{"Negative", "-5", -5, -5}, NumberCase{"Word", "abc", 0, 0},
                    NumberCase{"Beyond32", "378741600000000000", INT32_MAX, 378741600000000000LL},
                    NumberCase{"Huge", "99999999999999999999999", INT32_MAX, INT64_MAX},
                    NumberCase{"HugeNegative", "-99999999999999999999999", INT32_MIN, INT64_MIN}),
    [](const testing::TestParamInfo<NumberCase>& row) { return row.param.name; });

TEST(TextHelpers, SplitJoinCollapsesDelimiters) {
    std::string out;
    EXPECT_TRUE(SplitJoin("  John   Smith  ", " ", " ", &out));
    EXPECT_EQ(out, "John Smith");
    EXPECT_FALSE(SplitJoin("    ", " ", " ", &out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(SplitJoin("555-123-4567", "-", nullptr, &out));
    EXPECT_EQ(out, "5551234567");
    EXPECT_FALSE(SplitJoin(nullptr, " ", " ", &out));
}

TEST(TextHelpers, IsDigitsOrAcceptsOnlyDigitsAndTheOtherCharacter) {
    EXPECT_TRUE(IsDigitsOr("", '-'));
    EXPECT_TRUE(IsDigitsOr("555-123-4567", '-'));
    EXPECT_FALSE(IsDigitsOr("+1 555-123", '-'));
    EXPECT_FALSE(IsDigitsOr("555 123", '-'));
}

TEST(TextHelpers, Utf16UnitsConvertOneByOne) {
    const uint16_t units[] = {'M', 0x00E9, 0x4E2D, 0xD83D, 0xDE00};
    // A surrogate half on its own converts to nothing.
    EXPECT_EQ(Utf16ToUtf8(units, 5), "M\xC3\xA9\xE4\xB8\xAD");
    EXPECT_EQ(UpperHexDigit(0x3A), 'A');
}

// Column values that are no date or duration give an empty text, never a made-up 1970, 2001
// or a wrapped duration.
struct ColumnValueCase {
    const char* name;
    const char* column;
    const char* epoch2001;
    const char* unix;
    const char* duration;
};

class ColumnValues : public ::testing::TestWithParam<ColumnValueCase> {};

TEST_P(ColumnValues, GiveTheirTextOrNothing) {
    fixture::ScopedTimeZone zone("UTC");
    const ColumnValueCase& c = GetParam();
    EXPECT_EQ(Epoch2001ColumnText(c.column), c.epoch2001);
    EXPECT_EQ(UnixColumnText(c.column), c.unix);
    EXPECT_EQ(DurationColumnText(c.column), c.duration);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ColumnValues,
    ::testing::Values(
        ColumnValueCase{"Integer", "90061", "2001-01-02 01:01:01", "1970-01-02 01:01:01",
                        "25:01:01"},
        ColumnValueCase{"RealCutToWholeSeconds", "59.9", "2001-01-01 00:00:59",
                        "1970-01-01 00:00:59", "00:00:59"},
        ColumnValueCase{"Null", nullptr, "", "", ""},
        ColumnValueCase{"Empty", "", "", "", ""},
        ColumnValueCase{"NotANumber", "abc", "", "", ""},
        ColumnValueCase{"LeadingNumberOnly", "12abc", "", "", ""},
        ColumnValueCase{"HugeReal", "1.0e+300", "", "", ""},
        ColumnValueCase{"NotFinite", "inf", "", "", ""},
        ColumnValueCase{"NegativeIsADateButNoDuration", "-5", "2000-12-31 23:59:55",
                        "1969-12-31 23:59:55", ""},
        ColumnValueCase{"DurationBeyond32Bits", "4294967296", "2137-02-07 06:28:16",
                        "2106-02-07 06:28:16", ""}),
    [](const ::testing::TestParamInfo<ColumnValueCase>& row) { return row.param.name; });
