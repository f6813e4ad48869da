// Size texts and text conversions shared by the grids and the workers.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/file_util.h"
#include "common/string_util.h"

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
    EXPECT_EQ(FileUtil::FormatSize(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatSize,
    ::testing::Values(SizeCase{"Zero", 0, "0.0 B"}, SizeCase{"LastByteCount", 1023, "1023.0 B"},
                      SizeCase{"OneKilobyte", 1024, "1.0 KB"}, SizeCase{"HalfStep", 1536, "1.5 KB"},
                      // Rounded up by the format but still below one megabyte.
                      SizeCase{"JustBelowAMegabyte", 1048575, "1024.0 KB"},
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

}  // namespace
