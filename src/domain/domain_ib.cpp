#include "domain/domain_ib.h"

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

void DomainIB::CreateService() {
    if (service_ == nullptr) {
        service_ = CreateDataRecoveryService();
    }
}

void DomainIB::FreeService() {
    if (service_ != nullptr) {
        for (BackupRecord* list : Lists()) {
            service_->FreeBackupList(list);
        }
        Lists().clear();
        FreeiDeviceBackupService(service_);
        service_ = nullptr;
    }
}

std::vector<std::unique_ptr<Device>> DomainIB::ListDevices() {
    std::vector<std::unique_ptr<Device>> devices;
    if (service_ == nullptr) {
        return devices;
    }
    // The list lives until the service is released: the devices keep pointers into it.
    BackupRecord* first = service_->ScanBackups();
    if (first != nullptr) {
        Lists().push_back(first);
    }
    for (BackupRecord* record = first; record != nullptr; record = record->next) {
        auto device = std::make_unique<Device>();
        device->backup = record;
        device->deviceName = StringUtil::FromUtf8(record->deviceName);
        device->lastBackupDate = StringUtil::FromUtf8(record->lastBackupDate);
        device->serialNumber = StringUtil::FromUtf8(record->serialNumber);
        device->isEncrypted = record->isEncrypted;
        const char* reason = nullptr;
        device->state = BackupStatus(record, &reason);
        device->stateReason = StringUtil::FromUtf8(reason);
        devices.push_back(std::move(device));
    }
    return devices;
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
