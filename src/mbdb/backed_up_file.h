// The one way the reader opens a file of a backup. A backup may have been tampered with: a
// stored copy may be a symbolic link to a file elsewhere, a FIFO that blocks every open, a
// device or a folder. Only a regular file inside the backup folder is ever read; anything
// else counts as missing. The backup folder itself may be reached through a link (users keep
// backups on other disks that way), but nothing inside it is followed.
#ifndef MBDB_BACKED_UP_FILE_H
#define MBDB_BACKED_UP_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

// What opening a file of a backup found.
enum class FileCheck {
    kRegular,     // a regular file, now open
    kMissing,     // nothing of that name (or the folder itself cannot be opened)
    kNotRegular,  // a link, FIFO, device, socket or folder
};

// A read-only descriptor (close-on-exec) of the regular file `storedPath` (components
// separated by "/", none empty, "." or "..") inside `folder`; -1 otherwise, with `check`
// (when given) saying why. Each component is opened from its parent's descriptor without
// following links, and the file without blocking, so a FIFO cannot hang the reader.
int OpenInsideFolder(const std::string& folder, const std::string& storedPath,
                     FileCheck* check = nullptr);
// The same for a full path: its folder part is opened as the folder (links followed) and
// only its last component is checked. For the files at the top of a backup folder.
int OpenFileNoFollow(const std::string& path, FileCheck* check = nullptr);
// True when `storedPath` inside `folder` is a regular file; its size goes to `size`.
bool RegularFileInside(const std::string& folder, const std::string& storedPath,
                       uint64_t* size = nullptr);
// The same below the open folder `folderFd` (left open): one look at the file, no open of
// the folder by its path, for checks of many files of one backup.
bool RegularFileInsideFolder(int folderFd, const std::string& storedPath, uint64_t* size = nullptr);
// The folder that holds the last component of `storedPath` below the open folder `folderFd`
// (left open), each component opened without following a link, as a descriptor of its own
// (a copy of `folderFd` when the path has no folder part); -1 when a component is missing,
// no folder or a link. The last component goes to `last`, for RegularFileInsideFolder.
int OpenParentInside(int folderFd, const std::string& storedPath, std::string* last);
// Reads the whole file of descriptor `fd` (left open) into `out`; false when it holds more
// than `maxBytes` bytes or a read fails.
bool ReadDescriptor(int fd, size_t maxBytes, std::string* out);

#endif
