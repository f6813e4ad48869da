#include "domain/domain_ib.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <wx/log.h>

#include "common/events.h"
#include "common/file_util.h"
#include "common/image_util.h"
#include "common/string_util.h"

DataRecoveryService* DomainIB::service_ = nullptr;

namespace {

constexpr int kThumbnailBatchSize = 20;
constexpr int kThumbnailSide = 100;

// The order in which the scan worker loads the kinds and the kind screen receives them.
constexpr uint32_t kLoadOrder[] = {kKindCallHistory, kKindNotes,       kKindSafari,
                                   kKindCalendar,    kKindReminders,   kKindContacts,
                                   kKindMessages,    kKindAttachments, kKindVoiceMemos,
                                   kKindCameraRoll,  kKindPhotos};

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

void FillCall(CallHistory* call, plist_t dict) {
    call->name = Text(dict, "name");
    call->address = Text(dict, "address");
    call->date = Text(dict, "date");
    call->type = Text(dict, "type");
    call->duration = Text(dict, "duration");
}

void AddProperty(Contact* contact, wxString label, wxString value) {
    if (!label.empty()) {
        contact->properties.push_back({std::move(label), std::move(value)});
    }
}

void FillContact(Contact* contact, plist_t dict) {
    contact->name = Text(dict, "name");
    contact->organization = Text(dict, "organization");
    contact->department = Text(dict, "department");
    contact->note = Text(dict, "note");
    contact->birthday = Text(dict, "birthday");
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
            if (plist_get_node_type(pair) == PLIST_DICT) {
                AddProperty(contact, Text(pair, "label"), Text(pair, "value"));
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
        AddProperty(contact, StringUtil::FromUtf8(key), TextOf(value));
        std::free(key);
    }
    std::free(iter);
}

void FillSms(Sms* thread, plist_t dict) {
    thread->phone = Text(dict, "phone");
    thread->another = Text(dict, "another");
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
    memo->sizeText = FileUtil::FormatSize(Unsigned(dict, "size"));
}

void FillPhoto(Photo* photo, plist_t dict) {
    photo->fileName = Text(dict, "file_name");
    photo->path = Text(dict, "path");
    photo->sizeText = FileUtil::FormatSize(Unsigned(dict, "size"));
}

template <typename T>
void FillAll(RecordList& list, plist_t tree, void (*fill)(T*, plist_t)) {
    const uint32_t count = plist_array_get_size(tree);
    for (uint32_t i = 0; i < count; ++i) {
        plist_t dict = plist_array_get_item(tree, i);
        if (plist_get_node_type(dict) == PLIST_DICT) {
            fill(list.AppendNew<T>(), dict);
        }
    }
}

wxString BatchText(int first, int last) {
    return wxString::Format("%d:%d", first, last);
}

}  // namespace

void DomainIB::CreateService() {
    if (service_ == nullptr) {
        service_ = CreateDataRecoveryService();
    }
}

void DomainIB::FreeService() {
    if (service_ != nullptr) {
        FreeiDeviceBackupService(service_);
        service_ = nullptr;
    }
}

std::vector<std::unique_ptr<Device>> DomainIB::ListDevices() {
    std::vector<std::unique_ptr<Device>> devices;
    if (service_ == nullptr) {
        return devices;
    }
    // The list lives until the process ends: the devices keep pointers into it.
    for (BackupRecord* record = service_->ScanBackups(); record != nullptr; record = record->next) {
        auto device = std::make_unique<Device>();
        device->backup = record;
        device->deviceName = StringUtil::FromUtf8(record->deviceName);
        device->lastBackupDate = StringUtil::FromUtf8(record->lastBackupDate);
        device->serialNumber = StringUtil::FromUtf8(record->serialNumber);
        device->isEncrypted = record->isEncrypted;
        devices.push_back(std::move(device));
    }
    return devices;
}

std::shared_ptr<RecordList> DomainIB::ConvertTree(uint32_t code, plist_t tree) {
    auto list = std::make_shared<RecordList>();
    if (tree == nullptr || plist_get_node_type(tree) != PLIST_ARRAY) {
        return list;
    }
    switch (code) {
        case kKindCallHistory:
            FillAll(*list, tree, FillCall);
            break;
        case kKindContacts:
            FillAll(*list, tree, FillContact);
            break;
        case kKindMessages:
            FillAll(*list, tree, FillSms);
            break;
        case kKindNotes:
            FillAll(*list, tree, FillNote);
            break;
        case kKindSafari:
            FillAll(*list, tree, FillSafari);
            break;
        case kKindCalendar:
        case kKindReminders:
            FillAll(*list, tree, FillCalendar);
            break;
        case kKindVoiceMemos:
            FillAll(*list, tree, FillMemo);
            break;
        case kKindAttachments:
        case kKindCameraRoll:
        case kKindPhotos:
            FillAll(*list, tree, FillPhoto);
            break;
        default:
            break;
    }
    return list;
}

