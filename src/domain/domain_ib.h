// The program's one binding to backupcore: lists the backups as Device records, and reads
// a backup's kinds as a task (common/task_thread.h), handing every kind back as a thread
// event (common/events.h).
#ifndef DOMAIN_DOMAIN_IB_H
#define DOMAIN_DOMAIN_IB_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <plist/plist.h>

#include "backupcore.h"
#include "common/task_thread.h"
#include "domain/kind_obj.h"

namespace harvest {

// Static operations only; never instantiated.
class DomainIB {
  public:
    // Creates the program's service of backupcore.
    static void CreateService();
    // Releases the service and every backup list it gave (the Devices of those lists must be
    // gone by then).
    static void FreeService();

    // One new Device per backup of the machine, in the reader's order; empty when there is
    // none. The reader's records behind them live until FreeService. Any thread.
    static std::vector<std::unique_ptr<Device>> ListDevices();
    // One new Device per backup of a folder chosen by the user, anywhere on the machine: the
    // folder itself when it is a backup, else each of its sub-folders that is one; empty when
    // there is none. Like ListDevices, the records live until FreeService. Any thread.
    static std::vector<std::unique_ptr<Device>> OpenFolder(const std::string& folderPath);

    // The folder where the reader looks for the backups of the machine, ending in "/"
    // ($XDG_DATA_HOME when absolute, else ~/.local/share, then "Apple Computer/MobileSync/
    // Backup/"); empty when neither can be had.
    static std::string BackupRoot();

    // Scan task: queries `kinds` of the backup (the reader's record, which lives until the
    // process ends) in order and sends after each the thread event with the KindCode as id
    // and the new RecordList (possibly empty) as payload; stops when the task is cancelled.
    static void LoadKinds(TaskControl& task, BackupRecord* backup,
                          const std::vector<uint32_t>& kinds);

    // The records of one kind's result tree (the tree stays with the caller); null, a tree
    // that is no array and an unknown kind give an empty list.
    static std::shared_ptr<RecordList> ConvertTree(uint32_t code, plist_t tree);

  private:
    // The Devices of a list of the reader, which is kept until FreeService.
    static std::vector<std::unique_ptr<Device>> DevicesOf(BackupRecord* first);
    // The first record of every list that ListDevices got.
    static std::vector<BackupRecord*>& Lists();
    static std::mutex& ListsLock();
    static DataRecoveryService* service_;
};

}  // namespace harvest

#endif
