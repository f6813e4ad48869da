// harvest-cli: lists the backups, shows one kind of one backup and writes what Recover
// writes, from a terminal or a script. It starts only wxWidgets' base (for the catalogs);
// no display is opened. Exit status: 0 done, 1 items not written, 2 bad usage or an unknown
// backup or kind, 3 a wrong password.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <wx/event.h>
#include <wx/init.h>
#include <wx/intl.h>

#include "cli/cli_arguments.h"
#include "cli/cli_backups.h"
#include "cli/cli_output.h"
#include "common/language.h"
#include "common/paths.h"
#include "common/string_util.h"
#include "common/task_thread.h"
#include "domain/kind_table.h"
#include "domain/recovery_formats.h"
#include "domain/recovery_run.h"

namespace {

// Status 1 also covers a backup that cannot be read, keys that cannot be read and an output folder
// that cannot be made. Status 2 also covers a password that could not be obtained.
enum ExitStatus { kDone = 0, kItemsFailed = 1, kBadUsage = 2, kWrongPassword = 3 };

// Set from the parsed arguments in main before a command runs; it opens each error line and
// appears in the hint to run the list command.
std::string g_program = "harvest-cli";

// The one line of an error, on the standard error.
int Fail(int status, const wxString& message) {
    // The buffer made by utf8_str lives until the end of this statement, so the pointer from
    // data() stays valid for the call. The status is handed back so that a caller can report and
    // return in one statement.
    std::fprintf(stderr, "%s: %s\n", g_program.c_str(), message.utf8_str().data());
    return status;
}

// Results go to standard output and errors and progress to standard error, so a script can
// redirect the result alone. The length is passed, so the text is never read as a format.
void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

wxString FromUtf8(const std::string& text) {
    return StringUtil::FromUtf8(text);
}

// The name of a kind on the command line: its English label in lower case, words joined by
// hyphens ("call-history").
std::string KindName(uint32_t code) {
    // The label is taken untranslated, so the names a script uses stay the same in every interface
    // language. An unknown code gives an empty name.
    const harvest::KindRow* kind = harvest::FindKind(code);
    std::string name = kind != nullptr ? kind->label : "";
    for (char& c : name) {
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

// The code of a kind name or number; false when it is neither.
bool KindCodeOf(const std::string& text, uint32_t* code) {
    // One or two digits are read as a number, so "7" and "07" both give 7. A longer run such as
    // "100" is compared with the names instead, and matches none unless a kind is called that.
    if (!text.empty() && text.size() <= 2 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const int number = std::atoi(text.c_str());
        if (number >= 0 && number < static_cast<int>(kKindCount)) {
            *code = static_cast<uint32_t>(number);
            return true;
        }
        // A number out of range fails here and is not tried as a name.
        return false;
    }
    // Candidates are spelled by KindName, the function that also builds the list in the error
    // message, so the two cannot differ. The comparison is exact: a name typed with capitals is
    // not found.
    for (uint32_t candidate = 0; candidate < kKindCount; ++candidate) {
        if (text == KindName(candidate)) {
            *code = candidate;
            return true;
        }
    }
    // The attachments of messages, by what they are and by their older label.
    if (text == "message-attachments" || text == "sms-attachments" || text == "attachments") {
        *code = kKindAttachments;
        return true;
    }
    return false;
}

// The names come in the order of LoadOrder, which is also the order in which an export loads the
// kinds.
wxString KindList() {
    wxString names;
    for (uint32_t code : harvest::LoadOrder()) {
        names += (names.empty() ? "" : ", ") + FromUtf8(KindName(code));
    }
    return names;
}

wxString UnknownKind(const std::string& text) {
    return wxString::Format(_("unknown kind \"%s\" (kinds: %s, or 0 to 10)"), FromUtf8(text),
                            KindList());
}

// Slashes at the end are dropped first because FolderOf ends its result in one: "/a/b/" gives "b".
// The root "/" gives an empty string, and a path without a slash comes back whole.
std::string LastPart(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// How a backup is named in messages: its device name, else its folder name.
wxString BackupName(const cli::BackupSet& set, const harvest::Device& device) {
    return !device.deviceName.empty() ? device.deviceName
                                      : FromUtf8(LastPart(set.FolderOf(device)));
}

// Only scans and describes; no backup is unlocked, so a password is never asked for. A root
// without backups is not an error: it prints an empty array or a table without rows, with status
// 0.
int ListCommand(const cli::Arguments& line) {
    cli::BackupSet set;
    if (!set.ScanRoot(line.root)) {
        return Fail(kBadUsage, wxString::Format(_("\"%s\" is not a folder"), FromUtf8(line.root)));
    }
    if (line.json) {
        rapidjson::StringBuffer buffer;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> json(buffer);
        json.SetIndent(' ', 2);
        // Converts the value to UTF-8 and writes it under its key. The length is passed along, so
        // the text need not end at its first zero byte.
        const auto field = [&json](const char* key, const wxString& value) {
            const std::string text = StringUtil::ToUtf8(value);
            json.Key(key);
            json.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
        };
        json.StartArray();
        for (const auto& device : set.Devices()) {
            const std::string folder = set.FolderOf(*device);
            json.StartObject();
            field("device_name", device->deviceName);
            field("date", device->lastBackupDate);
            field("serial_number", device->serialNumber);
            json.Key("encrypted");
            json.Bool(device->isEncrypted != 0);
            field("layout", FromUtf8(cli::BackupSet::LayoutOf(folder)));
            field("folder", FromUtf8(folder));
            field("folder_name", FromUtf8(LastPart(folder)));
            json.Key("readable");
            json.Bool(device->state != kBackupUnreadable);
            // The "problem" key is written only when there is a reason, so a reader of the JSON
            // must treat it as optional.
            if (!device->stateReason.empty()) {
                field("problem", device->stateReason);
            }
            json.EndObject();
        }
        json.EndArray();
        Print(std::string(buffer.GetString(), buffer.GetSize()) + "\n");
        return kDone;
    }
    std::vector<std::vector<wxString>> rows;
    for (const auto& device : set.Devices()) {
        const std::string folder = set.FolderOf(*device);
        // The cells must stay in the order of the headings given to TableText below.
        rows.push_back({device->deviceName.empty() ? wxString("-") : device->deviceName,
                        device->lastBackupDate, device->serialNumber,
                        device->isEncrypted != 0 ? _("yes") : _("no"),
                        FromUtf8(cli::BackupSet::LayoutOf(folder)), FromUtf8(folder)});
    }
    Print(cli::TableText({_("Device"), _("Backup date"), _("Serial number"), _("Encrypted"),
                          _("Layout"), _("Backup folder")},
                         rows));
    return kDone;
}

// Finds the backup the command names and opens it (asking for its password when it is
// encrypted). kDone with `device` set, or the exit status after the error line.
int OpenBackup(const cli::Arguments& line, cli::BackupSet& set, harvest::Device** found) {
    // The device handed back belongs to `set`, so the set must outlive each use of it and must not
    // be scanned again meanwhile.
    const std::string& wanted = line.backup;
    struct stat info {};
    const bool isFolder = stat(wanted.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    // A slash, "." or ".." marks the argument as a path, and the root is then not scanned. Any
    // other word is looked up among the backups of the root, first as a folder name or serial
    // number.
    if (wanted.find('/') != std::string::npos || wanted == "." || wanted == "..") {
        // ScanFolder also returns true for a folder that holds no backup of its own, hence the
        // separate test for no devices.
        if (!isFolder || !set.ScanFolder(wanted) || set.Devices().empty()) {
            return Fail(kBadUsage,
                        wxString::Format(_("\"%s\" is not a backup folder"), FromUtf8(wanted)));
        }
        *found = set.Devices().front().get();
    } else {
        if (!set.ScanRoot(line.root)) {
            return Fail(kBadUsage,
                        wxString::Format(_("\"%s\" is not a folder"), FromUtf8(line.root)));
        }
        std::vector<harvest::Device*> matches;
        for (const auto& device : set.Devices()) {
            if (LastPart(set.FolderOf(*device)) == wanted) {
                // A folder name is decisive: it replaces the serial matches gathered so far and
                // ends the search. If two backups share a serial number and one folder bears that
                // number as its name, that folder is chosen and nothing is ambiguous.
                matches = {device.get()};
                break;
            }
            if (StringUtil::ToUtf8(device->serialNumber) == wanted) {
                matches.push_back(device.get());
            }
        }
        // More than one match can only come from the serial number, since a folder match leaves
        // exactly one.
        if (matches.size() > 1) {
            return Fail(kBadUsage,
                        wxString::Format(_("the serial number \"%s\" has %d backups: name one "
                                           "by its folder name"),
                                         FromUtf8(wanted), static_cast<int>(matches.size())));
        }
        if (matches.empty()) {
            // A bare word unknown to the root may still name a folder in the current directory.
            // This scan frees the devices of the root scan, which is harmless only because no
            // pointer to them was kept in `matches`.
            if (isFolder && set.ScanFolder(wanted) && !set.Devices().empty()) {
                matches.push_back(set.Devices().back().get());
            } else {
                return Fail(kBadUsage, wxString::Format(_("no backup \"%s\" (see \"%s list\")"),
                                                        FromUtf8(wanted), FromUtf8(g_program)));
            }
        }
        *found = matches.front();
    }
    harvest::Device& device = **found;
    // Tested before the password, so that nobody is asked to type one for a backup that cannot be
    // read anyway.
    if (device.state == kBackupUnreadable) {
        return Fail(kItemsFailed, wxString::Format(_("the backup \"%s\" cannot be read: %s"),
                                                   BackupName(set, device), device.stateReason));
    }
    if (device.isEncrypted != 0) {
        harvest::RecoveryRun::SetUpCrypto();
        std::string password;
        wxString error;
        if (!cli::GetPassword(line.passwordFile, BackupName(set, device), &password, &error)) {
            return Fail(kBadUsage, error);
        }
        const int code = UnlockBackup(device.backup, password.c_str());
        // Wiped before the result is looked at, so that the error returns below do not leave the
        // password in memory.
        cli::Wipe(&password);
        // Code 1 means a wrong password and has its own exit status, so a script can tell it from
        // the other failures. Any other code but 0 is reported as unreadable keys.
        if (code == 1) {
            return Fail(kWrongPassword, wxString::Format(_("wrong password for the backup \"%s\""),
                                                         BackupName(set, device)));
        }
        if (code != 0) {
            return Fail(kItemsFailed,
                        wxString::Format(_("the keys of the backup \"%s\" cannot be read"),
                                         BackupName(set, device)));
        }
        device.unlocked = true;
    }
    return kDone;
}

// The kind is checked before the backup is opened, so a misspelt kind is reported without a scan
// or a password prompt. The backup is then printed as JSON or as a table with a heading.
int ShowCommand(const cli::Arguments& line) {
    uint32_t code = 0;
    if (!KindCodeOf(line.kind, &code)) {
        return Fail(kBadUsage, UnknownKind(line.kind));
    }
    cli::BackupSet set;
    harvest::Device* device = nullptr;
    const int opened = OpenBackup(line, set, &device);
    if (opened != kDone) {
        return opened;
    }
    const harvest::KindRow& kind = *harvest::FindKind(code);
    if (line.json) {
        // JSON shows the reader's own tree, not the converted records of the table. The temporary
        // that owns the tree lives until the end of the statement, so it is still there while
        // PlistJson reads it.
        Print(cli::PlistJson(set.Query(*device, code).get()));
        return kDone;
    }
    const std::shared_ptr<harvest::RecordList> records = set.Load(*device, code);
    std::vector<wxString> titles;
    std::vector<std::vector<wxString>> rows;
    // The table is built in one of three ways: by the kind's export page, by its list columns, or,
    // when it has neither, as photos with name, size and place.
    if (kind.page != nullptr) {
        for (const char* title : kind.page->columns) {
            titles.push_back(wxGetTranslation(title));
        }
        harvest::ExportTable table;
        for (size_t i = 0; i < records->Size(); ++i) {
            // Records are numbered from 1 for the page, while their index starts at 0. The page
            // fills the table itself, so the code below goes by the rows of the table and not by
            // the number of records.
            kind.page->rows(table, records->At(i), static_cast<int>(i) + 1);
        }
        for (const auto& row : table) {
            rows.emplace_back();
            for (const std::string& cell : row) {
                rows.back().push_back(FromUtf8(cell));
            }
        }
    } else if (!kind.columns.empty() && kind.cells != nullptr) {
        for (const harvest::ListColumn& column : kind.columns) {
            titles.push_back(wxGetTranslation(column.title));
        }
        for (size_t i = 0; i < records->Size(); ++i) {
            rows.push_back(kind.cells(records->At(i)));
        }
    } else {
        titles = {_("Name"), _("Size"), _("Place on the device")};
        for (size_t i = 0; i < records->Size(); ++i) {
            const auto* photo = records->Get<harvest::Photo>(i);
            // An entry that is not a photo gets no row, though the heading still counts it through
            // Size().
            if (photo != nullptr) {
                rows.push_back({photo->fileName,
                                photo->path.empty() ? wxGetTranslation("Missing in the backup")
                                                    : photo->sizeText,
                                photo->sourcePath});
            }
        }
    }
    // A damaged source still gives the items read before the damage: said in the heading.
    Print(StringUtil::ToUtf8(wxGetTranslation(kind.label) + ": " +
                             wxString::Format(wxGetTranslation("%s items"),
                                              wxString::Format("%zu", records->Size())) +
                             (records->damaged ? " (" + _("damaged") + ")" : wxString())) +
          "\n\n");
    Print(cli::TableText(titles, rows));
    return kDone;
}

// The run's cancel flag, set by Ctrl+C: the run stops after the item it is writing, which
// is removed when it is not whole.
std::shared_ptr<task_detail::TaskState> g_run;

// Only raises a flag, because very little may be done inside a signal handler. Stopping and
// tidying up are left to the run, which shares this state through its control.
void OnInterrupt(int) {
    if (g_run) {
        g_run->cancelled.store(true);
    }
}

// A bar of 30 steps, redrawn on the same line of the terminal.
void ShowProgress(int done, int total) {
    // Starts at -1 so that the first call draws even at 0 percent. Later calls draw only when the
    // whole percent changes: with 1000 items, 10 to 19 done are all 1 percent and draw once.
    static int shown = -1;
    // With nothing to do the bar is full, which also avoids dividing by zero.
    const int percent = total > 0 ? done * 100 / total : 100;
    if (percent == shown) {
        return;
    }
    shown = percent;
    // Rounds down: 47 percent gives 47 * 30 / 100 = 14 marks and 16 dashes.
    const int filled = percent * 30 / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%  %d/%d",
                 std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(30 - filled), '-').c_str(), percent, done, total);
    std::fflush(stderr);
}

// Makes the output folder and the levels above it that are missing; false with errno set
// when it is not a folder that takes files.
bool MakeOutputFolder(const std::string& path) {
    std::string partial;
    size_t at = 0;
    while (at != std::string::npos) {
        // Each turn takes the path up to the next slash: "a/b/c" gives "a", "a/b" and, once no
        // slash is left, the whole path. The search starts one past the last position, so the
        // leading slash of an absolute path is not taken as a level.
        at = path.find('/', at + 1);
        partial = path.substr(0, at);
        // A level that exists is accepted here even when it is a plain file; the checks after the
        // loop catch that for the last level. The mode is narrowed by the user's umask.
        if (!partial.empty() && mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
    }
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        // stat succeeded, so errno has to be set by hand for the caller's message.
        errno = ENOTDIR;
        return false;
    }
    // Creating a file in a folder takes both the right to write and the right to search it.
    return access(path.c_str(), W_OK | X_OK) == 0;
}

// Checks formats and kinds first, then opens the backup, makes the folder, loads the records and
// runs the recovery. Each step can end the command, and the order keeps prompts and new folders
// away from a command line that is wrong.
int ExportCommand(const cli::Arguments& line) {
    unsigned formats = 0;
    std::string badFormat;
    if (!harvest::ParseFormats(line.formats, &formats, &badFormat)) {
        return Fail(kBadUsage, wxString::Format(_("unknown format \"%s\" (formats: %s)"),
                                                FromUtf8(badFormat), "html, csv, json, vcf, ics"));
    }
    std::array<bool, kKindCount> chosen{};
    // Without any kind named, all are chosen.
    if (line.kinds.empty()) {
        chosen.fill(true);
    }
    for (const std::string& name : line.kinds) {
        uint32_t code = 0;
        if (!KindCodeOf(name, &code)) {
            return Fail(kBadUsage, UnknownKind(name));
        }
        const harvest::KindRow* kind = harvest::FindKind(code);
        // A kind named by the user must be writable in at least one of the formats asked, else the
        // command stops. The same mismatch is passed over in silence further down when all kinds
        // were taken by default. Kinds without a page are not bound to the formats.
        if (kind->page != nullptr && harvest::FormatsOfKind(code, formats) == 0) {
            return Fail(kBadUsage,
                        wxString::Format(_("none of the formats asked is written for \"%s\""),
                                         FromUtf8(KindName(code))));
        }
        chosen[code] = true;
    }
    cli::BackupSet set;
    harvest::Device* device = nullptr;
    const int opened = OpenBackup(line, set, &device);
    if (opened != kDone) {
        return opened;
    }
    // The folder is made once the backup is open, so that bad input leaves nothing.
    std::string out = line.out;
    // "out/" becomes "out", while "/" alone is kept.
    while (out.size() > 1 && out.back() == '/') {
        out.pop_back();
    }
    if (!MakeOutputFolder(out)) {
        const int error = errno;
        return Fail(kItemsFailed, wxString::Format(_("cannot write into \"%s\": %s"), FromUtf8(out),
                                                   FromUtf8(strerror(error))));
    }
    // For each kind, the indexes of the records to write; an empty vector means the kind is left
    // out.
    std::array<std::vector<int32_t>, kKindCount> ticked;
    for (uint32_t code : harvest::LoadOrder()) {
        if (!chosen[code]) {
            continue;
        }
        const harvest::KindRow* kind = harvest::FindKind(code);
        if (kind->page != nullptr && harvest::FormatsOfKind(code, formats) == 0) {
            continue;
        }
        // Load also keeps the list on the device, so the task made from that device below finds
        // the records there.
        const size_t count = set.Load(*device, code)->Size();
        for (size_t i = 0; i < count; ++i) {
            // Everything in a chosen kind is taken: three records give 0, 1 and 2.
            ticked[code].push_back(static_cast<int32_t>(i));
        }
    }
    if (!ticked[kKindMessages].empty()) {
        // The senders of messages get their names from the address book.
        set.Load(*device, kKindContacts);
    }
    harvest::RecoveryTask task = harvest::RecoveryRun::NewTask(*device, ticked, FromUtf8(out));
    task.formats = formats;
    // Replaces the folder NewTask filled in with the one FolderOf gives, which ends in a slash.
    task.backup.backupFolder = set.FolderOf(*device);

    // The handler is declared before the target that points to it, so it is destroyed after it.
    wxEvtHandler handler;
    TaskTarget target(&handler);
    // The state must exist before the signal handlers are installed, so that an early Ctrl+C finds
    // a flag to set. Until then a signal ends the program in the usual way.
    g_run = std::make_shared<task_detail::TaskState>();
    TaskControl control(target.Weak(), g_run);
    struct sigaction interrupt {};
    interrupt.sa_handler = OnInterrupt;
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGTERM, &interrupt, nullptr);
    // The bar is drawn only on a terminal; in a log file the carriage returns would pile up as
    // clutter.
    const bool bar = isatty(STDERR_FILENO) == 1;
    const harvest::RecoveryResult result = harvest::RecoveryRun::Execute(
        task, &control, bar ? std::function<void(int, int)>(ShowProgress) : nullptr);
    if (bar) {
        // Leaves the line of the bar, so that the next text does not overwrite it.
        std::fputs("\n", stderr);
    }

    std::string summary =
        StringUtil::ToUtf8(wxString::Format(_("Items written to the folder: %d"), result.written)) +
        "\n";
    // One line per kind, for example "  Contacts: 12 (damaged) (Items not written: 2)", where each
    // bracket appears only when it applies.
    for (const harvest::KindOutcome& kind : result.kinds) {
        summary += "  " + kind.label + ": " + std::to_string(kind.written);
        // The code is checked before it is used as an index, and the list may be null for a kind
        // that was not loaded.
        if (kind.kind < kKindCount && device->lists[kind.kind] &&
            device->lists[kind.kind]->damaged) {
            summary += " (" + StringUtil::ToUtf8(_("damaged")) + ")";
        }
        if (kind.failed > 0) {
            summary +=
                " (" +
                StringUtil::ToUtf8(wxString::Format(_("Items not written: %d"), kind.failed)) + ")";
        }
        summary += "\n";
    }
    summary += StringUtil::ToUtf8(FromUtf8(result.outputFolder)) + "\n";
    Print(summary);
    const int failed = result.FailedTotal();
    // A run that was stopped does not count as done, even if no item failed.
    if (failed == 0 && !result.cancelled) {
        return kDone;
    }
    wxString reasons;
    // The texts are picked by index, so their order must match the order of the counts in
    // result.failed.
    const wxString texts[harvest::kFailReasonCount] = {
        _("%d: no space left in the folder"), _("%d: the folder is not writable"),
        _("%d: missing in the backup"), _("%d: the run was stopped or the item is unreadable")};
    for (size_t i = 0; i < harvest::kFailReasonCount; ++i) {
        // Reasons without items are left out: counts of 2, 0, 1, 0 give "2: no space left in the
        // folder; 1: missing in the backup".
        if (result.failed[i] > 0) {
            reasons += (reasons.empty() ? "" : "; ") + wxString::Format(texts[i], result.failed[i]);
        }
    }
    return Fail(kItemsFailed,
                wxString::Format(_("Items not written: %d"), failed) + " (" + reasons + ")");
}

}  // namespace

int main(int argc, char** argv) {
    // Only the base of wxWidgets, for the catalogs in the language the window program
    // comes up in (its setting, else the system's).
    wxInitializer base(argc, argv);
    // Held until main returns, because the translations are looked up while commands run. Being
    // declared after `base`, it is destroyed before it.
    std::unique_ptr<wxLocale> locale;
    // If wxWidgets cannot start, the program goes on without a catalog.
    if (base.IsOk()) {
        locale.reset(CreateLocale(StartLanguage(false)));
    }
    // Parsed after the locale is set, because the error text is put into the interface language
    // while parsing.
    const cli::Arguments line = cli::ParseArguments(argc, argv);
    g_program = line.program;
    switch (line.command) {
        case cli::Arguments::Command::kHelp:
            Print(StringUtil::ToUtf8(cli::HelpText(line.program)));
            return kDone;
        case cli::Arguments::Command::kVersion:
            Print(StringUtil::ToUtf8(GetApplicationTitle() + " " + GetVersion()) + "\n");
            return kDone;
        case cli::Arguments::Command::kList:
            return ListCommand(line);
        case cli::Arguments::Command::kShow:
            return ShowCommand(line);
        case cli::Arguments::Command::kExport:
            return ExportCommand(line);
        case cli::Arguments::Command::kBadUsage:
            break;
    }
    // Reached only for bad usage, as the other commands return from the switch.
    return Fail(kBadUsage, line.error);
}
