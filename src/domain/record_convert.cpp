#include "domain/record_convert.h"

#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "common/string_util.h"
#include "domain/vcard_writer.h"

namespace harvest {

namespace {

// The text of a string node; empty for a missing node or one of another type.
wxString TextOf(plist_t node) {
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) {
        return wxString();
    }
    char* text = nullptr;
    plist_get_string_val(node, &text);
    wxString result = StringUtil::FromUtf8(text);
    std::free(text);
    return result;
}

wxString Text(plist_t dict, const char* key) {
    return TextOf(plist_dict_get_item(dict, key));
}

// The value of an unsigned integer node; 0 for a missing node or one of another type.
uint64_t Unsigned(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    uint64_t value = 0;
    if (node != nullptr && plist_get_node_type(node) == PLIST_UINT) {
        plist_get_uint_val(node, &value);
    }
    return value;
}

int64_t Signed(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    if (node == nullptr) {
        return 0;
    }
    if (plist_get_node_type(node) == PLIST_UINT) {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return static_cast<int64_t>(value);
    }
    return 0;
}

// The texts of an array of strings; other nodes are left out.
std::vector<wxString> Texts(plist_t dict, const char* key) {
    std::vector<wxString> texts;
    plist_t array = plist_dict_get_item(dict, key);
    if (array == nullptr || plist_get_node_type(array) != PLIST_ARRAY) {
        return texts;
    }
    const uint32_t count = plist_array_get_size(array);
    for (uint32_t i = 0; i < count; ++i) {
        plist_t item = plist_array_get_item(array, i);
        if (plist_get_node_type(item) == PLIST_STRING) {
            texts.push_back(TextOf(item));
        }
    }
    return texts;
}

void FillCall(CallHistory* call, plist_t dict) {
    call->name = Text(dict, "name");
    call->address = Text(dict, "address");
    call->date = Text(dict, "date");
    call->type = Text(dict, "type");
    call->duration = Text(dict, "duration");
}

void AddProperty(Contact* contact, wxString label, wxString value, uint64_t property) {
    const int32_t kind = property <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                             ? static_cast<int32_t>(property)
                             : kPropertyUnknown;
    contact->properties.push_back({std::move(label), std::move(value), kind});
}

void FillContact(Contact* contact, plist_t dict) {
    contact->name = Text(dict, "name");
    contact->organization = Text(dict, "organization");
    contact->department = Text(dict, "department");
    contact->note = Text(dict, "note");
    // The address book keeps a birthday as seconds since 2001: shown (and sorted) as its
    // date; a text that is no such number stays as it is.
    contact->birthday = Text(dict, "birthday");
    const std::string day = VCardBirthday(StringUtil::ToUtf8(contact->birthday));
    if (!day.empty()) {
        contact->birthday = StringUtil::FromUtf8(day.c_str());
    }
    contact->jobTitle = Text(dict, "jobTitle");
    contact->nickName = Text(dict, "nickName");
    contact->creationDate = Text(dict, "creationDate");
    // "values" holds every labelled value in order; the "properties" dictionary beside it
    // can hold only one value per label, so it is read only when "values" is missing.
    plist_t values = plist_dict_get_item(dict, "values");
    if (values != nullptr && plist_get_node_type(values) == PLIST_ARRAY) {
        const uint32_t count = plist_array_get_size(values);
        for (uint32_t i = 0; i < count; ++i) {
            plist_t pair = plist_array_get_item(values, i);
            if (plist_get_node_type(pair) != PLIST_DICT) {
                continue;
            }
            wxString label = Text(pair, "label");
            wxString value = Text(pair, "value");
            // A value saved without a label is the contact's all the same (an e-mail
            // address typed in bare); only a pair with neither is nothing.
            if (!label.empty() || !value.empty()) {
                AddProperty(contact, std::move(label), std::move(value),
                            Unsigned(pair, "property"));
            }
        }
        return;
    }
    plist_t properties = plist_dict_get_item(dict, "properties");
    if (properties == nullptr || plist_get_node_type(properties) != PLIST_DICT) {
        return;
    }
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(properties, &iter);
    if (iter == nullptr) {
        return;
    }
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(properties, iter, &key, &value);
        if (value == nullptr) {
            std::free(key);
            break;
        }
        // Keyed by label: an entry without one names nothing.
        if (key != nullptr && key[0] != '\0') {
            AddProperty(contact, StringUtil::FromUtf8(key), TextOf(value), kPropertyUnknown);
        }
        std::free(key);
    }
    std::free(iter);
}

