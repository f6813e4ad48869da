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
    bool quoted = !field.empty() && (field.front() == ' ' || field.back() == ' ');
    for (size_t i = 0; !quoted && i < field.size(); ++i) {
        const char c = field[i];
        quoted = c == ',' || c == '"' || c == '\r' || c == '\n';
    }
    if (!quoted) {
        *out += field;
        return;
    }
    *out += '"';
    // Each run up to and with a quote goes over whole, the quote doubled.
    size_t at = 0;
    for (size_t quote = field.find('"'); quote != std::string::npos;
         quote = field.find('"', at)) {
        out->append(field, at, quote + 1 - at);
        *out += '"';
        at = quote + 1;
    }
    out->append(field, at, std::string::npos);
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

// Where the validator's copy of the bytes goes: nowhere, so that checking a text allocates
// nothing.
struct Discarded {
    using Ch = char;
    void Put(char) {}
    void Flush() {}
};

bool IsUtf8(const std::string& text) {
    Discarded ignored;
    size_t at = 0;
    while (at < text.size()) {
        // A run of ASCII needs no decoder.
        while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
        }
        if (at == text.size()) {
            break;
        }
        rapidjson::StringStream stream(text.c_str() + at);
        if (!rapidjson::UTF8<>::Validate(stream, ignored)) {
            return false;
        }
        at += static_cast<size_t>(stream.Tell());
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
    if (IsUtf8(text)) {
        writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        return;
    }
    const std::string valid = ValidUtf8(text);
    writer.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
}

}  // namespace

std::string CsvText(const std::vector<std::string>& titles, const TextRows& rows) {
    StringSink out;
    WriteCsv(titles, rows, out);
    return out.Text();
}

void WriteCsv(const std::vector<std::string>& titles, const TextRows& rows, TextSink& out) {
    const size_t width = Width(titles, rows);
    // Each record is made in one reused text and then handed to the sink.
    std::string record;
    AppendCsvRecord(&record, titles, width);
    out.Append(record);
    for (const auto& row : rows) {
        record.clear();
        AppendCsvRecord(&record, row, width);
        out.Append(record);
    }
}

std::string JsonText(const std::vector<std::string>& titles, const TextRows& rows) {
    StringSink out;
    WriteJson(titles, rows, out);
    return out.Text();
}

void WriteJson(const std::vector<std::string>& titles, const TextRows& rows, TextSink& out) {
    const size_t width = Width(titles, rows);
    const std::vector<std::string> keys = Keys(titles, width);
    // One buffer for every object: each is written whole and handed to the sink, then the
    // writer starts anew.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    static const std::string kEmpty;
    out.Put('[');
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) {
            buffer.Put(',');
        }
        buffer.Put('\n');
        writer.Reset(buffer);
        writer.StartObject();
        for (size_t i = 0; i < width; ++i) {
            writer.String(keys[i].data(), static_cast<rapidjson::SizeType>(keys[i].size()));
            WriteString(writer, i < rows[r].size() ? rows[r][i] : kEmpty);
        }
        writer.EndObject();
        out.Append(buffer.GetString(), buffer.GetSize());
        buffer.Clear();
    }
    if (!rows.empty()) {
        out.Put('\n');
    }
    out.Append("]\n", 2);
}

}  // namespace harvest
