// The interface language: the seven languages the program offers, the system's language,
// the stored number in the settings' language.txt, and the locale with the program's
// message catalog.
#ifndef COMMON_LANGUAGE_H
#define COMMON_LANGUAGE_H

#include <optional>
#include <string>
#include <vector>

#include <wx/intl.h>
#include <wx/string.h>

// The number that stands for English, the default.
constexpr int kDefaultLanguage = 58;

// One language of the language menu.
struct InterfaceLanguage {
    // The stored number: the file format of language.txt and the menu item's id.
    int number;
    // The menu label, in the language itself (UTF-8).
    const char* label;
    // wxWidgets' identifier of the same language.
    wxLanguage language;
    // The sub-folder of the catalog folder that holds its language.mo.
    const char* catalogFolder;
    // The mark between the whole and the decimal part of a number ("1,5" in German).
    const char* decimalMark;
};

// The seven languages in menu order: 46, 47, 89, 58, 80, 110, 112.
const std::vector<InterfaceLanguage>& InterfaceLanguages();
// wxWidgets' language of a stored number; 0 and numbers outside the table give the
// system's language.
wxLanguage GetWxLanguage(int number);

// Whether the number is one of the seven of the table.
bool IsInterfaceLanguage(int number);
// The number of the language of a locale name such as "de_AT.UTF-8", "zh_TW" or "C":
// its language when it is one of the seven (Chinese of Taiwan, Hong Kong and Macao is
// Traditional, other Chinese Simplified), else English.
int LanguageOfLocale(const std::string& name);
// The language of the locale environment: the first of LC_ALL, LC_MESSAGES and LANG that
// is set and not empty, read as LanguageOfLocale reads it; English when none is.
int SystemLanguage();

// The number in a language file, its first 8 bytes read as atoi reads a text (so " 89"
// and "89abc" give 89, no digits 0); nothing when there is no such file.
std::optional<int> ReadLanguage(const wxString& path);
// Stores the number as decimal digits with no line end; false when it cannot be written.
bool WriteLanguage(const wxString& path, int number);
// Stores the number in the settings folder's language file, making the folder (mode 0700)
// when it is missing.
bool WriteLanguage(int number);
// The language the program comes up in, always one of the seven: the stored one, else (no
// language file in the settings yet) the one older versions stored, else the system's;
// a stored number the program does not offer gives the system's. With `store`, a missing
// language file is written with the answer, so that the older file is read only once.
int StartLanguage(bool store);

// A new locale for the language of the number, with the program's catalog "language"
// from the catalog folder and the library's own texts. Owned by the caller. The system
// may lack the locale; the catalogs are installed all the same. Numbers keep the C form.
wxLocale* CreateLocale(int number);
// The same with the catalog folder given.
wxLocale* CreateLocale(int number, const wxString& catalogFolder);

// Texts that workers translate. The window thread may replace the locale at any time, so a
// worker never asks it: each CreateLocale translates the registered texts into a table that
// every thread reads. Registering may happen on any thread; texts registered after a
// locale was made are translated by the next one.
void RegisterSharedTexts(const std::vector<const char*>& texts);
// The translation (UTF-8) of a registered text in the language of the last CreateLocale;
// the text itself before any locale was made and for a text that is not registered.
std::string SharedTranslation(const std::string& text);
// The decimal mark of the language of the last CreateLocale; "." before any.
std::string SharedDecimalMark();

#endif
