// Helpers of the end-to-end tests: the program started on a fixture backup root under the
// test display, real pointer and keyboard input through xdotool, the screen read back, the
// places of the program's controls learnt by laying out the same screens in this process,
// and the recovered files read back.
#ifndef TESTS_E2E_E2E_SUPPORT_H
#define TESTS_E2E_E2E_SUPPORT_H

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/panel.h>

#include "common/paths.h"
#include "common/skin.h"
#include "backup_builder.h"
#include "common/events.h"
#include "common/image_util.h"
#include "domain/domain_ib.h"
#include "domain/kind_obj.h"
#include "domain/kind_table.h"
#include "domain/recovery_page.h"
#include "common/task_thread.h"
#include "sample_backup.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_tree_ctrl.h"
#include "window/base/sk_word_button.h"
#include "window/content/sk_recovery_kind_window.h"
#include "window/content/sk_recovery_list_window.h"

// After wx: Xlib defines macros (None, Status, Bool) that wx headers use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace e2e {

using Clock = std::chrono::steady_clock;
using harvest::Device;
using harvest::DomainIB;
using harvest::Note;
using harvest::Photo;
using harvest::RecordList;

inline bool WaitFor(const std::function<bool()>& done, double seconds = 20) {
    const auto end = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

inline void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The standard output of a shell command.
inline std::string Shell(const std::string& command) {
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

inline std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// --- Real input through xdotool -----------------------------------------------------------

inline void Click(const wxPoint& at) {
    Shell("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) +
          " sleep 0.1 click 1");
    Sleep(250);
}

inline void Key(const std::string& keys) {
    Shell("xdotool key " + keys);
    Sleep(200);
}

// Types slowly: the folder entry completes names as they are typed.
inline void Type(const std::string& text) {
    Shell("xdotool type --delay 150 " + Quoted(text));
    Sleep(300);
}

// The visible top-level windows whose title is exactly `title`.
std::vector<std::string> WindowsNamed(const std::string& title) {
    std::vector<std::string> ids;
    const std::string out =
        Shell("xdotool search --onlyvisible --name " + Quoted("^" + title + "$"));
    size_t start = 0;
    while (start < out.size()) {
        const size_t end = out.find('\n', start);
        const std::string line = out.substr(start, end - start);
        if (!line.empty()) {
            ids.push_back(line);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return ids;
}

inline wxRect WindowRect(const std::string& id) {
    const std::string out = Shell("xdotool getwindowgeometry --shell " + id);
    std::map<std::string, int> values;
    size_t start = 0;
    while (start < out.size()) {
        const size_t end = out.find('\n', start);
        const std::string line = out.substr(start, end - start);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return wxRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
}

// --- Reading the screen --------------------------------------------------------------------

struct Pixels {
    wxRect rect;
    std::vector<uint32_t> rgb;
    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * rect.width + x]; }
    bool operator==(const Pixels& other) const { return rgb == other.rgb; }
};

inline Pixels Grab(const wxRect& rect) {
    Pixels pixels{rect, std::vector<uint32_t>(static_cast<size_t>(rect.width) * rect.height)};
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return pixels;
    }
    XSync(display, False);
    XImage* image = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, rect.width,
                              rect.height, AllPlanes, ZPixmap);
    if (image != nullptr) {
        for (int y = 0; y < rect.height; ++y) {
            for (int x = 0; x < rect.width; ++x) {
                pixels.rgb[static_cast<size_t>(y) * rect.width + x] =
                    static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xffffff;
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}

inline int Red(uint32_t p) {
    return (p >> 16) & 0xff;
}
inline int Green(uint32_t p) {
    return (p >> 8) & 0xff;
}
inline int Blue(uint32_t p) {
    return p & 0xff;
}

// Dark pixels: text drawn in the rectangle.
inline int Ink(const wxRect& rect) {
    const Pixels pixels = Grab(rect);
    int dark = 0;
    for (uint32_t p : pixels.rgb) {
        dark += Red(p) + Green(p) + Blue(p) < 240 ? 1 : 0;
    }
    return dark;
}

// Pixels that are clearly coloured (not white, grey or black).
inline int Colour(const wxRect& rect) {
    const Pixels pixels = Grab(rect);
    int coloured = 0;
    for (uint32_t p : pixels.rgb) {
        const int high = std::max({Red(p), Green(p), Blue(p)});
        const int low = std::min({Red(p), Green(p), Blue(p)});
        coloured += high - low > 60 ? 1 : 0;
    }
    return coloured;
}

// --- Where the program's controls are -------------------------------------------------------

// The position of `window` inside `top`, from the chain of parents.
inline wxPoint OffsetIn(wxWindow* window, wxWindow* top) {
    wxPoint offset;
    for (wxWindow* w = window; w != nullptr && w != top; w = w->GetParent()) {
        offset += w->GetPosition();
    }
    return offset;
}

// Centres of the controls, relative to the main frame's client area.
struct Layout {
    wxPoint listCell[4][3];  // backup list: rows 0-3, columns 0-2 (centres)
    wxRect listRow[4];       // the whole rows, for reading them
    wxPoint scanButton;
    wxPoint kindItem[kKindCount];
    wxRect tree;
    wxPoint back;
    wxPoint recover;
    wxRect gauge;
    wxPoint checkAll;         // the "Check All" box
    wxPoint listCheck[3];     // check boxes of list rows 0-2
    wxRect listRowArea[3];    // list grid rows 0-2
    wxPoint photoCell[2][5];  // thumbnail cells, centres of their pictures
    wxRect photoArea[2][5];
    wxRect items;  // where the views of the kinds show their items
};

// Lays out the two screens as the main frame does and reads their places.
inline Layout MeasureLayout() {
    Layout layout;
    const SkinEntry* list = GetSkinEntry("/face/listwindow");
    const SkinEntry* kind = GetSkinEntry("/face/kindwindow");
    EXPECT_TRUE(list != nullptr && kind != nullptr) << "the skin of the build tree";
    if (list == nullptr || kind == nullptr) {
        return layout;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "layout", wxPoint(1400, 0), wxSize(900, 620));
    auto* panel = new wxPanel(frame);
    const wxBitmap background = ImageUtil::GetSkinBitmap("image/base/bg.png");
    auto* listScreen = new SkRecoveryListWindow;
    listScreen->Create(
        ImageUtil::NewCroppedBitmap(background, list->x, list->y, list->width, list->height), panel,
        0, wxPoint(list->x, list->y), wxSize(list->width, list->height));
    auto* kindScreen = new SkRecoveryKindWindow;
    kindScreen->Create(
        ImageUtil::NewCroppedBitmap(background, kind->x, kind->y, kind->width, kind->height), panel,
        1, wxPoint(kind->x, kind->y), wxSize(kind->width, kind->height));
    listScreen->Hide();
    frame->Show();
    for (int i = 0; i < 20; ++i) {
        wxTheApp->Yield(true);
        Sleep(10);
    }

    PelGrid* grid = listScreen->GetGrid();
    grid->AppendRows(4);
    const wxPoint cells = OffsetIn(grid->GetGridWindow(), panel);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 3; ++col) {
            const wxRect cell = grid->CellToRect(row, col);
            layout.listCell[row][col] =
                cells + cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2);
        }
        const wxRect first = grid->CellToRect(row, 0);
        const wxRect last = grid->CellToRect(row, 2);
        layout.listRow[row] = wxRect(cells + first.GetPosition() + wxPoint(0, 2),
                                     wxSize(last.GetRight() - first.x, first.height - 4));
    }
    SkWordButton* scan = listScreen->GetScanButton();
    layout.scanButton =
        OffsetIn(scan, panel) + wxPoint(scan->GetSize().x / 2, scan->GetSize().y / 2);

    SkTreeCtrl* tree = kindScreen->GetTree();
    const wxPoint treeAt = OffsetIn(tree, panel);
    layout.tree = wxRect(treeAt, tree->GetSize());
    for (uint32_t k = 0; k < kKindCount; ++k) {
        wxRect item;
        tree->GetBoundingRect(kindScreen->GetKindItem(k), item, true);
        layout.kindItem[k] = treeAt + item.GetPosition() + wxPoint(12, item.height / 2);
    }
    const auto centre = [&](wxWindow* w) {
        return OffsetIn(w, panel) + wxPoint(w->GetSize().x / 2, w->GetSize().y / 2);
    };
    layout.back = centre(kindScreen->GetBackButton());
    layout.recover = centre(kindScreen->GetRecoverButton());
    layout.checkAll = OffsetIn(kindScreen->GetCheckAll(), panel) +
                      wxPoint(8, kindScreen->GetCheckAll()->GetSize().y / 2);
    layout.gauge =
        wxRect(OffsetIn(kindScreen->GetGauge(), panel), kindScreen->GetGauge()->GetSize());

    PelGrid* items = kindScreen->GetListGrid();
    layout.items = wxRect(OffsetIn(items, panel), items->GetSize());
    items->AppendRows(3);
    const wxPoint itemCells = OffsetIn(items->GetGridWindow(), panel);
    for (int row = 0; row < 3; ++row) {
        const wxRect cell = items->CellToRect(row, 0);
        layout.listCheck[row] = itemCells + cell.GetPosition() + wxPoint(10, cell.height / 2);
        layout.listRowArea[row] =
            wxRect(itemCells + cell.GetPosition() + wxPoint(24, 4), wxSize(110, cell.height - 8));
    }
    PelGrid* photos = kindScreen->GetThumbnailGrid(kKindPhotos);
    photos->Show();
    photos->AppendRows(2);
    wxTheApp->Yield(true);
    const wxPoint photoCells = OffsetIn(photos->GetGridWindow(), panel);
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 5; ++col) {
            const wxRect cell = photos->CellToRect(row, col);
            layout.photoCell[row][col] = photoCells + cell.GetPosition() + wxPoint(50, 50);
            layout.photoArea[row][col] =
                wxRect(photoCells + cell.GetPosition() + wxPoint(6, 6), wxSize(100, 60));
        }
    }
    frame->Destroy();
    wxTheApp->Yield(true);
    return layout;
}

