#include "domain/domain_export.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include <rapidjson/document.h>
#include <rapidjson/writer.h>
#include <wx/intl.h>
#include <wx/strconv.h>

#include "common/paths.h"
#include "common/events.h"
#include "common/string_util.h"
#include "tav_tool.h"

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

// The UTF-8 bytes of a record's text (the encoder that is safe on the export's worker).
std::string Utf8(const wxString& text) {
    return StringUtil::ToUtf8(text);
}

bool ReadWhole(FILE* file, std::string* out) {
    char block[kBlockSize];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        out->append(block, got);
    }
    return std::ferror(file) == 0;
}

bool CopyStream(FILE* source, FILE* target) {
    char block[kBlockSize];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, source)) > 0) {
        if (std::fwrite(block, 1, got, target) != got) {
            return false;
        }
    }
    return std::ferror(source) == 0;
}

// Copies the rest of `source` into the opened `target` at `path` and closes it; a target
// that did not get everything is removed.
bool FinishCopy(FILE* source, File& target, const std::string& path) {
    const bool copied = CopyStream(source, target.get());
    if (!CloseChecked(target) || !copied) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

// JSON output that writes "<" as \u003c; "<" only ever occurs inside the strings.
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

// "name (n).ext": the number goes before the extension; a leading dot starts no extension.
std::string NumberedName(const std::string& name, int number) {
    const std::string suffix = " (" + std::to_string(number) + ")";
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return name + suffix;
    }
    return name.substr(0, dot) + suffix + name.substr(dot);
}

// The rows that one checked item adds to the page of its kind.
using RowWriter = void (*)(ExportTable& table, const TavBase* record, int id);

void CallRows(ExportTable& table, const TavBase* record, int) {
    auto* call = dynamic_cast<const CallHistory*>(record);
    DomainExport::AddRow(
        table, {Utf8(call->name), Utf8(call->address), Utf8(call->date), Utf8(call->duration)});
}

void ContactRows(ExportTable& table, const TavBase* record, int id) {
    auto* contact = dynamic_cast<const Contact*>(record);
    DomainExport::AddRow(
        table,
        {std::to_string(id), Utf8(contact->name), Utf8(contact->organization),
         Utf8(contact->department), Utf8(contact->note), Utf8(contact->birthday),
         Utf8(contact->jobTitle), Utf8(contact->nickName), Utf8(contact->creationDate), "-", "-"});
    for (const LabeledValue& property : contact->properties) {
        std::vector<std::string> row(9);
        row.push_back(Utf8(property.label));
        row.push_back(Utf8(property.value));
        DomainExport::AddRow(table, std::move(row));
    }
}

void MessageRows(ExportTable& table, const TavBase* record, int id) {
    auto* thread = dynamic_cast<const Sms*>(record);
    DomainExport::AddRow(table, {std::to_string(id), Utf8(thread->another), Utf8(thread->phone),
                                 "->", "-", "-", "-"});
    for (const auto& message : thread->messages) {
        DomainExport::AddRow(
            table, {"", "", "", "->", Utf8(message->date), message->type != 0 ? "Sent" : "Received",
                    Utf8(message->text)});
    }
}

void NoteRows(ExportTable& table, const TavBase* record, int) {
    auto* note = dynamic_cast<const Note*>(record);
    DomainExport::AddRow(table, {Utf8(note->createDate), Utf8(note->title), Utf8(note->body)});
}

void SafariRows(ExportTable& table, const TavBase* record, int) {
    auto* item = dynamic_cast<const SafariHistory*>(record);
    DomainExport::AddRow(table, {Utf8(item->title), Utf8(item->type), Utf8(item->url)});
}

void CalendarRows(ExportTable& table, const TavBase* record, int) {
    auto* item = dynamic_cast<const Calendar*>(record);
    DomainExport::AddRow(
        table, {Utf8(item->title), Utf8(item->location), Utf8(item->description), Utf8(item->url),
                Utf8(item->startDate), Utf8(item->endDate), Utf8(item->area), Utf8(item->allDay)});
}

void ReminderRows(ExportTable& table, const TavBase* record, int) {
    auto* item = dynamic_cast<const Calendar*>(record);
    DomainExport::AddRow(table, {Utf8(item->title), Utf8(item->location), Utf8(item->description),
                                 Utf8(item->status), Utf8(item->startDate), Utf8(item->area)});
}

struct PageKind {
    uint32_t kind;
    const char* fileName;
    const char* title;
    std::vector<const char*> columns;
    RowWriter rows;
    // Whether a record is of the type the writer reads.
    bool (*accepts)(const TavBase*);
};

