#include "domain/table_writers.h"

#include <algorithm>
#include <set>

#include <rapidjson/encodings.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "common/string_util.h"

namespace harvest {

namespace {

size_t Width(const std::vector<std::string>& titles, const TextRows& rows) {
    size_t width = titles.size();
    for (const auto& row : rows) {
        width = std::max(width, row.size());
    }
    return width;
}

void AppendCsvField(std::string* out, const std::string& field) {
    const bool quoted = field.find_first_of(",\"\r\n") != std::string::npos ||
                        (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!quoted) {
        *out += field;
        return;
    }
    *out += '"';
    for (const char c : field) {
        if (c == '"') {
            *out += '"';
        }
        *out += c;
    }
    *out += '"';
}

void AppendCsvRecord(std::string* out, const std::vector<std::string>& fields, size_t width) {
    static const std::string kEmpty;
    for (size_t i = 0; i < width; ++i) {
        if (i > 0) {
            *out += ',';
        }
        AppendCsvField(out, i < fields.size() ? fields[i] : kEmpty);
    }
    *out += "\r\n";
}

bool IsUtf8(const std::string& text) {
    rapidjson::StringStream stream(text.c_str());
    rapidjson::StringBuffer ignored;
    while (static_cast<size_t>(stream.Tell()) < text.size()) {
        if (!rapidjson::UTF8<>::Validate(stream, ignored)) {
            return false;
        }
    }
    return true;
}

std::string ValidUtf8(const std::string& text) {
    return IsUtf8(text) ? text : StringUtil::ToUtf8(StringUtil::FromUtf8(text));
}

// The keys of the columns: the titles, made unique.
std::vector<std::string> Keys(const std::vector<std::string>& titles, size_t width) {
    std::vector<std::string> keys;
    std::set<std::string> used;
    for (size_t i = 0; i < width; ++i) {
        std::string base = i < titles.size() ? ValidUtf8(titles[i]) : std::string();
        if (base.empty()) {
            base = "Column " + std::to_string(i + 1);
        }
        std::string key = base;
        for (int n = 2; !used.insert(key).second; ++n) {
            key = base + " (" + std::to_string(n) + ")";
        }
        keys.push_back(key);
    }
    return keys;
}

void WriteString(rapidjson::Writer<rapidjson::StringBuffer>& writer, const std::string& text) {
    const std::string valid = ValidUtf8(text);
    writer.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
}

}  // namespace

std::string CsvText(const std::vector<std::string>& titles, const TextRows& rows) {
    const size_t width = Width(titles, rows);
    std::string out;
    AppendCsvRecord(&out, titles, width);
    for (const auto& row : rows) {
        AppendCsvRecord(&out, row, width);
    }
    return out;
}

std::string JsonText(const std::vector<std::string>& titles, const TextRows& rows) {
    const size_t width = Width(titles, rows);
    const std::vector<std::string> keys = Keys(titles, width);
    std::string out = "[";
    static const std::string kEmpty;
    for (size_t r = 0; r < rows.size(); ++r) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        for (size_t i = 0; i < width; ++i) {
            WriteString(writer, keys[i]);
            WriteString(writer, i < rows[r].size() ? rows[r][i] : kEmpty);
        }
        writer.EndObject();
        out += r == 0 ? "\n" : ",\n";
        out.append(buffer.GetString(), buffer.GetSize());
    }
    out += rows.empty() ? "]\n" : "\n]\n";
    return out;
}

}  // namespace harvest
