#include "domain/domain_ib.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "common/events.h"
#include "common/string_util.h"
#include "domain/kind_table.h"

namespace harvest {

DataRecoveryService* DomainIB::service_ = nullptr;

std::vector<BackupRecord*>& DomainIB::Lists() {
    // Never destroyed: a Device may outlive the static objects at exit.
    static auto* lists = new std::vector<BackupRecord*>;
    return *lists;
}

std::mutex& DomainIB::ListsLock() {
    // The scan and the opening of folders run on workers, side by side.
    static auto* lock = new std::mutex;
    return *lock;
}

void DomainIB::CreateService() {
    if (service_ == nullptr) {
        service_ = CreateDataRecoveryService();
    }
}

void DomainIB::FreeService() {
    if (service_ != nullptr) {
        std::lock_guard<std::mutex> hold(ListsLock());
        for (BackupRecord* list : Lists()) {
            service_->FreeBackupList(list);
        }
        Lists().clear();
        FreeiDeviceBackupService(service_);
        service_ = nullptr;
    }
}

namespace {

wxString InfoText(plist_t texts, const char* key) {
    plist_t node = texts != nullptr ? plist_dict_get_item(texts, key) : nullptr;
    char* value = nullptr;
    if (node != nullptr && plist_get_node_type(node) == PLIST_STRING) {
        plist_get_string_val(node, &value);
    }
    const wxString text = StringUtil::FromUtf8(value);
    std::free(value);
    return text;
}

std::unique_ptr<Device> NewDevice(BackupRecord* record) {
    auto device = std::make_unique<Device>();
    device->backup = record;
    device->deviceName = StringUtil::FromUtf8(record->deviceName);
    device->lastBackupDate = StringUtil::FromUtf8(record->lastBackupDate);
    device->serialNumber = StringUtil::FromUtf8(record->serialNumber);
    device->isEncrypted = record->isEncrypted;
    plist_t texts = BackupInfoTexts(record);
    device->model = InfoText(texts, "Product Name");
    if (device->model.empty()) {
        device->model = InfoText(texts, "Product Type");
    }
    device->softwareVersion = InfoText(texts, "Product Version");
    if (texts != nullptr) {
        plist_free(texts);
    }
    const char* reason = nullptr;
    device->state = BackupStatus(record, &reason);
    device->stateReason = StringUtil::FromUtf8(reason);
    return device;
}

}  // namespace

std::vector<std::unique_ptr<Device>> DomainIB::DevicesOf(BackupRecord* first) {
    std::vector<std::unique_ptr<Device>> devices;
    // The list lives until the service is released: the devices keep pointers into it.
    if (first != nullptr) {
        std::lock_guard<std::mutex> hold(ListsLock());
        Lists().push_back(first);
    }
    for (BackupRecord* record = first; record != nullptr; record = record->next) {
        devices.push_back(NewDevice(record));
    }
    return devices;
}

std::vector<std::unique_ptr<Device>> DomainIB::ListDevices() {
    if (service_ == nullptr) {
        return {};
    }
    return DevicesOf(service_->ScanBackups());
}

std::vector<std::unique_ptr<Device>> DomainIB::OpenFolder(const std::string& folderPath) {
    if (service_ == nullptr) {
        return {};
    }
    return DevicesOf(OpenBackupFolder(folderPath.c_str()));
}

std::string DomainIB::BackupRoot() {
    // The reader's rule; a test holds the two to the same folder.
    std::string base;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        base = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0') {
            return std::string();
        }
        base = std::string(home) + "/.local/share";
    }
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    return base + "/Apple Computer/MobileSync/Backup/";
}

std::shared_ptr<RecordList> DomainIB::ConvertTree(uint32_t code, plist_t tree) {
    auto list = std::make_shared<RecordList>();
    const KindRow* kind = FindKind(code);
    if (kind != nullptr && tree != nullptr && plist_get_node_type(tree) == PLIST_ARRAY) {
        kind->convert(*list, tree);
    }
    return list;
}

void DomainIB::LoadKinds(TaskControl& task, BackupRecord* backup,
                         const std::vector<uint32_t>& kinds) {
    for (uint32_t code : kinds) {
        if (task.IsCancelled()) {
            return;
        }
        plist_t tree = (service_ != nullptr && backup != nullptr)
                           ? service_->QueryKind(backup, code)
                           : nullptr;
        std::shared_ptr<RecordList> list = ConvertTree(code, tree);
        list->backup = backup;
        // Asked on the thread that queried the record, as the reader wants.
        list->damaged =
            backup != nullptr && KindStatus(backup, code, nullptr) == kKindSourceDamaged;
        if (tree != nullptr) {
            plist_free(tree);
        }
        QueueThreadEvent(task.Target(), static_cast<int>(code), std::move(list));
    }
}

}  // namespace harvest