template <typename T>
bool Is(const TavBase* record) {
    return dynamic_cast<const T*>(record) != nullptr;
}

const std::vector<PageKind>& PageKinds() {
    // The English column titles are also the catalog keys of their translations.
    static const std::vector<PageKind> kinds = {
        {kKindCallHistory,
         "/Call History.html",
         "Call History",
         {wxTRANSLATE("Name"), wxTRANSLATE("Phone Number"), wxTRANSLATE("Date Time"),
          wxTRANSLATE("Duration")},
         CallRows,
         Is<CallHistory>},
        {kKindContacts,
         "/Contacts.html",
         "Contacts",
         {wxTRANSLATE("ID"), wxTRANSLATE("Name"), wxTRANSLATE("Organization"),
          wxTRANSLATE("Department"), wxTRANSLATE("Note"), wxTRANSLATE("Birthday"),
          wxTRANSLATE("Job Title"), wxTRANSLATE("Nick Name"), wxTRANSLATE("Create Date"),
          wxTRANSLATE("Type"), wxTRANSLATE("Value")},
         ContactRows,
         Is<Contact>},
        {kKindMessages,
         "/Messages.html",
         "Messages",
         {wxTRANSLATE("ID"), wxTRANSLATE("Name"), wxTRANSLATE("Phone Number"),
          wxTRANSLATE("Message"), wxTRANSLATE("Date Time"), wxTRANSLATE("Type"),
          wxTRANSLATE("Text")},
         MessageRows,
         Is<Sms>},
        {kKindNotes,
         "/Notes.html",
         "Notes",
         {wxTRANSLATE("Date Time"), wxTRANSLATE("Title"), wxTRANSLATE("Contents")},
         NoteRows,
         Is<Note>},
        {kKindSafari,
         "/Safari.html",
         "Safari",
         {wxTRANSLATE("Title"), wxTRANSLATE("Type"), wxTRANSLATE("Url")},
         SafariRows,
         Is<SafariHistory>},
        {kKindCalendar,
         "/Calendar.html",
         "Calendar",
         {wxTRANSLATE("Title"), wxTRANSLATE("Location"), wxTRANSLATE("Description"),
          wxTRANSLATE("Url"), wxTRANSLATE("Start Date Time"), wxTRANSLATE("End Date Time"),
          wxTRANSLATE("Area"), wxTRANSLATE("All Day")},
         CalendarRows,
         Is<Calendar>},
        {kKindReminders,
         "/Reminders.html",
         "Reminders",
         {wxTRANSLATE("Title"), wxTRANSLATE("Location"), wxTRANSLATE("Description"),
          wxTRANSLATE("Status"), wxTRANSLATE("Start Date Time"), wxTRANSLATE("Area")},
         ReminderRows,
         Is<Calendar>},
    };
    return kinds;
}

const PageKind* FindPageKind(uint32_t kind) {
    for (const PageKind& page : PageKinds()) {
        if (page.kind == kind) {
            return &page;
        }
    }
    return nullptr;
}

bool IsMediaKind(uint32_t kind) {
    return kind == kKindAttachments || kind == kKindVoiceMemos || kind == kKindCameraRoll ||
           kind == kKindPhotos;
}

int WritePageOf(const ExportTask& task, const PageKind& page) {
    if (task.indices.empty()) {
        return 0;
    }
    ExportTable table;
    if (task.columnTitles.size() == page.columns.size()) {
        DomainExport::AddRow(table, task.columnTitles);
    } else {
        DomainExport::AddRow(table, DomainExport::ColumnTitles(page.kind));
    }
    int failed = 0;
    int id = 0;
    for (int32_t index : task.indices) {
        ++id;
        const TavBase* record =
            (task.records != nullptr && index >= 0) ? task.records->At(index) : nullptr;
        if (record == nullptr || !page.accepts(record)) {
            ++failed;
            continue;
        }
        page.rows(table, record, id);
    }
    const std::string pagePath = Utf8(task.outputFolder) + page.fileName;
    if (!DomainExport::WritePage(task.templatePath, pagePath, DomainExport::TableToJson(table),
                                 page.title)) {
        return static_cast<int>(task.indices.size());
    }
    return failed;
}

int CopyMediaOf(const ExportTask& task) {
    int failed = 0;
    const std::string folder = Utf8(task.outputFolder);
    for (int32_t index : task.indices) {
        const TavBase* record =
            (task.records != nullptr && index >= 0) ? task.records->At(index) : nullptr;
        wxString source;
        wxString name;
        if (task.kind == kKindVoiceMemos) {
            if (auto* memo = dynamic_cast<const VoiceMemos*>(record)) {
                source = memo->path;
                name = memo->name;
            }
        } else if (auto* photo = dynamic_cast<const Photo*>(record)) {
            source = photo->path;
            name = photo->fileName;
        }
        if (source.empty() || DomainExport::CopyIntoFolder(Utf8(source), folder, name).empty()) {
            ++failed;
        }
    }
    return failed;
}

}  // namespace

