// Launch to a usable backup list: the real program (harvest beside this benchmark) started on
// the display with a backup root that holds one backup of ROWS manifest entries (200,000 by
// default), timed from its start until the backup's row is painted in the list. The limit,
// measured in the same run: the same program started on a root with a tiny backup, plus a
// lean read of the same manifest (read, walk the records, one SHA-1 per entry). Goal: 1.5x.
// Needs a display (xvfb-run -a build/bin/launch_bench).
#include <gcrypt.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/panel.h>

#include "backup_builder.h"
#include "bench_util.h"
#include "window_bench.h"
#include "common/image_util.h"
#include "common/paths.h"
#include "common/skin.h"
#include "large_backups.h"
#include "lean_manifest.h"
#include "window/base/pel_grid.h"
#include "window/content/sk_recovery_list_window.h"

// After wx: Xlib defines macros (None, Status, Bool) that wx headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

constexpr double kGoal = 1.5;
const char kTitle[] = "Velmora Backup Harvest";

// The first row of the backup list, relative to the frame's client area: the list screen laid
// out here as the main frame lays it out.
wxRect FirstListRow() {
    const SkinEntry* list = GetSkinEntry("/face/listwindow");
    if (list == nullptr) {
        return wxRect();
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "layout", wxPoint(0, 0), wxSize(900, 620));
    auto* panel = new wxPanel(frame);
    const wxBitmap background = ImageUtil::GetSkinBitmap("image/base/bg.png");
    auto* screen = new SkRecoveryListWindow;
    screen->Create(
        ImageUtil::NewCroppedBitmap(background, list->x, list->y, list->width, list->height), panel,
        0, wxPoint(list->x, list->y), wxSize(list->width, list->height));
    frame->Show();
    for (int i = 0; i < 10; ++i) {
        wxTheApp->Yield(true);
    }
    PelGrid* grid = screen->GetGrid();
    grid->AppendRows(1);
    wxPoint offset;
    for (wxWindow* w = grid->GetGridWindow(); w != nullptr && w != panel; w = w->GetParent()) {
        offset += w->GetPosition();
    }
    const wxRect first = grid->CellToRect(0, 0);
    const wxRect last = grid->CellToRect(0, 2);
    const wxRect row(offset + first.GetPosition() + wxPoint(0, 2),
                     wxSize(last.GetRight() - first.x, first.height - 4));
    frame->Destroy();
    wxTheApp->Yield(true);
    return row;
}

class XDisplay {
  public:
    XDisplay() : display_(XOpenDisplay(nullptr)) {}
    ~XDisplay() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    bool IsOpen() const { return display_ != nullptr; }

    // Paints the whole screen white: a program window shows what was beneath it until its
    // first paint, and the last program's list must not count as this one's.
    void Blank() {
        const int screen = DefaultScreen(display_);
        GC gc = XCreateGC(display_, DefaultRootWindow(display_), 0, nullptr);
        XSetForeground(display_, gc, WhitePixel(display_, screen));
        XFillRectangle(display_, DefaultRootWindow(display_), gc, 0, 0,
                       static_cast<unsigned>(DisplayWidth(display_, screen)),
                       static_cast<unsigned>(DisplayHeight(display_, screen)));
        XFreeGC(display_, gc);
        XSync(display_, False);
    }

    // The viewable top-level window of the process with the title, or 0.
    Window Find(pid_t pid) { return Search(DefaultRootWindow(display_), pid); }

    // Dark pixels (drawn text) in the rectangle of `window`.
    int Ink(Window window, const wxRect& rect) {
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        XSync(display_, False);
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), x + rect.x, y + rect.y,
                                  static_cast<unsigned>(rect.width),
                                  static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
        int dark = 0;
        if (image != nullptr) {
            for (int py = 0; py < rect.height; ++py) {
                for (int px = 0; px < rect.width; ++px) {
                    const unsigned long p = XGetPixel(image, px, py);
                    dark += ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 240 ? 1 : 0;
                }
            }
            XDestroyImage(image);
        }
        return dark;
    }

  private:
    long PidOf(Window window) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_PID", False), 0, 1,
                               False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr) {
            if (count == 1 && format == 32) {
                pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
            }
            XFree(data);
        }
        return pid;
    }
    bool Titled(Window window) {
        XTextProperty text{};
        bool same = false;
        if (XGetWMName(display_, window, &text) != 0 && text.value != nullptr) {
            same = std::string(reinterpret_cast<const char*>(text.value), text.nitems) == kTitle;
            XFree(text.value);
        }
        return same;
    }
    Window Search(Window window, pid_t pid) {
        XWindowAttributes attributes{};
        if (PidOf(window) == pid && Titled(window) &&
            XGetWindowAttributes(display_, window, &attributes) != 0 &&
            attributes.map_state == IsViewable) {
            return window;
        }
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(display_, window, &root, &parent, &children, &count) != 0) {
            for (unsigned int i = 0; i < count && found == 0; ++i) {
                found = Search(children[i], pid);
            }
            if (children != nullptr) {
                XFree(children);
            }
        }
        return found;
    }

    ::Display* display_;
};

