// The interface language.
#include "common/language.h"

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

#include <wx/log.h>
#include <wx/translation.h>

#include "common/paths.h"
#include "common/string_util.h"
#include "tav_tool.h"

namespace {

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};

// The translations that workers read, made whole on the window thread and then only read.
struct SharedCatalog {
    std::string decimalMark = ".";
    std::unordered_map<std::string, std::string> texts;
};

std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}

std::set<std::string>& Registry() {
    static std::set<std::string> texts;
    return texts;
}

// Swapped whole with std::atomic_store, so a reader keeps the table it took.
std::shared_ptr<const SharedCatalog>& CurrentCatalog() {
    static std::shared_ptr<const SharedCatalog> catalog = std::make_shared<SharedCatalog>();
    return catalog;
}

void TranslateSharedTexts(int number) {
    auto catalog = std::make_shared<SharedCatalog>();
    for (const InterfaceLanguage& language : InterfaceLanguages()) {
        if (language.number == number) {
            catalog->decimalMark = language.decimalMark;
        }
    }
    std::vector<std::string> texts;
    {
        std::lock_guard<std::mutex> hold(RegistryLock());
        texts.assign(Registry().begin(), Registry().end());
    }
    for (const std::string& text : texts) {
        catalog->texts.emplace(text,
                               StringUtil::ToUtf8(wxGetTranslation(StringUtil::FromUtf8(text))));
    }
    std::atomic_store(&CurrentCatalog(), std::shared_ptr<const SharedCatalog>(catalog));
}

}  // namespace

const std::vector<InterfaceLanguage>& InterfaceLanguages() {
    static const std::vector<InterfaceLanguage> languages = {
        {46, "中文简体", wxLANGUAGE_CHINESE_SIMPLIFIED, "zh_CN", "."},
        {47, "中文繁體", wxLANGUAGE_CHINESE_TRADITIONAL, "zh_TW", "."},
        {89, "Deutsch", wxLANGUAGE_GERMAN, "de", ","},
        {58, "English", wxLANGUAGE_ENGLISH, "en", "."},
        {80, "Français", wxLANGUAGE_FRENCH, "fr", ","},
        {110, "Italiano", wxLANGUAGE_ITALIAN, "it", ","},
        {112, "日本語", wxLANGUAGE_JAPANESE, "ja", "."},
    };
    return languages;
}

wxLanguage GetWxLanguage(int number) {
    for (const InterfaceLanguage& language : InterfaceLanguages()) {
        if (language.number == number) {
            return language.language;
        }
    }
    return wxLANGUAGE_DEFAULT;
}

bool IsInterfaceLanguage(int number) {
    for (const InterfaceLanguage& language : InterfaceLanguages()) {
        if (language.number == number) {
            return true;
        }
    }
    return false;
}

int LanguageOfLocale(const std::string& name) {
    // language[_territory][.codeset][@modifier], as in "de_AT.UTF-8" or "zh_TW".
    const size_t end = name.find_first_of(".@");
    const std::string head = name.substr(0, end);
    const size_t underscore = head.find('_');
    std::string language = head.substr(0, underscore);
    std::string territory = underscore == std::string::npos ? "" : head.substr(underscore + 1);
    for (std::string* part : {&language, &territory}) {
        for (char& c : *part) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    if (language == "zh") {
        // Taiwan, Hong Kong and Macao write Traditional characters.
        const bool traditional = territory == "tw" || territory == "hk" || territory == "mo" ||
                                 territory == "hant" || territory.rfind("hant_", 0) == 0;
        return traditional ? 47 : 46;
    }
    for (const InterfaceLanguage& known : InterfaceLanguages()) {
        if (language == known.catalogFolder) {
            return known.number;
        }
    }
    return kDefaultLanguage;
}

int SystemLanguage() {
    // The same order as the C library's for messages: the first of these that is set and
    // not empty names the locale. (setlocale cannot tell it: it fails for a locale that
    // is not installed, yet the catalogs are the program's own.)
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            return LanguageOfLocale(value);
        }
    }
    return kDefaultLanguage;
}

std::optional<int> ReadLanguage(const wxString& path) {
    const std::string utf8Path = StringUtil::ToUtf8(path);
    if (path.empty() || !TAVIsFileExists(utf8Path.c_str())) {
        return std::nullopt;
    }
    std::unique_ptr<FILE, FileCloser> file(TAVfopen(utf8Path.c_str(), "rb"));
    if (!file) {
        return std::nullopt;
    }
    char text[9];
    std::memset(text, 0, sizeof(text));
    (void)fread(text, 1, 8, file.get());
    return StringUtil::ToInt(text);
}

bool WriteLanguage(const wxString& path, int number) {
    if (path.empty()) {
        return false;
    }
    std::unique_ptr<FILE, FileCloser> file(TAVfopen(StringUtil::ToUtf8(path).c_str(), "wb"));
    if (!file) {
        return false;
    }
    return fprintf(file.get(), "%d", number) > 0;
}

bool WriteLanguage(int number) {
    return MakeSettingsFolder() && WriteLanguage(GetLanguageFilePath(), number);
}

int StartLanguage(bool store) {
    if (const std::optional<int> stored = ReadLanguage(GetLanguageFilePath())) {
        // A number the program does not offer (a damaged file) stays in the file; the
        // window comes up in the system's language.
        return IsInterfaceLanguage(*stored) ? *stored : SystemLanguage();
    }
    const std::optional<int> old = ReadLanguage(GetOldLanguageFilePath());
    const int number = old && IsInterfaceLanguage(*old) ? *old : SystemLanguage();
    if (store) {
        // From now on the settings hold the language; the older file stays as it is.
        WriteLanguage(number);
    }
    return number;
}

wxLocale* CreateLocale(int number) {
    return CreateLocale(number, GetLanguageFolder());
}

wxLocale* CreateLocale(int number, const wxString& catalogFolder) {
    wxLocale* locale = new wxLocale;
    {
        // Init fails when the system has no such locale and would say so in a dialog;
        // the catalogs below load all the same.
        wxLogNull noLog;
        locale->Init(GetWxLanguage(number), wxLOCALE_LOAD_DEFAULT);
        wxLocale::AddCatalogLookupPathPrefix(catalogFolder);
        locale->AddCatalog("language");
    }
    // Numbers stay in the C form whatever the language: the readers of property lists and
    // options in this process parse "1.5" as one and a half. Texts for people take the
    // language's decimal mark from the table instead (SharedDecimalMark).
    setlocale(LC_NUMERIC, "C");
    TranslateSharedTexts(number);
    return locale;
}

void RegisterSharedTexts(const std::vector<const char*>& texts) {
    std::lock_guard<std::mutex> hold(RegistryLock());
    for (const char* text : texts) {
        Registry().emplace(text);
    }
}

std::string SharedTranslation(const std::string& text) {
    const std::shared_ptr<const SharedCatalog> catalog = std::atomic_load(&CurrentCatalog());
    const auto found = catalog->texts.find(text);
    return found != catalog->texts.end() ? found->second : text;
}

std::string SharedDecimalMark() {
    return std::atomic_load(&CurrentCatalog())->decimalMark;
}
