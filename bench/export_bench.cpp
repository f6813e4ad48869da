// Recovered pages: a kind of ROWS items (200,000 by default) of each text kind recovered as
// the window and harvest-cli recover it (its page, its CSV and JSON, the vCard of contacts,
// index.html and recovery.json, each file's digest), beside `cat` writing the same bytes
// again: every file the run wrote, read back and written to one other file. Also the copy
// of a 256 MB media file through the reader beside `cat` of the same file. Goal: 2x.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/init.h>

#include "backup_builder.h"
#include "bench_util.h"
#include "domain/domain_export.h"
#include "domain/domain_ib.h"
#include "domain/kind_table.h"
#include "domain/recovery_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using harvest::Device;
using harvest::RecordList;
using harvest::RecoveryResult;
using harvest::RecoveryRun;
using harvest::RecoveryTask;

constexpr double kGoal = 2.0;
constexpr int kMessagesPerThread = 10;

// Runs `cat` over `inputs` with its output into `output` (created anew); false when cat fails.
bool Cat(const std::vector<std::string>& inputs, const std::string& output) {
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    std::vector<char*> arguments;
    static char name[] = "cat";
    arguments.push_back(name);
    for (const std::string& input : inputs) {
        arguments.push_back(const_cast<char*>(input.c_str()));
    }
    arguments.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "cat", &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fd);
    int status = 0;
    return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path().string());
        }
    }
    return files;
}

uint64_t Bytes(const std::vector<std::string>& files) {
    uint64_t total = 0;
    for (const std::string& file : files) {
        total += fs::file_size(file);
    }
    return total;
}

std::unique_ptr<Device> PhoneOf(int rows) {
    auto device = std::make_unique<Device>();
    device->deviceName = "Bench phone";
    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        device->lists[kind] = std::make_shared<RecordList>();
    }
    RecordList& contacts = *device->lists[kKindContacts];
    for (int i = 0; i < rows; ++i) {
        harvest::Contact* contact = contacts.AppendNew<harvest::Contact>();
        contact->name = wxString::FromUTF8("Контакт ") << i;
        contact->organization = "Velmora";
        contact->jobTitle = "Engineer, \"systems\"";
        contact->creationDate = "2013-05-31 11:33:20";
        contact->properties = {{"Mobile", wxString::Format("+1 415 555 %04d", i % 10000)},
                               {"email", wxString::Format("person%d@example.org", i)}};
    }
    // A body of 1 KB with markup, quotes and a non-ASCII script.
    wxString body;
    while (body.utf8_str().length() < 1024) {
        body += wxString::FromUTF8("<div>Заметка <b>\"quoted\"</b>, a line</div>\n");
    }
    RecordList& notes = *device->lists[kKindNotes];
    for (int i = 0; i < rows; ++i) {
        harvest::Note* note = notes.AppendNew<harvest::Note>();
        note->createDate = "2013-05-31 11:33:20";
        note->title = wxString::Format("Note %d", i);
        note->body = body;
    }
    RecordList& threads = *device->lists[kKindMessages];
    for (int t = 0; t < rows / kMessagesPerThread; ++t) {
        harvest::Sms* thread = threads.AppendNew<harvest::Sms>();
        thread->phone = wxString::Format("+1415555%04d", t % 10000);
        thread->members = {thread->phone};
        for (int m = 0; m < kMessagesPerThread; ++m) {
            auto message = std::make_unique<harvest::Message>();
            message->date = "2013-05-31 11:33:20";
            message->type = static_cast<uint64_t>(m % 2);
            message->service = "iMessage";
            message->text = wxString::FromUTF8("See you at 8 — the usual place, ") << m;
            thread->messages.push_back(std::move(message));
        }
    }
    return device;
}

// One text kind recovered into a fresh folder per round; cat copies the last round's files.
void BenchKind(const char* name, uint32_t kind, const Device& device, const std::string& root) {
    std::array<std::vector<int32_t>, kKindCount> ticked;
    for (size_t i = 0; i < device.lists[kind]->Size(); ++i) {
        ticked[kind].push_back(static_cast<int32_t>(i));
    }
    int round = 0;
    std::string last;
    std::vector<std::string> written;
    int failed = 0;
    const auto clean = [&]() {
        // The folder before the last one goes; the last one is what cat reads.
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(root)) {
            if (entry.path().string() != last) {
                fs::remove_all(entry.path(), ignored);
            }
        }
    };
    const auto ours = [&]() {
        const std::string folder = root + "round" + std::to_string(round++);
        fs::create_directory(folder);
        const RecoveryTask task = RecoveryRun::NewTask(device, ticked, wxString::FromUTF8(folder));
        const RecoveryResult result = RecoveryRun::Execute(task);
        failed += result.FailedTotal();
        last = folder;
    };
    const auto limit = [&]() {
        written = FilesBelow(last);
        if (!Cat(written, root + "cat.out")) {
            ++failed;
        }
    };
    const std::string work =
        std::string(name) + ": page of " +
        std::to_string(kind == kKindMessages ? ticked[kind].size() * kMessagesPerThread
                                             : ticked[kind].size()) +
        (kind == kKindMessages ? " in threads" : "");
    const bench::Comparison c = bench::Compare(work, ours, limit, bench::Rounds(), clean);
    std::printf("%-44s %zu files, %.1f MB%s\n", name, written.size(),
                static_cast<double>(Bytes(written)) / 1048576.0, failed > 0 ? ", SOME FAILED" : "");
    bench::ReportRatio(work + " vs cat", c, kGoal);
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = bench::Rows(argc, argv);
    wxInitializer initializer(argc, argv);
    fixture::TempDir folder;
    const std::unique_ptr<Device> device = PhoneOf(rows);
    std::printf("%d rows a kind (messages: %d threads of %d)\n", rows, rows / kMessagesPerThread,
                kMessagesPerThread);
    const std::string root = folder.Path() + "out/";
    fs::create_directory(root);
    // HARVEST_BENCH_KIND ("notes", "messages", "contacts" or "media") picks one.
    const char* only = std::getenv("HARVEST_BENCH_KIND");
    const auto picked = [only](const char* name) {
        return only == nullptr || std::strcmp(only, name) == 0;
    };
    if (picked("notes")) {
        BenchKind("notes of 1 KB", kKindNotes, *device, root);
    }
    if (picked("messages")) {
        BenchKind("messages", kKindMessages, *device, root);
    }
    if (picked("contacts")) {
        BenchKind("contacts", kKindContacts, *device, root);
    }
    if (!picked("media")) {
        return 0;
    }
    fs::remove_all(root);
    fs::create_directory(root);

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
    for (const auto& listed : harvest::DomainIB::ListDevices()) {
        record = listed->backup;
    }
    bool copied = true;
    const bench::Comparison c = bench::Compare(
        "media copy: 256 MB",
        [&]() {
            copied =
                copied &&
                !harvest::DomainExport::CopyIntoFolder(record, source, root, "video.mov").empty();
        },
        [&]() { copied = Cat({source}, root + "cat.out") && copied; }, bench::Rounds(),
        [&]() {
            std::error_code ignored;
            fs::remove(root + "video.mov", ignored);
        });
    if (!copied) {
        std::printf("media copy: FAILED\n");
    }
    bench::ReportRatio("media copy: 256 MB vs cat", c, kGoal);
    return 0;
}
