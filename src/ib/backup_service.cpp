// The library's public face: the service record, the backup scan and the query dispatch.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "backupcore.h"
#include "ib/backup_root.h"
#include "kind/calendar/calendar.h"
#include "kind/call/call_history.h"
#include "kind/contact/contact.h"
#include "kind/kind.h"
#include "kind/note/note.h"
#include "kind/photo/photo.h"
#include "kind/recording/recording.h"
#include "kind/safari/history.h"
#include "kind/sms/sms.h"
#include "kind/sms/sms_attachment.h"
#include "mbdb/open_manifest.h"
#include "tav_tool.h"
#include "util/text_convert.h"

static_assert(sizeof(BackupRecord) == 16 * sizeof(void*), "BackupRecord has sixteen slots");

namespace {

char* CopyText(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text.c_str(), text.size() + 1);
    }
    return copy;
}

// The string of a dictionary entry in a malloc'ed copy; null when absent or not a string.
char* DictStringCopy(plist_t dict, const char* key) {
    std::string text;
    if (!PlistStringValue(plist_dict_get_item(dict, key), &text)) {
        return nullptr;
    }
    return CopyText(text);
}

void ReadInfo(BackupRecord* record, const std::string& folder) {
    PlistPtr info(LoadPlistFile(folder + "Info.plist"));
    if (info && plist_get_node_type(info.get()) == PLIST_DICT) {
        record->deviceName = DictStringCopy(info.get(), "Device Name");
        record->serialNumber = DictStringCopy(info.get(), "Serial Number");
        plist_t date = plist_dict_get_item(info.get(), "Last Backup Date");
        if (date != nullptr && plist_get_node_type(date) == PLIST_DATE) {
            int32_t seconds = 0;
            int32_t microseconds = 0;
            plist_get_date_val(date, &seconds, &microseconds);
            // This libplist counts its dates from 2001-01-01, not from 1970.
            record->lastBackupDate = CopyText(UnixTimeText(seconds + kEpoch2001Offset));
        }
    }
    PlistPtr manifest(LoadPlistFile(folder + "Manifest.plist"));
    if (manifest && plist_get_node_type(manifest.get()) == PLIST_DICT) {
        plist_t flag = plist_dict_get_item(manifest.get(), "IsEncrypted");
        if (flag != nullptr && plist_get_node_type(flag) == PLIST_BOOLEAN) {
            uint8_t value = 0;
            plist_get_bool_val(flag, &value);
            record->isEncrypted = value != 0 ? 1 : 0;
        }
    }
}

void CreateKinds(BackupRecord* record) {
    auto* callHistory = new CallHistory();
    auto* messages = new Sms();
    auto* contacts = new Contact();
    callHistory->SetContactKind(contacts);
    messages->SetContactKind(contacts);
    record->callHistory = callHistory;
    record->messages = messages;
    record->contacts = contacts;
    record->calendar = new Calendar();
    record->notes = new Note();
    record->photos = new Photo();
    record->safari = new History();
    record->attachments = new SmsAttachment();
    record->recordings = new Recording();
}

void FreeRecord(BackupRecord* record) {
    std::free(record->lastBackupDate);
    SafeDelete(record->manifest);
    SafeDelete(record->callHistory);
    SafeDelete(record->contacts);
    SafeDelete(record->messages);
    SafeDelete(record->attachments);
    SafeDelete(record->notes);
    SafeDelete(record->safari);
    SafeDelete(record->calendar);
    SafeDelete(record->recordings);
    SafeDelete(record->photos);
    std::free(record->folderPath);
    std::free(record->deviceName);
    std::free(record->serialNumber);
    std::free(record);
}

BackupRecord* ScanBackupsImpl() {
    const std::string root = BackupRoot();
    if (root.empty()) {
        return nullptr;
    }
    BackupRecord* head = nullptr;
    BackupRecord* tail = nullptr;
    for (const std::string& name : ListFolders(root)) {
        const std::string folder = root + name + "/";
        // A backup of either layout: Manifest.mbdb (device software up to 2016) or
        // Manifest.db (since), beside the two property lists.
        if (!HasManifest(folder) || !TAVIsFileExists((folder + "Manifest.plist").c_str()) ||
            !TAVIsFileExists((folder + "Info.plist").c_str())) {
            continue;
        }
        auto* record = static_cast<BackupRecord*>(std::calloc(1, sizeof(BackupRecord)));
        if (record == nullptr) {
            break;
        }
        record->folderPath = CopyText(folder);
        ReadInfo(record, folder);
        CreateKinds(record);
        // A manifest that cannot be read leaves the backup listed with nothing to find.
        record->manifest = OpenManifest(folder).release();
        if (tail == nullptr) {
            head = record;
        } else {
            tail->next = record;
        }
        tail = record;
    }
    return head;
}

BackupRecord* ScanBackups() {
    try {
        return ScanBackupsImpl();
    } catch (...) {
        return nullptr;
    }
}

int FreeBackupList(BackupRecord* first) {
    while (first != nullptr) {
        BackupRecord* next = first->next;
        FreeRecord(first);
        first = next;
    }
    return 0;
}

Kind* KindOf(BackupRecord* record, uint32_t code, int32_t* flag) {
    *flag = 0;
    switch (code) {
        case kKindCallHistory:
            return record->callHistory;
        case kKindContacts:
            return record->contacts;
        case kKindMessages:
            return record->messages;
        case kKindAttachments:
            return record->attachments;
        case kKindNotes:
            return record->notes;
        case kKindSafari:
            return record->safari;
        case kKindCalendar:
            *flag = 1;
            return record->calendar;
        case kKindReminders:
            return record->calendar;
        case kKindVoiceMemos:
            return record->recordings;
        case kKindCameraRoll:
            *flag = 1;
            return record->photos;
        case kKindPhotos:
            return record->photos;
        default:
            return nullptr;
    }
}

plist_t QueryKind(BackupRecord* record, uint32_t code) {
    if (record == nullptr || code >= kKindCount) {
        return nullptr;
    }
    try {
        int32_t flag = 0;
        Kind* kind = KindOf(record, code, &flag);
        return GuardedAccess(kind)->Query(record->manifest, flag);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

extern "C" {

DataRecoveryService* CreateDataRecoveryService(void) {
    auto* service = static_cast<DataRecoveryService*>(std::malloc(sizeof(DataRecoveryService)));
    if (service != nullptr) {
        service->ScanBackups = &ScanBackups;
        service->FreeBackupList = &FreeBackupList;
        service->QueryKind = &QueryKind;
    }
    return service;
}

void FreeiDeviceBackupService(DataRecoveryService* service) {
    std::free(service);
}

}  // extern "C"
