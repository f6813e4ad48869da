#include "domain/vcard_writer.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "common/string_util.h"
#include "domain/content_line.h"

namespace harvest {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, both 00:00:00 UTC.
constexpr double kEpoch2001Offset = 978307200.0;

enum class ValueKind { kTel, kEmail, kUrl, kOther };

// How an address book label is written: the TYPE values it names, and whether the label
// is kept beside them (it says more than the types do).
struct LabelTypes {
    const char* label;  // lower case
    const char* types;  // "" for none
    bool keepLabel;
};

const LabelTypes kTelLabels[] = {
    {"mobile", "CELL", false}, {"iphone", "CELL", true},       {"home", "HOME", false},
    {"work", "WORK", false},   {"homefax", "HOME,FAX", false}, {"workfax", "WORK,FAX", false},
    {"otherfax", "FAX", true}, {"pager", "PAGER", false},
};
const LabelTypes kEmailLabels[] = {
    {"home", "INTERNET,HOME", false},
    {"work", "INTERNET,WORK", false},
};
const LabelTypes kUrlLabels[] = {
    {"home", "HOME", false},
    {"work", "WORK", false},
};
// Labels that only phone numbers carry in the address book.
const char* const kPhoneOnlyLabels[] = {"mobile",  "iphone",   "main", "homefax",
                                        "workfax", "otherfax", "pager"};

std::string Lower(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool LooksLikePhoneNumber(const std::string& value) {
    int digits = 0;
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isdigit(u)) {
            ++digits;
        } else if (!std::isalpha(u) && std::string(" +-().#*/").find(c) == std::string::npos) {
            return false;
        }
    }
    return digits >= 3;
}

ValueKind KindOf(const std::string& label, const std::string& value, int32_t property) {
    // What the address book says the value is comes before its shape.
    switch (property) {
        case kPropertyPhone:
            return ValueKind::kTel;
        case kPropertyEmail:
            return ValueKind::kEmail;
        case kPropertyUrl:
            return ValueKind::kUrl;
        default:
            break;
    }
    const std::string lowerValue = Lower(value);
    if (StartsWith(lowerValue, "http://") || StartsWith(lowerValue, "https://") ||
        StartsWith(lowerValue, "ftp://") || StartsWith(lowerValue, "www.")) {
        return ValueKind::kUrl;
    }
    if (value.find('@') != std::string::npos && value.find(' ') == std::string::npos &&
        value.find("://") == std::string::npos) {
        return ValueKind::kEmail;
    }
    const std::string lowerLabel = Lower(label);
    for (const char* phoneLabel : kPhoneOnlyLabels) {
        if (lowerLabel == phoneLabel) {
            return ValueKind::kTel;
        }
    }
    if (lowerLabel == "homepage") {
        return ValueKind::kUrl;
    }
    // Dates are stored as numbers, which would pass for phone numbers.
    if (lowerLabel != "anniversary" && LooksLikePhoneNumber(value)) {
        return ValueKind::kTel;
    }
    return ValueKind::kOther;
}

template <size_t N>
const LabelTypes* FindLabel(const LabelTypes (&table)[N], const std::string& label) {
    const std::string lower = Lower(label);
    for (const LabelTypes& row : table) {
        if (lower == row.label) {
            return &row;
        }
    }
    return nullptr;
}

void AppendValue(std::string* card, int* item, const std::string& label, const std::string& value,
                 int32_t property) {
    const ValueKind kind = KindOf(label, value, property);
    const LabelTypes* types = nullptr;
    std::string name;
    std::string written;
    switch (kind) {
        case ValueKind::kTel:
            name = "TEL";
            types = FindLabel(kTelLabels, label);
            written = EscapeContentText(value);
            break;
        case ValueKind::kEmail:
            name = "EMAIL";
            types = FindLabel(kEmailLabels, label);
            written = EscapeContentText(value);
            break;
        case ValueKind::kUrl:
            name = "URL";
            types = FindLabel(kUrlLabels, label);
            // Escaped as a text too: readers of cards split a URL at a bare comma.
            written = EscapeContentText(ContentUri(value));
            break;
        case ValueKind::kOther:
            name = "X-VALUE";
            written = EscapeContentText(value);
            break;
    }
    std::string typeList = types != nullptr ? types->types : "";
    if (kind == ValueKind::kEmail && typeList.empty()) {
        typeList = "INTERNET";
    }
    if (!typeList.empty()) {
        name += ";TYPE=" + typeList;
    }
    // A value with no label, or one whose types say all of it, needs no item label.
    if (label.empty() || (types != nullptr && !types->keepLabel)) {
        AppendContentLine(card, name, written);
        return;
    }
    const std::string group = "item" + std::to_string(++*item) + ".";
    AppendContentLine(card, group + name, written);
    AppendContentLine(card, group + "X-ABLabel", EscapeContentText(label));
}