void DomainIB::LoadAllKinds(void* data) {
    std::unique_ptr<TaskData> task(static_cast<TaskData*>(data));
    if (!task) {
        return;
    }
    BackupRecord* backup = task->device != nullptr ? task->device->backup : nullptr;
    for (uint32_t code : kLoadOrder) {
        plist_t tree = (service_ != nullptr && backup != nullptr)
                           ? service_->QueryKind(backup, code)
                           : nullptr;
        std::shared_ptr<RecordList> list = ConvertTree(code, tree);
        if (tree != nullptr) {
            plist_free(tree);
        }
        QueueThreadEvent(task->target, static_cast<int>(code), std::move(list));
    }
}

wxSize DomainIB::ThumbnailSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        return wxSize(kThumbnailSide, kThumbnailSide);
    }
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    int thumbWidth = kThumbnailSide;
    int thumbHeight = kThumbnailSide;
    if (100.0f * w / h <= 100.0f) {
        thumbWidth = static_cast<int>(w / (h / 100.0f));
    } else {
        thumbHeight = static_cast<int>(h / (w / 100.0f));
    }
    // A picture of a hair's width still gets a visible thumbnail.
    return wxSize(std::max(thumbWidth, 1), std::max(thumbHeight, 1));
}

void DomainIB::LoadThumbnails(void* data) {
    std::unique_ptr<TaskData> task(static_cast<TaskData*>(data));
    if (!task) {
        return;
    }
    const int count = task->photos != nullptr ? static_cast<int>(task->photos->Size()) : 0;
    std::shared_ptr<ThumbnailBatch> batch;
    for (int j = 0; j < count; ++j) {
        if (!batch) {
            batch = std::make_shared<ThumbnailBatch>();
            batch->photos = task->photos;
            batch->grid = task->grid;
            batch->first = j;
        }
        wxImage image;
        if (const Photo* photo = task->photos->Get<Photo>(j)) {
            // A copy: converting the path for the file system fills a cache inside the
            // string, and the window thread reads the same record.
            const wxString path(photo->path);
            // A file that is no picture (a video, a damaged file) gets the placeholder,
            // without a message.
            wxLogNull noLog;
            if (!path.empty() && image.LoadFile(path, wxBITMAP_TYPE_ANY, -1) && image.IsOk()) {
                const wxSize size = ThumbnailSize(image.GetWidth(), image.GetHeight());
                image = image.Scale(size.GetWidth(), size.GetHeight(), wxIMAGE_QUALITY_NORMAL);
            } else {
                image = wxImage();
            }
        }
        batch->images.push_back(std::move(image));
        if (static_cast<int>(batch->images.size()) == kThumbnailBatchSize || j == count - 1) {
            batch->last = j;
            const wxString text = BatchText(batch->first, batch->last);
            QueueThreadEvent(task->target, kEventThumbnailBatch, std::move(batch), text);
            batch.reset();
        }
    }
    QueueThreadEvent(task->target, kEventThumbnailsDone);
}

std::shared_ptr<ThumbnailBatch> DomainIB::TakeThumbnailBatch(wxThreadEvent& event) {
    std::shared_ptr<ThumbnailBatch> batch = TakePayload<ThumbnailBatch>(event);
    if (!batch || batch->photos == nullptr) {
        return batch;
    }
    wxBitmap placeholder;
    for (size_t i = 0; i < batch->images.size(); ++i) {
        Photo* photo = batch->photos->Get<Photo>(batch->first + i);
        if (photo == nullptr) {
            continue;
        }
        const wxImage& image = batch->images[i];
        if (image.IsOk()) {
            photo->thumbnail = std::make_unique<wxBitmap>(image);
            continue;
        }
        if (!placeholder.IsOk()) {
            placeholder =
                ImageUtil::GetSkinBitmap("image/content/unload_picture.png", wxBITMAP_TYPE_PNG);
        }
        photo->thumbnail = placeholder.IsOk() ? std::make_unique<wxBitmap>(placeholder) : nullptr;
    }
    // The images have served; they are not kept beside the bitmaps.
    batch->images.clear();
    return batch;
}
