/*
 * Turns cell texts into values and keys that can be compared: doubles for number and date columns,
 * byte strings for text columns, and a folded form for filters. SortValue sends a cell to
 * NumberValue or DateValue, which share DigitGroups, while text columns order by Collator::Key.
 * Key uses the system's collation when the constructor found a locale and otherwise builds its key
 * from FoldForMatch, so a change to the folding also changes that fallback order.
 */
#include "domain/item_order.h"

#include <cmath>
#include <cstring>
#include <cwctype>
#include <wctype.h>
#include <vector>

namespace harvest {

namespace {

// Base letters of U+00C0..U+00FF and U+0100..U+017F; '*' keeps the character (or is
// handled before the table).
const char kLatin1Base[] = "AAAAAA*CEEEEIIIIDNOOOOO*OUUUUY**aaaaaa*ceeeeiiiidnooooo*ouuuuy*y";
// The index is the code point less 0x0100, so the string must keep one letter for each of the 128
// characters, in code point order. There is no '*' here: U+0152 and U+0153 still hold a letter,
// but FoldForMatch handles them earlier.
const char kLatinExtendedABase[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOo"
    "RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

// Appends one code point in one to four bytes, the lead byte telling the length and each later
// byte carrying six bits. U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// ASCII takes the short way without a locale. The locale handle is made on the first other
// character and kept for the rest of the run.
uint32_t Lower(uint32_t c) {
    if (c < 0x80) {
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    }
    // The case mapping of all of Unicode, whatever locale the program runs in (the "C"
    // locale lowers ASCII only).
    static const locale_t unicode = [] {
        locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        // Without "C.UTF-8" the environment's locale is tried; if that fails too, the handle stays
        // null and the plain towlower below works in the program's current locale.
        return locale != static_cast<locale_t>(0)
                   ? locale
                   : newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    }();
    if (unicode == static_cast<locale_t>(0)) {
        return static_cast<uint32_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return static_cast<uint32_t>(towlower_l(static_cast<wint_t>(c), unicode));
}

bool IsCombiningMark(uint32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F);
}

// The digit groups of a text: "2013-05-01 09:56:14" gives 2013, 5, 1, 9, 56, 14.
std::vector<std::pair<double, int>> DigitGroups(const wxString& text) {
    // Each group keeps its digit count beside its value, because DateValue recognises a year by
    // its four digits.
    std::vector<std::pair<double, int>> groups;
    double value = 0;
    int digits = 0;
    for (wxUniChar ch : text) {
        const wxUniChar::value_type c = ch.GetValue();
        if (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<double>(c - '0');
            ++digits;
        } else if (digits > 0) {
            groups.emplace_back(value, digits);
            value = 0;
            digits = 0;
        }
    }
    // A text that ends in a digit has no separator to close its last group.
    if (digits > 0) {
        groups.emplace_back(value, digits);
    }
    return groups;
}

double NumberValue(const wxString& text) {
    if (text.Find(':') != wxNOT_FOUND) {
        // A duration: hours, minutes and seconds.
        double seconds = 0;
        for (const auto& group : DigitGroups(text)) {
            // "00:01:30" runs through 0, 1 and 90, so a text with two groups counts as minutes and
            // seconds.
            seconds = seconds * 60 + group.first;
        }
        return seconds;
    }
    // Digits with either decimal mark; a mark followed by three digits groups thousands.
    std::string digits;
    // Digits since the last decimal or grouping mark, -1 while there has been none. "1.234,5"
    // reaches 3 at the comma, which restarts the count; it ends at 1 with the digits 12345, giving
    // 1234.5.
    int afterMark = -1;
    bool seen = false;
    size_t end = 0;
    for (size_t i = 0; i < text.length(); ++i) {
        const wxUniChar::value_type c = text[i].GetValue();
        if (c >= '0' && c <= '9') {
            digits += static_cast<char>(c);
            seen = true;
            if (afterMark >= 0) {
                ++afterMark;
            }
            // Stays just behind the last digit, where the unit is looked for later.
            end = i + 1;
        } else if (seen && (c == '.' || c == ',') && i + 1 < text.length() &&
                   text[i + 1].GetValue() >= '0' && text[i + 1].GetValue() <= '9') {
            if (afterMark >= 0 && afterMark == 3) {
                afterMark = 0;  // the earlier mark grouped thousands
            } else if (afterMark < 0) {
                afterMark = 0;
            }
        } else if (seen && c != 0x00A0 && c != 0x202F && c != ' ') {
            break;
        } else if (seen && (c == ' ' || c == 0x00A0 || c == 0x202F)) {
            // A space may group digits ("2 000") or end the number ("564 B").
            if (!(i + 1 < text.length() && text[i + 1].GetValue() >= '0' &&
                  text[i + 1].GetValue() <= '9')) {
                break;
            }
        }
    }
    if (!seen) {
        return -1;
    }
    double value = std::atof(digits.c_str());
    // Exactly three digits after the mark mean thousands, so "2,000" stays 2000 while "1,5"
    // becomes 15 / 10.
    if (afterMark > 0 && afterMark != 3) {
        value /= std::pow(10.0, afterMark);
    }
    // Upper case lets "KiB" and "Ko" match as well as "KB". "1,5 MB" becomes 1.5 * 1024 * 1024 =
    // 1572864; a plain "B" matches no unit and leaves the value alone.
    wxString unit = text.Mid(end).Trim(false).Upper();
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
    for (int i = 0; i < 4; ++i) {
        if (unit.StartsWith(kUnits[i]) ||
            unit.StartsWith(wxString(kUnits[i][0]) + "IB") ||
            unit.StartsWith(wxString(kUnits[i][0]) + "O")) {
            value *= std::pow(1024.0, i + 1);
            break;
        }
    }
    return value;
}

double DateValue(const wxString& text) {
    std::vector<std::pair<double, int>> groups = DigitGroups(text);
    if (groups.empty()) {
        return -1;
    }
    double year = 0, month = 0, day = 0;
    // Index of the first group after the date, where the time of day starts.
    size_t next = 3;
    if (groups[0].second == 4 && groups.size() >= 3) {
        year = groups[0].first;
        month = groups[1].first;
        day = groups[2].first;
    } else if (groups.size() >= 3 && groups[2].second == 4) {
        // Day first, except with slashes, which put the month first.
        const bool monthFirst = text.Find('/') != wxNOT_FOUND;
        day = monthFirst ? groups[1].first : groups[0].first;
        month = monthFirst ? groups[0].first : groups[1].first;
        year = groups[2].first;
    } else {
        // No date was recognised, so the groups are read from the first one as hours, minutes and
        // seconds on a zero date.
        next = 0;
    }
    // The factors 13 and 32 exceed the largest month and day, so a later date always outweighs the
    // parts below it. The result is only an ordering number, not a count of days or seconds.
    double value = (year * 13 + month) * 32 + day;
    for (int i = 0; i < 3; ++i) {
        // Missing time parts count as 0, which puts a date alone at its midnight.
        const double part = next < groups.size() ? groups[next++].first : 0;
        value = value * (i == 0 ? 24 : 60) + part;
    }
    return value;
}

}  // namespace

// Both the searched text and the words sought must pass through here to be comparable. Letters
// that become two are handled before the tables, which map one character to one. Dropping
// combining marks makes "e" followed by U+0301 equal to the single character U+00E9.
std::string FoldForMatch(const wxString& text) {
    std::string out;
    out.reserve(text.length());
    for (wxUniChar ch : text) {
        uint32_t c = ch.GetValue();
        if (IsCombiningMark(c)) {
            continue;
        }
        if (c == 0x00DF) {
            out += "ss";
            continue;
        }
        if (c == 0x00C6 || c == 0x00E6) {
            out += "ae";
            continue;
        }
        if (c == 0x0152 || c == 0x0153) {
            out += "oe";
            continue;
        }
        if (c >= 0x00C0 && c <= 0x00FF && kLatin1Base[c - 0x00C0] != '*') {
            c = static_cast<uint32_t>(kLatin1Base[c - 0x00C0]);
        } else if (c >= 0x0100 && c <= 0x017F) {
            c = static_cast<uint32_t>(kLatinExtendedABase[c - 0x0100]);
        }
        // The tables give capitals for capital letters, so lowering has to come last.
        AppendUtf8(out, Lower(c));
    }
    return out;
}

double SortValue(const wxString& text, SortBy by) {
    switch (by) {
        case SortBy::kNumber:
            return NumberValue(text);
        case SortBy::kDate:
            return DateValue(text);
        case SortBy::kText:
            break;
    }
    // Text cells all get the same value; their order comes from Collator::Key.
    return -1;
}

// An empty name, "C" or "POSIX" leaves the handle null, which selects the folded keys. The UTF-8
// names are tried before the bare one because Key hands over UTF-8 bytes, and the character type
// category is loaded along with the collation so that these bytes are read as characters.
Collator::Collator(const std::string& localeName) {
    if (localeName.empty() || localeName == "C" || localeName == "POSIX") {
        return;
    }
    for (const char* suffix : {".UTF-8", ".utf8", ""}) {
        locale_ = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, (localeName + suffix).c_str(),
                            static_cast<locale_t>(0));
        if (locale_ != static_cast<locale_t>(0)) {
            return;
        }
    }
}

Collator::~Collator() {
    // The object owns the handle, and freelocale must not be given a null one. Copying is deleted,
    // so it is freed once.
    if (HasLocale()) {
        freelocale(locale_);
    }
}

std::string Collator::Key(const wxString& text) const {
    const wxString head = text.length() > 256 ? text.Left(256) : text;
    if (!HasLocale()) {
        std::string key = FoldForMatch(head);
        // The zero byte sorts below all others, so a shorter folded text comes before a longer one
        // that starts with it; the original text behind it decides between equal folded forms.
        key += '\0';
        key += head.utf8_string();
        return key;
    }
    const std::string bytes = head.utf8_string();
    std::string key(bytes.size() * 4 + 16, '\0');
    size_t length = strxfrm_l(&key[0], bytes.c_str(), key.size(), locale_);
    // strxfrm_l returns the length it needs without the final zero. When that does not fit, the
    // buffer's contents are unspecified, so the call is repeated with room for length + 1.
    if (length >= key.size()) {
        key.assign(length + 1, '\0');
        length = strxfrm_l(&key[0], bytes.c_str(), key.size(), locale_);
    }
    key.resize(length);
    return key;
}

wxString GroupedNumber(int64_t value, const std::string& localeName) {
    const std::string language = localeName.substr(0, 2);
    wxString separator = ",";
    if (language == "de" || language == "it") {
        separator = ".";
    } else if (language == "fr") {
        separator = wxString(wxUniChar(0x202F));
    }
    const bool negative = value < 0;
    const std::string digits = std::to_string(negative ? -value : value);
    wxString out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes where a multiple of three digits remains: "12345" gets one before index
        // 2, giving "12,345". The test for i > 0 keeps "123" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += separator;
        }
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

}  // namespace harvest
