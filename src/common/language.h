// The interface language: the stored number in language.txt, the seven languages the
// program offers, and the locale with the program's message catalog.
#ifndef COMMON_LANGUAGE_H
#define COMMON_LANGUAGE_H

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
};

// The seven languages in menu order: 46, 47, 89, 58, 80, 110, 112.
const std::vector<InterfaceLanguage>& InterfaceLanguages();
// wxWidgets' language of a stored number; 0 and numbers outside the table give the
// system's language.
wxLanguage GetWxLanguage(int number);

// The number in the language file; a missing file is written with 58 and gives 58. The
// first 8 bytes are read as atoi reads a text (so " 89" and "89abc" give 89, no digits 0).
int ReadLanguage();
// Stores the number in the language file as decimal digits, with no line end.
void WriteLanguage(int number);
// The same two with the language file given.
int ReadLanguage(const wxString& path);
void WriteLanguage(const wxString& path, int number);

// A new locale for the language of the number, with the program's catalog "language"
// from the catalog folder and the library's own texts. Owned by the caller. The system
// may lack the locale; the catalogs are installed all the same. Numbers keep the C form.
wxLocale* CreateLocale(int number);
// The same with the catalog folder given.
wxLocale* CreateLocale(int number, const wxString& catalogFolder);

#endif
