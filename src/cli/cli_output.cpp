#include "cli/cli_output.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "common/string_util.h"

namespace cli {

namespace {

// The widest a cell of a table gets, in characters.
constexpr size_t kCellLimit = 48;
// Seconds between 1970-01-01 and 2001-01-01, where property-list dates count from.
constexpr int64_t kEpoch2001 = 978307200;

wxString CellText(const wxString& text) {
    wxString cell;
    for (wxUniChar c : text) {
        cell += (c == '\n' || c == '\r' || c == '\t') ? wxUniChar(' ') : c;
    }
    if (cell.length() > kCellLimit) {
        cell = cell.Left(kCellLimit - 1) + wxString::FromUTF8("\xE2\x80\xA6");
    }
    return cell;
}

using JsonWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

void WriteText(JsonWriter& json, const char* text, bool key) {
    // A round trip through the wide form turns bytes that are no UTF-8 into U+FFFD.
    const std::string valid = StringUtil::ToUtf8(StringUtil::FromUtf8(text));
    const auto size = static_cast<rapidjson::SizeType>(valid.size());
    if (key) {
        json.Key(valid.c_str(), size, true);
    } else {
        json.String(valid.c_str(), size, true);
    }
}

std::string Base64(const char* bytes, uint64_t size) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (uint64_t i = 0; i < size; i += 3) {
        const auto at = [&](uint64_t n) -> unsigned {
            return n < size ? static_cast<unsigned char>(bytes[n]) : 0u;
        };
        const unsigned block = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out += digits[(block >> 18) & 63];
        out += digits[(block >> 12) & 63];
        out += i + 1 < size ? digits[(block >> 6) & 63] : '=';
        out += i + 2 < size ? digits[block & 63] : '=';
    }
    return out;
}

void WriteNode(JsonWriter& json, plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            json.StartObject();
            plist_dict_iter iterator = nullptr;
            plist_dict_new_iter(node, &iterator);
            while (iterator != nullptr) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, iterator, &key, &value);
                if (key == nullptr) {
                    break;
                }
                WriteText(json, key, true);
                std::free(key);
                WriteNode(json, value);
            }
            std::free(iterator);
            json.EndObject();
            break;
        }
        case PLIST_ARRAY: {
            json.StartArray();
            const uint32_t size = plist_array_get_size(node);
            for (uint32_t i = 0; i < size; ++i) {
                WriteNode(json, plist_array_get_item(node, i));
            }
            json.EndArray();
            break;
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            char* text = nullptr;
            if (plist_get_node_type(node) == PLIST_STRING) {
                plist_get_string_val(node, &text);
            } else {
                plist_get_key_val(node, &text);
            }
            WriteText(json, text != nullptr ? text : "", false);
            std::free(text);
            break;
        }
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            json.Bool(value != 0);
            break;
        }
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // The reader stores negative numbers in the same node, as two's complement.
            if (value > static_cast<uint64_t>(INT64_MAX)) {
                json.Int64(static_cast<int64_t>(value));
            } else {
                json.Uint64(value);
            }
            break;
        }
        case PLIST_UID: {
            uint64_t value = 0;
            plist_get_uid_val(node, &value);
            json.Uint64(value);
            break;
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            if (std::isfinite(value)) {
                json.Double(value);
            } else {
                json.Null();
            }
            break;
        }
        case PLIST_DATE: {
            int32_t seconds = 0;
            int32_t microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
            const time_t moment = static_cast<time_t>(seconds + kEpoch2001);
            struct tm utc {};
            char text[64] = "";
            if (gmtime_r(&moment, &utc) != nullptr) {
                std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
            }
            json.String(text);
            break;
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            uint64_t size = 0;
            plist_get_data_val(node, &bytes, &size);
            const std::string text = Base64(bytes, bytes != nullptr ? size : 0);
            std::free(bytes);
            json.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
            break;
        }
        default:
            json.Null();
            break;
    }
}

}  // namespace

std::string TableText(const std::vector<wxString>& titles,
                      const std::vector<std::vector<wxString>>& rows) {
    std::vector<std::vector<wxString>> lines;
    lines.push_back({});
    for (const wxString& title : titles) {
        lines.back().push_back(CellText(title));
    }
    for (const auto& row : rows) {
        lines.push_back({});
        for (size_t c = 0; c < titles.size(); ++c) {
            lines.back().push_back(c < row.size() ? CellText(row[c]) : wxString());
        }
    }
    std::vector<size_t> widths(titles.size(), 0);
    for (const auto& line : lines) {
        for (size_t c = 0; c < line.size(); ++c) {
            widths[c] = std::max(widths[c], line[c].length());
        }
    }
    std::string out;
    for (const auto& line : lines) {
        wxString text;
        for (size_t c = 0; c < line.size(); ++c) {
            text += line[c];
            if (c + 1 < line.size()) {
                text += wxString(' ', widths[c] - line[c].length() + 2);
            }
        }
        out += StringUtil::ToUtf8(text) + "\n";
    }
    return out;
}

std::string PlistJson(plist_t tree) {
    rapidjson::StringBuffer buffer;
    JsonWriter json(buffer);
    json.SetIndent(' ', 2);
    if (tree == nullptr) {
        json.StartArray();
        json.EndArray();
    } else {
        WriteNode(json, tree);
    }
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace cli
