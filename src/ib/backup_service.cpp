// The library's public face: the service record, the backup scan and the query dispatch.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "backupcore.h"
#include "ib/backup_records.h"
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
#include "mbdb/backed_up_file.h"
#include "mbdb/open_manifest.h"
#include "mbdb/plist_limits.h"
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

// The text of a date of Info.plist; empty for a date that libplist 2.2's 32-bit accessor
// (plist_get_date_val, seconds since 2001 as int32_t) cannot hold, that is before 1901 or after
// 2038: that accessor would give a wrapped, wrong date (9999-12-31 reads as 1932). The stored
// 64-bit value is read instead and range-checked.
std::string InfoDateText(plist_t date) {
    double seconds = 0;
    if (!PlistDateSeconds(date, &seconds) || !std::isfinite(seconds) ||
        seconds < static_cast<double>(INT32_MIN) ||
        seconds >= static_cast<double>(INT32_MAX) + 1.0) {
        return std::string();
    }
    int32_t whole = 0;
    int32_t microseconds = 0;
    plist_get_date_val(date, &whole, &microseconds);  // within its range here
    // This libplist counts its dates from 2001-01-01, not from 1970.
    return UnixTimeText(static_cast<int64_t>(whole) + kEpoch2001Offset);
}

// Why a file at the top of a backup folder cannot be read; empty when it can.
std::string DescriptionFault(const std::string& folder, const char* name, PlistPtr* tree) {
    FileCheck check = FileCheck::kMissing;
    const int fd = OpenFileNoFollow(folder + name, &check);
    if (fd < 0) {
        return std::string(name) +
               (check == FileCheck::kNotRegular ? " is not a regular file" : " is missing");
    }
    close(fd);
    tree->reset(LoadPlistFile(folder + name, kDescriptionPlistMaxBytes));
    if (!*tree || plist_get_node_type(tree->get()) != PLIST_DICT) {
        return std::string(name) + " cannot be read";
    }
    return std::string();
}

// Reads Info.plist and Manifest.plist; the reason why one cannot be read, or empty.
std::string ReadInfo(BackupRecord* record, const std::string& folder) {
    PlistPtr info;
    std::string fault = DescriptionFault(folder, "Info.plist", &info);
    if (info && plist_get_node_type(info.get()) == PLIST_DICT) {
        record->deviceName = DictStringCopy(info.get(), "Device Name");
        record->serialNumber = DictStringCopy(info.get(), "Serial Number");
        plist_t date = plist_dict_get_item(info.get(), "Last Backup Date");
        if (date != nullptr && plist_get_node_type(date) == PLIST_DATE) {
            const std::string text = InfoDateText(date);
            if (!text.empty()) {
                record->lastBackupDate = CopyText(text);
            }
        }
    }
    PlistPtr manifest;
    const std::string manifestFault = DescriptionFault(folder, "Manifest.plist", &manifest);
    if (fault.empty()) {
        fault = manifestFault;
    }
    if (manifest && plist_get_node_type(manifest.get()) == PLIST_DICT) {
        plist_t flag = plist_dict_get_item(manifest.get(), "IsEncrypted");
        if (flag != nullptr && plist_get_node_type(flag) == PLIST_BOOLEAN) {
            uint8_t value = 0;
            plist_get_bool_val(flag, &value);
            record->isEncrypted = value != 0 ? 1 : 0;
        }
    }
    return fault;
}

// True when the folder holds an entry of that name, of whatever type (a folder or FIFO in
// place of a file still makes the backup one to list, as unreadable).
bool HasEntry(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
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

}  // namespace

bool IsBackupFolder(const std::string& folder) {
    // A backup of either layout: Manifest.mbdb (device software up to 2016) or Manifest.db
    // (since), beside the two property lists.
    return HasManifest(folder) && HasEntry(folder + "Manifest.plist") &&
           HasEntry(folder + "Info.plist");
}

BackupRecord* NewBackupRecord(const std::string& folder) {
    auto* record = static_cast<BackupRecord*>(std::calloc(1, sizeof(BackupRecord)));
    if (record == nullptr) {
        return nullptr;
    }
    record->folderPath = CopyText(folder);
    const std::string descriptionFault = ReadInfo(record, folder);
    CreateKinds(record);
    // A manifest that cannot be read leaves the backup listed as unreadable, with the
    // reason, and nothing to find.
    record->manifest = OpenManifest(folder, record->isEncrypted != 0).release();
    if (record->manifest != nullptr && !descriptionFault.empty() &&
        record->manifest->UnreadableReason().empty()) {
        record->manifest->SetUnreadable(descriptionFault);
    }
    return record;
}

