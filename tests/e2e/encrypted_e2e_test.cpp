// An encrypted backup opened in the whole program, as a person does it: build/bin/harvest on
// the sample backups with the sample phone encrypted, driven by real input through xdotool.
// The same program is run first on the plain twin of that backup; the encrypted one must show
// the same screens (every kind with the same items), write the same pages and the same copies,
// and leave no file anywhere but in the folders recovered into.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>

#include "backup_builder.h"
#include "common/events.h"
#include "common/paths.h"
#include "common/skin.h"
#include "common/task_thread.h"
#include "domain/domain_ib.h"
#include "domain/kind_obj.h"
#include "domain/kind_table.h"
#include "e2e_support.h"
#include "sample_backup.h"

namespace {

namespace fs = std::filesystem;
using e2e::Click;
using e2e::Colour;
using e2e::Grab;
using e2e::Ink;
using e2e::Key;
using e2e::Layout;
using e2e::Pixels;
using e2e::Program;
using e2e::Shell;
using e2e::Sleep;
using e2e::Type;
using e2e::WaitFor;
using e2e::WindowRect;
using e2e::WindowsNamed;
using harvest::RecordList;

// Where the password dialog tells how a try went, from its top-left corner (its layout).
const wxRect kStatusInDialog(20, 134, 380, 44);
const char kDialogTitle[] = "Encrypted Backup";

// Every entry below `folder` (not following links) with its size and change time; a folder
// that cannot be read gives what could be read.
std::map<std::string, std::string> Entries(const std::string& folder) {
    std::map<std::string, std::string> entries;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        struct stat info {};
        if (lstat(it->path().c_str(), &info) == 0) {
            entries[it->path().string()] = std::to_string(info.st_size) + "@" +
                                           std::to_string(info.st_mtim.tv_sec) + "." +
                                           std::to_string(info.st_mtim.tv_nsec);
        }
    }
    return entries;
}

// The entries of `after` that `before` lacks (`changed` false) or holds in another state
// (`changed` true), leaving out those under the folders in `allowed`.
std::vector<std::string> Differences(const std::map<std::string, std::string>& before,
                                     const std::map<std::string, std::string>& after,
                                     const std::vector<std::string>& allowed, bool changed) {
    std::vector<std::string> found;
    for (const auto& [path, state] : after) {
        bool inside = false;
        for (const std::string& folder : allowed) {
            inside = inside || path == folder || path.rfind(folder + "/", 0) == 0;
        }
        const auto earlier = before.find(path);
        const bool differs =
            changed ? earlier != before.end() && earlier->second != state : earlier == before.end();
        if (!inside && differs) {
            found.push_back(path);
        }
    }
    return found;
}

// The notes of the first backup under the data folder, read here through the program's
// binding to the reader.
std::shared_ptr<RecordList> LoadNotes(const std::string& dataHome) {
    fixture::ScopedDataHome scoped(dataHome);
    harvest::DomainIB::CreateService();
    std::vector<std::unique_ptr<harvest::Device>> devices = harvest::DomainIB::ListDevices();
    if (devices.empty()) {
        return nullptr;
    }
    std::shared_ptr<RecordList> notes;
    struct Collector : wxEvtHandler {
        std::shared_ptr<RecordList>* notes = nullptr;
        void OnThread(wxThreadEvent& event) {
            if (event.GetId() == static_cast<int>(kKindNotes)) {
                *notes = TakePayload<RecordList>(event);
            }
        }
    } collector;
    collector.notes = &notes;
    collector.Bind(wxEVT_THREAD, &Collector::OnThread, &collector);
    TaskTarget target(&collector);
    TaskControl control(target.Weak(), std::make_shared<task_detail::TaskState>());
    harvest::DomainIB::LoadKinds(control, devices[0]->backup, {kKindNotes});
    for (int i = 0; i < 100 && !notes; ++i) {
        wxTheApp->ProcessPendingEvents();
    }
    return notes;
}

