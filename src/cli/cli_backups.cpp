/*
 * Scans for backups through the reader's service, wraps each record found in a device, and gives
 * out one kind of a device's contents, raw or converted. A scan fills list_ and TakeRecords builds
 * devices_ from it, so the devices point into records that a later scan or the destructor frees.
 * Load keeps its list on the device, while Query asks the service again on each call. The password
 * functions stand apart from the set: one obtains a secret, the other erases it after use.
 */
#include "cli/cli_backups.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <wx/intl.h>

#include "common/string_util.h"
#include "domain/domain_ib.h"

namespace cli {

namespace {

// A password file is a line, not a document.
constexpr off_t kPasswordFileLimit = 64 * 1024;

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// lstat does not follow a symbolic link, so a link that bears the file's name does not count as
// regular.
bool IsRegular(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// With a null buffer realpath allocates its result, which is copied and freed here. An empty
// string means the path could not be resolved, and both scans take that as no folder.
std::string Absolute(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return std::string();
    }
    std::string result = resolved;
    std::free(resolved);
    return result;
}

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

}  // namespace

BackupSet::BackupSet() : service_(CreateDataRecoveryService()) {}

// The devices go first because they hold pointers into the records. Resetting list_ lets a second
// call pass without freeing the list again.
void BackupSet::Release() {
    devices_.clear();
    if (service_ != nullptr && list_ != nullptr) {
        service_->FreeBackupList(list_);
    }
    list_ = nullptr;
}

BackupSet::~BackupSet() {
    Release();
    if (service_ != nullptr) {
        FreeiDeviceBackupService(service_);
    }
}

// The earlier scan is dropped before the checks, so a false return leaves the set empty. A true
// return may still come with no devices.
bool BackupSet::ScanRoot(const std::string& root) {
    Release();
    if (service_ == nullptr) {
        return false;
    }
    if (root.empty()) {
        list_ = service_->ScanBackups();
    } else {
        const std::string real = Absolute(root);
        if (real.empty() || !IsFolder(real)) {
            return false;
        }
        // Another root: the backups of its sub-folders (or the folder itself, when it is one).
        list_ = OpenBackupFolder(real.c_str());
    }
    TakeRecords();
    return true;
}

// Here the checks come before the release, so a false return keeps the earlier scan. A folder that
// is not itself a backup returns true with no devices, which the caller has to test.
bool BackupSet::ScanFolder(const std::string& folder) {
    const std::string real = Absolute(folder);
    if (real.empty() || !IsFolder(real) || service_ == nullptr) {
        return false;
    }
    Release();
    list_ = OpenBackupFolder(real.c_str());
    // Only the folder itself: a folder of backups names none of them.
    if (list_ != nullptr && (list_->next != nullptr || list_->folderPath == nullptr ||
                             Absolute(list_->folderPath) != real)) {
        // For /b holding the single backup /b/x, the record resolves to /b/x rather than /b, and
        // the list is dropped. With two backups the test on next is enough.
        service_->FreeBackupList(list_);
        list_ = nullptr;
    }
    TakeRecords();
    return true;
}

// Appends to devices_, so Release must have emptied it first. A null list adds nothing.
void BackupSet::TakeRecords() {
    for (BackupRecord* record = list_; record != nullptr; record = record->next) {
        auto device = std::make_unique<harvest::Device>();
        device->backup = record;
        device->deviceName = StringUtil::FromUtf8(record->deviceName);
        device->lastBackupDate = StringUtil::FromUtf8(record->lastBackupDate);
        device->serialNumber = StringUtil::FromUtf8(record->serialNumber);
        device->isEncrypted = record->isEncrypted;
        const char* reason = nullptr;
        device->state = BackupStatus(record, &reason);
        device->stateReason = StringUtil::FromUtf8(reason);
        devices_.push_back(std::move(device));
    }
}

std::string BackupSet::FolderOf(const harvest::Device& device) const {
    return device.backup != nullptr && device.backup->folderPath != nullptr
               ? WithSlash(device.backup->folderPath)
               : std::string();
}

std::string BackupSet::LayoutOf(const std::string& folder) {
    return IsRegular(WithSlash(folder) + "Manifest.db") ? "Manifest.db" : "Manifest.mbdb";
}

// The first call for a kind queries and converts, and later calls return the same list. A code
// outside the range gives null, as it would index past the device's lists.
std::shared_ptr<harvest::RecordList> BackupSet::Load(harvest::Device& device, uint32_t code) {
    if (code >= kKindCount) {
        return nullptr;
    }
    if (!device.lists[code]) {
        plist_t tree = service_ != nullptr ? service_->QueryKind(device.backup, code) : nullptr;
        // A null tree is passed on as well; the result is used without a check, so ConvertTree has
        // to give a list even then.
        std::shared_ptr<harvest::RecordList> list = harvest::DomainIB::ConvertTree(code, tree);
        list->backup = device.backup;
        list->damaged = KindStatus(device.backup, code, nullptr) == kKindSourceDamaged;
        if (tree != nullptr) {
            plist_free(tree);
        }
        device.lists[code] = std::move(list);
    }
    return device.lists[code];
}

// The caller owns the tree, which is freed when the returned pointer goes out of scope.
PlistTree BackupSet::Query(harvest::Device& device, uint32_t code) {
    return PlistTree(service_ != nullptr && code < kKindCount
                         ? service_->QueryKind(device.backup, code)
                         : nullptr);
}

// explicit_bzero is used because the compiler may drop a plain memset on memory that is about to
// be released.
void Wipe(std::string* secret) {
    if (!secret->empty()) {
        explicit_bzero(&(*secret)[0], secret->size());
    }
    secret->clear();
    secret->shrink_to_fit();
}

bool GetPassword(const std::string& file, const wxString& backupName, std::string* password,
                 wxString* error) {
    password->clear();
    // Room for a long password at once: a grown buffer would leave a copy behind.
    password->reserve(1024);
    if (!file.empty()) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        int problem = 0;
        if (fd < 0) {
            // errno is kept at once, since the close below may change it before the message is
            // built.
            problem = errno;
        } else if (fstat(fd, &info) != 0) {
            problem = errno;
        } else if (S_ISDIR(info.st_mode)) {
            // Opening a folder for reading succeeds, so it has to be refused here by its type.
            problem = EISDIR;
        } else if (info.st_size > kPasswordFileLimit) {
            problem = EFBIG;
        } else {
            char block[256];
            ssize_t got = 0;
            // The size is tested again while reading because a pipe, for one, does not report its
            // length in st_size.
            while ((got = read(fd, block, sizeof block)) > 0 &&
                   password->size() < static_cast<size_t>(kPasswordFileLimit)) {
                password->append(block, static_cast<size_t>(got));
            }
            explicit_bzero(block, sizeof block);
            if (got < 0) {
                problem = errno;
            }
        }
        if (fd >= 0) {
            close(fd);
        }
        if (problem != 0) {
            // A read that failed halfway may already have stored part of the password.
            Wipe(password);
            *error =
                wxString::Format(_("cannot read the password file \"%s\": %s"),
                                 wxString::FromUTF8(file), wxString::FromUTF8(strerror(problem)));
            return false;
        }
        // The line end an editor leaves is not part of the password.
        while (!password->empty() && (password->back() == '\n' || password->back() == '\r')) {
            // "abc\r\n" loses both characters and becomes "abc"; spaces at the end stay.
            password->pop_back();
        }
        return true;
    }
    const char* fromEnvironment = std::getenv("HARVEST_PASSWORD");
    // A variable that is set but empty counts as an empty password, and no prompt follows.
    if (fromEnvironment != nullptr) {
        password->append(fromEnvironment);
        return true;
    }
    // The terminal is opened by name, so the prompt works even when standard input or output is
    // redirected.
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        *error = wxString::Format(_("the backup \"%s\" is encrypted: give its password with "
                                    "--password-file FILE or HARVEST_PASSWORD"),
                                  backupName);
        return false;
    }
    // Echo goes off before the prompt shows: what is typed once the prompt is seen is kept
    // (and never shown), only input typed before it is dropped.
    struct termios before {};
    const bool terminal = tcgetattr(tty, &before) == 0;
    if (terminal) {
        struct termios quiet = before;
        // ECHONL goes off too, because in line mode it would echo the line end even without ECHO.
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
        quiet.c_lflag |= ICANON;
        tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    const std::string prompt =
        std::string(wxString::Format(_("Password of the backup \"%s\": "), backupName).utf8_str());
    if (write(tty, prompt.data(), prompt.size()) < 0) {
        // Nothing to do: the prompt is a courtesy.
    }
    char c = 0;
    // Input ends at a line end, but also at end of file or a read error; what was typed so far is
    // then the password.
    while (read(tty, &c, 1) == 1 && c != '\n' && c != '\r') {
        // Characters beyond the reserved room are read but not kept, so the buffer never has to
        // move.
        if (password->size() < password->capacity()) {
            password->push_back(c);
        }
    }
    c = 0;
    if (terminal) {
        tcsetattr(tty, TCSAFLUSH, &before);
    }
    if (write(tty, "\n", 1) < 0) {
        // The line end only tidies the terminal.
    }
    close(tty);
    return true;
}

}  // namespace cli
