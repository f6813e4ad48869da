// The stored interface language and the message catalogs of the seven languages.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

TEST(LanguageFile, MissingFileGivesNothingAndWritesDigitsWithoutLineEnd) {
    fixture::TempDir dir;
    const std::string path = dir.Path() + "language.txt";
    EXPECT_EQ(ReadLanguage(path), std::nullopt);
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "reading writes nothing";
    fixture::WriteFile(path, "89\n");
    EXPECT_TRUE(WriteLanguage(path, 110));
    EXPECT_EQ(fixture::ReadFile(path), "110");
    EXPECT_EQ(ReadLanguage(path), 110);
    EXPECT_FALSE(WriteLanguage(dir.Path() + "no such folder/language.txt", 89));
}

struct LocaleCase {
    const char* name;
    const char* locale;
    int number;
};

void PrintTo(const LocaleCase& value, std::ostream* out) {
    *out << value.name;
}

class LocaleName : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleName, GivesItsLanguageWhenTheProgramHasIt) {
    EXPECT_EQ(LanguageOfLocale(GetParam().locale), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocaleName,
    ::testing::Values(LocaleCase{"German", "de_DE.UTF-8", 89},
                      LocaleCase{"GermanOfAustriaWithModifier", "de_AT.ISO-8859-15@euro", 89},
                      LocaleCase{"LanguageAlone", "fr", 80}, LocaleCase{"Italian", "it_CH", 110},
                      LocaleCase{"Japanese", "ja_JP.eucJP", 112},
                      LocaleCase{"EnglishOfBritain", "en_GB.UTF-8", 58},
                      LocaleCase{"UpperCase", "DE_DE", 89},
                      LocaleCase{"ChineseOfChina", "zh_CN.UTF-8", 46},
                      LocaleCase{"ChineseOfSingapore", "zh_SG", 46},
                      LocaleCase{"ChineseOfTaiwan", "zh_TW.UTF-8", 47},
                      LocaleCase{"ChineseOfHongKong", "zh_HK", 47},
                      LocaleCase{"ChineseOfMacao", "zh_MO", 47},
                      LocaleCase{"ChineseInTraditionalScript", "zh_Hant_TW", 47},
                      LocaleCase{"LanguageTheProgramLacks", "pt_BR.UTF-8", 58},
                      LocaleCase{"C", "C", 58}, LocaleCase{"CUtf8", "C.UTF-8", 58},
                      LocaleCase{"Posix", "POSIX", 58}, LocaleCase{"Empty", "", 58},
                      // Not "de" followed by something: the language is the whole first part.
                      LocaleCase{"LongerLanguageCode", "dem_XX", 58}),
    [](const ::testing::TestParamInfo<LocaleCase>& row) { return row.param.name; });

// Sets the locale variables for one test and puts back what was there.
class LocaleEnvironment : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i]) {
                setenv(kNames[i], saved_[i]->c_str(), 1);
            } else {
                unsetenv(kNames[i]);
            }
        }
    }
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(LocaleEnvironment, SystemLanguageFollowsTheMessagesLocaleOrder) {
    EXPECT_EQ(SystemLanguage(), 58) << "nothing set";
    setenv("LANG", "ja_JP.UTF-8", 1);
    EXPECT_EQ(SystemLanguage(), 112);
    setenv("LC_MESSAGES", "it_IT.UTF-8", 1);
    EXPECT_EQ(SystemLanguage(), 110) << "LC_MESSAGES before LANG";
    setenv("LC_ALL", "zh_TW.UTF-8", 1);
    EXPECT_EQ(SystemLanguage(), 47) << "LC_ALL before both";
    setenv("LC_ALL", "", 1);
    EXPECT_EQ(SystemLanguage(), 110) << "an empty variable counts as unset";
    setenv("LC_MESSAGES", "C", 1);
    EXPECT_EQ(SystemLanguage(), 58) << "the first one set decides, even when it is C";
}

