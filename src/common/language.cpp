// The interface language.
#include "common/language.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>

#include <wx/log.h>

#include "common/paths.h"
#include "common/string_util.h"
#include "tav_tool.h"

namespace {

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};

}  // namespace

const std::vector<InterfaceLanguage>& InterfaceLanguages() {
    static const std::vector<InterfaceLanguage> languages = {
        {46, "中文简体", wxLANGUAGE_CHINESE_SIMPLIFIED, "zh_CN"},
        {47, "中文繁体", wxLANGUAGE_CHINESE_TRADITIONAL, "zh_TW"},
        {89, "Deutsch", wxLANGUAGE_GERMAN, "de"},
        {58, "English", wxLANGUAGE_ENGLISH, "en"},
        {80, "Français", wxLANGUAGE_FRENCH, "fr"},
        {110, "Italiano", wxLANGUAGE_ITALIAN, "it"},
        {112, "日本語", wxLANGUAGE_JAPANESE, "ja"},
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

int ReadLanguage() {
    return ReadLanguage(GetLanguageFilePath());
}

void WriteLanguage(int number) {
    WriteLanguage(GetLanguageFilePath(), number);
}

int ReadLanguage(const wxString& path) {
    const std::string utf8Path = StringUtil::ToUtf8(path);
    if (!TAVIsFileExists(utf8Path.c_str())) {
        WriteLanguage(path, kDefaultLanguage);
        return kDefaultLanguage;
    }
    std::unique_ptr<FILE, FileCloser> file(TAVfopen(utf8Path.c_str(), "rb"));
    if (!file) {
        return 0;
    }
    char text[9];
    std::memset(text, 0, sizeof(text));
    (void)fread(text, 1, 8, file.get());
    return StringUtil::ToInt(text);
}

void WriteLanguage(const wxString& path, int number) {
    std::unique_ptr<FILE, FileCloser> file(TAVfopen(StringUtil::ToUtf8(path).c_str(), "wb"));
    if (!file) {
        return;
    }
    fprintf(file.get(), "%d", number);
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
    // Numbers stay in the C form whatever the language: size texts read "1.5 KB", and the
    // readers of property lists and options in this process parse "1.5" as one and a half.
    setlocale(LC_NUMERIC, "C");
    return locale;
}
