// Sorting and narrowing the rows of an item list: the value a number, size, duration or
// date cell sorts by, sort keys of texts in the collation of the interface language, the
// folded form of a text that a filter matches without regard to case and accents, and
// counts with their digits grouped as the language writes them.
#ifndef DOMAIN_ITEM_ORDER_H
#define DOMAIN_ITEM_ORDER_H

#include <clocale>
#include <cstdint>
#include <string>

#include <locale.h>

#include <wx/string.h>

namespace harvest {

// How the cells of a column compare.
enum class SortBy {
    kText,    // by the language's collation
    kNumber,  // by value: plain numbers, sizes ("1,5 MB") and durations ("00:01:30")
    kDate,    // by the date and time they name ("2013-05-01 09:56:14")
};

// The text in the form a filter matches: lower case, accents and other combining marks
// dropped (é, Ä, ß as e, a, ss), as UTF-8.
std::string FoldForMatch(const wxString& text);

// The value a cell of a number or date column sorts by; a cell with no digits gives -1,
// which sorts before every value.
double SortValue(const wxString& text, SortBy by);

// Sort keys of texts in the collation of a locale such as "de_DE". Where the system has
// no such locale, texts order by their folded form, then by the text itself.
class Collator {
  public:
    explicit Collator(const std::string& localeName);
    ~Collator();
    Collator(const Collator&) = delete;
    Collator& operator=(const Collator&) = delete;

    // A key whose byte order is the order of the texts; only the first 256 characters of
    // a text count.
    std::string Key(const wxString& text) const;
    // Whether the system's collation of the locale is used.
    bool HasLocale() const { return locale_ != static_cast<locale_t>(0); }

  private:
    locale_t locale_ = static_cast<locale_t>(0);
};

// The number with its digits grouped as the language of a locale name writes them:
// "2,000" in English, "2.000" in German, "2 000" (a narrow space) in French.
wxString GroupedNumber(int64_t value, const std::string& localeName);

}  // namespace harvest

#endif
