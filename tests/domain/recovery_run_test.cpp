// One recovery run over several kinds of a sample backup read by the real reader: the
// folders, index.html and recovery.json it writes (digests checked with sha256sum, times
// with stat), its pages opened in headless Chromium, and the run's answer to hostile names,
// a full disk, a folder that takes no files and files the backup lacks.
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "backup_builder.h"
#include "chromium_page.h"
#include "common/language.h"
#include "common/task_thread.h"
#include "domain/domain_ib.h"
#include "domain/kind_table.h"
#include "domain/recovery_page.h"
#include "domain/recovery_run.h"
#include "sample_backup.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using harvest::Device;
using harvest::DomainIB;
using harvest::FailReason;
using harvest::Photo;
using harvest::RecordList;
using harvest::RecoveryResult;
using harvest::RecoveryRun;
using harvest::RecoveryTask;
using harvest::Sms;
using testing_support::EventCollector;
using testing_support::MediaBackup;
using testing_support::PumpUntil;

using Ticks = std::array<std::vector<int32_t>, kKindCount>;

std::string Shell(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[256];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    pclose(pipe);
    return out;
}

std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// `text` percent-encoded for an address's fragment.
std::string Encoded(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The digest as sha256sum (coreutils) gives it.
std::string Sha256Sum(const std::string& path) {
    return Shell("sha256sum " + Quoted(path)).substr(0, 64);
}

// Every regular file below `folder`, relative to it.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_regular_file()) {
            files.push_back(fs::relative(it->path(), folder).string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The sample backups in a root of their own, the first one's kinds read by the scan worker.
class SampleDevice {
  public:
    SampleDevice() : home_(folder_.Path() + "home") {
        fixture::WriteSampleBackups(home_.BackupRoot());
        DomainIB::CreateService();
        devices_ = DomainIB::ListDevices();
        EventCollector screen;
        TaskTarget target(&screen);
        BackupRecord* record = devices_.at(0)->backup;
        StartTask(target.Weak(), [record](TaskControl& task) {
            DomainIB::LoadKinds(task, record, harvest::LoadOrder());
        });
        EXPECT_TRUE(PumpUntil([&] { return screen.events.size() == kKindCount; }));
        for (const auto& event : screen.events) {
            devices_[0]->lists[event->GetId()] = TakePayload<RecordList>(*event);
        }
    }
    Device& Get() { return *devices_[0]; }

  private:
    fixture::TempDir folder_;
    fixture::ScopedDataHome home_;
    std::vector<std::unique_ptr<Device>> devices_;
};

// The position of the first thread with more than one member.
int32_t GroupThread(const RecordList& threads) {
    for (size_t i = 0; i < threads.Size(); ++i) {
        if (threads.Get<Sms>(i)->members.size() > 1) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// A copy of `page` beside it that marks every picture with its loaded width (data-w) once
// it has loaded, so that the dumped document tells which pictures the browser could show.
std::string WithPictureCheck(const std::string& page) {
    std::string html;
    std::FILE* in = std::fopen(page.c_str(), "rb");
    char block[4096];
    size_t got = 0;
    while (in != nullptr && (got = std::fread(block, 1, sizeof block, in)) > 0) {
        html.append(block, got);
    }
    if (in != nullptr) {
        std::fclose(in);
    }
    const std::string check =
        "<script>document.querySelectorAll('img').forEach(function (i) {"
        "  i.loading = 'eager';"
        "  var mark = function () { i.setAttribute('data-w', String(i.naturalWidth)); };"
        "  if (i.complete) mark(); else i.addEventListener('load', mark);"
        "});</script>";
    html.insert(html.rfind("</body>"), check);
    const std::string copy = page.substr(0, page.rfind('/') + 1) + "check.html";
    fixture::WriteFile(copy, html);
    return copy;
}

class RecoveryRunTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { sample_ = new SampleDevice; }
    static void TearDownTestSuite() {
        delete sample_;
        sample_ = nullptr;
    }
    static Device& device() { return sample_->Get(); }

    RecoveryResult Run(const Ticks& ticks, const std::string& folder) {
        return RecoveryRun::Execute(
            RecoveryRun::NewTask(device(), ticks, wxString::FromUTF8(folder)));
    }

    static SampleDevice* sample_;
    fixture::TempDir out_;
};

SampleDevice* RecoveryRunTest::sample_ = nullptr;

TEST_F(RecoveryRunTest, ThreeKindsGiveTheirFoldersTheIndexAndAFaithfulRecord) {
    const RecordList& threads = *device().lists[kKindMessages];
    const int32_t group = GroupThread(threads);
    ASSERT_GE(group, 0) << "the sample holds a group thread";
    Ticks ticks;
    ticks[kKindMessages] = {0, group};
    ticks[kKindContacts] = {0, 1};
    ticks[kKindCameraRoll] = {0, 1};
    std::vector<std::pair<int, int>> progress;
    const RecoveryResult result = RecoveryRun::Execute(
        RecoveryRun::NewTask(device(), ticks, wxString::FromUTF8(out_.Path())), nullptr,
        [&](int done, int total) { progress.emplace_back(done, total); });
    EXPECT_EQ(result.written, 6);
    EXPECT_EQ(result.FailedTotal(), 0);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(6, 6)) << "the gauge runs over all of it";

    // The record: the device from Info.plist, the run, and every file written.
    rapidjson::Document record;
    record.Parse(fixture::ReadFile(out_.Path() + "recovery.json").c_str());
    ASSERT_FALSE(record.HasParseError());
    EXPECT_STREQ(record["device"]["model"].GetString(), "iPhone5,2");
    EXPECT_STREQ(record["device"]["software_version"].GetString(), "6.1.4");
    EXPECT_STREQ(record["device"]["serial_number"].GetString(),
                 device().serialNumber.utf8_string().c_str());
    EXPECT_STREQ(record["backup"]["folder"].GetString(), device().backup->folderPath);
    const std::string runTime = record["run"]["time"].GetString();
    EXPECT_EQ(runTime.size(), 25u) << "local time with its offset: " << runTime;
    EXPECT_STREQ(record["run"]["program_version"].GetString(), HARVEST_VERSION);

    std::map<std::string, const rapidjson::Value*> listed;
    for (const auto& file : record["files"].GetArray()) {
        const std::string name = file["file"].GetString();
        listed[name] = &file;
        const std::string path = out_.Path() + name;
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0) << name;
        EXPECT_EQ(file["sha256"].GetString(), Sha256Sum(path)) << name;
        EXPECT_EQ(file["size"].GetUint64(), static_cast<uint64_t>(info.st_size)) << name;
        if (file.HasMember("modified_unix")) {
            EXPECT_EQ(info.st_mtime, file["modified_unix"].GetInt64()) << name;
            EXPECT_EQ(info.st_mtime, 1370000000) << "the time of the record in the backup";
            EXPECT_TRUE(file.HasMember("source")) << name;
        }
    }
    // Exactly the files on the disk, apart from the record itself and the index.
    std::vector<std::string> onDisk = FilesBelow(out_.Path());
    std::vector<std::string> expected;
    for (const auto& entry : listed) {
        expected.push_back(entry.first);
    }
    expected.push_back("index.html");
    expected.push_back("recovery.json");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(onDisk, expected);
    for (int i = 0; i < 2; ++i) {
        const Photo* photo = device().lists[kKindCameraRoll]->Get<Photo>(static_cast<size_t>(i));
        const std::string name = "Camera Roll/" + photo->fileName.utf8_string();
        ASSERT_EQ(listed.count(name), 1u) << name;
        EXPECT_STREQ((*listed[name])["source"]["domain"].GetString(), "CameraRollDomain");
        EXPECT_EQ((*listed[name])["source"]["path"].GetString(), photo->sourcePath.utf8_string());
    }
    EXPECT_EQ(listed.count("Messages/Messages.html"), 1u);
    EXPECT_EQ(listed.count("Contacts/Contacts.html"), 1u);

    // The index links every kind to what was written.
    const std::string index = fixture::ReadFile(out_.Path() + "index.html");
    for (const char* link : {"href=\"Messages/Messages.html\"", "href=\"Contacts/Contacts.html\"",
                             "href=\"Camera%20Roll/\""}) {
        EXPECT_NE(index.find(link), std::string::npos) << link;
    }

    // Contacts: a filter for a phone number finds the contact's row, with the name.
    const harvest::Contact* contact = device().lists[kKindContacts]->Get<harvest::Contact>(0);
    ASSERT_FALSE(contact->properties.empty());
    std::string number;
    for (const auto& value : contact->properties) {
        if (harvest::RecoveryPage::IsPhoneNumber(value.value.utf8_string())) {
            number = value.value.utf8_string();
            break;
        }
    }
    ASSERT_FALSE(number.empty());
    std::optional<std::string> dom = chromium_page::DumpDom(
        chromium_page::FileUrl(out_.Path() + "Contacts/Contacts.html", "q=" + Encoded(number)));
    ASSERT_TRUE(dom.has_value());
    const size_t body = dom->find("<tbody id=\"rows\">");
    const std::string rows = dom->substr(body, dom->find("</tbody>", body) - body);
    size_t shown = 0;
    for (size_t at = rows.find("<tr"); at != std::string::npos; at = rows.find("<tr", at + 1)) {
        ++shown;
    }
    EXPECT_EQ(shown, 1u) << "one row per contact";
    EXPECT_NE(rows.find("<td>" + contact->name.utf8_string() + "</td>"), std::string::npos) << rows;
    EXPECT_NE(rows.find(number), std::string::npos);

    // Messages: the group thread names the sender of each received message, and an
    // attached picture loads from its copy beside the page.
    dom = chromium_page::DumpDom(
        chromium_page::FileUrl(WithPictureCheck(out_.Path() + "Messages/Messages.html")));
    ASSERT_TRUE(dom.has_value());
    EXPECT_NE(dom->find("class=\"members\""), std::string::npos);
    const Sms* thread = threads.Get<Sms>(static_cast<size_t>(group));
    int received = 0;
    for (const auto& message : thread->messages) {
        received += message->type == 0 ? 1 : 0;
    }
    size_t senders = 0;
    for (size_t at = dom->find("<span class=\"from\">"); at != std::string::npos;
         at = dom->find("<span class=\"from\">", at + 1)) {
        ++senders;
    }
    EXPECT_GE(senders, static_cast<size_t>(received)) << "every received message names its sender";
    const size_t picture = dom->find("<img ");
    ASSERT_NE(picture, std::string::npos) << "an attachment is shown in place";
    const size_t width = dom->find("data-w=\"", picture);
    ASSERT_NE(width, std::string::npos);
    EXPECT_GT(std::atoi(dom->c_str() + width + 8), 0) << "the picture loads from its copy";
}

// A filter of the page's own words: "Shopping" in the sample's notes is markup on the
// device; the page shows it as text with its line breaks.
TEST_F(RecoveryRunTest, PagesShowTextLinksAndWholeWords) {
    Ticks ticks;
    for (size_t i = 0; i < device().lists[kKindNotes]->Size(); ++i) {
        ticks[kKindNotes].push_back(static_cast<int32_t>(i));
    }
    for (size_t i = 0; i < device().lists[kKindSafari]->Size(); ++i) {
        ticks[kKindSafari].push_back(static_cast<int32_t>(i));
    }
    ticks[kKindCallHistory] = {0, 1, 2};
    const RecoveryResult result = Run(ticks, out_.Path());
    ASSERT_EQ(result.FailedTotal(), 0);

    std::optional<std::string> dom =
        chromium_page::DumpDom(chromium_page::FileUrl(out_.Path() + "Notes/Notes.html"));
    ASSERT_TRUE(dom.has_value());
    EXPECT_NE(dom->find("<td>Milk\nEggs\nCoffee beans\nBasil</td>"), std::string::npos) << *dom;
    EXPECT_EQ(dom->find("&lt;div&gt;"), std::string::npos) << "no markup shows as text";

    // Safari: web addresses are links that tell nothing of where they came from.
    dom = chromium_page::DumpDom(chromium_page::FileUrl(out_.Path() + "Safari/Safari.html"));
    ASSERT_TRUE(dom.has_value());
    const size_t link = dom->find("<a href=\"http");
    ASSERT_NE(link, std::string::npos) << *dom;
    EXPECT_NE(dom->substr(link, 400).find("rel=\"noreferrer\""), std::string::npos);
    EXPECT_EQ(dom->find("<a href=\"javascript"), std::string::npos);

    // Calls: on a narrow window lines break at spaces only; no date, number or word is
    // broken inside itself (each word takes one line box).
    const std::string calls = out_.Path() + "Call History/Call History.html";
    std::string html = fixture::ReadFile(calls);
    html.insert(html.rfind("</body>"),
                "<script>var most = 0; document.querySelectorAll('#rows td').forEach(function "
                "(td) { var node = td.firstChild; if (!node || node.nodeType !== 3) return; "
                "var words = /\\S+/g, m; while ((m = words.exec(node.data))) { var r = "
                "document.createRange(); r.setStart(node, m.index); r.setEnd(node, m.index + "
                "m[0].length); most = Math.max(most, r.getClientRects().length); } }); "
                "document.body.setAttribute('data-lines', String(most));</script>");
    const std::string narrow = out_.Path() + "Call History/narrow.html";
    fixture::WriteFile(narrow, html);
    chromium_page::Options small;
    small.width = 360;
    dom = chromium_page::DumpDom(chromium_page::FileUrl(narrow), small);
    ASSERT_TRUE(dom.has_value());
    EXPECT_NE(dom->find("data-lines=\"1\""), std::string::npos) << "every word stays whole";
}

// In another interface language the folders, page names, page texts and index are in it.
TEST_F(RecoveryRunTest, FoldersAndPagesSpeakTheInterfaceLanguage) {
    std::unique_ptr<wxLocale> german(
        CreateLocale(89, wxString::FromUTF8(HARVEST_BUILD_DIR) + "/Language"));
    Ticks ticks;
    ticks[kKindCallHistory] = {0};
    ticks[kKindCameraRoll] = {0};
    const RecoveryResult result = Run(ticks, out_.Path());
    german.reset();
    ASSERT_EQ(result.written, 2);
    const std::string page = out_.Path() + "Anrufliste/Anrufliste.html";
    std::optional<std::string> dom = chromium_page::DumpDom(chromium_page::FileUrl(page));
    ASSERT_TRUE(dom.has_value()) << page;
    EXPECT_NE(dom->find("<html lang=\"de"), std::string::npos);
    EXPECT_NE(dom->find("placeholder=\"Zeilen filtern\""), std::string::npos);
    EXPECT_NE(dom->find(">Drucken<"), std::string::npos);
    EXPECT_NE(dom->find(">Telefonnummer<"), std::string::npos) << "column titles";
    const Photo* photo = device().lists[kKindCameraRoll]->Get<Photo>(0);
    EXPECT_FALSE(
        fixture::ReadFile(out_.Path() + "Aufnahmen/" + photo->fileName.utf8_string()).empty());
    const std::string index = fixture::ReadFile(out_.Path() + "index.html");
    EXPECT_NE(index.find("<html lang=\"de"), std::string::npos);
    EXPECT_NE(index.find("Wiederhergestellte Einträge"), std::string::npos);
}

// Names from the backup become names inside the kind's folder, whatever they hold.
TEST(RecoveryNames, NeverLeaveTheChosenFolder) {
    fixture::TempDir dir;
    const std::string out = dir.Path() + "out";
    ASSERT_EQ(mkdir(out.c_str(), 0777), 0);
    MediaBackup backup(dir.Path());
    struct NameCase {
        const char* name;
        std::string fileName;
        std::string expected;
    };
    const std::vector<NameCase> cases = {
        {"ParentFolder", "../escaped.jpg", ".._escaped.jpg"},
        {"AbsolutePath", "/etc/passwd", "_etc_passwd"},
        {"ControlCharacters",
         std::string("a\x01"
                     "b\nc\x7f.png"),
         "a_b_c_.png"},
        {"OnlyDots", "..", "Untitled"},
        {"ThreeHundredBytes", std::string(300, 'x') + ".jpg", std::string(251, 'x') + ".jpg"},
    };
    auto list = std::make_shared<RecordList>();
    Ticks ticks;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string path =
            backup.Add("IMG_" + std::to_string(i) + ".JPG", "bytes " + std::to_string(i));
        Photo* photo = list->AppendNew<Photo>();
        photo->fileName = wxString::FromUTF8(cases[i].fileName);
        photo->path = wxString::FromUTF8(path);
        ticks[kKindCameraRoll].push_back(static_cast<int32_t>(i));
    }
    list->backup = backup.Record();
    Device device;
    device.lists[kKindCameraRoll] = list;
    const RecoveryResult result =
        RecoveryRun::Execute(RecoveryRun::NewTask(device, ticks, wxString::FromUTF8(out)));
    EXPECT_EQ(result.written, static_cast<int>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(fixture::ReadFile(out + "/Camera Roll/" + cases[i].expected),
                  "bytes " + std::to_string(i));
    }
    std::vector<std::string> all = FilesBelow(dir.Path());
    for (const std::string& file : all) {
        EXPECT_TRUE(file.rfind("home/", 0) == 0 || file.rfind("out/", 0) == 0) << file;
    }
    EXPECT_EQ(FilesBelow(out).size(), cases.size() + 2) << "the copies, the index, the record";
}

