#include "domain/recovery_page.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <wx/intl.h>

#include "domain/domain_export.h"
#include "domain/kind_texts.h"
#include "domain/recovery_run.h"

namespace harvest {

namespace {

// The page's data goes straight from the records into the text, no document built first.
// The writer's buffer goes into the page's text piece by piece with every "<" written as \u003c (as
// HtmlSafeJsonStream does), so that no text can end the page's script block: "<" only ever
// occurs inside the strings.
using PageWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// What the writer's buffer holds goes into `out` in the page's form; the buffer is emptied,
// and the writer goes on where it was.
constexpr size_t kSpillBytes = 64 * 1024;

void SpillHtmlSafe(rapidjson::StringBuffer& buffer, TextSink& out) {
    const char* text = buffer.GetString();
    const size_t size = buffer.GetSize();
    size_t at = 0;
    while (at < size) {
        const void* found = std::memchr(text + at, '<', size - at);
        const size_t end = found == nullptr ? size : static_cast<size_t>(
                                                         static_cast<const char*>(found) - text);
        out.Append(text + at, end - at);
        if (end < size) {
            out.Append("\\u003c", 6);
        }
        at = end + 1;
    }
    buffer.Clear();
}

void Key(PageWriter& writer, const char* key) {
    writer.Key(key, static_cast<rapidjson::SizeType>(std::char_traits<char>::length(key)));
}

void Text(PageWriter& writer, const std::string& text) {
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The digits of a phone number, the last nine of them: "+49 (30) 1234-5678" and
// "030 12345678" find each other.
std::string PhoneKey(const std::string& value) {
    std::string digits;
    for (char c : value) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    return digits.size() > 9 ? digits.substr(digits.size() - 9) : digits;
}

std::string AddressKey(const std::string& value) {
    return value.find('@') != std::string::npos ? Lower(value) : PhoneKey(value);
}

bool LooksLikePhoneNumber(const std::string& value) {
    int digits = 0;
    for (char c : value) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (std::string(" +-().,/#*pw").find(c) == std::string::npos) {
            return false;
        }
    }
    return digits >= 3;
}

std::string Lookup(const RecoveryTask& task, const char* english) {
    for (const auto& text : task.texts) {
        if (text.first == english) {
            return text.second;
        }
    }
    return english;
}

void AddTexts(PageWriter& writer, const PageContext& context) {
    Key(writer, "texts");
    writer.StartObject();
    for (const char* english : RecoveryPage::Texts()) {
        Key(writer, english);
        Text(writer, context.task != nullptr ? Lookup(*context.task, english) : english);
    }
    writer.EndObject();
    Key(writer, "lang");
    Text(writer, context.task != nullptr ? context.task->language : "en");
}

// The key of a value of the address book, as AddressKey gives it: a number's digits are
// taken from its characters as they are (a digit is one byte in UTF-8, and no byte of
// another character is one), so that only an e-mail address is converted. Without `emails`
// an e-mail address gives no key.
std::string ValueKey(const wxString& value, bool emails = true) {
    if (value.Find('@') != wxNOT_FOUND) {
        return emails ? AddressKey(Utf8(value)) : std::string();
    }
    std::string digits;
    for (const wxUniChar c : value) {
        const auto code = c.GetValue();
        if (code >= '0' && code <= '9') {
            digits += static_cast<char>(code);
        }
    }
    return digits.size() > 9 ? digits.substr(digits.size() - 9) : digits;
}

// The address book as address key to name, made once per recovered kind; with `wanted`,
// only the keys in it (the first contact of a key still wins).
NameIndex IndexNames(const RecordList* contacts,
                     const std::unordered_set<std::string>* wanted = nullptr) {
    NameIndex names;
    if (contacts == nullptr) {
        return names;
    }
    names.reserve(wanted != nullptr ? wanted->size() : contacts->Size() * 2);
    // A number's key holds only digits: when no wanted key is an e-mail address, no e-mail
    // address of the book can be one.
    bool emails = wanted == nullptr;
    if (wanted != nullptr) {
        for (const std::string& key : *wanted) {
            if (key.find('@') != std::string::npos) {
                emails = true;
                break;
            }
        }
    }
    for (size_t i = 0; i < contacts->Size(); ++i) {
        const Contact* contact = contacts->Get<Contact>(i);
        if (contact == nullptr || contact->name.empty()) {
            continue;
        }
        std::string name;
        for (const LabeledValue& value : contact->properties) {
            std::string key = ValueKey(value.value, emails);
            if (key.empty() || (wanted != nullptr && wanted->count(key) == 0) ||
                names.count(key) != 0) {
                continue;
            }
            if (name.empty()) {
                name = Utf8(contact->name);
            }
            names.emplace(std::move(key), name);
        }
    }
    return names;
}

std::string Named(const NameIndex& names, const std::string& address) {
    const auto found = names.find(AddressKey(address));
    return found != names.end() ? found->second : address;
}

bool IsPicture(const MessageAttachment& attachment) {
    if (attachment.mimeType.StartsWith("image/")) {
        return true;
    }
    const wxString name = attachment.fileName.Lower();
    for (const char* extension : {".jpg", ".jpeg", ".png", ".gif", ".heic", ".webp"}) {
        if (name.EndsWith(extension)) {
            return true;
        }
    }
    return false;
}

void ConversationJson(const PageContext& context, int* failed, TextSink& out) {
    rapidjson::StringBuffer buffer(nullptr, 2 * kSpillBytes);
    PageWriter writer(buffer);
    writer.StartObject();
    AddTexts(writer, context);
    NameIndex made;
    if (context.names == nullptr) {
        made = IndexNames(context.task != nullptr ? context.task->contacts.get() : nullptr);
    }
    const NameIndex& names = context.names != nullptr ? *context.names : made;
    Key(writer, "threads");
    writer.StartArray();
    const RecoveryPart& part = *context.part;
    for (int32_t index : part.indices) {
        const Sms* thread = part.records && index >= 0
                                ? part.records->Get<Sms>(static_cast<size_t>(index))
                                : nullptr;
        if (thread == nullptr) {
            ++*failed;
            continue;
        }
        writer.StartObject();
        const std::string address = Utf8(thread->phone);
        std::string name = Utf8(thread->another);
        if (name.empty()) {
            name = Named(names, address);
        }
        Key(writer, "name");
        Text(writer, name);
        Key(writer, "address");
        Text(writer, address);
        Key(writer, "group");
        writer.Bool(thread->members.size() > 1);
        Key(writer, "members");
        writer.StartArray();
        for (const wxString& member : thread->members) {
            const std::string memberAddress = Utf8(member);
            const std::string memberName = Named(names, memberAddress);
            Text(writer, memberName == memberAddress ? memberAddress
                                                     : memberName + " (" + memberAddress + ")");
        }
        writer.EndArray();
        Key(writer, "messages");
        writer.StartArray();
        for (const auto& message : thread->messages) {
            writer.StartObject();
            Key(writer, "date");
            Text(writer, Utf8(message->date));
            Key(writer, "sent");
            writer.Bool(message->type != 0);
            const std::string sender = Utf8(message->sender);
            if (message->type == 0 && !sender.empty()) {
                Key(writer, "from");
                Text(writer, Named(names, sender));
            }
            Key(writer, "text");
            Text(writer, Utf8(message->text));
            if (!message->service.empty()) {
                Key(writer, "service");
                Text(writer, Utf8(message->service));
            }
            if (!message->attachments.empty()) {
                Key(writer, "files");
                writer.StartArray();
                for (const MessageAttachment& attachment : message->attachments) {
                    MediaFile file{attachment.path, attachment.fileName, "MediaDomain",
                                   attachment.sourcePath, attachment.modified};
                    const std::string copy = context.copy ? context.copy(file) : std::string();
                    writer.StartObject();
                    Key(writer, "name");
                    Text(writer, Utf8(attachment.fileName));
                    Key(writer, "file");
                    Text(writer, copy);
                    Key(writer, "picture");
                    writer.Bool(IsPicture(attachment));
                    writer.EndObject();
                }
                writer.EndArray();
            }
            writer.EndObject();
        }
        writer.EndArray();
        writer.EndObject();
        if (buffer.GetSize() >= kSpillBytes) {
            SpillHtmlSafe(buffer, out);
        }
    }
    writer.EndArray();
    writer.EndObject();
    SpillHtmlSafe(buffer, out);
}

void TableJson(const PageContext& context, const KindRow& kind, int* failed, TextSink& out) {
    const RecoveryPart& part = *context.part;
    const PageRecovery& page = *kind.page;
    PartRows made;
    if (context.rows == nullptr) {
        made = RecoveryPage::Rows(part, kind);
    }
    const PartRows& rows = context.rows != nullptr ? *context.rows : made;
    *failed += rows.failed;
    const ExportTable& table = rows.rows;
    rapidjson::StringBuffer buffer(nullptr, 2 * kSpillBytes);
    PageWriter writer(buffer);
    writer.StartObject();
    AddTexts(writer, context);
    Key(writer, "columns");
    writer.StartArray();
    for (size_t c = 0; c < page.columns.size(); ++c) {
        Text(writer, c < part.columnTitles.size() ? part.columnTitles[c]
                                                  : std::string(page.columns[c]));
    }
    writer.EndArray();
    if (page.linkColumn >= 0) {
        Key(writer, "links");
        writer.Int(page.linkColumn);
    }
    Key(writer, "rows");
    writer.StartArray();
    for (const auto& row : table) {
        writer.StartArray();
        for (const std::string& cell : row) {
            Text(writer, cell);
        }
        writer.EndArray();
        if (buffer.GetSize() >= kSpillBytes) {
            SpillHtmlSafe(buffer, out);
        }
    }
    writer.EndArray();
    writer.EndObject();
    SpillHtmlSafe(buffer, out);
}

// Decodes the character reference at `at` ("&amp;", "&#233;", "&#x1F600;"); false when
// there is none, and `at` stays.
bool DecodeReference(const std::string& text, size_t* at, std::string* out) {
    const size_t end = text.find(';', *at);
    if (end == std::string::npos || end - *at > 10) {
        return false;
    }
    const std::string name = text.substr(*at + 1, end - *at - 1);
    static const std::map<std::string, std::string> named = {{"amp", "&"},  {"lt", "<"},
                                                             {"gt", ">"},   {"quot", "\""},
                                                             {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
    const auto found = named.find(name);
    if (found != named.end()) {
        *out += found->second;
        *at = end + 1;
        return true;
    }
    if (name.size() < 2 || name[0] != '#') {
        return false;
    }
    char* stop = nullptr;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const unsigned long code = std::strtoul(name.c_str() + (hex ? 2 : 1), &stop, hex ? 16 : 10);
    if (stop == nullptr || *stop != '\0' || code == 0 || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF)) {
        return false;
    }
    *out += Utf8(wxString(wxUniChar(static_cast<wxUint32>(code))));
    *at = end + 1;
    return true;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `text` at `at` starts with `lowerWord`, in any case.
bool StartsWithFolded(const std::string& text, size_t at, const char* lowerWord) {
    for (; *lowerWord != '\0'; ++lowerWord, ++at) {
        if (at >= text.size() || LowerAscii(text[at]) != *lowerWord) {
            return false;
        }
    }
    return true;
}

// Whether one of the tags of a formatted note starts in the first 4 KB.
bool LooksLikeMarkup(const std::string& text) {
    const size_t limit = std::min<size_t>(text.size(), 4096);
    for (size_t at = text.find('<'); at != std::string::npos && at < limit;
         at = text.find('<', at + 1)) {
        for (const char* tag : {"<div", "<br", "<p>", "<p ", "<html", "<body", "<span", "<ul",
                                "<ol"}) {
            // The tag counts only when all of it lies in the first 4 KB.
            const size_t length = std::char_traits<char>::length(tag);
            if (at + length <= limit && StartsWithFolded(text, at, tag)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

const std::vector<const char*>& RecoveryPage::Texts() {
    static const std::vector<const char*> texts = {
        wxTRANSLATE("Filter rows"),
        wxTRANSLATE("Print"),
        wxTRANSLATE("Sort by this column"),
        wxTRANSLATE("Show more rows"),
        wxTRANSLATE("This page holds no items."),
        wxTRANSLATE("No row matches the filter."),
        wxTRANSLATE("%s of %s match"),
        wxTRANSLATE("showing the first %s of %s"),
        wxTRANSLATE("%s items"),
        wxTRANSLATE("All conversations"),
        wxTRANSLATE("Filter messages"),
        wxTRANSLATE("Members"),
        wxTRANSLATE("Me"),
        wxTRANSLATE("Missing in the backup"),
        wxTRANSLATE("Page %s of %s"),
    };
    return texts;
}

std::string RecoveryPage::Json(const PageContext& context, const KindRow& kind, int* failed) {
    StringSink out;
    WriteJson(context, kind, failed, out);
    return out.Text();
}

void RecoveryPage::WriteJson(const PageContext& context, const KindRow& kind, int* failed,
                             TextSink& out) {
    int ignored = 0;
    int* count = failed != nullptr ? failed : &ignored;
    if (context.part == nullptr) {
        out.Append("{}", 2);
    } else if (kind.code == kKindMessages) {
        ConversationJson(context, count, out);
    } else if (kind.page == nullptr) {
        out.Append("{}", 2);
    } else {
        TableJson(context, kind, count, out);
    }
}

std::string RecoveryPage::PlainText(const std::string& markup) {
    if (!LooksLikeMarkup(markup)) {
        return markup;
    }
    std::string out;
    out.reserve(markup.size());
    size_t at = 0;
    while (at < markup.size()) {
        // Ordinary text up to the next tag, reference or carriage return goes over whole.
        size_t plain = at;
        while (plain < markup.size() && markup[plain] != '<' && markup[plain] != '&' &&
               markup[plain] != '\r') {
            ++plain;
        }
        out.append(markup, at, plain - at);
        at = plain;
        if (at >= markup.size()) {
            break;
        }
        const char c = markup[at];
        if (c == '<') {
            const size_t end = markup.find('>', at);
            if (end == std::string::npos) {
                break;  // an unclosed tag ends the text
            }
            // The tag's first 16 characters, lower case, without the "/" of a closing tag.
            const size_t length = std::min<size_t>(end - at - 1, 16);
            size_t from = at + 1;
            const bool closing = length > 0 && markup[from] == '/';
            const size_t stop = at + 1 + length;
            if (closing) {
                ++from;
            }
            size_t nameEnd = from;
            static const char kNameEnds[] = " \t\n/>";
            while (nameEnd < stop &&
                   std::memchr(kNameEnds, markup[nameEnd], sizeof kNameEnds - 1) == nullptr) {
                ++nameEnd;
            }
            char lowered[16];
            for (size_t i = from; i < nameEnd; ++i) {
                lowered[i - from] = LowerAscii(markup[i]);
            }
            const std::string_view name(lowered, nameEnd - from);
            const auto is = [&name](std::string_view word) { return name == word; };
            const bool block =
                is("div") || is("p") || is("li") || is("tr") || is("h1") || is("h2") || is("h3");
            if (is("br") || (block && closing)) {
                out += '\n';
            } else if (block && !out.empty() && out.back() != '\n') {
                out += '\n';
            }
            at = end + 1;
        } else if (c == '&' && DecodeReference(markup, &at, &out)) {
            continue;
        } else {
            if (c != '\r') {
                out += c;
            }
            ++at;
        }
    }
    // Block ends give one break each; the last one ends nothing.
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

bool RecoveryPage::IsPhoneNumber(const std::string& value) {
    return LooksLikePhoneNumber(value);
}

PartRows RecoveryPage::Rows(const RecoveryPart& part, const KindRow& kind) {
    PartRows rows;
    if (kind.page == nullptr) {
        return rows;
    }
    rows.rows.reserve(part.indices.size());
    int id = 0;
    for (int32_t index : part.indices) {
        ++id;
        const TavBase* record =
            part.records && index >= 0 ? part.records->At(static_cast<size_t>(index)) : nullptr;
        const size_t before = rows.rows.size();
        if (record == nullptr || !kind.page->rows(rows.rows, record, id)) {
            ++rows.failed;
        }
        for (size_t r = before; r < rows.rows.size(); ++r) {
            for (const std::string& cell : rows.rows[r]) {
                rows.bytes += cell.size() + 3;
            }
        }
    }
    return rows;
}

NameIndex RecoveryPage::Names(const RecordList* contacts) {
    return IndexNames(contacts);
}

NameIndex RecoveryPage::NamesFor(const RecordList* contacts, const RecoveryPart& part) {
    std::unordered_set<std::string> wanted;
    const auto want = [&wanted](const wxString& address) {
        std::string key = ValueKey(address);
        if (!key.empty()) {
            wanted.insert(std::move(key));
        }
    };
    for (int32_t index : part.indices) {
        const Sms* thread = part.records && index >= 0
                                ? part.records->Get<Sms>(static_cast<size_t>(index))
                                : nullptr;
        if (thread == nullptr) {
            continue;
        }
        want(thread->phone);
        for (const wxString& member : thread->members) {
            want(member);
        }
        for (const auto& message : thread->messages) {
            want(message->sender);
        }
    }
    return IndexNames(contacts, &wanted);
}

std::string RecoveryPage::NameIn(const NameIndex& names, const std::string& address) {
    return Named(names, address);
}

std::string RecoveryPage::NameOf(const RecordList* contacts, const std::string& address) {
    return Named(IndexNames(contacts), address);
}

std::function<std::string(const std::string&)> RecoveryPage::NameLookup(
    const RecordList* contacts) {
    auto names = std::make_shared<const NameIndex>(IndexNames(contacts));
    return [names](const std::string& address) { return Named(*names, address); };
}

}  // namespace harvest