BackupRecord* ScanBackupFolders(const std::string& root) {
    BackupRecord* head = nullptr;
    BackupRecord* tail = nullptr;
    for (const std::string& name : ListFolders(root)) {
        const std::string folder = root + name + "/";
        if (!IsBackupFolder(folder)) {
            continue;
        }
        BackupRecord* record = NewBackupRecord(folder);
        if (record == nullptr) {
            break;
        }
        if (tail == nullptr) {
            head = record;
        } else {
            tail->next = record;
        }
        tail = record;
    }
    return head;
}

int FreeBackupRecords(BackupRecord* first) {
    while (first != nullptr) {
        BackupRecord* next = first->next;
        FreeRecord(first);
        first = next;
    }
    return 0;
}

plist_t LoadBackupInfo(const std::string& folder) {
    PlistPtr info;
    if (!DescriptionFault(folder, "Info.plist", &info).empty()) {
        return nullptr;
    }
    return info.release();
}

namespace {

BackupRecord* ScanBackupsImpl() {
    const std::string root = BackupRoot();
    if (root.empty()) {
        return nullptr;
    }
    return ScanBackupFolders(root);
}

BackupRecord* ScanBackups() {
    try {
        return ScanBackupsImpl();
    } catch (...) {
        return nullptr;
    }
}

int FreeBackupList(BackupRecord* first) {
    return FreeBackupRecords(first);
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

// Runs `work` on the kind of `code`, collecting what it finds of its sources; false when the
// record cannot answer (an unknown code, an encrypted backup not yet unlocked) or it threw.
template <typename Work>
bool RunKind(BackupRecord* record, uint32_t code, Work work) {
    if (record == nullptr || code >= kKindCount) {
        return false;
    }
    // An encrypted backup shows nothing until it is unlocked.
    if (record->isEncrypted != 0 &&
        (record->manifest == nullptr || !record->manifest->Readable())) {
        return false;
    }
    try {
        int32_t flag = 0;
        Kind* kind = GuardedAccess(KindOf(record, code, &flag));
        SourceReport report;
        {
            ScopedSourceReport collecting(&report);
            work(kind, flag);
        }
        kind->AddSources(report);
        return true;
    } catch (...) {
        return false;
    }
}

plist_t QueryKind(BackupRecord* record, uint32_t code) {
    plist_t tree = nullptr;
    if (!RunKind(record, code,
                 [&](Kind* kind, int32_t flag) { tree = kind->Query(record->manifest, flag); })) {
        if (tree != nullptr) {
            plist_free(tree);
        }
        return nullptr;
    }
    return tree;
}

// The number of items QueryKind would give, counted by the kind where it can.
int32_t CountKind(BackupRecord* record, uint32_t code) {
    int32_t count = 0;
    RunKind(record, code,
            [&](Kind* kind, int32_t flag) { count = kind->CountItems(record->manifest, flag); });
    return count;
}

// The bytes of a data item of a dictionary; empty when absent or not data.
std::string DictData(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_DATA) {
        return std::string();
    }
    char* data = nullptr;
    uint64_t length = 0;
    plist_get_data_val(node, &data, &length);
    std::string bytes;
    if (data != nullptr) {
        bytes.assign(data, static_cast<size_t>(length));
        std::free(data);
    }
    return bytes;
}

int UnlockRecord(BackupRecord* record, const char* password) {
    Manifest* manifest = record->manifest;
    if (manifest == nullptr || !manifest->Encrypted()) {
        return manifest == nullptr ? kUnlockKeysUnreadable : kUnlockReadable;
    }
    if (manifest->Readable()) {
        return kUnlockReadable;
    }
    PlistPtr description(LoadPlistFile(std::string(record->folderPath) + "Manifest.plist",
                                       kDescriptionPlistMaxBytes));
    if (!description || plist_get_node_type(description.get()) != PLIST_DICT) {
        return kUnlockKeysUnreadable;
    }
    const std::string keyBag = DictData(description.get(), "BackupKeyBag");
    if (keyBag.empty()) {
        return kUnlockKeysUnreadable;
    }
    return manifest->Unlock(password, keyBag, DictData(description.get(), "ManifestKey"));
}

int CopyRecordFile(BackupRecord* record, const char* path, int targetFd) {
    const Manifest* manifest = record->manifest;
    if (manifest == nullptr || !manifest->Readable() || record->folderPath == nullptr) {
        return -1;
    }
    const std::string folder = record->folderPath;
    std::string stored = path;
    if (stored.size() > folder.size() && stored.compare(0, folder.size(), folder) == 0) {
        stored.erase(0, folder.size());
    }
    const size_t slash = stored.rfind('/');
    const ManifestRecord* entry =
        manifest->FindByStoredName(slash == std::string::npos ? stored : stored.substr(slash + 1));
    // Only the content of an entry of this backup, at the place its layout keeps it.
    if (entry == nullptr || manifest->BackedUpFilePath(*entry) != folder + stored) {
        return -1;
    }
    return manifest->CopyContent(*entry, targetFd) ? 0 : -1;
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

int32_t KindStatus(BackupRecord* record, uint32_t code, int32_t* rowsRead) {
    if (rowsRead != nullptr) {
        *rowsRead = 0;
    }
    if (record == nullptr || code >= kKindCount) {
        return kKindSourceAbsent;
    }
    try {
        int32_t flag = 0;
        const Kind* kind = KindOf(record, code, &flag);
        if (kind == nullptr) {
            return kKindSourceAbsent;
        }
        // A kind already queried knows its sources; a count is taken from its records where
        // it keeps them, without building its tree.
        if (rowsRead != nullptr) {
            *rowsRead = CountKind(record, code);
        } else if (!kind->Queried()) {
            CountKind(record, code);
        }
        const SourceReport& sources = kind->Sources();
        if (sources.damaged) {
            return kKindSourceDamaged;
        }
        return sources.found ? kKindSourceWhole : kKindSourceAbsent;
    } catch (...) {
        return kKindSourceAbsent;
    }
}

int32_t BackupStatus(BackupRecord* record, const char** reason) {
    if (reason != nullptr) {
        *reason = nullptr;
    }
    if (record == nullptr || record->manifest == nullptr) {
        if (reason != nullptr) {
            *reason = "the manifest cannot be read";
        }
        return kBackupUnreadable;
    }
    const Manifest* manifest = record->manifest;
    if (!manifest->UnreadableReason().empty()) {
        if (reason != nullptr) {
            *reason = manifest->UnreadableReason().c_str();
        }
        return kBackupUnreadable;
    }
    if (manifest->Damaged()) {
        if (reason != nullptr) {
            *reason = "the manifest is damaged; the entries before the damage are read";
        }
        return kBackupDamaged;
    }
    return kBackupReadable;
}

int OpenBackedUpFile(const char* folderPath, const char* storedPath) {
    if (folderPath == nullptr || storedPath == nullptr) {
        return -1;
    }
    try {
        std::string folder = folderPath;
        std::string stored = storedPath;
        if (!folder.empty() && folder.back() != '/') {
            folder.push_back('/');
        }
        // A full path below the folder (as the result trees give) is taken as its part below.
        if (stored.size() > folder.size() && stored.compare(0, folder.size(), folder) == 0) {
            stored.erase(0, folder.size());
        }
        return OpenInsideFolder(folder, stored);
    } catch (...) {
        return -1;
    }
}

}  // extern "C"

extern "C" {

int UnlockBackup(BackupRecord* record, const char* password) {
    if (record == nullptr) {
        return kUnlockKeysUnreadable;
    }
    if (record->isEncrypted == 0) {
        return kUnlockReadable;
    }
    if (password == nullptr) {
        return kUnlockWrongPassword;
    }
    try {
        return UnlockRecord(record, password);
    } catch (...) {
        return kUnlockKeysUnreadable;
    }
}

int CopyBackedUpFile(BackupRecord* record, const char* path, int targetFd) {
    if (record == nullptr || path == nullptr || targetFd < 0) {
        return -1;
    }
    try {
        return CopyRecordFile(record, path, targetFd);
    } catch (...) {
        return -1;
    }
}

}  // extern "C"
