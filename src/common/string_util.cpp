// Text conversions.
#include "common/string_util.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

#include <wx/intl.h>

#include "common/language.h"

namespace {

// Decodes UTF-8 leniently: each byte that does not start a well-formed sequence (overlong
// forms, surrogates and values past U+10FFFF included) becomes U+FFFD.
wxString DecodeLenient(const char* text, size_t length) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    wxString out;
    out.reserve(length);
    size_t i = 0;
    while (i < length) {
        const unsigned char lead = bytes[i];
        size_t count = 0;
        uint32_t code = 0;
        uint32_t minimum = 0;
        if (lead < 0x80) {
            out += wxUniChar(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            count = 1;
            code = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            count = 2;
            code = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            count = 3;
            code = lead & 0x07;
            minimum = 0x10000;
        }
        bool valid = count > 0 && i + count < length;
        if (valid) {
            for (size_t k = 1; k <= count; ++k) {
                if ((bytes[i + k] & 0xC0) != 0x80) {
                    valid = false;
                    break;
                }
                code = (code << 6) | (bytes[i + k] & 0x3F);
            }
        }
        if (valid && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) {
            valid = false;
        }
        if (valid) {
            out += wxUniChar(code);
            i += count + 1;
        } else {
            out += wxUniChar(0xFFFD);
            ++i;
        }
    }
    return out;
}

}  // namespace

wxString StringUtil::FromUtf8(const char* text) {
    if (text == nullptr) {
        return wxString();
    }
    return FromUtf8(std::string(text));
}

wxString StringUtil::FromUtf8(const std::string& text) {
    if (text.empty()) {
        return wxString();
    }
    // Not wxString::FromUTF8: it gives nothing at all for a single bad byte, and lets
    // encoded surrogates through, which no later conversion back to UTF-8 accepts.
    return DecodeLenient(text.data(), text.size());
}

