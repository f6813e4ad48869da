#include "domain/content_line.h"

#include <cstdint>

namespace harvest {

namespace {

bool IsContinuationByte(char byte) {
    return (static_cast<uint8_t>(byte) & 0xC0) == 0x80;
}

bool IsControl(char byte) {
    const auto value = static_cast<uint8_t>(byte);
    return value < 0x20 || value == 0x7F;
}

}  // namespace

std::string EscapeContentText(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case ',':
                escaped += "\\,";
                break;
            case ';':
                escaped += "\\;";
                break;
            case '\r':
                if (i + 1 < text.size() && text[i + 1] == '\n') {
                    ++i;
                }
                escaped += "\\n";
                break;
            case '\n':
                escaped += "\\n";
                break;
            default:
                if (c == '\t' || !IsControl(c)) {
                    escaped += c;
                }
                break;
        }
    }
    return escaped;
}

std::string ContentUri(const std::string& uri) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(uri.size());
    for (const char c : uri) {
        if (IsControl(c) || c == ' ') {
            const auto value = static_cast<uint8_t>(c);
            result += '%';
            result += kHex[value >> 4];
            result += kHex[value & 0x0F];
        } else {
            result += c;
        }
    }
    return result;
}

void AppendContentLine(std::string* out, const std::string& name, const std::string& value) {
    const std::string line = name + ":" + value;
    size_t at = 0;
    bool first = true;
    while (at < line.size()) {
        // A continuation line's leading blank counts toward its length.
        const size_t room = first ? kContentLineOctets : kContentLineOctets - 1;
        size_t end = at + room;
        if (end >= line.size()) {
            end = line.size();
        } else {
            while (end > at && IsContinuationByte(line[end])) {
                --end;
            }
            if (end == at) {  // not UTF-8: cut where the octets run out
                end = at + room;
            }
        }
        if (!first) {
            *out += ' ';
        }
        out->append(line, at, end - at);
        *out += "\r\n";
        at = end;
        first = false;
    }
}

}  // namespace harvest