// A folder that fills up, one that takes no files, and files the backup lacks: each item
// counts once with its reason, nothing half-written stays, the record lists what was written.
TEST(RecoveryFaults, CountEachItemWithItsReason) {
    fixture::TempDir dir;
    MediaBackup backup(dir.Path());
    const std::map<std::string, std::string> stored = {
        {"small", backup.Add("small", std::string(1000, 's'))},
        {"big", backup.Add("big", std::string(400 * 1024, 'b'))},
        // A path of the backup's form that names no file of it.
        {"gone", std::string(2, 'a') + "/" + std::string(40, 'a')},
    };
    auto list = std::make_shared<RecordList>();
    list->backup = backup.Record();
    for (const char* name : {"small", "big", "gone", ""}) {
        Photo* photo = list->AppendNew<Photo>();
        photo->fileName = wxString::FromUTF8(std::string(name).empty() ? "lacking.jpg" : name);
        photo->path = std::string(name).empty() ? wxString() : wxString::FromUTF8(stored.at(name));
    }
    Device device;
    device.lists[kKindCameraRoll] = list;
    Ticks ticks;
    ticks[kKindCameraRoll] = {0, 1, 2, 3};

    // The disk fills up half way: a file size limit stands in for it (the big copy stops
    // at the limit, with the error of a full disk), so no privileges are needed.
    const std::string full = dir.Path() + "full";
    ASSERT_EQ(mkdir(full.c_str(), 0777), 0);
    {
        struct rlimit before {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        const sighandler_t handler = signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = before;
        limited.rlim_cur = 64 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const RecoveryResult result =
            RecoveryRun::Execute(RecoveryRun::NewTask(device, ticks, wxString::FromUTF8(full)));
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, handler);
        EXPECT_EQ(result.written, 1);
        EXPECT_EQ(result.failed[static_cast<size_t>(FailReason::kNoSpace)], 1);
        EXPECT_EQ(result.failed[static_cast<size_t>(FailReason::kMissing)], 2);
        EXPECT_EQ(FilesBelow(full),
                  (std::vector<std::string>{"Camera Roll/small", "index.html", "recovery.json"}))
            << "no partial copy stays";
        const std::string record = fixture::ReadFile(full + "/recovery.json");
        EXPECT_NE(record.find("\"Camera Roll/small\""), std::string::npos);
        EXPECT_EQ(record.find("\"Camera Roll/big\""), std::string::npos);
    }

    // A folder that takes no files: a read-only file system where one can be mounted (as
    // root, permissions do not stop writes), else a folder without write permission.
    const std::string locked = dir.Path() + "locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0777), 0);
    const bool mounted =
        geteuid() == 0 && mount("tmpfs", locked.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    if (!mounted) {
        if (geteuid() == 0) {
            GTEST_SKIP() << "no read-only file system can be mounted here";
        }
        ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    }
    const RecoveryResult result =
        RecoveryRun::Execute(RecoveryRun::NewTask(device, ticks, wxString::FromUTF8(locked)));
    EXPECT_EQ(result.written, 0);
    EXPECT_EQ(result.failed[static_cast<size_t>(FailReason::kNotWritable)], 4);
    EXPECT_TRUE(result.indexPath.empty());
    EXPECT_TRUE(FilesBelow(locked).empty());
    if (mounted) {
        umount(locked.c_str());
    } else {
        chmod(locked.c_str(), 0777);
    }
}

}  // namespace