namespace {

// The code point encoded for a character: one that is no character becomes the replacement
// sign, which keeps the rest intact.
uint32_t Encodable(uint32_t code) {
    return code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ? 0xFFFD : code;
}

// UTF-8 of the `length` code points that `codeAt` gives: the bytes counted first, then
// written once into a string of that size.
template <typename CodeAt>
std::string EncodeUtf8(size_t length, const CodeAt& codeAt) {
    size_t size = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint32_t code = codeAt(i);
        size += code < 0x80 ? 1 : code < 0x800 ? 2 : Encodable(code) < 0x10000 ? 3 : 4;
    }
    std::string out(size, '\0');
    char* at = out.data();
    if (size == length) {
        for (size_t i = 0; i < length; ++i) {
            at[i] = static_cast<char>(codeAt(i));
        }
        return out;
    }
    for (size_t i = 0; i < length; ++i) {
        const uint32_t code = Encodable(codeAt(i));
        if (code < 0x80) {
            *at++ = static_cast<char>(code);
        } else if (code < 0x800) {
            *at++ = static_cast<char>(0xC0 | (code >> 6));
            *at++ = static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *at++ = static_cast<char>(0xE0 | (code >> 12));
            *at++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *at++ = static_cast<char>(0x80 | (code & 0x3F));
        } else {
            *at++ = static_cast<char>(0xF0 | (code >> 18));
            *at++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            *at++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *at++ = static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

}  // namespace

std::string StringUtil::ToUtf8(const wxString& text) {
    // Encoded here, not through utf8_str(): a wx conversion may fill a cache inside the
    // string, and another thread may be converting the same text (to draw it) at once.
#if wxUSE_UNICODE_WCHAR && SIZEOF_WCHAR_T == 4
    // The string's own characters, read in place.
    const wchar_t* const characters = text.wx_str();
    return EncodeUtf8(text.length(),
                      [characters](size_t i) { return static_cast<uint32_t>(characters[i]); });
#else
    std::vector<uint32_t> codes;
    codes.reserve(text.length());
    for (const wxUniChar character : text) {
        codes.push_back(character.GetValue());
    }
    return EncodeUtf8(codes.size(), [&codes](size_t i) { return codes[i]; });
#endif
}

int32_t StringUtil::ToInt(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    const int64_t limit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    while (*p >= '0' && *p <= '9') {
        if (value < limit) {
            value = value * 10 + (*p - '0');
        }
        ++p;
    }
    if (value > limit) {
        value = limit;
    }
    if (negative) {
        return static_cast<int32_t>(-value);
    }
    return static_cast<int32_t>(value >= limit ? limit - 1 : value);
}

wxString StringUtil::ShownText(const wxString& text, size_t limit) {
    if (text.length() <= limit) {
        return text;
    }
    return text.Left(limit) + wxString::FromUTF8("\xE2\x80\xA6");
}

namespace {

// The size units, each a catalog text with the number in place of %s.
const std::vector<const char*>& SizeUnits() {
    static const std::vector<const char*> units = {
        // TRANSLATORS: a size in bytes, such as "564 B"
        wxTRANSLATE("%s B"),
        // TRANSLATORS: a size in kilobytes (1024 bytes), such as "1.5 KB"
        wxTRANSLATE("%s KB"),
        // TRANSLATORS: a size in megabytes, such as "1.5 MB"
        wxTRANSLATE("%s MB"),
        // TRANSLATORS: a size in gigabytes, such as "1.5 GB"
        wxTRANSLATE("%s GB"),
    };
    return units;
}

// Sizes are written by workers too: their units come from the shared translations.
const bool kUnitsRegistered = [] {
    RegisterSharedTexts(SizeUnits());
    return true;
}();

// The abbreviation of the local zone at one time; "+03"-style names become "UTC+03".
std::string ZoneAt(time_t when, int* isDaylight) {
    struct tm local;
    if (localtime_r(&when, &local) == nullptr || local.tm_zone == nullptr) {
        return std::string();
    }
    *isDaylight = local.tm_isdst > 0 ? 1 : 0;
    std::string name = local.tm_zone;
    if (!name.empty() && (name[0] == '+' || name[0] == '-')) {
        name = "UTC" + name;
    }
    return name;
}

}  // namespace

wxString StringUtil::FormatSize(uint64_t bytes) {
    static_cast<void>(kUnitsRegistered);
    const std::vector<const char*>& units = SizeUnits();
    std::string number;
    size_t unit = 0;
    if (bytes < 1024) {
        number = std::to_string(bytes);
    } else {
        double value = static_cast<double>(bytes);
        // The unit is chosen after rounding, so that 1023.96 KB reads "1.0 MB".
        while (unit + 1 < units.size() && std::round(value * 10) / 10 >= 1024) {
            value /= 1024;
            ++unit;
        }
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.1f", value);
        number = buffer;
        const size_t point = number.find('.');
        if (point != std::string::npos) {
            number.replace(point, 1, SharedDecimalMark());
        }
    }
    std::string text = SharedTranslation(units[unit]);
    const size_t slot = text.find("%s");
    if (slot == std::string::npos) {
        text = number + " " + text;
    } else {
        text.replace(slot, 2, number);
    }
    return FromUtf8(text);
}

wxString StringUtil::TimeZoneLabel() {
    const time_t now = std::time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) == nullptr) {
        return wxString();
    }
    // Midwinter and midsummer of this year name the zone's standard and summer time.
    struct tm winter = {};
    winter.tm_year = local.tm_year;
    winter.tm_mon = 0;
    winter.tm_mday = 15;
    winter.tm_hour = 12;
    winter.tm_isdst = -1;
    struct tm summer = winter;
    summer.tm_mon = 6;
    int winterDaylight = 0;
    int summerDaylight = 0;
    const std::string first = ZoneAt(timegm(&winter), &winterDaylight);
    const std::string second = ZoneAt(timegm(&summer), &summerDaylight);
    if (first.empty() || second.empty() || first == second) {
        return FromUtf8(first.empty() ? second : first);
    }
    // Standard time first, wherever the summer falls.
    return FromUtf8(winterDaylight ? second + "/" + first : first + "/" + second);
}
