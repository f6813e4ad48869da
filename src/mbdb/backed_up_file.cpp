// Opening files of a backup: per-component openat without following links, then fstat.
#include "mbdb/backed_up_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

void Tell(FileCheck* check, FileCheck value) {
    if (check != nullptr) {
        *check = value;
    }
}

// The descriptor of the last component opened from `dir` (consumed), checked to be a
// regular file.
int OpenLast(int dir, const std::string& name, FileCheck* check) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
    const int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int openError = errno;
    close(dir);
    if (fd < 0) {
        // ELOOP: the name is a symbolic link.
        Tell(check, openError == ENOENT || openError == ENOTDIR ? FileCheck::kMissing
                                                                 : FileCheck::kNotRegular);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        Tell(check, FileCheck::kNotRegular);
        return -1;
    }
    // Reads of a regular file never block; the flag is cleared all the same so that the
    // descriptor behaves like any other for a caller.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) {
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    Tell(check, FileCheck::kRegular);
    return fd;
}

bool PlainComponent(const std::string& name) {
    return !name.empty() && name != "." && name != "..";
}

// Opens the folder that holds the last component of `storedPath` below the open folder
// `dir` (taken over when `own`, else left open), each component without following a link;
// the descriptor, or -1 with `check` set.
int WalkToParent(int dir, bool own, const std::string& storedPath, std::string* last,
                 FileCheck* check) {
    Tell(check, FileCheck::kMissing);
    // `owned`: whether `dir` is ours to close (a borrowed folder is never closed here).
    bool owned = own;
    const auto release = [&owned](int fd) {
        if (owned) {
            close(fd);
        }
    };
    if (storedPath.empty()) {
        release(dir);
        return -1;
    }
    size_t start = 0;
    for (;;) {
        const size_t slash = storedPath.find('/', start);
        std::string name = storedPath.substr(
            start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!PlainComponent(name)) {
            release(dir);
            return -1;
        }
        if (slash == std::string::npos) {
            *last = std::move(name);
            // The caller closes what it gets: a borrowed folder is handed out as a copy.
            return owned ? dir : fcntl(dir, F_DUPFD_CLOEXEC, 0);
        }
        const int next =
            openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        const int openError = errno;
        release(dir);
        if (next < 0) {
            Tell(check, openError == ENOENT ? FileCheck::kMissing : FileCheck::kNotRegular);
            return -1;
        }
        dir = next;
        owned = true;
        start = slash + 1;
    }
}

// The same below `folder`, opened by its path (the folder itself may be a link).
int OpenParent(const std::string& folder, const std::string& storedPath, std::string* last,
               FileCheck* check) {
    Tell(check, FileCheck::kMissing);
    if (folder.empty() || storedPath.empty()) {
        return -1;
    }
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return dir < 0 ? -1 : WalkToParent(dir, true, storedPath, last, check);
}

// True when `last` in the open folder `dir` is a regular file (not followed when a link);
// its size goes to `size`.
bool IsRegularIn(int dir, const std::string& last, uint64_t* size) {
    // The last component is looked at, never opened: a link is not followed and a FIFO
    // cannot block.
    struct stat st;
    const bool regular =
        fstatat(dir, last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    if (regular && size != nullptr) {
        *size = static_cast<uint64_t>(st.st_size);
    }
    return regular;
}

}  // namespace

int OpenInsideFolder(const std::string& folder, const std::string& storedPath,
                     FileCheck* check) {
    std::string last;
    const int dir = OpenParent(folder, storedPath, &last, check);
    return dir < 0 ? -1 : OpenLast(dir, last, check);
}

int OpenFileNoFollow(const std::string& path, FileCheck* check) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return OpenInsideFolder(".", path, check);
    }
    return OpenInsideFolder(slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1),
                            check);
}

bool RegularFileInside(const std::string& folder, const std::string& storedPath,
                       uint64_t* size) {
    std::string last;
    const int dir = OpenParent(folder, storedPath, &last, nullptr);
    if (dir < 0) {
        return false;
    }
    const bool regular = IsRegularIn(dir, last, size);
    close(dir);
    return regular;
}

bool RegularFileInsideFolder(int folderFd, const std::string& storedPath, uint64_t* size) {
    if (folderFd < 0) {
        return false;
    }
    if (storedPath.find('/') == std::string::npos) {
        // A name right in the folder (the older layout): one look, nothing opened.
        return PlainComponent(storedPath) && IsRegularIn(folderFd, storedPath, size);
    }
    std::string last;
    const int dir = WalkToParent(folderFd, false, storedPath, &last, nullptr);
    if (dir < 0) {
        return false;
    }
    const bool regular = IsRegularIn(dir, last, size);
    close(dir);
    return regular;
}

int OpenParentInside(int folderFd, const std::string& storedPath, std::string* last) {
    if (folderFd < 0) {
        return -1;
    }
    return WalkToParent(folderFd, false, storedPath, last, nullptr);
}

bool ReadDescriptor(int fd, size_t maxBytes, std::string* out) {
    out->clear();
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes) {
        return false;
    }
    out->reserve(static_cast<size_t>(st.st_size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            return true;
        }
        // A file that grows while it is read is still held to the bound.
        if (static_cast<size_t>(got) > maxBytes - out->size()) {
            return false;
        }
        out->append(chunk, static_cast<size_t>(got));
    }
}
