// Writes the checked items of one kind into the folder the user chose: a text kind as one
// HTML page made from the shipped template with the items embedded as JSON, a media kind
// as copies of the backed-up files. Runs on the export worker.
#ifndef DOMAIN_DOMAIN_EXPORT_H
#define DOMAIN_DOMAIN_EXPORT_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "common/task_thread.h"
#include "domain/kind_obj.h"
#include "domain/kind_table.h"
#include "domain/table_writers.h"

namespace harvest {

// The work of one export task, made on the window thread by DomainExport::NewTask.
struct ExportTask {
    std::shared_ptr<const RecordList> records;  // the kind's list, shared with the Device
    wxString outputFolder;                      // as the folder dialog gives it
    uint32_t kind = 0;                          // KindCode
    std::vector<int32_t> indices;               // positions in `records` of the checked items
    // Column titles of the page, already translated (UTF-8), so that the worker makes no
    // catalog lookups; empty gives the English titles.
    std::vector<std::string> columnTitles;
    std::string templatePath;  // UTF-8
};

// Payload of the completion event (thread event 14).
struct ExportResult {
    uint32_t kind = 0;
    // Checked items that were not written: a page that could not be written counts all of
    // its items; a copy that failed counts one.
    int failed = 0;
    // The run was cancelled: the file it was writing was removed, later items were not
    // tried (and count as failed).
    bool cancelled = false;
};

// A RapidJSON output stream into a string that writes "<" as \u003c, so that no text in a
// page's data can end its script block ("<" only ever occurs inside the strings).
class HtmlSafeJsonStream {
  public:
    typedef char Ch;
    explicit HtmlSafeJsonStream(std::string* out) : out_(out) {}
    void Put(char c) {
        if (c == '<') {
            out_->append("\\u003c");
        } else {
            out_->push_back(c);
        }
    }
    void Flush() {}

  private:
    std::string* out_;
};

// A new file of a folder written as it is made: its text goes through a 1 MiB buffer into a
// temporary file beside its place, which Finish syncs and moves into place without
// replacing anything. A file that is not finished (a failed write, a return on the way) is
// removed with its temporary file, so that no partial file is ever left.
class NewFile : public TextSink {
  public:
    explicit NewFile(const std::string& folder);
    ~NewFile() override;
    // Writes what is left, syncs and moves the file in as `name`, or "name (2)" and so on
    // when the name is taken. The path written; empty on failure, with errno telling why
    // (the first failed write's) and nothing left behind.
    std::string Finish(const std::string& name);

  protected:
    void Take(const char* data, size_t size) override;

  private:
    std::string folder_;
    std::string temporary_;
    int fd_ = -1;
    int error_ = 0;  // of the first failed call; 0 while all went well
};

// Static operations only; never instantiated.
class DomainExport {
  public:
    virtual ~DomainExport() = default;

    // The work of a new export task. Translates the column titles in the current
    // interface language and finds the template of the installation; window thread only.
    static ExportTask NewTask(std::shared_ptr<const RecordList> records,
                              const wxString& outputFolder, uint32_t kind,
                              std::vector<int32_t> indices);
    // The export task: writes the page or the copies of `work`, then sends thread event
    // 14 with an ExportResult (also when cancelled).
    static void Run(TaskControl& task, const ExportTask& work);
    // The export of one task, without the event. Stops between items and between blocks of
    // a copy once `control` (when given) is cancelled.
    static ExportResult Export(const ExportTask& work, const TaskControl* control = nullptr);

    // The English column titles of a text kind's page (empty for other kinds).
    static std::vector<std::string> ColumnTitles(uint32_t kind);
    // Appends a row of copies of the cells; no cells append nothing.
    static void AddRow(ExportTable& table, std::vector<std::string> cells);
    // The table as one compact JSON array of arrays of strings; "<" is written as \u003c so
    // that no text can end the page's script block. An empty table gives "[]".
    static std::string TableToJson(const ExportTable& table);
    // Writes the page: the template with its "var data = [];" filled with the JSON and its
    // "<title></title>" with the title, written whole and synced into a temporary file of
    // the folder, then moved into place without replacing anything: when the name is
    // taken (by a page, a link or anything else), the page becomes "name (2).html" and so
    // on. The path written; empty, with nothing left behind and every earlier file as it
    // was, when the template cannot be read or lacks the data line, or the page cannot be
    // written (a full disk).
    static std::string WritePage(const std::string& templatePath, const std::string& pagePath,
                                 const std::string& json, const std::string& title);
    // The same with the JSON written into the page by `data` as it is made, between the
    // template's parts (not called when the template cannot be used).
    static std::string WritePage(const std::string& templatePath, const std::string& pagePath,
                                 const std::function<void(TextSink&)>& data,
                                 const std::string& title);
    // Writes `bytes` into a new file `name` of `folder` the way WritePage writes a page:
    // whole and synced into a temporary file, then moved in without replacing anything
    // (" (2)" and so on when the name is taken). The path written; empty on failure, with
    // errno telling why and nothing left behind.
    static std::string WriteNewFile(const std::string& folder, const std::string& name,
                                    const std::string& bytes);
    // The same with the bytes written by `write` as they are made.
    static std::string WriteNewFile(const std::string& folder, const std::string& name,
                                    const std::function<void(TextSink&)>& write);
    // Makes a new, empty sub-folder of `parent` under the safe form of `name`, or "name (2)"
    // and so on when the name is taken by anything; an existing folder is never reused. Its
    // path; empty on failure, with errno telling why.
    static std::string CreateFolder(const std::string& parent, const wxString& name);
    // Copies the backed-up file `storedPath` of `backup` (as a result tree names it under
    // `path`), decrypted when the backup is encrypted, through the reader: only a regular
    // file of the backup is copied; a link, FIFO or device copies nothing. The copy goes into
    // `folder` under the safe form of `name`, shortened to the file system's limit keeping its
    // extension; when that name is taken, under "name (2).ext", "name (3).ext" and so on; an
    // existing file is never replaced. The path written, or empty on failure or when
    // `cancelled` says so between two blocks (a partly written copy is removed).
    static std::string CopyIntoFolder(BackupRecord* backup, const std::string& storedPath,
                                      const std::string& folder, const wxString& name,
                                      const TaskControl* cancelled = nullptr);
    // `name` reduced to one file name that cannot leave its folder: "/", "\" and control
    // characters become "_"; an empty name, "." and ".." become "Untitled". UTF-8.
    static std::string SafeFileName(const wxString& name);
};

}  // namespace harvest

#endif