// Starts the program with `home` as its home and data folder; its process id, or -1.
pid_t Start(const std::string& program, const std::string& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const char* name :
             {"HOME=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "LANG=", "LC_ALL="}) {
            replaced = replaced || entry.rfind(name, 0) == 0;
        }
        if (!replaced) {
            env.push_back(entry);
        }
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_DATA_HOME=" + home + "/.local/share");
    env.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    env.push_back("GSETTINGS_BACKEND=memory");
    env.push_back("NO_AT_BRIDGE=1");
    std::vector<char*> envp;
    for (std::string& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return -1;
    }
    return pid;
}

void Stop(pid_t pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

// Whether a launch did not get to its list.
bool failed = false;

// From the start of the program until the first row of its list is painted, in ms; -1 when
// that did not happen within a minute.
double Launch(const std::string& program, const std::string& home, const wxRect& row) {
    XDisplay display;
    display.Blank();
    const auto start = bench::Clock::now();
    const pid_t pid = Start(program, home);
    double took = -1;
    Window window = 0;
    while (bench::MillisecondsSince(start) < 60000) {
        if (window == 0) {
            window = display.Find(pid);
        }
        if (window != 0 && display.Ink(window, row) > 50) {
            took = bench::MillisecondsSince(start);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Stop(pid);
    failed = failed || took < 0;
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = bench::Rows(argc, argv);
    gcry_check_version(nullptr);
    if (!bench::StartWindowBench(argc, argv)) {
        return 1;
    }
    const wxRect row = FirstListRow();
    if (row.IsEmpty()) {
        std::fprintf(stderr, "no skin description under %s\n",
                     static_cast<const char*>(GetSkinFilePath().utf8_str()));
        return 1;
    }
    const std::string self = argv[0];
    const std::string program = self.substr(0, self.rfind('/') + 1) + "harvest";

    fixture::TempDir large;
    fixture::TempDir tiny;
    const std::string largeHome = large.Path().substr(0, large.Path().size() - 1);
    const std::string tinyHome = tiny.Path().substr(0, tiny.Path().size() - 1);
    const std::string suffix = "/.local/share/Apple Computer/MobileSync/Backup/";
    large_backups::Write(largeHome + suffix, 1, rows);
    {
        fixture::BackupBuilder backup(tinyHome + suffix, "0-tiny");
        backup.DeviceName("Tiny 0").SerialNumber("T0");
        backup.AddFile("HomeDomain", "Library/Preferences/a.plist", "x");
        backup.Write();
    }
    const std::string manifest = largeHome + suffix + "0-large/Manifest.mbdb";
    std::printf("launch: a backup of %d manifest entries beside a tiny one\n", rows);

    double parse = 0;
    const bench::Comparison c = bench::Compare(
        "launch to the listed backup", [&]() { Launch(program, largeHome, row); },
        [&]() {
            Launch(program, tinyHome, row);
            const auto start = bench::Clock::now();
            bench::LeanMbdbWalk(manifest);
            parse = bench::MillisecondsSince(start);
        });
    // The lean parse belongs to the limit, but not the little gap between the two.
    std::printf("lean read of the manifest: %.1f ms (last round)\n", parse);
    if (failed) {
        std::printf("launch: the list row was NOT painted within a minute in some rounds\n");
    }
    bench::ReportRatio("launch to the listed backup (" + std::to_string(rows / 1000) +
                           "k entries) vs tiny + lean parse",
                       c, kGoal);
    wxEntryCleanup();
    return failed ? 1 : 0;
}
