// The stored interface language and the message catalogs of the seven languages.
#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <set>
#include <string>

#include <wx/init.h>
#include <wx/intl.h>
#include <wx/translation.h>

#include "common/paths.h"
#include "common/language.h"
#include "backup_builder.h"

namespace {

class WxEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_TRUE(wxInitialize()); }
    void TearDown() override { wxUninitialize(); }
};
::testing::Environment* const kWx = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

TEST(LanguageFile, MissingFileIsWrittenWithEnglish) {
    fixture::TempDir dir;
    const std::string path = dir.Path() + "language.txt";
    EXPECT_EQ(ReadLanguage(path), 58);
    EXPECT_EQ(fixture::ReadFile(path), "58");
    EXPECT_EQ(ReadLanguage(path), 58);
}

TEST(LanguageFile, WritesDigitsWithoutLineEnd) {
    fixture::TempDir dir;
    const std::string path = dir.Path() + "language.txt";
    fixture::WriteFile(path, "89\n");
    WriteLanguage(path, 110);
    EXPECT_EQ(fixture::ReadFile(path), "110");
    EXPECT_EQ(ReadLanguage(path), 110);
}

struct StoredCase {
    const char* name;
    const char* content;
    int number;
};

// Test names carry the case name, not the bytes of the case.
void PrintTo(const StoredCase& value, std::ostream* out) {
    *out << value.name;
}

class LanguageFileContent : public ::testing::TestWithParam<StoredCase> {};

TEST_P(LanguageFileContent, ReadsTheNumber) {
    fixture::TempDir dir;
    const std::string path = dir.Path() + "language.txt";
    fixture::WriteFile(path, GetParam().content);
    EXPECT_EQ(ReadLanguage(path), GetParam().number);
    // Reading never rewrites an existing file.
    EXPECT_EQ(fixture::ReadFile(path), GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LanguageFileContent,
    ::testing::Values(StoredCase{"Plain", "89", 89}, StoredCase{"LeadingBlank", " 89", 89},
                      StoredCase{"TrailingLetters", "89abc", 89},
                      StoredCase{"LineEnd", "112\n", 112}, StoredCase{"Empty", "", 0},
                      StoredCase{"NoDigits", "German", 0},
                      StoredCase{"OutsideTheTable", "12345", 12345},
                      // Only the first 8 bytes count.
                      StoredCase{"Long", "123456789012345678901234567890", 12345678},
                      StoredCase{"BlanksBeforeDigitsPastEight", "        89", 0}),
    [](const ::testing::TestParamInfo<StoredCase>& row) { return row.param.name; });

TEST(InterfaceLanguages, SevenInMenuOrder) {
    std::vector<int> numbers;
    for (const InterfaceLanguage& language : InterfaceLanguages()) {
        numbers.push_back(language.number);
        EXPECT_EQ(GetWxLanguage(language.number), language.language);
    }
    EXPECT_EQ(numbers, (std::vector<int>{46, 47, 89, 58, 80, 110, 112}));
    EXPECT_EQ(GetWxLanguage(0), wxLANGUAGE_DEFAULT);
    EXPECT_EQ(GetWxLanguage(12345), wxLANGUAGE_DEFAULT);
}

struct CatalogCase {
    const char* name;
    int number;
    const wchar_t* startScan;
    const wchar_t* callHistory;
};

// Test names carry the case name, not the bytes of the case.
void PrintTo(const CatalogCase& value, std::ostream* out) {
    *out << value.name;
}

class Catalog : public ::testing::TestWithParam<CatalogCase> {};

TEST_P(Catalog, LoadsAndTranslates) {
    const wxString folder = wxString::FromUTF8(HARVEST_BUILD_DIR) + "/Language";
    std::unique_ptr<wxLocale> locale(CreateLocale(GetParam().number, folder));
    ASSERT_TRUE(locale->IsLoaded("language"));
    EXPECT_EQ(wxGetTranslation("Start Scan"), wxString(GetParam().startScan));
    EXPECT_EQ(wxGetTranslation("Call History"), wxString(GetParam().callHistory));
    EXPECT_EQ(wxGetTranslation("A text no catalog holds"), "A text no catalog holds");
}

INSTANTIATE_TEST_SUITE_P(
    Languages, Catalog,
    ::testing::Values(CatalogCase{"ChineseSimplified", 46, L"开始扫描", L"通话记录"},
                      CatalogCase{"ChineseTraditional", 47, L"開始掃描", L"通話記錄"},
                      CatalogCase{"German", 89, L"Scan starten", L"Anrufliste"},
                      CatalogCase{"English", 58, L"Start Scan", L"Call History"},
                      CatalogCase{"French", 80, L"Lancer l'analyse", L"Historique des appels"},
                      CatalogCase{"Italian", 110, L"Avvia scansione", L"Cronologia chiamate"},
                      CatalogCase{"Japanese", 112, L"スキャン開始", L"通話履歴"}),
    [](const ::testing::TestParamInfo<CatalogCase>& row) { return row.param.name; });

TEST(Catalog, ChangingTheLanguageReplacesTheTranslations) {
    const wxString folder = wxString::FromUTF8(HARVEST_BUILD_DIR) + "/Language";
    std::unique_ptr<wxLocale> locale(CreateLocale(89, folder));
    EXPECT_EQ(wxGetTranslation("Back"), wxString(L"Zurück"));
    locale.reset();
    locale.reset(CreateLocale(110, folder));
    EXPECT_EQ(wxGetTranslation("Back"), "Indietro");
}

// The keys of a .po file, each with whether its translation is empty.
std::map<std::string, bool> CatalogKeys(const std::string& path) {
    std::map<std::string, bool> keys;
    const std::string text = fixture::ReadFile(path);
    size_t at = 0;
    while ((at = text.find("\nmsgid \"", at)) != std::string::npos) {
        const size_t start = at + 8;
        const size_t end = text.find("\"\nmsgstr \"", start);
        const std::string key = text.substr(start, end - start);
        const size_t valueStart = end + 10;
        if (!key.empty()) {
            keys[key] = text.compare(valueStart, 2, "\"\n") == 0;
        }
        at = valueStart;
    }
    return keys;
}

TEST(Catalog, EveryLanguageTranslatesEveryText) {
    const std::string folder = std::string(HARVEST_SOURCE_DIR) + "/data/language/";
    const std::map<std::string, bool> english = CatalogKeys(folder + "en.po");
    ASSERT_GT(english.size(), 50u);
    for (const InterfaceLanguage& language : InterfaceLanguages()) {
        const std::map<std::string, bool> keys =
            CatalogKeys(folder + language.catalogFolder + ".po");
        EXPECT_EQ(keys.size(), english.size()) << language.catalogFolder;
        for (const auto& [key, empty] : english) {
            const auto found = keys.find(key);
            ASSERT_NE(found, keys.end()) << language.catalogFolder << ": " << key;
            EXPECT_FALSE(found->second) << language.catalogFolder << ": " << key;
        }
    }
}

}  // namespace
