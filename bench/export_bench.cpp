// Export benchmark: pages of 100,000 contacts (300,000 rows) and of 100,000 notes with
// 1 KB bodies, and the copy of a 256 MB media file. Prints times and sizes.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/init.h>

#include "backup_builder.h"
#include "domain/domain_export.h"
#include "domain/domain_ib.h"
#include "domain/kind_table.h"

namespace {

using harvest::DomainExport;
using harvest::ExportResult;
using harvest::ExportTask;
using harvest::RecordList;

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RunPage(const char* label, uint32_t kind, const RecordList& records,
             const std::string& templatePath, const std::string& output) {
    ExportTask task;
    // The list stays with the caller: shared without an owner.
    task.records = std::shared_ptr<const RecordList>(std::shared_ptr<void>(), &records);
    task.outputFolder = wxString::FromUTF8(output);
    task.kind = kind;
    task.templatePath = templatePath;
    for (size_t i = 0; i < records.Size(); ++i) {
        task.indices.push_back(static_cast<int32_t>(i));
    }
    const auto start = std::chrono::steady_clock::now();
    const ExportResult result = DomainExport::Export(task);
    const double seconds = Seconds(start);
    const auto size = std::filesystem::file_size(output + harvest::FindKind(kind)->page->fileName);
    std::printf("%-34s %8.3f s  %8.1f MB  failed %d\n", label, seconds,
                static_cast<double>(size) / 1048576.0, result.failed);
}

}  // namespace

int main(int argc, char** argv) {
    wxInitializer initializer(argc, argv);
    fixture::TempDir folder;
    const std::string templatePath = folder.Path() + "template.html";
    fixture::WriteFile(templatePath,
                       "<html><head><title></title></head><body><script>var data = [];"
                       "</script></body></html>");
    const std::string output = folder.Path() + "out";
    std::filesystem::create_directory(output);

    RecordList contacts;
    for (int i = 0; i < 100000; ++i) {
        harvest::Contact* contact = contacts.AppendNew<harvest::Contact>();
        contact->name = wxString::FromUTF8("Контакт ") << i;
        contact->organization = "Velmora";
        contact->creationDate = "2013-05-31 11:33:20";
        contact->properties = {{"Mobile", wxString::Format("555%07d", i)},
                               {"email", wxString::Format("person%d@example.org", i)}};
    }
    RunPage("contacts: 100,000 (300,000 rows)", kKindContacts, contacts, templatePath, output);

    RecordList notes;
    wxString body;
    for (int i = 0; i < 40; ++i) {
        body += wxString::FromUTF8("Заметка <b>\"quoted\"</b>\n");
    }
    for (int i = 0; i < 100000; ++i) {
        harvest::Note* note = notes.AppendNew<harvest::Note>();
        note->createDate = "2013-05-31 11:33:20";
        note->title = wxString::Format("Note %d", i);
        note->body = body;
    }
    RunPage("notes: 100,000 with 1 KB bodies", kKindNotes, notes, templatePath, output);

    // The media file is a file of a backup, copied through the reader as the recovery does.
    fixture::ScopedDataHome home(folder.Path() + "home");
    fixture::BackupBuilder backup(home.BackupRoot(), "phone");
    const std::string source = backup.AddFile("CameraRollDomain", "Media/DCIM/video.mov", "");
    backup.Write();
    {
        std::string block(1 << 20, 'v');
        FILE* file = std::fopen(source.c_str(), "wb");
        for (int i = 0; i < 256; ++i) {
            std::fwrite(block.data(), 1, block.size(), file);
        }
        std::fclose(file);
    }
    harvest::DomainIB::CreateService();
    BackupRecord* record = nullptr;
    for (const auto& device : harvest::DomainIB::ListDevices()) {
        record = device->backup;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::string copied = DomainExport::CopyIntoFolder(record, source, output, "video.mov");
    std::printf("%-34s %8.3f s  %s\n", "media copy: 256 MB", Seconds(start),
                copied.empty() ? "failed" : "ok");
    return 0;
}
