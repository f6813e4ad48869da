// Text conversions.
#include "common/string_util.h"

#include <cctype>
#include <cstring>
#include <limits>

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

std::string StringUtil::ToUtf8(const wxString& text) {
    // Encoded here, not through utf8_str(): a wx conversion may fill a cache inside the
    // string, and another thread may be converting the same text (to draw it) at once.
    std::string out;
    out.reserve(text.length());
    for (const wxUniChar character : text) {
        uint32_t code = character.GetValue();
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            code = 0xFFFD;  // not a character: the replacement sign keeps the rest intact
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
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
