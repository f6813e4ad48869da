#include "domain/domain_export.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <utility>

#include <rapidjson/document.h>
#include <rapidjson/writer.h>
#include <wx/intl.h>
#include <wx/strconv.h>

#include "common/paths.h"
#include "common/events.h"
#include "domain/kind_texts.h"
#include "backupcore.h"
#include "tav_tool.h"

namespace harvest {

namespace {

constexpr size_t kBlockSize = 64 * 1024;
// How many numbered names " (2)" ... are tried before a copy gives up.
constexpr int kMaxNameTries = 10000;

// Closes a FILE* when it goes out of scope.
struct FileCloser {
    void operator()(FILE* file) const {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Closes the file and tells whether everything written reached it.
bool CloseChecked(File& file) {
    FILE* raw = file.release();
    return raw != nullptr && std::fclose(raw) == 0;
}

bool ReadWhole(FILE* file, std::string* out) {
    char block[kBlockSize];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        out->append(block, got);
    }
    return std::ferror(file) == 0;
}

bool IsCancelled(const TaskControl* control) {
    return control != nullptr && control->IsCancelled();
}

bool CopyStream(int source, FILE* target, const TaskControl* cancelled) {
    char block[kBlockSize];
    ssize_t got = 0;
    while (!IsCancelled(cancelled)) {
        got = read(source, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        const size_t size = static_cast<size_t>(got);
        if (std::fwrite(block, 1, size, target) != size) {
            return false;
        }
    }
    return !IsCancelled(cancelled) && got == 0;
}

// The reader's side of a piped copy: writes the backed-up file into the pipe's end `target`
// and closes it; 0 when the whole file went in. A write after the other end was closed (a
// cancel) fails with EPIPE: the signal that comes with it is held on this thread and taken
// back, so that it cannot end the program.
int FeedPipe(BackupRecord* backup, const std::string& storedPath, int target) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const int copied = CopyBackedUpFile(backup, storedPath.c_str(), target);
    close(target);
    const struct timespec now {};
    while (sigtimedwait(&pipeSignal, nullptr, &now) == SIGPIPE) {
    }
    return copied;
}

// Copies the backed-up file into the opened `target` at `path` and closes it; a target that
// did not get everything is removed, so that no partial copy passes for a whole one. The
// reader copies a whole file in one call, so it writes into a pipe on a thread of its own,
// and this side moves the blocks into the target, looking at `cancelled` between two.
bool CopyBackedUp(BackupRecord* backup, const std::string& storedPath, File& target,
                  const std::string& path, const TaskControl* cancelled) {
    int ends[2];
    bool copied = pipe2(ends, O_CLOEXEC) == 0;
    if (copied) {
        // Bigger pieces per wake-up; the default pipe works too.
        fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
        int fed = -1;
        try {
            std::thread feeder([&fed, backup, &storedPath, end = ends[1]] {
                fed = FeedPipe(backup, storedPath, end);
            });
            copied = CopyStream(ends[0], target.get(), cancelled);
            // Closing the reading end stops the feeder at its next write.
            close(ends[0]);
            feeder.join();
        } catch (const std::system_error&) {
            // No thread could be made: nothing was fed.
            close(ends[0]);
            close(ends[1]);
            copied = false;
        }
        copied = copied && fed == 0;
    }
    if (!CloseChecked(target) || !copied) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

// The longest name the folder's file system takes, in bytes.
size_t NameLimit(const std::string& folder) {
    const long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? std::min<size_t>(static_cast<size_t>(limit), 255) : 255;
}

// A new, empty temporary file in `folder` with the permissions a new file of the user gets
// (mkstemp's would be 0600), open for writing; its path in `path`. -1 when none can be made.
int CreateTemporary(const std::string& folder, std::string* path) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        *path = folder + "/.harvest-page-" + std::to_string(getpid()) + "-" +
                std::to_string(counter.fetch_add(1));
        const int fd =
            open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Cuts a UTF-8 text to at most `bytes` bytes without splitting a character.
std::string CutUtf8(const std::string& text, size_t bytes) {
    if (text.size() <= bytes) {
        return text;
    }
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

// Moves the finished temporary file to `target` unless `target` exists (as a file, a
// link or anything else): EEXIST then. The kernel call is used directly, as glibc 2.36
// has no wrapper; a file system without it gets link + unlink, which never replaces either.
int MoveWithoutReplacing(const std::string& from, const std::string& target) {
#if defined(SYS_renameat2)
    constexpr unsigned int kNoReplace = 1;  // RENAME_NOREPLACE
    if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), kNoReplace) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
#endif
    if (link(from.c_str(), target.c_str()) != 0) {
        return errno;
    }
    unlink(from.c_str());
    return 0;
}

// "name (n).ext": the number goes before the extension; a leading dot starts no extension.
// The name is shortened (UTF-8 safe, keeping the extension and the number) to fit `limit`
// bytes. Number 1 gives the name itself.
std::string NumberedName(const std::string& name, int number, size_t limit) {
    const std::string suffix = number == 1 ? "" : " (" + std::to_string(number) + ")";
    size_t dot = name.rfind('.');
    // An "extension" that leaves no room for the name is not kept as one.
    if (dot == std::string::npos || dot == 0 || name.size() - dot + suffix.size() + 16 > limit) {
        dot = name.size();
    }
    const std::string extension = name.substr(dot);
    const size_t room = limit - suffix.size() - extension.size();
    return CutUtf8(name.substr(0, dot), room) + suffix + extension;
}

const TavBase* RecordAt(const ExportTask& task, int32_t index) {
    return (task.records && index >= 0) ? task.records->At(static_cast<size_t>(index)) : nullptr;
}

int WritePageOf(const ExportTask& task, const PageRecovery& page, const TaskControl* control) {
    if (task.indices.empty()) {
        return 0;
    }
    if (IsCancelled(control)) {
        return static_cast<int>(task.indices.size());
    }
    ExportTable table;
    if (task.columnTitles.size() == page.columns.size()) {
        DomainExport::AddRow(table, task.columnTitles);
    } else {
        DomainExport::AddRow(table, DomainExport::ColumnTitles(task.kind));
    }
    int failed = 0;
    int id = 0;
    for (int32_t index : task.indices) {
        ++id;
        const TavBase* record = RecordAt(task, index);
        if (record == nullptr || !page.rows(table, record, id)) {
            ++failed;
        }
    }
    const std::string pagePath = Utf8(task.outputFolder) + page.fileName;
    if (DomainExport::WritePage(task.templatePath, pagePath, DomainExport::TableToJson(table),
                                page.title)
            .empty()) {
        return static_cast<int>(task.indices.size());
    }
    return failed;
}

int CopyMediaOf(const ExportTask& task, const KindRow& kind, const TaskControl* control) {
    int failed = 0;
    const std::string folder = Utf8(task.outputFolder);
    for (int32_t index : task.indices) {
        MediaFile file;
        if (IsCancelled(control) || !kind.mediaFile(RecordAt(task, index), &file) ||
            file.path.empty() ||
            DomainExport::CopyIntoFolder(task.records->backup, Utf8(file.path), folder, file.name,
                                         control)
                .empty()) {
            ++failed;
        }
    }
    return failed;
}

}  // namespace

ExportTask DomainExport::NewTask(std::shared_ptr<const RecordList> records,
                                 const wxString& outputFolder, uint32_t kind,
                                 std::vector<int32_t> indices) {
    ExportTask task;
    task.records = std::move(records);
    task.outputFolder = outputFolder.Clone();
    task.kind = kind;
    task.indices = std::move(indices);
    for (const std::string& title : ColumnTitles(kind)) {
        task.columnTitles.push_back(Utf8(wxGetTranslation(wxString::FromUTF8(title))));
    }
    task.templatePath = Utf8(GetTemplateFilePath());
    return task;
}

void DomainExport::Run(TaskControl& task, const ExportTask& work) {
    auto result = std::make_shared<ExportResult>(Export(work, &task));
    QueueThreadEvent(task.Target(), kEventExportDone, std::move(result));
}

ExportResult DomainExport::Export(const ExportTask& task, const TaskControl* control) {
    ExportResult result;
    result.kind = task.kind;
    const KindRow* kind = FindKind(task.kind);
    if (kind != nullptr && kind->page != nullptr) {
        result.failed = WritePageOf(task, *kind->page, control);
    } else if (kind != nullptr && kind->mediaFile != nullptr) {
        result.failed = CopyMediaOf(task, *kind, control);
    }
    result.cancelled = IsCancelled(control);
    return result;
}

std::vector<std::string> DomainExport::ColumnTitles(uint32_t kind) {
    std::vector<std::string> titles;
    const KindRow* row = FindKind(kind);
    if (row != nullptr && row->page != nullptr) {
        titles.assign(row->page->columns.begin(), row->page->columns.end());
    }
    return titles;
}

void DomainExport::AddRow(ExportTable& table, std::vector<std::string> cells) {
    if (!cells.empty()) {
        table.push_back(std::move(cells));
    }
}

std::string DomainExport::TableToJson(const ExportTable& table) {
    rapidjson::Document document;
    rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
    document.SetArray();
    for (const auto& row : table) {
        rapidjson::Value cells(rapidjson::kArrayType);
        for (const std::string& cell : row) {
            cells.PushBack(
                rapidjson::Value(cell.data(), static_cast<rapidjson::SizeType>(cell.size()),
                                 allocator),
                allocator);
        }
        document.PushBack(cells, allocator);
    }
    std::string json;
    HtmlSafeJsonStream stream(&json);
    rapidjson::Writer<HtmlSafeJsonStream> writer(stream);
    document.Accept(writer);
    return json;
}

std::string DomainExport::WritePage(const std::string& templatePath, const std::string& pagePath,
                                    const std::string& json, const std::string& title) {
    return WritePage(
        templatePath, pagePath, [&json](TextSink& out) { out.Append(json); }, title);
}

std::string DomainExport::WritePage(const std::string& templatePath, const std::string& pagePath,
                                    const std::function<void(TextSink&)>& data,
                                    const std::string& title) {
    static const std::string kDataMarker = "var data = [];";
    static const std::string kTitleMarker = "<title></title>";
    std::string page;
    {
        // The template is read before anything is written, so that a missing template
        // leaves the folder untouched.
        File source(TAVfopen(templatePath.c_str(), "r"));
        if (!source || !ReadWhole(source.get(), &page)) {
            return "";
        }
    }
    const size_t dataAt = page.find(kDataMarker);
    if (dataAt == std::string::npos) {
        // A page without its data line would look like an empty export.
        return "";
    }
    // The title is the first "<title></title>" of the template, before or after the data
    // line; the page is written as the template's parts around the title and the data.
    const size_t titleAt = page.find(kTitleMarker);
    const bool titleFirst = titleAt != std::string::npos && titleAt < dataAt;
    const bool titleAfter = titleAt == std::string::npos
                                ? false
                                : !titleFirst && titleAt >= dataAt + kDataMarker.size();
    const size_t slash = pagePath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : pagePath.substr(0, slash);
    const std::string name = slash == std::string::npos ? pagePath : pagePath.substr(slash + 1);
    NewFile out(folder);
    size_t at = 0;
    const auto copyTo = [&](size_t end) {
        out.Append(page.data() + at, end - at);
        at = end;
    };
    const auto putTitle = [&]() {
        copyTo(titleAt);
        out.Append("<title>" + title + "</title>");
        at += kTitleMarker.size();
    };
    if (titleFirst) {
        putTitle();
    }
    copyTo(dataAt);
    out.Append("var data = ", 11);
    data(out);
    out.Put(';');
    at += kDataMarker.size();
    if (titleAfter) {
        putTitle();
    }
    copyTo(page.size());
    return out.Finish(name);
}

NewFile::NewFile(const std::string& folder)
    : TextSink(1 << 20), folder_(folder), fd_(CreateTemporary(folder, &temporary_)) {
    if (fd_ < 0) {
        error_ = errno != 0 ? errno : EIO;
    } else {
        buffer_.reserve(1 << 20);
    }
}

NewFile::~NewFile() {
    if (fd_ >= 0) {
        close(fd_);
        unlink(temporary_.c_str());
    }
}

void NewFile::Take(const char* data, size_t size) {
    size_t done = 0;
    while (error_ == 0 && done < size) {
        const ssize_t put = write(fd_, data + done, size - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            error_ = put < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(put);
    }
}

std::string NewFile::Finish(const std::string& name) {
    // The file is written whole into a temporary file beside its place and only then moved
    // there: a full disk or a failed write leaves every earlier file as it was.
    if (fd_ < 0) {
        errno = error_;
        return "";
    }
    Drain();
    if (error_ == 0 && fsync(fd_) != 0) {
        error_ = errno;
    }
    if (close(fd_) != 0 && error_ == 0) {
        error_ = errno;
    }
    fd_ = -1;
    int error = error_;
    if (error == 0) {
        const size_t limit = NameLimit(folder_);
        for (int number = 1; number <= kMaxNameTries; ++number) {
            const std::string target = folder_ + "/" + NumberedName(name, number, limit);
            error = MoveWithoutReplacing(temporary_, target);
            if (error == 0) {
                return target;
            }
            if (error != EEXIST) {
                break;
            }
        }
    }
    unlink(temporary_.c_str());
    // The caller tells the user why: the error of the write, not of the clean-up.
    errno = error;
    return "";
}

std::string DomainExport::WriteNewFile(const std::string& folder, const std::string& name,
                                       const std::string& bytes) {
    NewFile out(folder);
    out.Append(bytes);
    return out.Finish(name);
}

std::string DomainExport::WriteNewFile(const std::string& folder, const std::string& name,
                                       const std::function<void(TextSink&)>& write) {
    NewFile out(folder);
    write(out);
    return out.Finish(name);
}

std::string DomainExport::CreateFolder(const std::string& parent, const wxString& name) {
    const std::string safeName = SafeFileName(name);
    const size_t limit = NameLimit(parent);
    for (int number = 1; number <= kMaxNameTries; ++number) {
        const std::string path = parent + "/" + NumberedName(safeName, number, limit);
        if (mkdir(path.c_str(), 0777) == 0) {
            return path;
        }
        if (errno != EEXIST) {
            return "";
        }
    }
    return "";
}

std::string DomainExport::CopyIntoFolder(BackupRecord* backup, const std::string& storedPath,
                                         const std::string& folder, const wxString& name,
                                         const TaskControl* cancelled) {
    if (backup == nullptr || IsCancelled(cancelled)) {
        return "";
    }
    const std::string safeName = SafeFileName(name);
    const size_t limit = NameLimit(folder);
    for (int number = 1; number <= kMaxNameTries; ++number) {
        const std::string path = folder + "/" + NumberedName(safeName, number, limit);
        File out(TAVfopen(path.c_str(), "wbx"));
        if (!out) {
            if (errno == EEXIST) {
                continue;
            }
            return "";
        }
        return CopyBackedUp(backup, storedPath, out, path, cancelled) ? path : "";
    }
    return "";
}

std::string DomainExport::SafeFileName(const wxString& name) {
    wxString safe;
    for (wxUniChar c : name) {
        const wxUint32 code = c.GetValue();
        const bool control = code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F);
        safe += (control || code == '/' || code == '\\') ? wxUniChar('_') : c;
    }
    if (safe.empty() || safe == "." || safe == "..") {
        safe = "Untitled";
    }
    return Utf8(safe);
}

}  // namespace harvest
