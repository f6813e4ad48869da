// Sort values, folded texts, collation keys and grouped counts of the item lists.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "domain/item_order.h"

namespace {

using harvest::Collator;
using harvest::FoldForMatch;
using harvest::GroupedNumber;
using harvest::SortBy;
using harvest::SortValue;

wxString U(const char* utf8) {
    return wxString::FromUTF8(utf8);
}

TEST(ItemOrder, FoldDropsCaseAndAccents) {
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"Été à PARIS", "ete a paris"},
        {"Straße", "strasse"},
        {"Ærø Œuvre", "aero oeuvre"},
        {"Łódź Škoda ČEŠTINA", "lodz skoda cestina"},
        {"Zoe\xCC\x88", "zoe"},  // e and a combining diaeresis
        {"Москва", "москва"},
        {"電話 123", "電話 123"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FoldForMatch(U(c.text)), c.folded) << c.text;
    }
}

TEST(ItemOrder, NumbersSizesDurationsAndDatesSortByValue) {
    const struct {
        const char* text;
        SortBy by;
        double value;
    } cases[] = {
        {"564 B", SortBy::kNumber, 564},
        {"1.5 KB", SortBy::kNumber, 1536},
        {"1,5 KB", SortBy::kNumber, 1536},
        {"2 MB", SortBy::kNumber, 2 * 1048576.0},
        {"1,234", SortBy::kNumber, 1234},
        {"2 000", SortBy::kNumber, 2000},
        {"00:01:30", SortBy::kNumber, 90},
        {"01:00:00", SortBy::kNumber, 3600},
        {"", SortBy::kNumber, -1},
        {"none", SortBy::kDate, -1},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(SortValue(U(c.text), c.by), c.value) << c.text;
    }
    // Dates: in the order of the days they name, whichever way they are written.
    const std::vector<const char*> days = {"2012-12-31 23:59:59", "2013-01-01 00:00:00",
                                           "2013-01-01 00:00:01", "02.01.2013 08:00",
                                           "2013-10-02"};
    for (size_t i = 1; i < days.size(); ++i) {
        EXPECT_LT(SortValue(days[i - 1], SortBy::kDate), SortValue(days[i], SortBy::kDate))
            << days[i - 1] << " before " << days[i];
    }
}

TEST(ItemOrder, CollatorOrdersAccentsBesideTheirLetters) {
    // "C" has no collation of its own: texts order by their folded form.
    const Collator plain("C");
    EXPECT_FALSE(plain.HasLocale());
    std::vector<wxString> names = {"zebra", U("Äpfel"), "apple", "Birne", "banana", U("Öl"),
                                   "Ol"};
    std::sort(names.begin(), names.end(),
              [&](const wxString& a, const wxString& b) { return plain.Key(a) < plain.Key(b); });
    EXPECT_EQ(names, (std::vector<wxString>{U("Äpfel"), "apple", "banana", "Birne", "Ol", U("Öl"),
                                            "zebra"}));
    // A locale the system has not installed falls back the same way.
    EXPECT_EQ(Collator("xx_YY").Key("b") < Collator("xx_YY").Key("a"), false);
}

TEST(ItemOrder, CountsGroupTheirDigitsAsTheLanguageWrites) {
    const struct {
        const char* locale;
        int64_t value;
        const char* text;
    } cases[] = {
        {"en_GB", 2000, "2,000"},       {"en_GB", 999, "999"},
        {"en_GB", 1234567, "1,234,567"}, {"de_DE", 20000, "20.000"},
        {"it_IT", 1000, "1.000"},       {"fr_FR", 2000, "2\xE2\x80\xAF" "000"},
        {"zh_CN", 12345, "12,345"},     {"", 0, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GroupedNumber(c.value, c.locale), U(c.text)) << c.locale << " " << c.value;
    }
}

}  // namespace