// --- The program ---------------------------------------------------------------------------

class Program {
  public:
    // `extraEnv` ("NAME=value") is added to the program's environment, replacing the same
    // names; `arguments` follow the program's name.
    Program(const std::string& dataHome, const std::string& home,
            const std::vector<std::string>& extraEnv = {},
            std::vector<std::string> arguments = {}) {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            bool replaced = entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind("HOME=", 0) == 0;
            for (const std::string& extra : extraEnv) {
                replaced = replaced || entry.rfind(extra.substr(0, extra.find('=') + 1), 0) == 0;
            }
            if (!replaced) {
                env.push_back(entry);
            }
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        env.push_back("XDG_DATA_HOME=" + dataHome);
        env.push_back("HOME=" + home);
        // No settings daemon under the test display.
        env.push_back("GSETTINGS_BACKEND=memory");
        env.push_back("NO_AT_BRIDGE=1");
        std::vector<char*> envp;
        for (std::string& entry : env) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        char program[] = HARVEST_PROGRAM;
        std::vector<char*> argv{program};
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program, nullptr, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
    }
    ~Program() { Stop(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
};

// What the program should show: the sample device's lists, read here through the same
// binding to the reader.
std::vector<std::shared_ptr<RecordList>> LoadSample() {
    std::vector<std::shared_ptr<RecordList>> lists(kKindCount);
    DomainIB::CreateService();
    std::vector<std::unique_ptr<Device>> devices = DomainIB::ListDevices();
    if (devices.empty()) {
        return lists;
    }
    struct Collector : wxEvtHandler {
        std::vector<std::shared_ptr<RecordList>>* lists = nullptr;
        void OnThread(wxThreadEvent& event) {
            if (event.GetId() >= 0 && event.GetId() < static_cast<int>(kKindCount)) {
                (*lists)[event.GetId()] = TakePayload<RecordList>(event);
            }
        }
    } collector;
    collector.lists = &lists;
    collector.Bind(wxEVT_THREAD, &Collector::OnThread, &collector);
    TaskTarget target(&collector);
    // The reader's record lives with the process, as the program's do. The scan runs here.
    TaskControl control(target.Weak(), std::make_shared<task_detail::TaskState>());
    DomainIB::LoadKinds(control, devices[0]->backup, harvest::LoadOrder());
    // The worker queued its events to the collector; they arrive through the application.
    for (int i = 0; i < 100 && !lists[kKindPhotos]; ++i) {
        wxTheApp->ProcessPendingEvents();
    }
    return lists;
}

// The rows of the `var data = ...;` line of an exported page.
inline bool PageRows(const std::string& page, std::vector<std::vector<std::string>>* rows) {
    const size_t start = page.find("var data = ");
    if (start == std::string::npos) {
        return false;
    }
    const size_t json = start + 11;
    const size_t end =
        page.find(";\n", json) != std::string::npos ? page.find(";\n", json) : page.find(';', json);
    rapidjson::Document document;
    document.Parse(page.c_str() + json, end - json);
    if (document.HasParseError()) {
        return false;
    }
    rows->clear();
    // A page of the recovery holds an object: its column titles first, then its rows.
    if (document.IsObject() && document.HasMember("columns") && document["columns"].IsArray() &&
        document.HasMember("rows") && document["rows"].IsArray()) {
        std::vector<std::string> titles;
        for (const auto& cell : document["columns"].GetArray()) {
            titles.emplace_back(cell.GetString(), cell.GetStringLength());
        }
        rows->push_back(titles);
        for (const auto& row : document["rows"].GetArray()) {
            std::vector<std::string> cells;
            for (const auto& cell : row.GetArray()) {
                cells.emplace_back(cell.GetString(), cell.GetStringLength());
            }
            rows->push_back(cells);
        }
        return true;
    }
    if (!document.IsArray()) {
        return false;
    }
    for (const auto& row : document.GetArray()) {
        std::vector<std::string> cells;
        for (const auto& cell : row.GetArray()) {
            cells.emplace_back(cell.GetString(), cell.GetStringLength());
        }
        rows->push_back(cells);
    }
    return true;
}

inline bool IsFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

// Keeps what was on the screen when the test failed, beside the build's other output.
class SnapshotOnFailure {
  public:
    explicit SnapshotOnFailure(std::string name = "e2e-failure.png") : name_(std::move(name)) {}
    ~SnapshotOnFailure() {
        if (::testing::Test::HasFailure()) {
            const std::string path = std::string(HARVEST_BUILD_DIR) + "/" + name_;
            Shell("import -window root " + Quoted(path));
            std::fprintf(stderr, "the screen at the failure: %s\n", path.c_str());
        }
    }

  private:
    std::string name_;
};

// Types `folder` into the open folder dialog of a recovery and waits for it to close.
inline void ChooseOutputFolder(const std::string& folder) {
    ASSERT_TRUE(WaitFor([&] { return WindowsNamed("Select an output folder").size() == 1; }));
    const wxRect dialog = WindowRect(WindowsNamed("Select an output folder")[0]);
    Shell("xdotool mousemove " + std::to_string(dialog.x + dialog.width / 2) + " " +
          std::to_string(dialog.y + dialog.height / 2));
    Sleep(300);
    Key("ctrl+l");
    Type(folder);
    Key("Return");
    ASSERT_TRUE(WaitFor([&] { return WindowsNamed("Select an output folder").empty(); }));
}

// The notes page at `page` holds the title row and exactly the first two notes of `notes`.
inline void ExpectNotesPage(const std::string& page, const RecordList& notes) {
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(WaitFor([&] { return IsFile(page) && PageRows(fixture::ReadFile(page), &rows); }))
        << page << " with its data";
    ASSERT_EQ(rows.size(), 3u) << "the title row and exactly the two checked notes";
    for (int i = 0; i < 2; ++i) {
        const Note* note = notes.Get<Note>(i);
        // The page holds the note as text: its markup is removed.
        EXPECT_EQ(rows[i + 1], (std::vector<std::string>{
                                   note->createDate.utf8_string(), note->title.utf8_string(),
                                   harvest::RecoveryPage::PlainText(note->body.utf8_string())}));
    }
}

// Waits for the program's message box beside the frame `frameId`, then closes it with
// Return (its default button closes it).
inline void CloseMessageBox(const std::string& title, const std::string& frameId) {
    ASSERT_TRUE(WaitFor([&] { return WindowsNamed(title).size() == 2; })) << "the message box";
    for (const std::string& id : WindowsNamed(title)) {
        if (id != frameId) {
            const wxRect box = WindowRect(id);
            Shell("xdotool mousemove " + std::to_string(box.x + box.width / 2) + " " +
                  std::to_string(box.y + box.height / 2));
        }
    }
    Sleep(300);
    Key("Return");
    ASSERT_TRUE(WaitFor([&] { return WindowsNamed(title).size() == 1; }));
}

// The pictures `chosen` of `photos` are in `folder` under their names, byte for byte.
inline void ExpectCopies(const std::string& folder, const RecordList& photos,
                         const std::vector<int>& chosen) {
    for (int i : chosen) {
        const Photo* photo = photos.Get<Photo>(i);
        const std::string copy = folder + photo->fileName.utf8_string();
        ASSERT_TRUE(WaitFor([&] {
            return IsFile(copy) && fixture::ReadFile(copy).size() ==
                                       fixture::ReadFile(photo->path.utf8_string()).size();
        })) << copy;
        EXPECT_EQ(fixture::ReadFile(copy), fixture::ReadFile(photo->path.utf8_string()));
    }
    Sleep(500);
}

// A backup root written by `write` in a data folder of its own, a home folder with the two
// output folders, the digest of the root before the program runs, and what the program
// should show of the first backup, read through the same binding to the reader.
struct SampleRun {
    explicit SampleRun(const std::function<void(const std::string& root)>& write)
        : dataHome(folder.Path() + "data"),
          home(folder.Path() + "home"),
          root(dataHome + "/Apple Computer/MobileSync/Backup/") {
        write(root);
        for (const std::string& made : {home, home + "/notes-out", home + "/photos-out"}) {
            EXPECT_EQ(mkdir(made.c_str(), 0777), 0) << made;
        }
        before = fixture::TreeDigest(root);
        scoped = std::make_unique<fixture::ScopedDataHome>(dataHome);
        sample = LoadSample();
    }

    fixture::TempDir folder;
    const std::string dataHome;
    const std::string home;
    const std::string root;
    std::string before;
    std::unique_ptr<fixture::ScopedDataHome> scoped;
    std::vector<std::shared_ptr<RecordList>> sample;
};

}  // namespace e2e

#endif
