// Text conversions shared by the program's windows and workers.
#ifndef COMMON_STRING_UTIL_H
#define COMMON_STRING_UTIL_H

#include <cstdint>
#include <string>

#include <wx/string.h>

// Static operations only; safe on any thread.
class StringUtil {
  public:
    virtual ~StringUtil() = default;

    // The wide string of a UTF-8 text; null gives the empty string. Bytes that are not
    // UTF-8 become U+FFFD each, so the rest of the text survives.
    static wxString FromUtf8(const char* text);
    static wxString FromUtf8(const std::string& text);
    // The UTF-8 bytes of a wide string; a value that is no character (a lone surrogate)
    // becomes U+FFFD. Reads the string only, so it is safe while another thread reads it.
    static std::string ToUtf8(const wxString& text);
    // The leading decimal integer of a text, read as atoi does (leading blanks, optional
    // sign, digits; no digits give 0), saturated to 32 bits; null gives 0.
    static int32_t ToInt(const char* text);

    // How many characters of a text the screens measure and draw at most.
    static constexpr size_t kShownCharacters = 4000;
    // The text as a screen shows it: whole when it has at most `limit` characters, else its
    // first `limit` characters and "…", so that no paint measures a text of any length.
    // The records and the pages keep the whole text.
    static wxString ShownText(const wxString& text, size_t limit = kShownCharacters);

    // A size as the interface language writes it, in units of 1024: bytes whole ("564 B"),
    // larger sizes with one decimal and the language's decimal mark ("1.5 KB", "1,5 KB" in
    // German, "1,5 Ko" in French).
    static wxString FormatSize(uint64_t bytes);
    // The abbreviation of the local time zone, as a label for local times: "CET/CEST" for
    // a zone with summer time (standard first), "JST" for one without, "UTC+03" for a zone
    // that has only an offset; empty when the zone is unknown.
    static wxString TimeZoneLabel();
};

#endif
