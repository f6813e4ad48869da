// The making of backup records, shared by the scan of the backup root and the opening of
// a folder chosen by the user.
#ifndef IB_BACKUP_RECORDS_H
#define IB_BACKUP_RECORDS_H

#include <string>

#include <plist/plist.h>

#include "backupcore.h"

// True when `folder` (ending in "/") holds a manifest of either layout, Manifest.plist and
// Info.plist (of whatever type: a FIFO in place of a file still makes it a backup, listed
// as unreadable).
bool IsBackupFolder(const std::string& folder);
// A new record of the backup in `folder` (ending in "/"), its descriptions and manifest
// read; null when memory runs out.
BackupRecord* NewBackupRecord(const std::string& folder);
// A new list of the backups among the sub-folders of `root` (ending in "/"), in byte order
// of their names; null when there is none.
BackupRecord* ScanBackupFolders(const std::string& root);
// Frees every record of the list; answers 0.
int FreeBackupRecords(BackupRecord* first);
// Info.plist of the backup in `folder` as a dictionary, owned by the caller; null when it is
// missing, no regular file, too large or damaged.
plist_t LoadBackupInfo(const std::string& folder);

#endif