// What one run of the program shows and writes of the sample phone.
struct Seen {
    Pixels labels;              // the tree's labels with their counts
    std::vector<Pixels> kinds;  // each kind's items, by KindCode
};

// The program's frame on the screen, and places in it.
struct Screen {
    Layout layout;
    wxPoint origin;
    wxPoint At(const wxPoint& p) const { return origin + p; }
    wxRect Area(const wxRect& r) const { return wxRect(origin + r.GetPosition(), r.GetSize()); }
};

// Waits until the items of the kind shown stay the same for half a second; the last grab.
Pixels SettledItems(const Screen& screen) {
    Pixels last = Grab(screen.Area(screen.layout.items));
    for (int i = 0; i < 40; ++i) {
        Sleep(500);
        Pixels now = Grab(screen.Area(screen.layout.items));
        if (now == last) {
            return now;
        }
        last = std::move(now);
    }
    return last;
}

// Waits for the main frame and its backup list of three rows.
bool WaitForList(Screen* screen, const std::string& title) {
    if (!WaitFor([&] { return WindowsNamed(title).size() == 1; })) {
        return false;
    }
    screen->origin = WindowRect(WindowsNamed(title)[0]).GetPosition();
    return WaitFor([&] {
        return Ink(screen->Area(screen->layout.listRow[2])) > 50 &&
               Ink(screen->Area(screen->layout.listRow[3])) == 0;
    });
}

// Waits for the kind screen's gauge to reach 100.
bool WaitForScan(const Screen& screen) {
    const wxRect gaugeEnd(screen.origin + screen.layout.gauge.GetTopRight() - wxPoint(4, 0),
                          wxSize(4, screen.layout.gauge.height));
    const bool done = WaitFor([&] { return Colour(gaugeEnd) > 0; }, 60);
    Sleep(300);
    return done;
}

// The names and bytes of the files of a folder.
std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        files[entry.path().filename().string()] = fixture::ReadFile(entry.path().string());
    }
    return files;
}

// Checks the first two notes and the first and third camera-roll pictures and recovers them
// in one run into the folder ~/<folder> (`home` is ~), waiting for its record and closing the
// end-of-run message. (The folders' names start with letters of their own: the folder dialog
// completes names.)
void RecoverNotesAndPictures(const Screen& screen, const std::string& home,
                             const std::string& folder, const std::string& title) {
    Click(screen.At(screen.layout.kindItem[kKindNotes]));
    Click(screen.At(screen.layout.listCheck[0]));
    Click(screen.At(screen.layout.listCheck[1]));
    Click(screen.At(screen.layout.kindItem[kKindCameraRoll]));
    ASSERT_TRUE(WaitFor([&] { return Colour(screen.Area(screen.layout.photoArea[0][2])) > 100; }))
        << "the thumbnails arrive";
    Click(screen.At(screen.layout.photoCell[0][0]));
    Click(screen.At(screen.layout.photoCell[0][2]));
    const std::vector<std::string> frames = WindowsNamed(title);
    ASSERT_EQ(frames.size(), 1u);
    Click(screen.At(screen.layout.recover));
    e2e::ChooseOutputFolder("~/" + folder);
    const std::string record = home + "/" + folder + "/recovery.json";
    ASSERT_TRUE(WaitFor([&] { return e2e::IsFile(record); }, 60)) << record;
    e2e::CloseMessageBox(title, frames[0]);
}

