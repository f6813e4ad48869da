// One recovery run: the ticked items of every kind of one backup written into the folder
// the user chose, a sub-folder per kind (for a text kind its page and the files other
// programs import, named as the page: .vcf, .ics, .csv, .json; the copies of the backed-up
// files for a media kind), with an index.html that lists what was recovered and a
// recovery.json that records it: the device, the backup, the run and every file written
// with its source, size and SHA-256. Runs on a worker; nothing already in the folder is
// replaced. Made on the window thread, so that the worker needs no catalog.
#ifndef DOMAIN_RECOVERY_RUN_H
#define DOMAIN_RECOVERY_RUN_H

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "common/task_thread.h"
#include "domain/kind_obj.h"
#include "domain/kind_table.h"
#include "domain/recovery_formats.h"

namespace harvest {

// Why an item was not written.
enum class FailReason { kNoSpace = 0, kNotWritable = 1, kMissing = 2, kOther = 3 };
constexpr size_t kFailReasonCount = 4;

// The ticked items of one kind.
struct RecoveryPart {
    uint32_t kind = 0;
    std::shared_ptr<const RecordList> records;
    std::vector<int32_t> indices;  // positions in `records`, ascending
    // In the interface language (UTF-8): the sub-folder's and the page's name, and the
    // page's column titles.
    std::string label;
    std::vector<std::string> columnTitles;
};

// What the record of the run says of the device and its backup (UTF-8).
struct BackupFacts {
    std::string deviceName;
    std::string model;            // "Product Type" of Info.plist
    std::string softwareVersion;  // "Product Version"
    std::string serialNumber;
    std::string backupDate;  // ISO 8601 when Info.plist has the date, else the listed text
    std::string backupFolder;
};

// The work of one run.
struct RecoveryTask {
    std::vector<RecoveryPart> parts;
    std::string outputFolder;  // UTF-8
    std::string templatePath;
    std::string conversationTemplatePath;  // the page of the messages
    BackupFacts backup;
    std::string programVersion;
    // The interface language ("de", "zh-CN", ...) and the texts of index.html and of the
    // pages, already translated, by their English form.
    std::string language;
    std::vector<std::pair<std::string, std::string>> texts;
    // The address book of the backup, to put names to the senders of messages; may be null.
    std::shared_ptr<const RecordList> contacts;
    // The formats a text kind is written in (RecoveryFormat bits), of those that apply to
    // it. Recover in the window writes every one; media are copied whatever is asked.
    unsigned formats = kEveryFormat;
};

// One file the run wrote.
struct WrittenFile {
    std::string kind;  // the label of its kind
    std::string file;  // relative to the output folder
    std::string domain;
    std::string sourcePath;  // its place on the device; empty for a page
    uint64_t size = 0;
    std::string sha256;    // hex
    int64_t modified = 0;  // the record's time kept on the copy; 0 for a page
};

// Items of one kind written and not written.
struct KindOutcome {
    uint32_t kind = 0;
    std::string label;
    std::string folder;  // relative to the output folder; empty when it could not be made
    std::string page;    // relative; empty for a media kind or when not written
    // The files of a text kind that were written, page included, in format order: the
    // format's name and the file relative to the output folder.
    std::vector<std::pair<std::string, std::string>> files;
    int written = 0;
    int failed = 0;
    // Files attached to the messages of a page that could not be copied beside it.
    int attachmentsMissing = 0;
};

// Payload of the completion event (kEventRecoveryDone).
struct RecoveryResult {
    int written = 0;
    std::array<int, kFailReasonCount> failed{};
    bool cancelled = false;
    std::string outputFolder;
    std::string indexPath;   // empty when index.html could not be written
    std::string recordPath;  // recovery.json; empty when it could not be written
    std::vector<KindOutcome> kinds;
    std::vector<WrittenFile> files;

    int FailedTotal() const;
};

// Payload of the progress event (kEventRecoveryProgress): items done of all.
struct RecoveryProgress {
    int done = 0;
    int total = 0;
};

class RecoveryRun {
  public:
    virtual ~RecoveryRun() = default;

    // The facts of the backup in `folder` (ending in "/"): Info.plist's device name,
    // model, software version, serial number and backup date; what Info.plist lacks comes
    // from `device`.
    static BackupFacts ReadBackupFacts(const Device& device);
    // A new run over the ticked items (per kind code) of `device`: translates the labels,
    // titles and texts in the current language; window thread only.
    static RecoveryTask NewTask(const Device& device,
                                const std::array<std::vector<int32_t>, kKindCount>& ticked,
                                const wxString& outputFolder);
    // The run on a worker: progress events as it goes, then kEventRecoveryDone with the
    // RecoveryResult (also when cancelled).
    static void Run(TaskControl& task, const RecoveryTask& work);
    // The run itself. `progress` (when given) hears of every item done; `control` (when
    // given) stops it between items and blocks.
    static RecoveryResult Execute(const RecoveryTask& work, const TaskControl* control = nullptr,
                                  const std::function<void(int, int)>& progress = nullptr);

    // Sets libgcrypt up as its host (with the secure memory the reader's keys need) unless
    // that was done; before the first digest and the first unlock of a backup.
    static void SetUpCrypto();
    // The SHA-256 of a file as lower-case hex; empty when it cannot be read.
    static std::string FileSha256(const std::string& path);
    // Why a write failed, from its errno.
    static FailReason ReasonOf(int error, const std::string& folder);
};

}  // namespace harvest

#endif
