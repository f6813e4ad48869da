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
#include "domain/kind_texts.h"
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

bool CopyStream(FILE* source, FILE* target, const TaskControl* cancelled) {
    char block[kBlockSize];
    size_t got;
    while (!IsCancelled(cancelled) && (got = std::fread(block, 1, sizeof block, source)) > 0) {
        if (std::fwrite(block, 1, got, target) != got) {
            return false;
        }
    }
    return !IsCancelled(cancelled) && std::ferror(source) == 0;
}

// Copies the rest of `source` into the opened `target` at `path` and closes it; a target
// that did not get everything is removed, so that no partial copy passes for a whole one.
bool FinishCopy(FILE* source, File& target, const std::string& path, const TaskControl* cancelled) {
    const bool copied = CopyStream(source, target.get(), cancelled);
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
    if (!DomainExport::WritePage(task.templatePath, pagePath, DomainExport::TableToJson(table),
                                 page.title)) {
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
            DomainExport::CopyIntoFolder(Utf8(file.path), folder, file.name, control)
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

std::string DomainExport::CopyIntoFolder(const std::string& source, const std::string& folder,
                                         const wxString& name, const TaskControl* cancelled) {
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
        return FinishCopy(in.get(), out, path, cancelled) ? path : "";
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
