// Helpers of the end-to-end tests: real input through xdotool, the program's top-level
// windows, reading the screen, where the program's controls are (learnt by laying out the
// same screens in this process: same skin, same fonts), and the program started on a backup
// root of the test's own.
#ifndef TESTS_E2E_E2E_UTIL_H
#define TESTS_E2E_E2E_UTIL_H

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/panel.h>

#include "common/image_util.h"
#include "common/skin.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_tree_ctrl.h"
#include "window/base/sk_word_button.h"
#include "window/content/sk_recovery_kind_window.h"
#include "window/content/sk_recovery_list_window.h"

// After wx: Xlib defines macros (None, Status, Bool) that wx headers use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Drives a separately running program through its window and reads back what it draws. Mouse,
// keyboard and window queries are xdotool commands run by Shell, while Grab copies screen pixels
// through Xlib for Ink and Colour to count. MeasureLayout builds the same screens in this process
// and returns places relative to their panel, so a caller adds the origin of the program's window
// before clicking or grabbing. It needs a wx application and a loaded skin. Program owns the child
// process, and WaitFor bridges the time until its window or files show a result.
extern char** environ;

namespace e2e {

using Clock = std::chrono::steady_clock;

// The condition is tested before the clock, so it runs at least once even with 0 seconds, and a
// condition that already holds returns without sleeping. The time limit is checked only between
// tests, so a slow `done` can overrun it.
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
    // A pipe that cannot be opened gives the same empty text as a command that printed nothing.
    if (pipe == nullptr) {
        return out;
    }
    char buffer[256];
    size_t n = 0;
    // Appends by count, not as a C string, so zero bytes in the output are kept.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    pclose(pipe);
    return out;
}

// Makes one shell word in which nothing is expanded. A quote inside closes the word, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
inline std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// --- Real input through xdotool -----------------------------------------------------------

inline void Click(const wxPoint& at) {
    // The coordinates are those of the screen, not of a window. Pointer move, pause and click are
    // one xdotool call, so they run in this order.
    Shell("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) +
          " sleep 0.1 click 1");
    Sleep(250);
}

inline void Key(const std::string& keys) {
    // The text reaches the shell unquoted, so pass plain key names such as ctrl+l or Return.
    Shell("xdotool key " + keys);
    Sleep(200);
}

// Types slowly: the folder entry completes names as they are typed.
inline void Type(const std::string& text) {
    // At 150 ms a character, a text of 16 characters takes over two seconds; the call returns when
    // xdotool has finished.
    Shell("xdotool type --delay 150 " + Quoted(text));
    Sleep(300);
}

// The visible top-level windows whose title is exactly `title`.
inline std::vector<std::string> WindowsNamed(const std::string& title) {
    std::vector<std::string> ids;
    const std::string out =
        Shell("xdotool search --onlyvisible --name " + Quoted("^" + title + "$"));
    size_t start = 0;
    while (start < out.size()) {
        const size_t end = out.find('\n', start);
        // On a last line without a newline `end` is npos, and substr cuts the huge length down to
        // the rest of the text.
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

// Parses lines of the form NAME=number, so X=1400 is stored as 1400 under X. A name that was not
// printed reads as 0 from the map, so an id without output gives an empty rectangle at 0,0.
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
    // Takes offsets from the corner of `rect`, not screen coordinates, and does not check them.
    // With a width of 100, At(5, 2) reads index 205.
    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * rect.width + x]; }
    // Compares colours only, so equal pictures grabbed at different places are equal.
    bool operator==(const Pixels& other) const { return rgb == other.rgb; }
};

// The pixels start as zeros and stay so when the display or the image cannot be had; such a result
// reads as black.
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
                // Keeps the low 24 bits, which Red, Green and Blue split: 0x3366cc gives 51, 102
                // and 204.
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
        // The limit is on the sum of the channels: grey 79 gives 237 and counts, grey 80 gives 240
        // and does not. A strong single colour such as 200, 0, 0 counts too.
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
        // Greys have equal channels and a spread of 0. A pixel of 200, 120, 100 has a spread of
        // 100 and counts.
        coloured += high - low > 60 ? 1 : 0;
    }
    return coloured;
}

// --- Where the program's controls are -------------------------------------------------------

