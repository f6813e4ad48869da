// Where the machine keeps device backups, and the folders found there.
#ifndef IB_BACKUP_ROOT_H
#define IB_BACKUP_ROOT_H

#include <string>
#include <vector>

// The per-user data folder ($XDG_DATA_HOME when absolute, else $HOME/.local/share) followed
// by "/Apple Computer/MobileSync/Backup/"; empty when neither can be had.
std::string BackupRoot();
// The names of the sub-folders of `root` (links to folders included), in byte order.
std::vector<std::string> ListFolders(const std::string& root);

#endif