// A fresh home folder with the XDG configuration in it, for one test.
class Settings : public LocaleEnvironment {
  protected:
    void SetUp() override {
        LocaleEnvironment::SetUp();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            savedPlaces_.emplace_back(name, value != nullptr ? std::optional<std::string>(value)
                                                             : std::nullopt);
        }
        home_ = dir_.Path().substr(0, dir_.Path().size() - 1);
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ + "/.config").c_str(), 1);
        settings_ = home_ + "/.config/velmora-backup-harvest/language.txt";
        old_ = home_ + "/Velmora files/Velmora Backup Harvest/language.txt";
    }
    void TearDown() override {
        for (const auto& [name, value] : savedPlaces_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        LocaleEnvironment::TearDown();
    }
    void WriteOld(const std::string& content) {
        ASSERT_EQ(std::system(("mkdir -p \"" + home_ + "/Velmora files/Velmora Backup Harvest\"")
                                  .c_str()),
                  0);
        fixture::WriteFile(old_, content);
    }

    fixture::TempDir dir_;
    std::string home_;
    std::string settings_;
    std::string old_;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedPlaces_;
};

TEST_F(Settings, FirstStartTakesTheSystemLanguageAndStoresItInAFolderOfTheUsersOwn) {
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(StartLanguage(false), 89);
    EXPECT_NE(access(settings_.c_str(), F_OK), 0) << "without store nothing is written";
    EXPECT_NE(access((home_ + "/.config").c_str(), F_OK), 0);

    EXPECT_EQ(StartLanguage(true), 89);
    EXPECT_EQ(fixture::ReadFile(settings_), "89");
    for (const std::string& folder : {home_ + "/.config", home_ + "/.config/velmora-backup-harvest"}) {
        struct stat st;
        ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    EXPECT_NE(access((home_ + "/Velmora files").c_str(), F_OK), 0) << "the old folder is not made";

    // Stored now: the system's language no longer decides.
    setenv("LANG", "ja_JP.UTF-8", 1);
    EXPECT_EQ(StartLanguage(true), 89);
}

TEST_F(Settings, FirstStartInALanguageTheProgramLacksIsEnglish) {
    setenv("LANG", "pt_BR.UTF-8", 1);
    EXPECT_EQ(StartLanguage(true), 58);
    EXPECT_EQ(fixture::ReadFile(settings_), "58");
}

TEST_F(Settings, OlderFileIsReadOnceAndLeftAsItWas) {
    setenv("LANG", "de_DE.UTF-8", 1);
    WriteOld("110");
    EXPECT_EQ(StartLanguage(true), 110);
    EXPECT_EQ(fixture::ReadFile(settings_), "110");
    EXPECT_EQ(fixture::ReadFile(old_), "110");

    WriteOld("112");
    EXPECT_EQ(StartLanguage(true), 110) << "the older file was read once";
    EXPECT_TRUE(WriteLanguage(80));
    EXPECT_EQ(fixture::ReadFile(settings_), "80");
    EXPECT_EQ(fixture::ReadFile(old_), "112") << "the older file is never written";
}

TEST_F(Settings, NumbersThatNameNoLanguageGiveTheSystemLanguage) {
    setenv("LANG", "fr_FR.UTF-8", 1);
    WriteOld("German");
    EXPECT_EQ(StartLanguage(true), 80);
    EXPECT_EQ(fixture::ReadFile(settings_), "80");

    fixture::WriteFile(settings_, "12345");
    setenv("LANG", "it_IT.UTF-8", 1);
    EXPECT_EQ(StartLanguage(true), 110);
    EXPECT_EQ(fixture::ReadFile(settings_), "12345") << "a stored file stays as it is";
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
    EXPECT_EQ(ReadLanguage(path), std::optional<int>(GetParam().number));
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
    // Traditional Chinese is named in Traditional characters.
    EXPECT_STREQ(InterfaceLanguages()[1].label, "中文繁體");
    EXPECT_TRUE(IsInterfaceLanguage(89));
    EXPECT_FALSE(IsInterfaceLanguage(0));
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
                      CatalogCase{"French", 80, L"Lancer l'analyse", L"Appels"},
                      CatalogCase{"Italian", 110, L"Avvia scansione", L"Chiamate"},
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