// The position of `window` inside `top`, from the chain of parents.
inline wxPoint OffsetIn(wxWindow* window, wxWindow* top) {
    // Adds the positions of the window and its ancestors, leaving out that of `top` itself. `top`
    // must be an ancestor; otherwise the walk runs to the outermost window and adds its position
    // as well.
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
    // Indexed by kind code, like the tree items it is measured from.
    wxPoint kindItem[kKindCount];
    wxRect tree;
    wxPoint back;
    wxPoint recover;
    wxRect gauge;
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
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one. Without the skin the caller gets a layout of zeros.
    EXPECT_TRUE(list != nullptr && kind != nullptr) << "the skin of the build tree";
    if (list == nullptr || kind == nullptr) {
        return layout;
    }
    // Where this frame stands does not affect the results, since offsets are taken up to the panel
    // inside it.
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
    // About 200 ms of event handling, so that showing and sizing are done before positions are
    // read.
    for (int i = 0; i < 20; ++i) {
        wxTheApp->Yield(true);
        Sleep(10);
    }

    PelGrid* grid = listScreen->GetGrid();
    grid->AppendRows(4);
    // Cell rectangles are relative to the grid's inner cell window, so the offset starts there and
    // not at the grid, which may also hold labels.
    const wxPoint cells = OffsetIn(grid->GetGridWindow(), panel);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 3; ++col) {
            const wxRect cell = grid->CellToRect(row, col);
            // With `cells` at 10,40 and a cell of 80x30 at 100,30, the centre is 150,85.
            layout.listCell[row][col] =
                cells + cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2);
        }
        const wxRect first = grid->CellToRect(row, 0);
        const wxRect last = grid->CellToRect(row, 2);
        // Leaves out two pixels at the top and bottom, so the edges between rows stay out of the
        // reading: a row 30 high is read over 26.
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
        // The last argument asks for the label's rectangle alone, so the click point below lies 12
        // pixels into the text.
        tree->GetBoundingRect(kindScreen->GetKindItem(k), item, true);
        layout.kindItem[k] = treeAt + item.GetPosition() + wxPoint(12, item.height / 2);
    }
    const auto centre = [&](wxWindow* w) {
        return OffsetIn(w, panel) + wxPoint(w->GetSize().x / 2, w->GetSize().y / 2);
    };
    layout.back = centre(kindScreen->GetBackButton());
    layout.recover = centre(kindScreen->GetRecoverButton());
    layout.gauge =
        wxRect(OffsetIn(kindScreen->GetGauge(), panel), kindScreen->GetGauge()->GetSize());

    PelGrid* items = kindScreen->GetListGrid();
    layout.items = wxRect(OffsetIn(items, panel), items->GetSize());
    // The rows exist only to be measured; a cell has no place until its row does.
    items->AppendRows(3);
    const wxPoint itemCells = OffsetIn(items->GetGridWindow(), panel);
    for (int row = 0; row < 3; ++row) {
        const wxRect cell = items->CellToRect(row, 0);
        layout.listCheck[row] = itemCells + cell.GetPosition() + wxPoint(10, cell.height / 2);
        // Starts 24 pixels in, to the right of the check box point at 10, so ticking a row is kept
        // apart from reading its text.
        layout.listRowArea[row] =
            wxRect(itemCells + cell.GetPosition() + wxPoint(24, 4), wxSize(110, cell.height - 8));
    }
    PelGrid* photos = kindScreen->GetThumbnailGrid(kKindPhotos);
    // The grid is shown and given rows, then events are handled, before its cells are measured.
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
    // Destroying a frame is deferred until events are handled, hence the Yield. The panel and both
    // screens go with it.
    frame->Destroy();
    wxTheApp->Yield(true);
    return layout;
}

// --- The program ---------------------------------------------------------------------------

class Program {
  public:
    // Starts the program with the data and home folders, and `extra` entries ("NAME=value")
    // that replace the environment's own.
    Program(const std::string& dataHome, const std::string& home,
            const std::vector<std::string>& extra = {}) {
        std::vector<std::string> replaced = {"XDG_DATA_HOME=", "HOME="};
        for (const std::string& entry : extra) {
            // Keeps the name with its equals sign, so HOME= does not match a longer name such as
            // HOMEPAGE=. Each entry must contain the sign: without it the prefix would be empty
            // and match every variable.
            replaced.push_back(entry.substr(0, entry.find('=') + 1));
        }
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            bool keep = true;
            for (const std::string& name : replaced) {
                keep = keep && entry.rfind(name, 0) != 0;
            }
            if (keep) {
                env.push_back(entry);
            }
        }
        env.push_back("XDG_DATA_HOME=" + dataHome);
        env.push_back("HOME=" + home);
        // No settings daemon under the test display.
        env.push_back("GSETTINGS_BACKEND=memory");
        env.push_back("NO_AT_BRIDGE=1");
        env.insert(env.end(), extra.begin(), extra.end());
        // These pointers refer to the strings in `env`, which must not change until the spawn has
        // returned.
        std::vector<char*> envp;
        for (std::string& entry : env) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        char program[] = HARVEST_PROGRAM;
        char* argv[] = {program, nullptr};
        // posix_spawn returns an error number and may leave the pid undefined on failure; -1 makes
        // Running false and Stop do nothing.
        if (posix_spawn(&pid_, program, nullptr, nullptr, argv, envp.data()) != 0) {
            pid_ = -1;
        }
    }
    ~Program() { Stop(); }
    // A copy would stop the same process a second time.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // With WNOHANG, waitpid returns at once, and returns 0 while the child has not ended.
    bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    void Stop() {
        if (pid_ > 0) {
            // Asks the program to end and then blocks until it has, so a Program started
            // afterwards does not meet the windows of this one. Resetting the pid lets the
            // destructor follow an explicit Stop.
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
};

// An empty file does not count, so waiting on this passes over the moment between creating a file
// and writing to it.
inline bool IsFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

// Keeps what was on the screen when the test failed, beside the build's other output.
class SnapshotOnFailure {
  public:
    explicit SnapshotOnFailure(std::string name = "e2e-failure.png") : name_(std::move(name)) {}
    // Declare this object after the Program: locals are destroyed in reverse order, so the picture
    // is taken while the program's windows still stand, also when an ASSERT leaves the test early.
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
    // A failed ASSERT leaves only this function; the caller goes on unless it checks for the
    // failure.
    ASSERT_TRUE(WaitFor([&] { return WindowsNamed("Select a output folder").size() == 1; }));
    const wxRect dialog = WindowRect(WindowsNamed("Select a output folder")[0]);
    Shell("xdotool mousemove " + std::to_string(dialog.x + dialog.width / 2) + " " +
          std::to_string(dialog.y + dialog.height / 2));
    Sleep(300);
    // In the GTK folder dialog this opens the entry for typing a path, which Type then fills and
    // Return confirms.
    Key("ctrl+l");
    Type(folder);
    Key("Return");
    ASSERT_TRUE(WaitFor([&] { return WindowsNamed("Select a output folder").empty(); }));
}

}  // namespace e2e

#endif
