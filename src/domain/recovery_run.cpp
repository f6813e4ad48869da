#include "domain/recovery_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <utility>

#include <gcrypt.h>
#include <plist/plist.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <wx/intl.h>

#include "common/events.h"
#include "common/paths.h"
#include "domain/domain_export.h"
#include "domain/kind_texts.h"
#include "domain/recovery_page.h"

namespace harvest {

namespace {

// FileSha256 keeps one block of this size on the stack, so a larger value costs the calling thread
// that much more stack.
constexpr size_t kBlockSize = 64 * 1024;
// Info.plist of a real backup is a few kilobytes; anything far larger is not one.
constexpr off_t kInfoLimit = 16 * 1024 * 1024;
// The secure memory pool set up for the reader's keys, growing when they need more.
constexpr int kSecureMemory = 32 * 1024;

// The texts of index.html (the pages' own are in recovery_page.cpp), by their English form.
const char* const kIndexTexts[] = {
    wxTRANSLATE("Recovered items"), wxTRANSLATE("Device"),
    wxTRANSLATE("Model"),           wxTRANSLATE("Software version"),
    wxTRANSLATE("Serial number"),   wxTRANSLATE("Backup date"),
    wxTRANSLATE("Backup folder"),   wxTRANSLATE("Recovered on"),
    wxTRANSLATE("Program version"), wxTRANSLATE("Kind"),
    wxTRANSLATE("Written"),         wxTRANSLATE("Not written"),
    wxTRANSLATE("Files"),
};

// libgcrypt is set up once by its host before the first use: the reader then keeps this
// setup (with the secure memory its keys need) instead of making its own.
void EnsureCrypto() {
    // FileSha256 comes through here for each file it hashes, so repeated and concurrent calls must
    // be cheap and must not set the library up twice; a second thread waits in call_once until the
    // first has finished.
    static std::once_flag once;
    std::call_once(once, [] {
        // Another user of the library in this process may already have finished its setup. The
        // secure memory pool can no longer be configured then, so that setup is left as it is.
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            return;
        }
        // The order matters: libgcrypt wants the version check before other calls, and the pool
        // has to exist before initialization is declared finished. The secure memory warning is
        // silenced only while the pool is being set up.
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_SUSPEND_SECMEM_WARN);
        gcry_control(GCRYCTL_INIT_SECMEM, kSecureMemory, 0);
        gcry_control(GCRYCTL_AUTO_EXPAND_SECMEM, kSecureMemory, 0);
        gcry_control(GCRYCTL_RESUME_SECMEM_WARN);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

// A null control stands for a run that cannot be cancelled, so callers of Execute may pass none.
bool IsCancelled(const TaskControl* control) {
    return control != nullptr && control->IsCancelled();
}

// Finds the translation NewTask stored under the English text; the first match wins. A text that
// was not stored comes back in English, so a forgotten entry in kIndexTexts shows up untranslated
// and not blank.
std::string Lookup(const RecoveryTask& task, const std::string& english) {
    for (const auto& text : task.texts) {
        if (text.first == english) {
            return text.second;
        }
    }
    return english;
}

// Makes text fit for HTML content and for attributes in either kind of quotes. It reads the input
// once and never looks at its own output, so "a<b" gives "a&lt;b" with the new ampersand left
// alone. Applying it twice would escape twice.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A relative address of a path below the page: every byte outside the unreserved set and
// "/" percent-encoded, so that no name can become a scheme or leave the folder.
std::string RelativeHref(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned because the high half indexes `hex`: a signed char above 127
    // would give a negative index. A space (0x20) becomes "%20", and a two-byte UTF-8 letter C3 A9
    // becomes "%C3%A9".
    for (unsigned char c : path) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~' ||
                          c == '/';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A path without a slash is returned whole; one that ends in a slash gives an empty string.
std::string LastPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The local time of `when` with its offset, "2026-12-18T23:40:05+01:00".
std::string LocalTimeText(time_t when) {
    struct tm local {};
    localtime_r(&when, &local);
    char text[64];
    if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local) == 0) {
        return std::string();
    }
    // strftime writes the offset without a colon, so one goes in before the last two characters:
    // "+0100" becomes "+01:00".
    std::string result = text;
    if (result.size() >= 5) {
        result.insert(result.size() - 2, ":");
    }
    return result;
}

// Used for file times in recovery.json, where the text must not depend on the time zone of the
// computer. The value 0 gives "1970-01-01T00:00:00Z".
std::string UtcTimeText(time_t when) {
    struct tm utc {};
    gmtime_r(&when, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Info.plist of the backup, read without following a link and without waiting on a FIFO put
// in its place; null when it cannot be read.
plist_t ReadInfo(const std::string& folder) {
    // The name is appended without a separator, so `folder` has to end in a slash.
    const int fd =
        open((folder + "Info.plist").c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    std::string bytes;
    // The checks use the open descriptor, so they apply to the very file that is read even if the
    // name is replaced meanwhile. The size limit also keeps the length within the 32 bits that the
    // parser takes.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size < kInfoLimit) {
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = read(fd, &bytes[done], bytes.size() - done);
            if (got <= 0) {
                break;
            }
            done += static_cast<size_t>(got);
        }
        // When reading stops early, by an error or because the file has shrunk, only the bytes
        // that arrived go to the parser and not the zeros resize had filled in.
        bytes.resize(done);
    }
    close(fd);
    if (bytes.empty()) {
        return nullptr;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    // Callers look keys up straight away, so a root other than a dictionary is released here and
    // treated as unreadable. A root that is returned belongs to the caller, who frees it with
    // plist_free.
    if (root != nullptr && plist_get_node_type(root) != PLIST_DICT) {
        plist_free(root);
        return nullptr;
    }
    return root;
}

// A null `info`, a missing key and a value that is not a string all give an empty text, so callers
// need no checks of their own. The node still belongs to the dictionary, but the string taken from
// it is a separate allocation and must be freed here.
std::string InfoText(plist_t info, const char* key) {
    plist_t node = info != nullptr ? plist_dict_get_item(info, key) : nullptr;
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) {
        return std::string();
    }
    char* text = nullptr;
    plist_get_string_val(node, &text);
    std::string result = text != nullptr ? text : "";
    std::free(text);
    return result;
}

// The copy takes the time of its record; the time of access with it.
void KeepModified(const std::string& path, int64_t modified) {
    // Zero or less means the record has no usable time; the copy then keeps the time at which it
    // was written.
    if (modified <= 0) {
        return;
    }
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(modified);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    // The result is not looked at: a copy whose time cannot be set still counts as written. The
    // flag makes the call act on a link itself and not on its target.
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Zero is returned for an empty file and also when the path cannot be examined.
uint64_t FileSize(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// The path of `path` below `base` ("Camera Roll/IMG_1.JPG").
std::string Below(const std::string& base, const std::string& path) {
    // The slash is part of the comparison so that a sibling with the same beginning does not
    // match: below "/out", "/out/Photos/a.jpg" gives "Photos/a.jpg", while "/out2/a.jpg" is
    // returned unchanged. This relies on NewTask having removed trailing slashes from the output
    // folder.
    if (path.compare(0, base.size() + 1, base + "/") == 0) {
        return path.substr(base.size() + 1);
    }
    return path;
}

class Runner {
  public:
    Runner(const RecoveryTask& task, const TaskControl* control,
           const std::function<void(int, int)>& progress)
        : task_(task), control_(control), progress_(progress) {
        for (const RecoveryPart& part : task.parts) {
            // The total covers each part, also those RunPart later leaves out for want of a
            // suitable format. That is why such a part still has to report its items through Done:
            // otherwise the progress would stop short of 100 percent.
            total_ += static_cast<int>(part.indices.size());
        }
        result_.outputFolder = task.outputFolder;
    }

    RecoveryResult Run() {
        for (const RecoveryPart& part : task_.parts) {
            RunPart(part);
        }
        // Read after the last part, so that a cancel arriving during that part is recorded too.
        result_.cancelled = IsCancelled(control_);
        if (result_.written > 0) {
            // The index goes first because the record names it, taking the path that WriteIndex
            // leaves in the result.
            WriteIndex();
            WriteRecord();
        }
        return std::move(result_);
    }

  private:
    // The kind's count and the count per reason are raised together. FailedTotal sums the latter
    // while the index rows show the former, so counting a failure elsewhere would make the two
    // disagree.
    void Fail(KindOutcome& outcome, FailReason reason, int count = 1) {
        outcome.failed += count;
        result_.failed[static_cast<size_t>(reason)] += count;
    }
    // The callback may be empty. It gets the running sum over all kinds, not the count within the
    // current one.
    void Done(int count = 1) {
        done_ += count;
        if (progress_) {
            progress_(done_, total_);
        }
    }

    void RunPart(const RecoveryPart& part) {
        const KindRow* kind = FindKind(part.kind);
        KindOutcome outcome;
        outcome.kind = part.kind;
        outcome.label = part.label;
        const int count = static_cast<int>(part.indices.size());
        if (kind == nullptr || count == 0) {
            return;
        }
        // Only kinds with a page are filtered by format; media kinds are copied whatever formats
        // were asked.
        if (kind->page != nullptr && FormatsOfKind(part.kind, task_.formats) == 0) {
            // None of the formats asked applies to the kind: it is not part of the run.
            Done(count);
            return;
        }
        if (IsCancelled(control_)) {
            // Kinds not reached before a cancel still enter the result, with all their items
            // failed, so the index and record account for them when something else was written.
            Fail(outcome, FailReason::kOther, count);
            Done(count);
            result_.kinds.push_back(outcome);
            return;
        }
        const std::string folder =
            DomainExport::CreateFolder(task_.outputFolder, wxString::FromUTF8(part.label));
        if (folder.empty()) {
            // errno is read at once, before another call can change it. The output folder is the
            // one examined, because the kind's own folder does not exist.
            Fail(outcome, RecoveryRun::ReasonOf(errno, task_.outputFolder), count);
            Done(count);
            result_.kinds.push_back(outcome);
            return;
        }
        outcome.folder = Below(task_.outputFolder, folder);
        if (kind->page != nullptr) {
            WritePagePart(part, *kind, folder, outcome);
        } else if (kind->mediaFile != nullptr) {
            CopyPart(part, *kind, folder, outcome);
        }
        // rmdir removes only an empty folder. If attachments or some of the files were written
        // although no item counts as written, it fails and the folder stays named in the result.
        // Once the folder is gone its name is cleared, so that nothing refers to it.
        if (outcome.written == 0 && rmdir(folder.c_str()) == 0) {
            outcome.folder.clear();
        }
        result_.written += outcome.written;
        result_.kinds.push_back(outcome);
    }

    // Copies one media file into `folder`; the path written, or empty with `reason` set.
    std::string CopyFile(const MediaFile& file, const std::string& folder, const std::string& kind,
                         BackupRecord* backup, FailReason* reason) {
        if (file.path.empty()) {
            *reason = FailReason::kMissing;
            return std::string();
        }
        // Cleared so that a failure which sets no errno is not blamed on an older one. With 0,
        // ReasonOf decides by whether the folder can be written to.
        errno = 0;
        const std::string written =
            DomainExport::CopyIntoFolder(backup, Utf8(file.path), folder, file.name, control_);
        if (written.empty()) {
            *reason =
                IsCancelled(control_) ? FailReason::kOther : RecoveryRun::ReasonOf(errno, folder);
            return written;
        }
        // After the copy is whole: its time, then its digest as it lies on the disk.
        KeepModified(written, file.modified);
        WrittenFile entry;
        entry.kind = kind;
        entry.file = Below(task_.outputFolder, written);
        entry.domain = Utf8(file.domain);
        entry.sourcePath = Utf8(file.sourcePath);
        entry.size = FileSize(written);
        entry.sha256 = RecoveryRun::FileSha256(written);
        entry.modified = file.modified;
        result_.files.push_back(std::move(entry));
        return written;
    }

    // Progress moves with each file here, unlike in WritePagePart. A cancel does not end the loop:
    // the remaining items pass through it without being copied and are counted as failed, so the
    // counts still add up to the number ticked.
    void CopyPart(const RecoveryPart& part, const KindRow& kind, const std::string& folder,
                  KindOutcome& outcome) {
        BackupRecord* backup = part.records ? part.records->backup : nullptr;
        for (int32_t index : part.indices) {
            MediaFile file;
            const TavBase* record =
                part.records && index >= 0 ? part.records->At(static_cast<size_t>(index)) : nullptr;
            FailReason reason = FailReason::kOther;
            // `mediaFile` is also called with a null record, when the index is negative or the
            // part has no list, and must be able to take one. `file` holds usable values only
            // after it has returned true.
            if (IsCancelled(control_) || !kind.mediaFile(record, &file)) {
                Fail(outcome, FailReason::kOther);
            } else if (!CopyFile(file, folder, part.label, backup, &reason).empty()) {
                ++outcome.written;
            } else {
                Fail(outcome, reason);
            }
            Done();
        }
    }

    void WritePagePart(const RecoveryPart& part, const KindRow& kind, const std::string& folder,
                       KindOutcome& outcome) {
        const unsigned formats = FormatsOfKind(part.kind, task_.formats);
        const int count = static_cast<int>(part.indices.size());
        int rowsFailed = 0;
        // The first failure, which all of the kind's items count under: an item is written
        // when every file asked of its kind is.
        bool failed = false;
        FailReason reason = FailReason::kOther;
        const auto written = [&](RecoveryFormat format, const std::string& path) {
            const std::string relative = Below(task_.outputFolder, path);
            if (format == kFormatHtml) {
                outcome.page = relative;
            }
            outcome.files.emplace_back(FormatName(format), relative);
            WrittenFile entry;
            entry.kind = part.label;
            entry.file = relative;
            entry.size = FileSize(path);
            entry.sha256 = RecoveryRun::FileSha256(path);
            result_.files.push_back(std::move(entry));
        };
        const auto notWritten = [&](const std::string& where) {
            if (!failed) {
                failed = true;
                reason = IsCancelled(control_) ? FailReason::kOther
                                               : RecoveryRun::ReasonOf(errno, where);
            }
        };
        // The kind's rows and the address book's names are made once and shared by the page,
        // the CSV and the JSON; the conversations' page needs no rows.
        const bool table = (formats & (kFormatCsv | kFormatJson)) != 0;
        const bool html = (formats & kFormatHtml) != 0;
        NameIndex names;
        if (part.kind == kKindMessages && task_.contacts && (table || html)) {
            names = RecoveryPage::NamesFor(task_.contacts.get(), part);
        }
        PartRows rows;
        if (table || !html || part.kind != kKindMessages) {
            rows = FormatRows(part, task_.contacts ? &names : nullptr);
        }
        if (html) {
            PageContext context;
            context.rows = &rows;
            context.names = &names;
            context.task = &task_;
            context.part = &part;
            context.folder = folder;
            // Attachments go beside the page, named as on the device; one that cannot be
            // copied leaves its message on the page, marked as missing.
            context.copy = [&](const MediaFile& file) -> std::string {
                FailReason copyReason = FailReason::kOther;
                const std::string copy =
                    CopyFile(file, folder, part.label,
                             part.records ? part.records->backup : nullptr, &copyReason);
                if (copy.empty()) {
                    ++outcome.attachmentsMissing;
                }
                return copy.empty() ? copy : LastPart(copy);
            };
            // The page's data goes into the page as it is made.
            errno = 0;
            const std::string page =
                IsCancelled(control_)
                    ? std::string()
                    : DomainExport::WritePage(
                          part.kind == kKindMessages ? task_.conversationTemplatePath
                                                     : task_.templatePath,
                          folder + "/" + part.label + ".html",
                          [&](TextSink& out) {
                              RecoveryPage::WriteJson(context, kind, &rowsFailed, out);
                          },
                          Escape(part.label));
            if (page.empty()) {
                notWritten(folder);
            } else {
                written(kFormatHtml, page);
            }
        } else {
            rowsFailed = rows.failed;
        }
        for (RecoveryFormat format : FormatOrder()) {
            if (format == kFormatHtml || (formats & format) == 0 || failed) {
                continue;
            }
            errno = 0;
            const std::string path =
                IsCancelled(control_)
                    ? std::string()
                    : DomainExport::WriteNewFile(
                          folder, part.label + "." + FormatName(format),
                          [&](TextSink& out) { WriteFormat(format, task_, part, rows, out); });
            if (path.empty()) {
                notWritten(folder);
            } else {
                written(format, path);
            }
        }
        if (failed) {
            Fail(outcome, reason, count);
        } else {
            outcome.written = count - rowsFailed;
            if (rowsFailed > 0) {
                Fail(outcome, FailReason::kOther, rowsFailed);
            }
        }
        Done(count);
    }

    // The result is already escaped and goes into the HTML as it is; recovery.json must not use
    // it.
    std::string T(const char* english) const { return Escape(Lookup(task_, english)); }

    void WriteIndex() {
        const BackupFacts& b = task_.backup;
        std::string html =
            "<!DOCTYPE html>\n<html lang=\"" + Escape(task_.language) +
            "\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>" +
            T("Recovered items") + "</title>\n<style>\n" + IndexStyle() +
            "</style>\n</head>\n<body>\n<h1>" + T("Recovered items") + "</h1>\n";
        html += "<dl class=\"facts\">\n";
        // The first member of each pair is looked up as an English text, so a new fact also needs
        // its label in kIndexTexts. The second is plain data and is escaped when written. A fact
        // without a value keeps its row, with an empty cell.
        const std::pair<const char*, std::string> facts[] = {
            {"Device", b.deviceName},
            {"Model", b.model},
            {"Software version", b.softwareVersion},
            {"Serial number", b.serialNumber},
            {"Backup date", b.backupDate},
            {"Backup folder", b.backupFolder},
            {"Recovered on", runTime_},
            {"Program version", task_.programVersion},
        };
        for (const auto& fact : facts) {
            html += "<dt>" + T(fact.first) + "</dt><dd>" + Escape(fact.second) + "</dd>\n";
        }
        html += "</dl>\n<table>\n<thead><tr><th>" + T("Kind") + "</th><th>" + T("Written") +
                "</th><th>" + T("Not written") + "</th><th>" + T("Files") +
                "</th></tr></thead>\n<tbody>\n";
        for (const KindOutcome& kind : result_.kinds) {
            std::string name = Escape(kind.label);
            // The kind's name leads to its page if there is one, and otherwise to its folder with
            // a slash added, so "Photos" becomes "Photos/". A kind with nothing written stays
            // plain text.
            const std::string target = !kind.page.empty() ? kind.page : kind.folder;
            if (kind.written > 0 && !target.empty()) {
                name = "<a href=\"" +
                       Escape(RelativeHref(target + (kind.page.empty() ? "/" : ""))) + "\">" +
                       name + "</a>";
            }
            // Every file of a text kind, named by its format; a media kind's folder.
            std::string files;
            for (const auto& file : kind.files) {
                // Percent-encoding comes before HTML escaping. The other way round, an "&" in a
                // file name would first become "&amp;" and then "%26amp%3B", which names no file.
                files += (files.empty() ? "" : " ") + std::string("<a href=\"") +
                         Escape(RelativeHref(file.second)) + "\">" + Escape(LastPart(file.second)) +
                         "</a>";
            }
            if (kind.files.empty() && kind.written > 0 && !kind.folder.empty()) {
                files = "<a href=\"" + Escape(RelativeHref(kind.folder + "/")) + "\">" +
                        Escape(kind.folder) + "/</a>";
            }
            html += "<tr><td>" + name + "</td><td class=\"n\">" + std::to_string(kind.written) +
                    "</td><td class=\"n\">" + std::to_string(kind.failed) + "</td><td>" + files +
                    "</td></tr>\n";
        }
        html += "</tbody>\n</table>\n</body>\n</html>\n";
        errno = 0;
        // The path is empty when the index could not be written; the run goes on and the record
        // then carries an empty index name.
        result_.indexPath = DomainExport::WriteNewFile(task_.outputFolder, "index.html", html);
    }

    static std::string IndexStyle() {
        return "body{margin:0;padding:24px 28px;font:14px/1.45 \"Liberation Sans\",\"DejaVu "
               "Sans\",system-ui,sans-serif;color:#1f2937;background:#f1f4f9}\n"
               "h1{margin:0 0 16px;font-size:24px;font-weight:600}\n"
               ".facts{display:grid;grid-template-columns:max-content 1fr;gap:4px 16px;"
               "margin:0 0 20px}\n"
               ".facts dt{color:#5b6678}.facts dd{margin:0;overflow-wrap:break-word}\n"
               "table{border-collapse:collapse;background:#fff;border:1px solid #dde3ec}\n"
               "th,td{text-align:left;padding:8px 14px;border-bottom:1px solid #dde3ec}\n"
               "td.n{text-align:right}a{color:#2563eb}\n"
               "@media print{body{background:#fff}}\n";
    }

    // Writes recovery.json, the machine-readable account of the run. Its keys are fixed English
    // words while the kind labels are in the interface language. Paths are relative to the output
    // folder, and the index and the record itself do not appear in the file list.
    void WriteRecord() {
        rapidjson::StringBuffer buffer;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> json(buffer);
        const auto field = [&json](const char* key, const std::string& value) {
            json.Key(key);
            // The length is passed along, so a value is written in full even if it contains a zero
            // byte.
            json.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
        };
        const BackupFacts& b = task_.backup;
        json.StartObject();
        json.Key("device");
        json.StartObject();
        field("name", b.deviceName);
        field("model", b.model);
        field("software_version", b.softwareVersion);
        field("serial_number", b.serialNumber);
        json.EndObject();
        json.Key("backup");
        json.StartObject();
        field("date", b.backupDate);
        field("folder", b.backupFolder);
        json.EndObject();
        json.Key("run");
        json.StartObject();
        field("time", runTime_);
        field("program_version", task_.programVersion);
        field("language", task_.language);
        field("index", result_.indexPath.empty() ? "" : LastPart(result_.indexPath));
        json.Key("written");
        json.Int(result_.written);
        json.Key("not_written");
        json.Int(result_.FailedTotal());
        json.Key("cancelled");
        json.Bool(result_.cancelled);
        json.Key("formats");
        json.StartArray();
        for (RecoveryFormat format : FormatOrder()) {
            if ((task_.formats & format) != 0) {
                json.String(FormatName(format));
            }
        }
        json.EndArray();
        json.EndObject();
        json.Key("kinds");
        json.StartArray();
        for (const KindOutcome& kind : result_.kinds) {
            json.StartObject();
            field("kind", kind.label);
            field("folder", kind.folder);
            if (!kind.page.empty()) {
                field("page", kind.page);
            }
            if (!kind.files.empty()) {
                json.Key("files");
                json.StartArray();
                for (const auto& file : kind.files) {
                    json.StartObject();
                    field("format", file.first);
                    field("file", file.second);
                    json.EndObject();
                }
                json.EndArray();
            }
            json.Key("written");
            json.Int(kind.written);
            json.Key("not_written");
            json.Int(kind.failed);
            json.EndObject();
        }
        json.EndArray();
        json.Key("files");
        json.StartArray();
        for (const WrittenFile& file : result_.files) {
            json.StartObject();
            field("kind", file.kind);
            field("file", file.file);
            // Only files copied out of the backup have an origin to name; pages and text files
            // leave this object out.
            if (!file.sourcePath.empty() || !file.domain.empty()) {
                json.Key("source");
                json.StartObject();
                field("domain", file.domain);
                field("path", file.sourcePath);
                json.EndObject();
            }
            json.Key("size");
            json.Uint64(file.size);
            field("sha256", file.sha256);
            // The same moment is given twice, as UTC text and as seconds: 86400 gives
            // "1970-01-02T00:00:00Z" beside the number. Both are left out when no time is known.
            if (file.modified > 0) {
                field("modified", UtcTimeText(static_cast<time_t>(file.modified)));
                json.Key("modified_unix");
                json.Int64(file.modified);
            }
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
        std::string text(buffer.GetString(), buffer.GetSize());
        text += "\n";
        result_.recordPath = DomainExport::WriteNewFile(task_.outputFolder, "recovery.json", text);
    }

    // The task and the callback are held by reference, so both must outlive the Runner. Execute
    // ensures this by creating the Runner and finishing the run within one call.
    const RecoveryTask& task_;
    const TaskControl* control_;
    const std::function<void(int, int)>& progress_;
    RecoveryResult result_;
    int total_ = 0;
    int done_ = 0;
    // Taken once, when the Runner is created, so the index and the record show the same time: the
    // start of the run, not its end.
    std::string runTime_ = LocalTimeText(std::time(nullptr));
};

}  // namespace

int RecoveryResult::FailedTotal() const {
    int total = 0;
    for (int count : failed) {
        total += count;
    }
    return total;
}

// Starts from what the device entry holds and adds what Info.plist offers. For name and serial
// number the device's own value wins and the file only fills a gap, while a date in the file
// replaces the device's. If the file cannot be read, model and software version stay empty.
BackupFacts RecoveryRun::ReadBackupFacts(const Device& device) {
    BackupFacts facts;
    facts.deviceName = Utf8(device.deviceName);
    facts.serialNumber = Utf8(device.serialNumber);
    facts.backupDate = Utf8(device.lastBackupDate);
    if (device.backup != nullptr && device.backup->folderPath != nullptr) {
        facts.backupFolder = device.backup->folderPath;
    }
    plist_t info = facts.backupFolder.empty() ? nullptr : ReadInfo(facts.backupFolder);
    if (info == nullptr) {
        return facts;
    }
    facts.model = InfoText(info, "Product Type");
    facts.softwareVersion = InfoText(info, "Product Version");
    if (facts.deviceName.empty()) {
        facts.deviceName = InfoText(info, "Device Name");
    }
    if (facts.serialNumber.empty()) {
        facts.serialNumber = InfoText(info, "Serial Number");
    }
    plist_t date = plist_dict_get_item(info, "Last Backup Date");
    if (date != nullptr && plist_get_node_type(date) == PLIST_DATE) {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(date, &seconds, &microseconds);
        // Property-list dates count from 2001.
        facts.backupDate = LocalTimeText(static_cast<time_t>(seconds) + 978307200);
    }
    plist_free(info);
    return facts;
}

// Collects what the run needs ahead of it. Translations are made here and stored in the task, and
// Lookup later finds them there without asking the locale again.
RecoveryTask RecoveryRun::NewTask(const Device& device,
                                  const std::array<std::vector<int32_t>, kKindCount>& ticked,
                                  const wxString& outputFolder) {
    EnsureCrypto();
    RecoveryTask task;
    task.outputFolder = Utf8(outputFolder);
    // Below compares paths against this folder plus one slash, so extra slashes at the end would
    // keep it from matching. The size test keeps "/" from becoming empty.
    while (task.outputFolder.size() > 1 && task.outputFolder.back() == '/') {
        task.outputFolder.pop_back();
    }
    task.templatePath = Utf8(GetTemplateFilePath());
    const size_t slash = task.templatePath.rfind('/');
    // The conversation template is expected beside the ordinary one. A template path without a
    // slash gives the bare file name.
    task.conversationTemplatePath =
        (slash == std::string::npos ? std::string() : task.templatePath.substr(0, slash + 1)) +
        "conversation.html";
    task.backup = ReadBackupFacts(device);
    task.programVersion = HARVEST_VERSION;
    const wxLocale* locale = wxGetLocale();
    wxString language = locale != nullptr ? locale->GetCanonicalName() : wxString();
    language.Replace("_", "-");
    // Turns a locale name into the form the HTML lang attribute takes: "pt_BR.UTF-8" loses its
    // underscore and then everything from the dot on, leaving "pt-BR". Without a locale, or with
    // an unnamed one, English is assumed.
    task.language = language.empty() ? "en" : Utf8(language.BeforeFirst('.'));
    for (const char* text : kIndexTexts) {
        task.texts.emplace_back(text, Utf8(wxGetTranslation(text)));
    }
    for (const char* text : RecoveryPage::Texts()) {
        task.texts.emplace_back(text, Utf8(wxGetTranslation(text)));
    }
    task.contacts = device.lists[kKindContacts];
    // The load order decides the order of the parts, and through it the order of rows in the index
    // and of kinds in the record. Kinds with nothing ticked, or whose list is absent, get no part
    // and so no row.
    for (uint32_t code : LoadOrder()) {
        const KindRow* kind = FindKind(code);
        if (kind == nullptr || ticked[code].empty() || !device.lists[code]) {
            continue;
        }
        RecoveryPart part;
        part.kind = code;
        part.records = device.lists[code];
        part.indices = ticked[code];
        part.label = Utf8(wxGetTranslation(kind->label));
        for (const std::string& title : DomainExport::ColumnTitles(code)) {
            part.columnTitles.push_back(Utf8(ColumnTitle(title.c_str())));
        }
        task.parts.push_back(std::move(part));
    }
    return task;
}

void RecoveryRun::SetUpCrypto() {
    EnsureCrypto();
}

// An event is queued only when the whole percentage changes, so even thousands of items cause
// about a hundred of them. With 3 items the steps are 33, 66 and 100. The final event is queued
// for a cancelled run as well, so the receiver can rely on it to learn that the work has ended.
void RecoveryRun::Run(TaskControl& task, const RecoveryTask& work) {
    int shown = -1;
    const auto progress = [&task, &shown](int done, int total) {
        const int percent = total > 0 ? done * 100 / total : 100;
        if (percent != shown) {
            shown = percent;
            auto payload = std::make_shared<RecoveryProgress>();
            payload->done = done;
            payload->total = total;
            QueueThreadEvent(task.Target(), kEventRecoveryProgress, std::move(payload));
        }
    };
    auto result = std::make_shared<RecoveryResult>(Execute(work, &task, progress));
    QueueThreadEvent(task.Target(), kEventRecoveryDone, std::move(result));
}

// Does the whole run on the calling thread and returns when it is over. No events are involved:
// `control` may be null and `progress` empty.
RecoveryResult RecoveryRun::Execute(const RecoveryTask& work, const TaskControl* control,
                                    const std::function<void(int, int)>& progress) {
    Runner runner(work, control, progress);
    return runner.Run();
}

// Gives 64 lowercase hexadecimal digits, or an empty string when the file cannot be opened or read
// to its end. A link as the last part of the path is refused, not followed.
std::string RecoveryRun::FileSha256(const std::string& path) {
    EnsureCrypto();
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::string();
    }
    gcry_md_hd_t digest = nullptr;
    if (gcry_md_open(&digest, GCRY_MD_SHA256, 0) != 0) {
        close(fd);
        return std::string();
    }
    char block[kBlockSize];
    ssize_t got = 0;
    while ((got = read(fd, block, sizeof block)) > 0) {
        gcry_md_write(digest, block, static_cast<size_t>(got));
    }
    close(fd);
    std::string hex;
    // Zero means the end of the file was reached, and -1 a read error. After an error the digest
    // would cover only a part of the file, so none is given.
    if (got == 0) {
        static const char digits[] = "0123456789abcdef";
        // These bytes belong to the digest handle, so the text is built before the handle is
        // closed. Each byte gives two digits, the high half first: 0xAF becomes "af".
        const unsigned char* bytes = gcry_md_read(digest, GCRY_MD_SHA256);
        for (unsigned int i = 0; bytes != nullptr && i < gcry_md_get_algo_dlen(GCRY_MD_SHA256);
             ++i) {
            hex += digits[bytes[i] >> 4];
            hex += digits[bytes[i] & 15];
        }
    }
    gcry_md_close(digest);
    return hex;
}

// Sorts a failure by its errno value first and asks the file system only when that does not settle
// it. `error` may be 0, for a failure that set none. It is passed by value, so the access call
// below cannot disturb it.
FailReason RecoveryRun::ReasonOf(int error, const std::string& folder) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return FailReason::kNoSpace;
        case EACCES:
        case EPERM:
        case EROFS:
            return FailReason::kNotWritable;
        default:
            break;
    }
    // The folder takes files: what failed was the reading of the backed-up file.
    if (access(folder.c_str(), W_OK) != 0) {
        return FailReason::kNotWritable;
    }
    return FailReason::kMissing;
}

}  // namespace harvest
