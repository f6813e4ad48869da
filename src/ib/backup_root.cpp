// The backup root and the directory walk, the platform's part of the backup scan.
#include "ib/backup_root.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

std::string BackupRoot() {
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
    if (base.back() == '/') {
        base.pop_back();
    }
    return base + "/Apple Computer/MobileSync/Backup/";
}

std::vector<std::string> ListFolders(const std::string& root) {
    std::vector<std::string> names;
    DIR* dir = opendir(root.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (struct dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat st;
        if (stat((root + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            names.push_back(name);
        }
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}
