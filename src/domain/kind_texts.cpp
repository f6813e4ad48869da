#include "domain/kind_texts.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include <wx/intl.h>

#include "common/language.h"
#include "common/string_util.h"
#include "domain/domain_export.h"
#include "domain/recovery_page.h"

namespace harvest {

namespace {

void AddRow(ExportTable& table, std::vector<std::string> cells) {
    DomainExport::AddRow(table, std::move(cells));
}

// A word of the reader and the English text it is shown as (the catalog key).
struct ValueWord {
    // Compared exactly, case included, so it must be spelled as the reader writes it.
    const char* value;
    const char* text;
};

// A static inside the function, so the list is ready when the registration below asks for it
// during program start, whatever the order of initialisation.
const std::vector<ValueWord>& ValueWords() {
    static const std::vector<ValueWord> words = {
        // Call types.
        {"Incoming", wxTRANSLATE("Incoming")},
        {"Outgoing", wxTRANSLATE("Outgoing")},
        {"Missed", wxTRANSLATE("Missed")},
        {"Unknown", wxTRANSLATE("Unknown")},
        // A reminder's state.
        {"Completed", wxTRANSLATE("Completed")},
        {"Uncompleted", wxTRANSLATE("Not completed")},
        // Whether a calendar item lasts all day.
        {"YES", wxTRANSLATE("Yes")},
        {"NO", wxTRANSLATE("No")},
        // A Safari entry's type.
        {"bookmark", wxTRANSLATE("Bookmark")},
        {"history", wxTRANSLATE("History")},
        // Why the reader cannot read a backup, shown in the backup list.
        {"the manifest is missing", wxTRANSLATE("the manifest is missing")},
        {"the manifest is not a regular file", wxTRANSLATE("the manifest is not a regular file")},
        {"the manifest is empty", wxTRANSLATE("the manifest is empty")},
        {"the manifest cannot be read", wxTRANSLATE("the manifest cannot be read")},
        {"the manifest cannot be opened", wxTRANSLATE("the manifest cannot be opened")},
        {"the manifest cannot be decrypted", wxTRANSLATE("the manifest cannot be decrypted")},
        {"the manifest is too large or cannot be read",
         wxTRANSLATE("the manifest is too large or cannot be read")},
        {"the manifest is not a manifest file", wxTRANSLATE("the manifest is not a manifest file")},
        {"the manifest is not a manifest database",
         wxTRANSLATE("the manifest is not a manifest database")},
        {"the manifest is of an unknown version",
         wxTRANSLATE("the manifest is of an unknown version")},
        {"the manifest holds only its header", wxTRANSLATE("the manifest holds only its header")},
        {"the manifest is damaged; the entries before the damage are read",
         wxTRANSLATE("the manifest is damaged; the entries before the damage are read")},
        {"Info.plist is missing", wxTRANSLATE("Info.plist is missing")},
        {"Info.plist is not a regular file", wxTRANSLATE("Info.plist is not a regular file")},
        {"Info.plist cannot be read", wxTRANSLATE("Info.plist cannot be read")},
        {"Manifest.plist is missing", wxTRANSLATE("Manifest.plist is missing")},
        {"Manifest.plist is not a regular file", wxTRANSLATE("Manifest.plist is not a regular file")},
        {"Manifest.plist cannot be read", wxTRANSLATE("Manifest.plist cannot be read")},
    };
    return words;
}

// The address book's built-in labels (as the reader unwraps them) and their English texts,
// in a context of their own: "Home" and "Work" are other words elsewhere in the program.
struct LabelWord {
    const char* stored;
    const char* text;
};

const char kLabelContext[] = "contact label";

const std::vector<LabelWord>& LabelWords() {
    static const std::vector<LabelWord> words = {
        {"Mobile", wxTRANSLATE_IN_CONTEXT("contact label", "Mobile")},
        {"iPhone", wxTRANSLATE_IN_CONTEXT("contact label", "iPhone")},
        {"Home", wxTRANSLATE_IN_CONTEXT("contact label", "Home")},
        {"Work", wxTRANSLATE_IN_CONTEXT("contact label", "Work")},
        {"Main", wxTRANSLATE_IN_CONTEXT("contact label", "Main")},
        {"HomeFAX", wxTRANSLATE_IN_CONTEXT("contact label", "Home Fax")},
        {"WorkFAX", wxTRANSLATE_IN_CONTEXT("contact label", "Work Fax")},
        {"OtherFAX", wxTRANSLATE_IN_CONTEXT("contact label", "Other Fax")},
        {"Pager", wxTRANSLATE_IN_CONTEXT("contact label", "Pager")},
        {"Other", wxTRANSLATE_IN_CONTEXT("contact label", "Other")},
        {"HomePage", wxTRANSLATE_IN_CONTEXT("contact label", "Home Page")},
        {"School", wxTRANSLATE_IN_CONTEXT("contact label", "School")},
    };
    return words;
}

// The key of a text with a context in a catalog: the context, byte 4, the text.
std::string ContextKey(const char* text) {
    return std::string(kLabelContext) + '\004' + text;
}

// These two are not in ValueWords because a message's direction comes as a number, not as a word.
// They have to be added to the registration separately.
const char* const kSent = wxTRANSLATE("Sent");
const char* const kReceived = wxTRANSLATE("Received");

// Workers write pages with these words: they read them through the shared translations.
const bool kWordsRegistered = [] {
    std::vector<const char*> texts = {kSent, kReceived};
    for (const ValueWord& word : ValueWords()) {
        texts.push_back(word.text);
    }
    RegisterSharedTexts(texts);
    static const std::vector<std::string> labelKeys = [] {
        std::vector<std::string> keys;
        for (const LabelWord& word : LabelWords()) {
            keys.push_back(ContextKey(word.text));
        }
        return keys;
    }();
    std::vector<const char*> labels;
    for (const std::string& key : labelKeys) {
        labels.push_back(key.c_str());
    }
    RegisterSharedTexts(labels);
    return true;
}();

// For page cells that hold one of the reader's words; names, dates and free texts go through Utf8
// alone, so that a title that happens to read "Missed" is not translated.
std::string Shown(const wxString& value) {
    return Utf8(ValueText(value));
}

}  // namespace

std::string Utf8(const wxString& text) {
    return StringUtil::ToUtf8(text);
}

wxString ValueText(const wxString& value) {
    static_cast<void>(kWordsRegistered);
    // The words as strings once: a comparison with a char pointer converts it every time.
    static const std::vector<wxString> values = [] {
        std::vector<wxString> list;
        for (const ValueWord& word : ValueWords()) {
            list.push_back(wxString::FromUTF8(word.value));
        }
        return list;
    }();
    for (size_t i = 0; i < values.size(); ++i) {
        if (value == values[i]) {
            return StringUtil::FromUtf8(SharedTranslation(ValueWords()[i].text));
        }
    }
    return value;
}

// Expects the English title, so it has to be asked before translation. A null title gives false.
bool IsLocalTimeColumn(const char* title) {
    // The reader writes these dates in the zone of this computer; birthdays are days, not
    // times, and carry no zone.
    static const char* const kLocalTimes[] = {"Date Time", "Create Date", "Start Date Time",
                                              "End Date Time", "Visit Date"};
    for (const char* localTime : kLocalTimes) {
        if (title != nullptr && std::strcmp(title, localTime) == 0) {
            return true;
        }
    }
    return false;
}

// Adds the zone in brackets to the titles of local times, as in "Date Time (zone)", and leaves the
// title bare when there is no zone label. This uses wxGetTranslation directly, not the shared
// translations that the workers read.
wxString ColumnTitle(const char* title) {
    const wxString shown = wxGetTranslation(wxString::FromUTF8(title));
    if (!IsLocalTimeColumn(title)) {
        return shown;
    }
    const wxString zone = StringUtil::TimeZoneLabel();
    return zone.empty() ? shown : shown + " (" + zone + ")";
}

wxString ContactLabelText(const wxString& label) {
    static_cast<void>(kWordsRegistered);
    static const std::vector<wxString> stored = [] {
        std::vector<wxString> list;
        for (const LabelWord& word : LabelWords()) {
            list.push_back(wxString::FromUTF8(word.stored));
        }
        return list;
    }();
    if (label.empty()) {
        return label;
    }
    for (size_t i = 0; i < stored.size(); ++i) {
        const LabelWord& word = LabelWords()[i];
        if (label == stored[i]) {
            const std::string key = ContextKey(word.text);
            const std::string shown = SharedTranslation(key);
            // Before any catalog, or without a translation: the English text.
            return StringUtil::FromUtf8(shown == key ? word.text : shown.c_str());
        }
    }
    return label;
}

bool IsPhoneValue(const LabeledValue& value) {
    if (value.property != kPropertyUnknown) {
        return value.property == kPropertyPhone;
    }
    return RecoveryPage::IsPhoneNumber(Utf8(value.value));
}

namespace {

bool IsEmailValue(const LabeledValue& value) {
    if (value.property != kPropertyUnknown) {
        return value.property == kPropertyEmail;
    }
    return value.value.Find('@') != wxNOT_FOUND;
}

// "number (label)": the value first, so that it shows in a narrow cell and sorts.
wxString ValueCell(const LabeledValue* value) {
    if (value == nullptr) {
        return wxString();
    }
    const wxString label = ContactLabelText(value->label);
    return label.empty() ? value->value : value->value + " (" + label + ")";
}

}  // namespace

const LabeledValue* FirstPhone(const Contact& contact) {
    for (const LabeledValue& value : contact.properties) {
        if (!value.value.empty() && IsPhoneValue(value)) {
            return &value;
        }
    }
    return nullptr;
}

const LabeledValue* FirstEmail(const Contact& contact) {
    for (const LabeledValue& value : contact.properties) {
        if (!value.value.empty() && IsEmailValue(value)) {
            return &value;
        }
    }
    return nullptr;
}

// Zero means received; every other value counts as sent.
wxString DirectionText(uint64_t messageType) {
    return StringUtil::FromUtf8(SharedTranslation(messageType != 0 ? kSent : kReceived));
}

// The cells must stand in the order of the kind's columns in the table, as nothing checks this at
// run time. Date and duration stay as the record holds them, because the sorting parses these same
// texts.
std::vector<wxString> CallCells(const TavBase* record) {
    if (const auto* call = dynamic_cast<const CallHistory*>(record)) {
        return {call->name, call->address, call->date, ValueText(call->type), call->duration};
    }
    return {};
}

std::vector<wxString> ContactCells(const TavBase* record) {
    if (const auto* contact = dynamic_cast<const Contact*>(record)) {
        return {contact->name,         ValueCell(FirstPhone(*contact)),
                ValueCell(FirstEmail(*contact)), contact->organization,
                contact->department,   contact->jobTitle,
                contact->nickName,     contact->birthday,
                contact->creationDate, contact->note};
    }
    return {};
}

std::vector<wxString> ThreadCells(const TavBase* record) {
    if (const auto* thread = dynamic_cast<const Sms*>(record)) {
        return {thread->another, thread->phone};
    }
    return {};
}

std::vector<wxString> NoteCells(const TavBase* record) {
    if (const auto* note = dynamic_cast<const Note*>(record)) {
        // The body goes in unconverted here, whereas NoteRows passes it through PlainText.
        return {note->createDate, note->title, note->body};
    }
    return {};
}

std::vector<wxString> SafariCells(const TavBase* record) {
    if (const auto* item = dynamic_cast<const SafariHistory*>(record)) {
        // Only the type is a word of the reader. Visit date and count are left to SafariRows, as
        // the list has no columns for them.
        return {item->title, ValueText(item->type), item->url};
    }
    return {};
}

// Calendar items and reminders are both Calendar records, so the cast cannot tell them apart.
// Which of the two cell functions runs depends on the kind's table row alone.
std::vector<wxString> CalendarCells(const TavBase* record) {
    if (const auto* item = dynamic_cast<const Calendar*>(record)) {
        return {item->title,     item->location, item->description, item->url,
                item->startDate, item->endDate,  item->area,        ValueText(item->allDay)};
    }
    return {};
}

std::vector<wxString> ReminderCells(const TavBase* record) {
    if (const auto* item = dynamic_cast<const Calendar*>(record)) {
        return {item->title,           item->location,  item->description,
                ValueText(item->status), item->startDate, item->area};
    }
    return {};
}

std::vector<wxString> VoiceMemoCells(const TavBase* record) {
    if (const auto* memo = dynamic_cast<const VoiceMemos*>(record)) {
        // The size is passed as text, such as a number with a unit, and its column sorts by the
        // value NumberValue reads from it.
        return {memo->name, memo->date, memo->duration, memo->sizeText};
    }
    return {};
}

// The type is checked before anything is added, so a false result leaves the table as it was. The
// order of the cells is that of the titles in kCallPage.
bool CallRows(ExportTable& table, const TavBase* record, int /*id*/) {
    const auto* call = dynamic_cast<const CallHistory*>(record);
    if (call == nullptr) {
        return false;
    }
    AddRow(table, {Utf8(call->name), Utf8(call->address), Utf8(call->date), Shown(call->type),
                   Utf8(call->duration)});
    return true;
}

bool ContactRows(ExportTable& table, const TavBase* record, int /*id*/) {
    const auto* contact = dynamic_cast<const Contact*>(record);
    if (contact == nullptr) {
        return false;
    }
    // Every value in the cell of its sort, one "label: value" a line (the value alone
    // when it has no label).
    std::string numbers;
    std::string others;
    for (const LabeledValue& property : contact->properties) {
        std::string& cell = IsPhoneValue(property) ? numbers : others;
        if (!cell.empty()) {
            cell += "\n";
        }
        const std::string label = Utf8(ContactLabelText(property.label));
        cell += label.empty() ? Utf8(property.value) : label + ": " + Utf8(property.value);
    }
    AddRow(table, {Utf8(contact->name), numbers, others, Utf8(contact->organization),
                   Utf8(contact->department), Utf8(contact->jobTitle), Utf8(contact->nickName),
                   Utf8(contact->birthday), Utf8(contact->note), Utf8(contact->creationDate)});
    return true;
}

// A thread without messages adds no row and still returns true, since the result tells only
// whether the type fitted. The number of rows can thus differ from the number of checked items.
bool ThreadRows(ExportTable& table, const TavBase* record, int /*id*/) {
    const auto* thread = dynamic_cast<const Sms*>(record);
    if (thread == nullptr) {
        return false;
    }
    // One row per message, each with its thread.
    for (const auto& message : thread->messages) {
        AddRow(table, {Utf8(thread->another), Utf8(thread->phone), Utf8(message->date),
                       Utf8(DirectionText(message->type)), Utf8(message->sender),
                       Utf8(message->text)});
    }
    return true;
}

bool NoteRows(ExportTable& table, const TavBase* record, int /*id*/) {
    const auto* note = dynamic_cast<const Note*>(record);
    if (note == nullptr) {
        return false;
    }
    // The page wants plain text, so the body is converted after it has become UTF-8.
    AddRow(table,
           {Utf8(note->createDate), Utf8(note->title), RecoveryPage::PlainText(Utf8(note->body))});
    return true;
}

bool SafariRows(ExportTable& table, const TavBase* record, int /*id*/) {
    const auto* item = dynamic_cast<const SafariHistory*>(record);
    if (item == nullptr) {
        return false;
    }
    // A bookmark has no visits to count.
    const bool history = item->type == "history";
    // A history entry with no visits shows "0", a bookmark an empty cell. The test above uses the
    // reader's own word, not the translated one that goes into the type cell.
    AddRow(table, {Utf8(item->title), Shown(item->type), Utf8(item->url), Utf8(item->lastVisited),
                   history ? std::to_string(item->visitCount) : std::string()});
    return true;
}

bool CalendarRows(ExportTable& table, const TavBase* record, int /*id*/) {
    const auto* item = dynamic_cast<const Calendar*>(record);
    if (item == nullptr) {
        return false;
    }
    // Eight cells in the order of kCalendarPage; the URL must stay at index 3, which that page
    // names as its link column.
    AddRow(table,
           {Utf8(item->title), Utf8(item->location), Utf8(item->description), Utf8(item->url),
            Utf8(item->startDate), Utf8(item->endDate), Utf8(item->area), Shown(item->allDay)});
    return true;
}

bool ReminderRows(ExportTable& table, const TavBase* record, int /*id*/) {
    const auto* item = dynamic_cast<const Calendar*>(record);
    if (item == nullptr) {
        return false;
    }
    // Six cells in the order of kReminderPage. The start date is the only date written; the
    // record's end date and all-day mark are left out.
    AddRow(table, {Utf8(item->title), Utf8(item->location), Utf8(item->description),
                   Shown(item->status), Utf8(item->startDate), Utf8(item->area)});
    return true;
}

// The fields of MediaFile are filled by position, so reordering that struct would mix up the texts
// without a compile error. On false, *file is untouched; an empty path still gives true, and the
// caller has to look at the path to learn that the backup lacks the file.
bool VoiceMemoFile(const TavBase* record, MediaFile* file) {
    const auto* memo = dynamic_cast<const VoiceMemos*>(record);
    if (memo == nullptr) {
        return false;
    }
    *file = MediaFile{memo->path, memo->name, memo->domain, memo->sourcePath, memo->modified};
    return true;
}

// Serves three kinds, the message attachments, the camera roll and the photos, which share the
// Photo record. The copy takes its name from fileName, the same text that the search matches.
bool PhotoFile(const TavBase* record, MediaFile* file) {
    const auto* photo = dynamic_cast<const Photo*>(record);
    if (photo == nullptr) {
        return false;
    }
    *file =
        MediaFile{photo->path, photo->fileName, photo->domain, photo->sourcePath, photo->modified};
    return true;
}

}  // namespace harvest