ExportTask* DomainExport::NewTask(wxEvtHandler* window, const RecordList* records,
                                  const wxString& outputFolder, uint32_t kind,
                                  std::vector<int32_t> indices) {
    auto* task = new ExportTask;
    task->window = window;
    task->records = records;
    task->outputFolder = outputFolder.Clone();
    task->kind = kind;
    task->indices = std::move(indices);
    for (const std::string& title : ColumnTitles(kind)) {
        task->columnTitles.push_back(Utf8(wxGetTranslation(wxString::FromUTF8(title))));
    }
    task->templatePath = Utf8(GetTemplateFilePath());
    return task;
}

void DomainExport::Run(void* data) {
    std::unique_ptr<ExportTask> task(static_cast<ExportTask*>(data));
    if (!task) {
        return;
    }
    auto result = std::make_shared<ExportResult>(Export(*task));
    QueueThreadEvent(task->window, kEventExportDone, std::move(result));
}

ExportResult DomainExport::Export(const ExportTask& task) {
    ExportResult result;
    result.kind = task.kind;
    if (const PageKind* page = FindPageKind(task.kind)) {
        result.failed = WritePageOf(task, *page);
    } else if (IsMediaKind(task.kind)) {
        result.failed = CopyMediaOf(task);
    }
    return result;
}

std::vector<std::string> DomainExport::ColumnTitles(uint32_t kind) {
    std::vector<std::string> titles;
    if (const PageKind* page = FindPageKind(kind)) {
        titles.assign(page->columns.begin(), page->columns.end());
    }
    return titles;
}

std::string DomainExport::PageFileName(uint32_t kind) {
    const PageKind* page = FindPageKind(kind);
    return page != nullptr ? page->fileName : "";
}

std::string DomainExport::PageTitle(uint32_t kind) {
    const PageKind* page = FindPageKind(kind);
    return page != nullptr ? page->title : "";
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

bool DomainExport::WritePage(const std::string& templatePath, const std::string& pagePath,
                             const std::string& json, const std::string& title) {
    static const std::string kDataMarker = "var data = [];";
    static const std::string kTitleMarker = "<title></title>";
    std::string page;
    {
        // The template is read before the page is opened, so that a missing template
        // leaves an earlier page untouched.
        File source(TAVfopen(templatePath.c_str(), "r"));
        if (!source || !ReadWhole(source.get(), &page)) {
            return false;
        }
    }
    const size_t data = page.find(kDataMarker);
    if (data == std::string::npos) {
        // A page without its data line would look like an empty export.
        return false;
    }
    page.replace(data, kDataMarker.size(), "var data = " + json + ";");
    const size_t titlePosition = page.find(kTitleMarker);
    if (titlePosition != std::string::npos) {
        page.replace(titlePosition, kTitleMarker.size(), "<title>" + title + "</title>");
    }
    File target(TAVfopen(pagePath.c_str(), "w"));
    if (!target) {
        return false;
    }
    const bool written = std::fwrite(page.data(), 1, page.size(), target.get()) == page.size();
    if (!CloseChecked(target) || !written) {
        std::remove(pagePath.c_str());
        return false;
    }
    return true;
}

int DomainExport::CopyFile(const std::string& source, const std::string& target) {
    File in(TAVfopen(source.c_str(), "rb"));
    if (!in) {
        return -1;
    }
    // "x": fails when the target exists, also for a link, so nothing is replaced.
    File out(TAVfopen(target.c_str(), "wbx"));
    if (!out) {
        return -1;
    }
    return FinishCopy(in.get(), out, target) ? 0 : -1;
}

std::string DomainExport::CopyIntoFolder(const std::string& source, const std::string& folder,
                                         const wxString& name) {
    File in(TAVfopen(source.c_str(), "rb"));
    if (!in) {
        return "";
    }
    const std::string safeName = SafeFileName(name);
    for (int number = 1; number <= kMaxNameTries; ++number) {
        const std::string path =
            folder + "/" + (number == 1 ? safeName : NumberedName(safeName, number));
        File out(TAVfopen(path.c_str(), "wbx"));
        if (!out) {
            if (errno == EEXIST) {
                continue;
            }
            return "";
        }
        return FinishCopy(in.get(), out, path) ? path : "";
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
