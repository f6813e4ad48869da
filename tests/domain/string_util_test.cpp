// Size texts, time-zone labels and text conversions shared by the grids and the workers.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>
#include <limits>
#include <string>
#include <vector>

#include "common/language.h"
#include "common/string_util.h"
#include "domain/kind_table.h"
#include "domain/kind_texts.h"

namespace {

struct SizeCase {
    const char* name;
    uint64_t bytes;
    const char* text;
};

// Test names carry the case name, not the bytes of the case.
void PrintTo(const SizeCase& value, std::ostream* out) {
    *out << value.name;
}

class FormatSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FormatSize, GivesTheText) {
    EXPECT_EQ(StringUtil::FormatSize(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatSize,
    ::testing::Values(SizeCase{"Zero", 0, "0 B"}, SizeCase{"LastByteCount", 1023, "1023 B"},
                      SizeCase{"OneKilobyte", 1024, "1.0 KB"}, SizeCase{"HalfStep", 1536, "1.5 KB"},
                      // Below one megabyte, but it rounds to 1024 KB: the next unit reads it.
                      SizeCase{"JustBelowAMegabyte", 1048575, "1.0 MB"},
                      SizeCase{"OneMegabyte", 1048576, "1.0 MB"},
                      SizeCase{"FiveGigabytes", 5368709120ull, "5.0 GB"},
                      SizeCase{"Largest", std::numeric_limits<uint64_t>::max(),
                               "17179869184.0 GB"}),
    [](const ::testing::TestParamInfo<SizeCase>& row) { return row.param.name; });

TEST(StringUtil, FromUtf8KeepsEveryCharacter) {
    EXPECT_EQ(StringUtil::FromUtf8(static_cast<const char*>(nullptr)), wxString());
    EXPECT_EQ(StringUtil::FromUtf8(""), wxString());
    EXPECT_EQ(StringUtil::FromUtf8("Call History"), "Call History");
    // Cyrillic, CJK and a character outside the basic plane.
    const wxString text = StringUtil::FromUtf8("Привет 通话 \xF0\x9F\x93\xB1");
    EXPECT_EQ(text, wxString(L"Привет 通话 \U0001F4F1"));
    EXPECT_EQ(StringUtil::ToUtf8(text), "Привет 通话 \xF0\x9F\x93\xB1");
}

struct EncodeCase {
    const char* name;
    std::vector<uint32_t> codes;
    std::string utf8;
};

void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << c.name;
}

class ToUtf8Test : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(ToUtf8Test, EncodesEachLengthAtItsBounds) {
    wxString text;
    for (uint32_t code : GetParam().codes) {
        text += wxUniChar(code);
    }
    EXPECT_EQ(StringUtil::ToUtf8(text), GetParam().utf8);
}

// The recovered pages encode their cells in place; the bytes must be the same.
TEST_P(ToUtf8Test, RecordTextsEncodeTheSame) {
    wxString text = "plain ";
    for (uint32_t code : GetParam().codes) {
        text += wxUniChar(code);
    }
    EXPECT_EQ(harvest::Utf8(text), "plain " + GetParam().utf8);
    EXPECT_EQ(harvest::Utf8(text.Mid(6)), GetParam().utf8);
}

// Expected bytes worked out from the encoding's table of lead and continuation bytes.
INSTANTIATE_TEST_SUITE_P(
    Bounds, ToUtf8Test,
    ::testing::Values(EncodeCase{"Empty", {}, ""}, EncodeCase{"LastOneByte", {0x7F}, "\x7F"},
                      EncodeCase{"FirstTwoBytes", {0x80}, "\xC2\x80"},
                      EncodeCase{"LastTwoBytes", {0x7FF}, "\xDF\xBF"},
                      EncodeCase{"FirstThreeBytes", {0x800}, "\xE0\xA0\x80"},
                      EncodeCase{"LastThreeBytes", {0xFFFF}, "\xEF\xBF\xBF"},
                      EncodeCase{"FirstFourBytes", {0x10000}, "\xF0\x90\x80\x80"},
                      EncodeCase{"LastCharacter", {0x10FFFF}, "\xF4\x8F\xBF\xBF"},
                      // A lone surrogate is no character: U+FFFD, and the rest stays.
                      EncodeCase{"LoneSurrogate",
                                 {'a', 0xD800, 'b'},
                                 "a\xEF\xBF\xBD"
                                 "b"}),
    [](const ::testing::TestParamInfo<EncodeCase>& row) { return row.param.name; });

TEST(StringUtil, FromUtf8ReplacesOnlyTheBadBytes) {
    // A lone continuation byte, a cut-off sequence at the end, an overlong "/" and an
    // encoded surrogate: each bad byte becomes U+FFFD and the rest of the text stays.
    EXPECT_EQ(StringUtil::FromUtf8("ab\x80"
                                   "cd"),
              wxString(L"ab\uFFFDcd"));
    EXPECT_EQ(StringUtil::FromUtf8("name\xE2\x82"), wxString(L"name\uFFFD\uFFFD"));
    EXPECT_EQ(StringUtil::FromUtf8("\xC0\xAF"
                                   "x"),
              wxString(L"\uFFFD\uFFFDx"));
    EXPECT_EQ(StringUtil::FromUtf8("\xED\xA0\x80"
                                   "é"),
              wxString(L"\uFFFD\uFFFD\uFFFDé"));
}

struct IntCase {
    const char* name;
    const char* text;
    int32_t value;
};

// Test names carry the case name, not the bytes of the case.
void PrintTo(const IntCase& value, std::ostream* out) {
    *out << value.name;
}

class ToInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(ToInt, ReadsLikeAtoi) {
    EXPECT_EQ(StringUtil::ToInt(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToInt,
    ::testing::Values(IntCase{"Null", nullptr, 0}, IntCase{"Empty", "", 0},
                      IntCase{"Plain", "89", 89}, IntCase{"LeadingBlanks", " \t\n89", 89},
                      IntCase{"TrailingLetters", "89abc", 89}, IntCase{"LettersOnly", "abc", 0},
                      IntCase{"Negative", "-12", -12}, IntCase{"Plus", "+7", 7},
                      IntCase{"SignWithoutDigits", "-", 0}, IntCase{"BlankAfterSign", "- 5", 0},
                      IntCase{"Largest", "2147483647", 2147483647},
                      IntCase{"Smallest", "-2147483648", -2147483647 - 1},
                      IntCase{"TooLarge", "99999999999999999999999", 2147483647},
                      IntCase{"TooSmall", "-99999999999999999999999", -2147483647 - 1}),
    [](const ::testing::TestParamInfo<IntCase>& row) { return row.param.name; });

// Sizes in the interface language, also when a worker writes them.
struct LocaleSizeCase {
    const char* name;
    int number;
    const char* bytes;     // 564 bytes
    const char* oneAndHalf;  // 1536 bytes
    const char* large;     // 5.25 GB
};

void PrintTo(const LocaleSizeCase& value, std::ostream* out) {
    *out << value.name;
}

class SizeInLanguage : public ::testing::TestWithParam<LocaleSizeCase> {};

TEST_P(SizeInLanguage, TakesTheDecimalMarkAndUnits) {
    const wxString folder = wxString::FromUTF8(HARVEST_BUILD_DIR) + "/Language";
    std::unique_ptr<wxLocale> locale(CreateLocale(GetParam().number, folder));
    EXPECT_EQ(StringUtil::FormatSize(564).utf8_string(), GetParam().bytes);
    EXPECT_EQ(StringUtil::FormatSize(1536).utf8_string(), GetParam().oneAndHalf);
    std::string large;
    std::thread worker([&] { large = StringUtil::FormatSize(5637144576ull).utf8_string(); });
    worker.join();
    EXPECT_EQ(large, GetParam().large);
    // The C library's numbers stay in the C form for the readers of this process.
    EXPECT_EQ(std::to_string(1.5).substr(0, 3), "1.5");
}

INSTANTIATE_TEST_SUITE_P(
    Languages, SizeInLanguage,
    ::testing::Values(LocaleSizeCase{"English", 58, "564 B", "1.5 KB", "5.2 GB"},
                      LocaleSizeCase{"German", 89, "564 B", "1,5 KB", "5,2 GB"},
                      LocaleSizeCase{"French", 80, "564 o", "1,5 Ko", "5,2 Go"},
                      LocaleSizeCase{"Italian", 110, "564 B", "1,5 KB", "5,2 GB"},
                      LocaleSizeCase{"Japanese", 112, "564 B", "1.5 KB", "5.2 GB"},
                      LocaleSizeCase{"ChineseSimplified", 46, "564 B", "1.5 KB", "5.2 GB"},
                      LocaleSizeCase{"ChineseTraditional", 47, "564 B", "1.5 KB", "5.2 GB"}),
    [](const ::testing::TestParamInfo<LocaleSizeCase>& row) { return row.param.name; });

// The label of local times in a few zones of the system's time zone database.
TEST(TimeZoneLabel, NamesStandardAndSummerTime) {
    const char* saved = std::getenv("TZ");
    const std::string before = saved != nullptr ? saved : "";
    struct Case {
        const char* zone;
        const char* label;
    };
    const Case cases[] = {
        {"Europe/Berlin", "CET/CEST"},
        {"Asia/Tokyo", "JST"},
        {"UTC", "UTC"},
        // Summer in January: standard time still comes first.
        {"Australia/Sydney", "AEST/AEDT"},
        // A zone whose abbreviation is only its offset.
        {"America/Sao_Paulo", "UTC-03"},
    };
    for (const Case& c : cases) {
        setenv("TZ", c.zone, 1);
        tzset();
        EXPECT_EQ(StringUtil::TimeZoneLabel().utf8_string(), c.label) << c.zone;
    }
    if (saved != nullptr) {
        setenv("TZ", before.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(TimeZoneLabel, DateColumnsCarryItAndOthersDoNot) {
    const char* saved = std::getenv("TZ");
    const std::string before = saved != nullptr ? saved : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const wxString folder = wxString::FromUTF8(HARVEST_BUILD_DIR) + "/Language";
    std::unique_ptr<wxLocale> locale(CreateLocale(89, folder));
    // Every date column of every kind's list and page is in local time; birthdays are days.
    for (uint32_t code = 0; code < kKindCount; ++code) {
        const harvest::KindRow* kind = harvest::FindKind(code);
        std::vector<const char*> titles;
        for (const harvest::ListColumn& column : kind->columns) {
            titles.push_back(column.title);
        }
        if (kind->page != nullptr) {
            titles.insert(titles.end(), kind->page->columns.begin(), kind->page->columns.end());
        }
        for (const char* title : titles) {
            const std::string english = title;
            const bool date = english.find("Date") != std::string::npos;
            EXPECT_EQ(harvest::IsLocalTimeColumn(title), date) << title;
            const std::string shown = harvest::ColumnTitle(title).utf8_string();
            const std::string translated = wxGetTranslation(title).utf8_string();
            EXPECT_EQ(shown, date ? translated + " (CET/CEST)" : translated) << title;
        }
    }
    if (saved != nullptr) {
        setenv("TZ", before.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