void FillSms(Sms* thread, plist_t dict) {
    thread->phone = Text(dict, "phone");
    thread->another = Text(dict, "another");
    thread->members = Texts(dict, "members");
    plist_t messages = plist_dict_get_item(dict, "message");
    if (messages == nullptr || plist_get_node_type(messages) != PLIST_ARRAY) {
        return;
    }
    const uint32_t count = plist_array_get_size(messages);
    for (uint32_t i = 0; i < count; ++i) {
        plist_t item = plist_array_get_item(messages, i);
        if (plist_get_node_type(item) != PLIST_DICT) {
            continue;
        }
        auto message = std::make_unique<Message>();
        message->country = Text(item, "country");
        message->service = Text(item, "service");
        message->text = Text(item, "text");
        message->date = Text(item, "date");
        message->type = Unsigned(item, "type");
        message->sender = Text(item, "sender");
        plist_t files = plist_dict_get_item(item, "attachments");
        const uint32_t fileCount = files != nullptr && plist_get_node_type(files) == PLIST_ARRAY
                                       ? plist_array_get_size(files)
                                       : 0;
        for (uint32_t f = 0; f < fileCount; ++f) {
            plist_t file = plist_array_get_item(files, f);
            if (plist_get_node_type(file) != PLIST_DICT) {
                continue;
            }
            MessageAttachment attachment;
            attachment.fileName = Text(file, "file_name");
            attachment.path = Text(file, "path");
            attachment.mimeType = Text(file, "mime_type");
            attachment.sourcePath = Text(file, "query_path");
            attachment.modified = Signed(file, "modified");
            message->attachments.push_back(std::move(attachment));
        }
        thread->messages.push_back(std::move(message));
    }
}

void FillNote(Note* note, plist_t dict) {
    note->createDate = Text(dict, "create_date");
    note->title = Text(dict, "title");
    note->body = Text(dict, "body");
}

void FillSafari(SafariHistory* item, plist_t dict) {
    item->title = Text(dict, "title");
    item->type = Text(dict, "type");
    item->url = Text(dict, "url");
    item->lastVisited = Text(dict, "lastVisitedDate");
    item->visitCount = Unsigned(dict, "visitCount");
}

void FillCalendar(Calendar* item, plist_t dict) {
    item->title = Text(dict, "title");
    item->location = Text(dict, "location");
    item->description = Text(dict, "description");
    item->url = Text(dict, "url");
    item->startDate = Text(dict, "start_date");
    item->endDate = Text(dict, "end_date");
    item->area = Text(dict, "area");
    item->allDay = Text(dict, "all_day");
    item->status = Text(dict, "status");
}

void FillMemo(VoiceMemos* memo, plist_t dict) {
    memo->date = Text(dict, "date");
    memo->duration = Text(dict, "duration");
    memo->name = Text(dict, "name");
    memo->path = Text(dict, "path");
    memo->sizeText = StringUtil::FormatSize(Unsigned(dict, "size"));
    memo->domain = Text(dict, "domain");
    memo->sourcePath = Text(dict, "query_path");
    memo->modified = Signed(dict, "modified");
}

void FillPhoto(Photo* photo, plist_t dict) {
    photo->fileName = Text(dict, "file_name");
    photo->path = Text(dict, "path");
    photo->sizeText = StringUtil::FormatSize(Unsigned(dict, "size"));
    photo->domain = Text(dict, "domain");
    photo->sourcePath = Text(dict, "query_path");
    photo->modified = Signed(dict, "modified");
}

template <typename T>
void FillAll(RecordList& list, plist_t tree, void (*fill)(T*, plist_t)) {
    if (tree == nullptr || plist_get_node_type(tree) != PLIST_ARRAY) {
        return;
    }
    const uint32_t count = plist_array_get_size(tree);
    for (uint32_t i = 0; i < count; ++i) {
        plist_t dict = plist_array_get_item(tree, i);
        if (plist_get_node_type(dict) == PLIST_DICT) {
            fill(list.AppendNew<T>(), dict);
        }
    }
}

}  // namespace

void ConvertCalls(RecordList& list, plist_t tree) {
    FillAll(list, tree, FillCall);
}

void ConvertContacts(RecordList& list, plist_t tree) {
    FillAll(list, tree, FillContact);
}

void ConvertThreads(RecordList& list, plist_t tree) {
    FillAll(list, tree, FillSms);
}

void ConvertNotes(RecordList& list, plist_t tree) {
    FillAll(list, tree, FillNote);
}

void ConvertSafari(RecordList& list, plist_t tree) {
    FillAll(list, tree, FillSafari);
}

void ConvertCalendar(RecordList& list, plist_t tree) {
    FillAll(list, tree, FillCalendar);
}

void ConvertVoiceMemos(RecordList& list, plist_t tree) {
    FillAll(list, tree, FillMemo);
}

void ConvertPhotos(RecordList& list, plist_t tree) {
    FillAll(list, tree, FillPhoto);
}

}  // namespace harvest