TEST(Harvest, OpensAnEncryptedBackupWithItsPasswordLikeItsPlainTwin) {
    ASSERT_FALSE(Shell("command -v xdotool").empty()) << "xdotool is needed (scripts/setup)";
    LoadSkin(GetSkinFilePath());
    Screen screen;
    screen.layout = e2e::MeasureLayout();

    // The sample backups twice: the phone plain, and the phone encrypted with the sample
    // password. One home folder for both runs, so that what the desktop keeps there (font
    // caches, recent folders) is made by the first.
    fixture::TempDir folder;
    const std::string plainData = folder.Path() + "plain";
    const std::string lockedData = folder.Path() + "locked";
    const std::string home = folder.Path() + "home";
    const std::string temporary = folder.Path() + "tmp";
    const std::string backupPath = "/Apple Computer/MobileSync/Backup/";
    fixture::WriteSampleBackups(plainData + backupPath);
    fixture::WriteSampleBackups(lockedData + backupPath, fixture::SimplePicture,
                                fixture::kSampleEncryptedPassword);
    for (const std::string& made : {home, temporary, home + "/plain-out", home + "/locked-out"}) {
        ASSERT_EQ(mkdir(made.c_str(), 0777), 0) << made;
    }
    const std::shared_ptr<RecordList> notes = LoadNotes(plainData);
    ASSERT_TRUE(notes && notes->Size() >= 2);
    const std::string title = GetApplicationTitle().utf8_string();

    // The plain twin: what every kind shows, and what a recovery writes.
    Seen plain;
    {
        Program program(plainData, home, {"TMPDIR=" + temporary});
        e2e::SnapshotOnFailure snapshot("e2e-encrypted-plain-failure.png");
        ASSERT_TRUE(WaitForList(&screen, title)) << "the backup list";
        Click(screen.At(screen.layout.listCell[0][1]));
        Click(screen.At(screen.layout.scanButton));
        ASSERT_TRUE(WaitForScan(screen)) << "the plain backup is read";
        plain.labels = Grab(screen.Area(screen.layout.tree));
        for (uint32_t kind = 0; kind < kKindCount; ++kind) {
            Click(screen.At(screen.layout.kindItem[kind]));
            plain.kinds.push_back(SettledItems(screen));
        }
        RecoverNotesAndPictures(screen, home, "plain-out", title);
        EXPECT_TRUE(program.Running());
    }

    // The encrypted backup, with nothing on the disk but its recovered files. The folder
    // dialog keeps its recent folders in the data folder: the first run's list is carried
    // over, so that the desktop's own file is not new.
    fs::copy_file(plainData + "/recently-used.xbel", lockedData + "/recently-used.xbel");
    const std::string lockedRoot = lockedData + backupPath;
    const std::string backupBefore = fixture::TreeDigest(lockedRoot);
    const auto homeBefore = Entries(home);
    const auto sharedMemoryBefore = Entries("/dev/shm");
    const auto dataBefore = Entries(lockedData);
    {
        Program program(lockedData, home, {"TMPDIR=" + temporary});
        e2e::SnapshotOnFailure snapshot("e2e-encrypted-failure.png");
        ASSERT_TRUE(WaitForList(&screen, title)) << "the backup list";
        Click(screen.At(screen.layout.listCell[0][1]));
        Click(screen.At(screen.layout.scanButton));
        ASSERT_TRUE(WaitFor([&] { return WindowsNamed(kDialogTitle).size() == 1; }))
            << "the password dialog";
        const wxRect dialog = WindowRect(WindowsNamed(kDialogTitle)[0]);
        const wxRect status(dialog.GetPosition() + kStatusInDialog.GetPosition(),
                            kStatusInDialog.GetSize());

        // A wrong password is told in the dialog, which asks again. The field has the focus
        // from the start and again after the answer: no click is needed.
        Type("not-the-password");
        Key("Return");
        ASSERT_TRUE(WaitFor([&] { return Colour(status) > 20; }, 30))
            << "the wrong password is told";
        EXPECT_EQ(WindowsNamed(kDialogTitle).size(), 1u) << "the dialog stays";
        EXPECT_EQ(WindowsNamed(title).size(), 1u) << "no other window";

        // The right one opens the backup: the scan goes on as for a plain backup.
        Type(fixture::kSampleEncryptedPassword);
        Key("Return");
        ASSERT_TRUE(WaitFor([&] { return WindowsNamed(kDialogTitle).empty(); }, 30))
            << "the dialog ends";
        ASSERT_TRUE(WaitForScan(screen)) << "the encrypted backup is read";
        EXPECT_TRUE(Grab(screen.Area(screen.layout.tree)) == plain.labels)
            << "every kind has the count of its plain twin";
        for (uint32_t kind = 0; kind < kKindCount; ++kind) {
            Click(screen.At(screen.layout.kindItem[kind]));
            EXPECT_TRUE(WaitFor(
                [&] { return Grab(screen.Area(screen.layout.items)) == plain.kinds[kind]; }, 15))
                << "kind " << kind << " shows the items of its plain twin";
        }
        RecoverNotesAndPictures(screen, home, "locked-out", title);

        // Back and the same backup again: it stays open, nothing asks for the password.
        Click(screen.At(screen.layout.back));
        ASSERT_TRUE(WaitFor([&] { return Ink(screen.Area(screen.layout.listRow[1])) > 50; }));
        Click(screen.At(screen.layout.listCell[0][1]));
        Click(screen.At(screen.layout.scanButton));
        Sleep(1500);
        EXPECT_TRUE(WindowsNamed(kDialogTitle).empty())
            << "an opened backup is not asked for again";
        EXPECT_TRUE(Grab(screen.Area(screen.layout.tree)) == plain.labels);
        EXPECT_TRUE(program.Running());
    }

    // The same pages and byte-identical copies as from the plain twin.
    for (const char* kind : {"/Notes", "/Camera Roll"}) {
        EXPECT_EQ(Files(home + "/locked-out" + kind), Files(home + "/plain-out" + kind)) << kind;
    }
    EXPECT_EQ(Files(home + "/locked-out/Camera Roll").size(), 2u);
    EXPECT_EQ(fixture::TreeDigest(lockedRoot), backupBefore) << "the backup is unchanged";

    // No file came anywhere else: not in the home folder outside the two folders recovered
    // into, not in the temporary folder, not in shared memory, not beside the backups. Files
    // of the desktop that changed (the folder dialog's recent folders) hold nothing of the
    // backup.
    const std::vector<std::string> recovered = {home + "/locked-out"};
    const auto homeAfter = Entries(home);
    const std::vector<std::string> added = Differences(homeBefore, homeAfter, recovered, false);
    EXPECT_TRUE(added.empty()) << added.size() << " new in the home folder, first " << added[0];
    std::vector<std::string> secrets;
    for (size_t i = 0; i < 2; ++i) {
        secrets.push_back(notes->Get<harvest::Note>(i)->body.utf8_string());
    }
    for (const auto& [name, bytes] : Files(home + "/locked-out/Camera Roll")) {
        secrets.push_back(bytes);
    }
    std::vector<std::string> changed = Differences(homeBefore, homeAfter, recovered, true);
    for (const std::string& path : Differences(dataBefore, Entries(lockedData), {}, true)) {
        changed.push_back(path);
    }
    for (const std::string& path : changed) {
        if (!fs::is_regular_file(path)) {
            continue;
        }
        const std::string bytes = fixture::ReadFile(path);
        for (const std::string& secret : secrets) {
            EXPECT_TRUE(secret.size() < 8 || bytes.find(secret) == std::string::npos)
                << path << " holds decrypted bytes";
        }
    }
    EXPECT_TRUE(Entries(temporary).empty()) << "the temporary folder";
    const std::vector<std::string> shared =
        Differences(sharedMemoryBefore, Entries("/dev/shm"), {}, false);
    EXPECT_TRUE(shared.empty()) << "shared memory: " << shared[0];
    const std::vector<std::string> beside = Differences(dataBefore, Entries(lockedData), {}, false);
    EXPECT_TRUE(beside.empty()) << "beside the backups: " << beside[0];
}

}  // namespace
