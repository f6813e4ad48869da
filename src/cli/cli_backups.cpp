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

constexpr char kBackupBelowData[] = "/Apple Computer/MobileSync/Backup";
// A password file is a line, not a document.
constexpr off_t kPasswordFileLimit = 64 * 1024;

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegular(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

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

std::string LastPart(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Runs the scan with the data home pointing at `dataHome`, then puts it back.
BackupRecord* ScanWithDataHome(DataRecoveryService* service, const std::string& dataHome) {
    const char* before = std::getenv("XDG_DATA_HOME");
    const std::string saved = before != nullptr ? before : "";
    if (!dataHome.empty()) {
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    }
    BackupRecord* list = service->ScanBackups();
    if (!dataHome.empty()) {
        if (before != nullptr) {
            setenv("XDG_DATA_HOME", saved.c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
    }
    return list;
}

}  // namespace

BackupSet::BackupSet() : service_(CreateDataRecoveryService()) {}

void BackupSet::Release() {
    devices_.clear();
    if (service_ != nullptr && list_ != nullptr) {
        service_->FreeBackupList(list_);
    }
    if (!shim_.empty()) {
        // Only what was made here: the links, then the folders, from the bottom up.
        const std::string backupFolder = shim_ + kBackupBelowData;
        struct stat info {};
        if (lstat(backupFolder.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            unlink(backupFolder.c_str());
        } else if (!shimRoot_.empty()) {
            unlink((backupFolder + "/" + LastPart(shimRoot_)).c_str());
            rmdir(backupFolder.c_str());
        }
        rmdir((shim_ + "/Apple Computer/MobileSync").c_str());
        rmdir((shim_ + "/Apple Computer").c_str());
        rmdir(shim_.c_str());
    }
    list_ = nullptr;
    shim_.clear();
    shimRoot_.clear();
    realRoot_.clear();
}

BackupSet::~BackupSet() {
    Release();
    if (service_ != nullptr) {
        FreeiDeviceBackupService(service_);
    }
}

bool BackupSet::ScanRoot(const std::string& root) {
    Release();
    if (root.empty()) {
        return ScanBelow(std::string(), std::string());
    }
    const std::string real = Absolute(root);
    if (real.empty() || !IsFolder(real)) {
        return false;
    }
    return ScanBelow(real, real);
}

bool BackupSet::ScanFolder(const std::string& folder) {
    const std::string real = Absolute(folder);
    if (real.empty() || !IsFolder(real) || real == "/") {
        return false;
    }
    Release();
    shimRoot_ = real;
    return ScanBelow(std::string(), real.substr(0, real.rfind('/')));
}

bool BackupSet::ScanBelow(const std::string& root, const std::string& realRoot) {
    if (service_ == nullptr) {
        return false;
    }
    std::string dataHome;
    if (!root.empty() || !shimRoot_.empty()) {
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern =
            std::string(temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp") +
            "/harvest-cli-XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr) {
            return false;
        }
        shim_ = pattern;
        dataHome = shim_;
        const std::string backupFolder = shim_ + kBackupBelowData;
        if (mkdir((shim_ + "/Apple Computer").c_str(), 0700) != 0 ||
            mkdir((shim_ + "/Apple Computer/MobileSync").c_str(), 0700) != 0) {
            return false;
        }
        if (!root.empty()) {
            if (symlink(root.c_str(), backupFolder.c_str()) != 0) {
                return false;
            }
        } else if (mkdir(backupFolder.c_str(), 0700) != 0 ||
                   symlink(shimRoot_.c_str(), (backupFolder + "/" + LastPart(shimRoot_)).c_str()) !=
                       0) {
            return false;
        }
    }
    realRoot_ = realRoot;
    list_ = ScanWithDataHome(service_, dataHome);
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
    return true;
}

std::string BackupSet::FolderOf(const harvest::Device& device) const {
    const std::string seen = device.backup != nullptr && device.backup->folderPath != nullptr
                                 ? device.backup->folderPath
                                 : "";
    if (shim_.empty()) {
        return seen;
    }
    return WithSlash(realRoot_) + LastPart(seen) + "/";
}

std::string BackupSet::LayoutOf(const std::string& folder) {
    return IsRegular(WithSlash(folder) + "Manifest.db") ? "Manifest.db" : "Manifest.mbdb";
}

std::shared_ptr<harvest::RecordList> BackupSet::Load(harvest::Device& device, uint32_t code) {
    if (code >= kKindCount) {
        return nullptr;
    }
    if (!device.lists[code]) {
        plist_t tree = service_ != nullptr ? service_->QueryKind(device.backup, code) : nullptr;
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

PlistTree BackupSet::Query(harvest::Device& device, uint32_t code) {
    return PlistTree(service_ != nullptr && code < kKindCount
                         ? service_->QueryKind(device.backup, code)
                         : nullptr);
}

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
            problem = errno;
        } else if (fstat(fd, &info) != 0) {
            problem = errno;
        } else if (S_ISDIR(info.st_mode)) {
            problem = EISDIR;
        } else if (info.st_size > kPasswordFileLimit) {
            problem = EFBIG;
        } else {
            char block[256];
            ssize_t got = 0;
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
            Wipe(password);
            *error =
                wxString::Format(_("cannot read the password file \"%s\": %s"),
                                 wxString::FromUTF8(file), wxString::FromUTF8(strerror(problem)));
            return false;
        }
        // The line end an editor leaves is not part of the password.
        while (!password->empty() && (password->back() == '\n' || password->back() == '\r')) {
            password->pop_back();
        }
        return true;
    }
    const char* fromEnvironment = std::getenv("HARVEST_PASSWORD");
    if (fromEnvironment != nullptr) {
        password->append(fromEnvironment);
        return true;
    }
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        *error = wxString::Format(_("the backup \"%s\" is encrypted: give its password with "
                                    "--password-file FILE or HARVEST_PASSWORD"),
                                  backupName);
        return false;
    }
    const std::string prompt =
        std::string(wxString::Format(_("Password of the backup \"%s\": "), backupName).utf8_str());
    if (write(tty, prompt.data(), prompt.size()) < 0) {
        // Nothing to do: the prompt is a courtesy.
    }
    struct termios before {};
    const bool terminal = tcgetattr(tty, &before) == 0;
    if (terminal) {
        struct termios quiet = before;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
        quiet.c_lflag |= ICANON;
        tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    char c = 0;
    while (read(tty, &c, 1) == 1 && c != '\n' && c != '\r') {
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