// "Given Names;Family" of a name held as one text: the last word is the family name.
std::string StructuredName(const std::string& name) {
    std::string trimmed = name;
    while (!trimmed.empty() && trimmed.back() == ' ') {
        trimmed.pop_back();
    }
    const size_t start = trimmed.find_first_not_of(' ');
    trimmed = start == std::string::npos ? std::string() : trimmed.substr(start);
    const size_t blank = trimmed.rfind(' ');
    if (blank == std::string::npos) {
        return ";" + EscapeContentText(trimmed) + ";;;";
    }
    std::string given = trimmed.substr(0, blank);
    while (!given.empty() && given.back() == ' ') {
        given.pop_back();
    }
    return EscapeContentText(trimmed.substr(blank + 1)) + ";" + EscapeContentText(given) + ";;;";
}

void AppendCard(std::string* out, const Contact& contact) {
    const std::string name = StringUtil::ToUtf8(contact.name);
    const std::string organization = StringUtil::ToUtf8(contact.organization);
    const std::string department = StringUtil::ToUtf8(contact.department);
    const std::string nickName = StringUtil::ToUtf8(contact.nickName);
    std::string shown = name;
    if (shown.find_first_not_of(' ') == std::string::npos) {
        shown = !organization.empty() ? organization : nickName;
    }
    *out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    AppendContentLine(out, "N", StructuredName(name));
    AppendContentLine(out, "FN", EscapeContentText(shown));
    if (!nickName.empty()) {
        AppendContentLine(out, "NICKNAME", EscapeContentText(nickName));
    }
    if (!organization.empty() || !department.empty()) {
        std::string org = EscapeContentText(organization);
        if (!department.empty()) {
            org += ";" + EscapeContentText(department);
        }
        AppendContentLine(out, "ORG", org);
    }
    const std::string title = StringUtil::ToUtf8(contact.jobTitle);
    if (!title.empty()) {
        AppendContentLine(out, "TITLE", EscapeContentText(title));
    }
    const std::string birthday = VCardBirthday(StringUtil::ToUtf8(contact.birthday));
    if (!birthday.empty()) {
        AppendContentLine(out, "BDAY", birthday);
    }
    const std::string note = StringUtil::ToUtf8(contact.note);
    if (!note.empty()) {
        AppendContentLine(out, "NOTE", EscapeContentText(note));
    }
    int item = 0;
    for (const LabeledValue& property : contact.properties) {
        const std::string value = StringUtil::ToUtf8(property.value);
        if (!value.empty()) {
            AppendValue(out, &item, StringUtil::ToUtf8(property.label), value, property.property);
        }
    }
    *out += "END:VCARD\r\n";
}

bool IsDigits(const std::string& text, size_t at, size_t count) {
    for (size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string VCardBirthday(const std::string& stored) {
    if (stored.size() >= 10 && IsDigits(stored, 0, 4) && stored[4] == '-' &&
        IsDigits(stored, 5, 2) && stored[7] == '-' && IsDigits(stored, 8, 2)) {
        // Only a day of the calendar: "1980-02-30" is no date.
        struct tm day {};
        day.tm_year = std::stoi(stored.substr(0, 4)) - 1900;
        day.tm_mon = std::stoi(stored.substr(5, 2)) - 1;
        day.tm_mday = std::stoi(stored.substr(8, 2));
        day.tm_hour = 12;
        struct tm check = day;
        const time_t moment = timegm(&check);
        struct tm back {};
        const bool real = day.tm_mon >= 0 && day.tm_mon < 12 && gmtime_r(&moment, &back) &&
                          back.tm_mday == day.tm_mday && back.tm_mon == day.tm_mon;
        return real ? stored.substr(0, 10) : std::string();
    }
    if (stored.empty()) {
        return std::string();
    }
    char* end = nullptr;
    const double seconds = std::strtod(stored.c_str(), &end);
    // About 29,000 years either side: far beyond any birthday, well inside time_t.
    if (end == stored.c_str() || *end != '\0' || !std::isfinite(seconds) ||
        std::fabs(seconds) > 1e12) {
        return std::string();
    }
    const auto moment = static_cast<time_t>(std::floor(seconds + kEpoch2001Offset));
    struct tm date {};
    if (gmtime_r(&moment, &date) == nullptr || date.tm_year + 1900 < 1 ||
        date.tm_year + 1900 > 9999) {
        return std::string();
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.tm_year + 1900, date.tm_mon + 1,
                  date.tm_mday);
    return text;
}

std::string VCardText(const std::vector<const Contact*>& contacts) {
    StringSink out;
    WriteVCards(contacts, out);
    return out.Text();
}

void WriteVCards(const std::vector<const Contact*>& contacts, TextSink& out) {
    std::string card;
    card.reserve(4096);
    for (const Contact* contact : contacts) {
        if (contact != nullptr) {
            card.clear();
            AppendCard(&card, *contact);
            out.Append(card);
        }
    }
}

}  // namespace harvest
