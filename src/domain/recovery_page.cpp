#include "domain/recovery_page.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include <rapidjson/document.h>
#include <rapidjson/writer.h>
#include <wx/intl.h>

#include "domain/domain_export.h"
#include "domain/kind_texts.h"
#include "domain/recovery_run.h"

namespace harvest {

namespace {

using JsonValue = rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

JsonValue Str(const std::string& text, Allocator& allocator) {
    return JsonValue(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

// JSON output that writes "<" as \u003c, so that no text can end the page's script block.
class HtmlSafeStream {
  public:
    typedef char Ch;
    explicit HtmlSafeStream(std::string* out) : out_(out) {}
    void Put(char c) {
        if (c == '<') {
            out_->append("\\u003c");
        } else {
            out_->push_back(c);
        }
    }
    void Flush() {}

  private:
    std::string* out_;
};

std::string Serialize(const rapidjson::Document& document) {
    std::string json;
    HtmlSafeStream stream(&json);
    rapidjson::Writer<HtmlSafeStream> writer(stream);
    document.Accept(writer);
    return json;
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

void AddTexts(rapidjson::Document& document, const PageContext& context) {
    Allocator& allocator = document.GetAllocator();
    JsonValue texts(rapidjson::kObjectType);
    for (const char* english : RecoveryPage::Texts()) {
        texts.AddMember(
            Str(english, allocator),
            Str(context.task != nullptr ? Lookup(*context.task, english) : english, allocator),
            allocator);
    }
    document.AddMember("texts", texts, allocator);
    document.AddMember(
        "lang", Str(context.task != nullptr ? context.task->language : "en", allocator), allocator);
}

// The address book as address key to name, made once per page.
std::map<std::string, std::string> NameIndex(const RecordList* contacts) {
    std::map<std::string, std::string> names;
    if (contacts == nullptr) {
        return names;
    }
    for (size_t i = 0; i < contacts->Size(); ++i) {
        const Contact* contact = contacts->Get<Contact>(i);
        if (contact == nullptr || contact->name.empty()) {
            continue;
        }
        for (const LabeledValue& value : contact->properties) {
            const std::string key = AddressKey(Utf8(value.value));
            if (!key.empty()) {
                names.emplace(key, Utf8(contact->name));
            }
        }
    }
    return names;
}

std::string Named(const std::map<std::string, std::string>& names, const std::string& address) {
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

std::string ConversationJson(const PageContext& context, int* failed) {
    rapidjson::Document document;
    document.SetObject();
    Allocator& allocator = document.GetAllocator();
    AddTexts(document, context);
    const std::map<std::string, std::string> names =
        NameIndex(context.task != nullptr ? context.task->contacts.get() : nullptr);
    JsonValue threads(rapidjson::kArrayType);
    const RecoveryPart& part = *context.part;
    for (int32_t index : part.indices) {
        const Sms* thread = part.records && index >= 0
                                ? part.records->Get<Sms>(static_cast<size_t>(index))
                                : nullptr;
        if (thread == nullptr) {
            ++*failed;
            continue;
        }
        JsonValue item(rapidjson::kObjectType);
        const std::string address = Utf8(thread->phone);
        std::string name = Utf8(thread->another);
        JsonValue members(rapidjson::kArrayType);
        for (const wxString& member : thread->members) {
            const std::string memberAddress = Utf8(member);
            const std::string memberName = Named(names, memberAddress);
            members.PushBack(
                Str(memberName == memberAddress ? memberAddress
                                                : memberName + " (" + memberAddress + ")",
                    allocator),
                allocator);
        }
        if (name.empty()) {
            name = Named(names, address);
        }
        item.AddMember("name", Str(name, allocator), allocator);
        item.AddMember("address", Str(address, allocator), allocator);
        item.AddMember("group", thread->members.size() > 1, allocator);
        item.AddMember("members", members, allocator);
        JsonValue messages(rapidjson::kArrayType);
        for (const auto& message : thread->messages) {
            JsonValue entry(rapidjson::kObjectType);
            entry.AddMember("date", Str(Utf8(message->date), allocator), allocator);
            entry.AddMember("sent", message->type != 0, allocator);
            const std::string sender = Utf8(message->sender);
            if (message->type == 0 && !sender.empty()) {
                entry.AddMember("from", Str(Named(names, sender), allocator), allocator);
            }
            entry.AddMember("text", Str(Utf8(message->text), allocator), allocator);
            if (!message->service.empty()) {
                entry.AddMember("service", Str(Utf8(message->service), allocator), allocator);
            }
            JsonValue files(rapidjson::kArrayType);
            for (const MessageAttachment& attachment : message->attachments) {
                MediaFile file{attachment.path, attachment.fileName, "MediaDomain",
                               attachment.sourcePath, attachment.modified};
                const std::string copy = context.copy ? context.copy(file) : std::string();
                JsonValue link(rapidjson::kObjectType);
                link.AddMember("name", Str(Utf8(attachment.fileName), allocator), allocator);
                link.AddMember("file", Str(copy, allocator), allocator);
                link.AddMember("picture", IsPicture(attachment), allocator);
                files.PushBack(link, allocator);
            }
            if (!files.Empty()) {
                entry.AddMember("files", files, allocator);
            }
            messages.PushBack(entry, allocator);
        }
        item.AddMember("messages", messages, allocator);
        threads.PushBack(item, allocator);
    }
    document.AddMember("threads", threads, allocator);
    return Serialize(document);
}

std::string TableJson(const PageContext& context, const KindRow& kind, int* failed) {
    rapidjson::Document document;
    document.SetObject();
    Allocator& allocator = document.GetAllocator();
    AddTexts(document, context);
    const RecoveryPart& part = *context.part;
    const PageRecovery& page = *kind.page;
    JsonValue columns(rapidjson::kArrayType);
    for (size_t c = 0; c < page.columns.size(); ++c) {
        const std::string title =
            c < part.columnTitles.size() ? part.columnTitles[c] : std::string(page.columns[c]);
        columns.PushBack(Str(title, allocator), allocator);
    }
    document.AddMember("columns", columns, allocator);
    if (page.linkColumn >= 0) {
        document.AddMember("links", page.linkColumn, allocator);
    }
    ExportTable table;
    int id = 0;
    for (int32_t index : part.indices) {
        ++id;
        const TavBase* record =
            part.records && index >= 0 ? part.records->At(static_cast<size_t>(index)) : nullptr;
        if (record == nullptr || !page.rows(table, record, id)) {
            ++*failed;
        }
    }
    JsonValue rows(rapidjson::kArrayType);
    for (const auto& row : table) {
        JsonValue cells(rapidjson::kArrayType);
        for (const std::string& cell : row) {
            cells.PushBack(Str(cell, allocator), allocator);
        }
        rows.PushBack(cells, allocator);
    }
    document.AddMember("rows", rows, allocator);
    return Serialize(document);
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

bool LooksLikeMarkup(const std::string& text) {
    const std::string lower = Lower(text.substr(0, 4096));
    for (const char* tag : {"<div", "<br", "<p>", "<p ", "<html", "<body", "<span", "<ul", "<ol"}) {
        if (lower.find(tag) != std::string::npos) {
            return true;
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
    int ignored = 0;
    int* count = failed != nullptr ? failed : &ignored;
    if (context.part == nullptr) {
        return "{}";
    }
    if (kind.code == kKindMessages) {
        return ConversationJson(context, count);
    }
    if (kind.page == nullptr) {
        return "{}";
    }
    return TableJson(context, kind, count);
}

std::string RecoveryPage::PlainText(const std::string& markup) {
    if (!LooksLikeMarkup(markup)) {
        return markup;
    }
    std::string out;
    size_t at = 0;
    while (at < markup.size()) {
        const char c = markup[at];
        if (c == '<') {
            const size_t end = markup.find('>', at);
            if (end == std::string::npos) {
                break;  // an unclosed tag ends the text
            }
            std::string tag = Lower(markup.substr(at + 1, std::min<size_t>(end - at - 1, 16)));
            const bool closing = !tag.empty() && tag[0] == '/';
            if (closing) {
                tag.erase(0, 1);
            }
            const size_t nameEnd = tag.find_first_of(" \t\n/>");
            const std::string name = tag.substr(0, nameEnd);
            const bool block = name == "div" || name == "p" || name == "li" || name == "tr" ||
                               name == "h1" || name == "h2" || name == "h3";
            if (name == "br" || (block && closing)) {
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

std::string RecoveryPage::NameOf(const RecordList* contacts, const std::string& address) {
    return Named(NameIndex(contacts), address);
}

std::function<std::string(const std::string&)> RecoveryPage::NameLookup(
    const RecordList* contacts) {
    auto names = std::make_shared<const std::map<std::string, std::string>>(NameIndex(contacts));
    return [names](const std::string& address) { return Named(*names, address); };
}

}  // namespace harvest
