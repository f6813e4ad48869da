// The program itself, started from the build tree and from an installed tree on the test
// display: it makes its settings folder and the language file, opens its main frame, and
// ends with status 0 when the frame is closed; and under a window manager on a display of
// its own.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backup_builder.h"
#include "large_backups.h"
#include "common/language.h"
#include "common/image_util.h"

// After wx: Xlib defines macros (None, Status, Bool) that wx headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Sizes print as width x height in test messages.
void PrintTo(const wxSize& size, std::ostream* out) {
    *out << size.GetWidth() << "x" << size.GetHeight();
}

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A started program; killed if the test ends before it does.
class Program {
  public:
    Program(const std::string& path, const std::string& home,
            const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        pid_ = fork();
        if (pid_ == 0) {
            // The first start takes the system's language: English unless a test says.
            for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
                unsetenv(name);
            }
            for (const auto& [name, value] : environment) {
                setenv(name.c_str(), value.c_str(), 1);
            }
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
            setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
            setenv("NO_AT_BRIDGE", "1", 1);
            // Started from another folder, so only its own path can lead it home.
            if (chdir(home.c_str()) != 0) {
                _exit(126);
            }
            execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t Pid() const { return pid_; }

    // The wait status once the program has ended within the time, else -1.
    int WaitForExit(milliseconds limit) {
        const auto end = steady_clock::now() + limit;
        while (steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return status;
            }
            std::this_thread::sleep_for(milliseconds(50));
        }
        return -1;
    }

  private:
    pid_t pid_ = -1;
    bool exited_ = false;
};

// The test display, through Xlib, so that the program's windows are found by the process
// that owns them even when other tests show windows at the same time.
class Display {
  public:
    Display() : display_(XOpenDisplay(nullptr)) {}
    explicit Display(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}
    ~Display() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    bool IsOpen() const { return display_ != nullptr; }

    // A viewable top-level window of the process with the title, or 0.
    Window FindWindow(pid_t pid, const std::string& title) {
        return Search(DefaultRootWindow(display_), pid, title);
    }
    Window WaitForWindow(pid_t pid, const std::string& title, milliseconds limit) {
        const auto end = steady_clock::now() + limit;
        while (steady_clock::now() < end) {
            if (Window window = FindWindow(pid, title)) {
                return window;
            }
            std::this_thread::sleep_for(milliseconds(100));
        }
        return 0;
    }
    XWindowAttributes Attributes(Window window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, window, &attributes);
        return attributes;
    }
    // Asks the window to close, as a window manager's close command does.
    void RequestClose(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

    Atom AtomOf(const char* name) { return XInternAtom(display_, name, False); }

    // The 32-bit values of a window property (atoms, cardinals, windows); empty when it
    // is not set.
    std::vector<unsigned long> Values(Window window, const char* property, Atom type) {
        std::vector<unsigned long> values;
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window, AtomOf(property), 0, 64, False, type, &actual,
                               &format, &count, &after, &data) == Success &&
            data != nullptr) {
            if (format == 32) {
                const unsigned long* items = reinterpret_cast<unsigned long*>(data);
                values.assign(items, items + count);
            }
            XFree(data);
        }
        return values;
    }
    bool HasAtom(Window window, const char* property, const char* atom) {
        const std::vector<unsigned long> atoms = Values(window, property, XA_ATOM);
        return std::find(atoms.begin(), atoms.end(), AtomOf(atom)) != atoms.end();
    }
    // The window's place on the screen.
    wxPoint ScreenPosition(Window window) {
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y,
                              &child);
        return wxPoint(x, y);
    }
    // The child of the root window that holds the window: the window manager's frame
    // around it.
    Window TopAncestor(Window window) {
        for (;;) {
            Window root = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(display_, window, &root, &parent, &children, &count) == 0) {
                return window;
            }
            if (children != nullptr) {
                XFree(children);
            }
            if (parent == root || parent == 0) {
                return window;
            }
            window = parent;
        }
    }
    // Asks the window manager to maximise the window, as its own maximise command does.
    void RequestMaximise(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = AtomOf("_NET_WM_STATE");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;  // add
        event.xclient.data.l[1] = static_cast<long>(AtomOf("_NET_WM_STATE_MAXIMIZED_VERT"));
        event.xclient.data.l[2] = static_cast<long>(AtomOf("_NET_WM_STATE_MAXIMIZED_HORZ"));
        event.xclient.data.l[3] = 1;  // from an application
        XSendEvent(display_, DefaultRootWindow(display_), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display_);
    }
    bool HasWindowManager() {
        return !Values(DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW)
                    .empty();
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
    std::string NameOf(Window window) {
        std::string name;
        XTextProperty text{};
        if (XGetWMName(display_, window, &text) != 0 && text.value != nullptr) {
            name.assign(reinterpret_cast<const char*>(text.value), text.nitems);
            XFree(text.value);
        }
        return name;
    }
    Window Search(Window window, pid_t pid, const std::string& title) {
        if (PidOf(window) == pid && NameOf(window) == title &&
            Attributes(window).map_state == IsViewable) {
            return window;
        }
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(display_, window, &root, &parent, &children, &count) != 0) {
            for (unsigned int i = 0; i < count && found == 0; ++i) {
                found = Search(children[i], pid, title);
            }
            if (children != nullptr) {
                XFree(children);
            }
        }
        return found;
    }

    ::Display* display_;
};

const char kTitle[] = "Velmora Backup Harvest";

// The size of the frame: that of the skin background in the program's data folder, else
// the size the frame takes without one.
wxSize ExpectedFrameSize(const std::string& dataFolder) {
    const wxImage background = ImageUtil::LoadArchiveImage(
        wxString::FromUTF8(dataFolder + "/Themes/default.zip"), "image/base/bg.png");
    return background.IsOk() ? background.GetSize() : wxSize(800, 600);
}

// Starts the program, checks its window and its files, closes it and checks that it ended
// with status 0 through exit().
void StartAndClose(const std::string& program, const std::string& dataFolder,
                   const std::string& home, const std::string& expectedLanguage,
                   std::vector<std::pair<std::string, std::string>> environment = {}) {
    Display display;
    ASSERT_TRUE(display.IsOpen()) << "no display";
    const std::string witness = home + "/exit-witness";
    environment.push_back({"LD_PRELOAD", EXIT_WITNESS});
    environment.push_back({"EXIT_WITNESS_FILE", witness});
    Program run(program, home, environment);
    ASSERT_GT(run.Pid(), 0);
    const Window window = display.WaitForWindow(run.Pid(), kTitle, milliseconds(20000));
    ASSERT_NE(window, 0u) << "no window titled \"" << kTitle << "\" appeared";

    const std::string settings = home + "/.config/velmora-backup-harvest";
    EXPECT_EQ(fixture::ReadFile(settings + "/language.txt"), expectedLanguage);
    const XWindowAttributes attributes = display.Attributes(window);
    const wxSize size = ExpectedFrameSize(dataFolder);
    EXPECT_EQ(attributes.width, size.GetWidth());
    EXPECT_EQ(attributes.height, size.GetHeight());

    display.RequestClose(window);
    // Generous: the close waits for the scan, which is slow under ThreadSanitizer.
    const int status = run.WaitForExit(milliseconds(60000));
    ASSERT_NE(status, -1) << "the program did not end after its frame was closed";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fixture::ReadFile(witness), "exit") << "the program did not end through exit()";
}

TEST(Startup, FirstStartWritesEnglishAndClosingEndsWithStatusZero) {
    fixture::TempDir home;
    const std::string homePath = home.Path().substr(0, home.Path().size() - 1);
    StartAndClose(HARVEST_PROGRAM, HARVEST_BUILD_DIR, homePath, "58");
}

TEST(Startup, FirstStartTakesTheLanguageOfTheLocaleEnvironment) {
    fixture::TempDir home;
    const std::string homePath = home.Path().substr(0, home.Path().size() - 1);
    StartAndClose(HARVEST_PROGRAM, HARVEST_BUILD_DIR, homePath, "89",
                  {{"LANG", "de_DE.UTF-8"}});
    struct stat st;
    ASSERT_EQ(stat((homePath + "/.config/velmora-backup-harvest").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the settings are the user's alone";
}

TEST(Startup, ClosedWhileTheBackupsAreListedEndsThroughExitWithStatusZero) {
    fixture::TempDir home;
    const std::string homePath = home.Path().substr(0, home.Path().size() - 1);
    // Large backups, so that the list screen's scan still runs when the frame is closed.
    const std::string root = homePath + "/.local/share/Apple Computer/MobileSync/Backup/";
    large_backups::Write(root, 6, 150000);
    StartAndClose(HARVEST_PROGRAM, HARVEST_BUILD_DIR, homePath, "58");
}

TEST(Startup, InstalledProgramFindsItsFolderThroughALink) {
    fixture::TempDir dir;
    const std::string prefix = dir.Path() + "prefix";
    const std::string command = std::string("\"") + HARVEST_CMAKE_COMMAND + "\" --install \"" +
                                HARVEST_BUILD_DIR + "\" --prefix \"" + prefix + "\" >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The program's files go to a folder of its own under share/.
    const std::string data = prefix + "/share/velmora-backup-harvest";
    for (const char* code : {"zh_CN", "zh_TW", "de", "en", "fr", "it", "ja"}) {
        EXPECT_TRUE(Exists(data + "/Language/" + code + "/language.mo")) << code;
    }
    EXPECT_TRUE(Exists(data + "/Themes/default.zip"));
    EXPECT_FALSE(Exists(prefix + "/Themes")) << "nothing at the top of the prefix";
    ASSERT_TRUE(Exists(prefix + "/bin/harvest"));
    // The reader for other programs: versioned library, its header, a pkg-config file.
    EXPECT_TRUE(Exists(prefix + "/lib/libbackupcore.so.1"));
    EXPECT_TRUE(Exists(prefix + "/include/backupcore.h"));
    const std::string pkgConfig =
        "PKG_CONFIG_PATH=\"" + prefix + "/lib/pkgconfig\" pkg-config --cflags --libs backupcore";
    std::unique_ptr<FILE, int (*)(FILE*)> flags(popen(pkgConfig.c_str(), "r"), pclose);
    ASSERT_NE(flags, nullptr);
    char line[1024] = {};
    const std::string found = std::fgets(line, sizeof line, flags.get()) != nullptr ? line : "";
    EXPECT_NE(found.find("-lbackupcore"), std::string::npos) << found;
    EXPECT_NE(found.find("-I" + prefix + "/lib/pkgconfig/../../include"), std::string::npos)
        << found;
    {
        // The installed catalogs are found by the lookup the program uses.
        std::unique_ptr<wxLocale> locale(
            CreateLocale(89, wxString::FromUTF8(data + "/Language")));
        EXPECT_EQ(wxGetTranslation("Start Scan"), "Scan starten");
    }

    // A stored language is kept as it is.
    const std::string home = dir.Path() + "home";
    const std::string settings = home + "/.config/velmora-backup-harvest";
    ASSERT_EQ(std::system(("mkdir -p \"" + settings + "\"").c_str()), 0);
    fixture::WriteFile(settings + "/language.txt", "89");
    const std::string link = dir.Path() + "harvest-link";
    ASSERT_EQ(symlink((prefix + "/bin/harvest").c_str(), link.c_str()), 0);
    StartAndClose(link, data, home, "89");
}

// A virtual display of its own with a window manager (openbox) on it, so that what the
// manager does to the program's windows touches no other test. Both end with the object.
class ManagedDisplay {
  public:
    ManagedDisplay() {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            return;
        }
        server_ = fork();
        if (server_ == 0) {
            close(pipeEnds[0]);
            const std::string fd = std::to_string(pipeEnds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeEnds[1]);
        // The server writes its display number once it takes connections.
        std::string number;
        pollfd wait{pipeEnds[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, 10000) > 0 && read(pipeEnds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(pipeEnds[0]);
        if (number.empty()) {
            return;
        }
        name_ = ":" + number;
        manager_ = fork();
        if (manager_ == 0) {
            setenv("DISPLAY", name_.c_str(), 1);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        Display display(name_);
        const auto end = steady_clock::now() + milliseconds(10000);
        while (display.IsOpen() && steady_clock::now() < end) {
            if (display.HasWindowManager()) {
                managed_ = true;
                break;
            }
            std::this_thread::sleep_for(milliseconds(50));
        }
    }
    ~ManagedDisplay() {
        for (pid_t pid : {manager_, server_}) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    }
    // True once the window manager runs on the display.
    bool IsManaged() const { return managed_; }
    const std::string& Name() const { return name_; }

  private:
    pid_t server_ = -1;
    pid_t manager_ = -1;
    std::string name_;
    bool managed_ = false;
};

// Runs xdotool on the display: real input through the X test extension.
void Input(const std::string& display, const std::string& arguments) {
    const std::string command = "DISPLAY=" + display + " xdotool " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

template <typename Condition>
bool WaitUntil(Condition condition, milliseconds limit) {
    const auto end = steady_clock::now() + limit;
    while (!condition()) {
        if (steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(50));
    }
    return true;
}

TEST(Startup, UnderAWindowManagerTheFrameAndTheAboutDialogAreOnlyTheirOwnDrawing) {
    ManagedDisplay screen;
    ASSERT_TRUE(screen.IsManaged())
        << "needs Xvfb and openbox (scripts/setup installs them) to start a managed display";
    Display display(screen.Name());
    ASSERT_TRUE(display.IsOpen());
    fixture::TempDir home;
    const std::string homePath = home.Path().substr(0, home.Path().size() - 1);
    Program run(HARVEST_PROGRAM, homePath, {{"DISPLAY", screen.Name()}, {"LANG", "C"}});
    const Window window = display.WaitForWindow(run.Pid(), kTitle, milliseconds(20000));
    ASSERT_NE(window, 0u) << "no window titled \"" << kTitle << "\" appeared";
    const wxSize size = ExpectedFrameSize(HARVEST_BUILD_DIR);

    // No title bar or border of the manager's: its frame around the window is the
    // window's own size.
    ASSERT_TRUE(WaitUntil(
        [&] { return !display.Values(window, "_NET_FRAME_EXTENTS", XA_CARDINAL).empty(); },
        milliseconds(5000)));
    EXPECT_EQ(display.Values(window, "_NET_FRAME_EXTENTS", XA_CARDINAL),
              (std::vector<unsigned long>{0, 0, 0, 0}));
    const XWindowAttributes outer = display.Attributes(display.TopAncestor(window));
    EXPECT_EQ(wxSize(outer.width, outer.height), size);

    // Moving, minimising and closing are offered; maximising and resizing are not, and a
    // request to maximise leaves the frame as it is.
    for (const char* action :
         {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE"}) {
        EXPECT_TRUE(display.HasAtom(window, "_NET_WM_ALLOWED_ACTIONS", action)) << action;
    }
    for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                               "_NET_WM_ACTION_RESIZE"}) {
        EXPECT_FALSE(display.HasAtom(window, "_NET_WM_ALLOWED_ACTIONS", action)) << action;
    }
    display.RequestMaximise(window);
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_FALSE(display.HasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_HORZ"));
    const XWindowAttributes afterMaximise = display.Attributes(window);
    EXPECT_EQ(wxSize(afterMaximise.width, afterMaximise.height), size);

    // The toolbar, under the title strip, drags the frame under the manager too.
    const wxPoint start = display.ScreenPosition(window);
    const wxPoint grab = start + wxPoint(300, 60);
    Input(screen.Name(), "mousemove " + std::to_string(grab.x) + " " + std::to_string(grab.y) +
                             " mousedown 1 sleep 0.2 mousemove " + std::to_string(grab.x + 20) +
                             " " + std::to_string(grab.y + 15) + " sleep 0.2 mousemove " +
                             std::to_string(grab.x + 40) + " " + std::to_string(grab.y + 30) +
                             " sleep 0.2 mouseup 1");
    EXPECT_TRUE(WaitUntil([&] { return display.ScreenPosition(window) == start + wxPoint(40, 30); },
                          milliseconds(10000)))
        << "the frame is at " << display.ScreenPosition(window).x << ","
        << display.ScreenPosition(window).y;

    // About, from the settings menu by its keys (Open a backup folder, Help, Language,
    // Support, Check for Update, About): modal, kept over the frame, without the manager's decorations.
    const wxPoint at = display.ScreenPosition(window);
    const wxPoint settings = at + wxPoint(size.GetWidth() - 30 - 31 - 31 + 15, 14);
    Input(screen.Name(), "mousemove " + std::to_string(settings.x) + " " +
                             std::to_string(settings.y) +
                             " click 1 sleep 0.5 key Down Down Down Down Down Down Return");
    const Window about = display.WaitForWindow(run.Pid(), "About", milliseconds(5000));
    ASSERT_NE(about, 0u) << "no About dialog appeared";
    EXPECT_TRUE(display.HasAtom(about, "_NET_WM_STATE", "_NET_WM_STATE_MODAL"));
    EXPECT_EQ(display.Values(about, "WM_TRANSIENT_FOR", XA_WINDOW),
              (std::vector<unsigned long>{window}));
    ASSERT_TRUE(WaitUntil(
        [&] { return !display.Values(about, "_NET_FRAME_EXTENTS", XA_CARDINAL).empty(); },
        milliseconds(5000)));
    EXPECT_EQ(display.Values(about, "_NET_FRAME_EXTENTS", XA_CARDINAL),
              (std::vector<unsigned long>{0, 0, 0, 0}));
    Input(screen.Name(), "key Escape");
    EXPECT_TRUE(WaitUntil([&] { return display.FindWindow(run.Pid(), "About") == 0; },
                          milliseconds(3000)))
        << "Escape did not close the About dialog";

    // The strip's minimise button hands the frame to the manager as an icon.
    const wxPoint minimise = at + wxPoint(size.GetWidth() - 30 - 31 + 15, 14);
    Input(screen.Name(), "mousemove " + std::to_string(minimise.x) + " " +
                             std::to_string(minimise.y) + " click 1");
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<unsigned long> state =
                display.Values(window, "WM_STATE", display.AtomOf("WM_STATE"));
            return !state.empty() && state[0] == IconicState;
        },
        milliseconds(3000)))
        << "the frame was not minimised";

    display.RequestClose(window);
    const int status = run.WaitForExit(milliseconds(60000));
    ASSERT_NE(status, -1) << "the program did not end after its frame was closed";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// What the program printed and how it ended when started in a terminal without a display.
struct TerminalRun {
    int status = -1;  // the exit status; -1 when it did not end by exit() within the time
    std::string out;
    std::string err;
};

TerminalRun RunWithoutDisplay(const std::vector<std::string>& arguments, const std::string& home,
                              const std::vector<std::pair<std::string, std::string>>& environment) {
    TerminalRun result;
    const std::string outPath = home + "/../stdout";
    const std::string errPath = home + "/../stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            unsetenv(name);
        }
        for (const auto& [name, value] : environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        if (freopen(outPath.c_str(), "w", stdout) == nullptr ||
            freopen(errPath.c_str(), "w", stderr) == nullptr) {
            _exit(126);
        }
        std::vector<char*> argv{const_cast<char*>(HARVEST_PROGRAM)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(HARVEST_PROGRAM, argv.data());
        _exit(127);
    }
    const auto end = steady_clock::now() + milliseconds(20000);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return result;
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    result.out = fixture::ReadFile(outPath);
    result.err = fixture::ReadFile(errPath);
    return result;
}

struct CommandCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
    int status;
    // The start of what is printed on stdout, and the whole of stderr.
    const char* out;
    const char* err;
};

void PrintTo(const CommandCase& value, std::ostream* out) {
    *out << value.name;
}

class CommandLineAnswer : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLineAnswer, IsPrintedWithoutADisplay) {
    fixture::TempDir dir;
    const std::string home = dir.Path() + "home";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    const TerminalRun run = RunWithoutDisplay(GetParam().arguments, home, GetParam().environment);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_EQ(run.out.substr(0, std::string(GetParam().out).size()), GetParam().out) << run.out;
    if (std::string(GetParam().out).empty()) {
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(run.err, GetParam().err);
    // Answering writes no settings.
    EXPECT_FALSE(Exists(home + "/.config"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineAnswer,
    ::testing::Values(
        CommandCase{"Help", {"--help"}, {}, 0,
                    "Usage: harvest [--help | --version] [FOLDER]\n"
                    "Recovers personal data from the local backups of iPhones and iPads. "
                    "Backups are only read.\n\n"
                    "  --help      show this help and end\n"
                    "  --version   show the version and end\n"
                    "  FOLDER      open the backup in that folder (or the backups inside it) "
                    "beside those of this computer\n",
                    ""},
        CommandCase{"Version", {"--version"}, {}, 0, "Velmora Backup Harvest 2.1.17\n", ""},
        CommandCase{"HelpBeforeVersion", {"--version", "--help"}, {}, 0, "Usage: harvest", ""},
        CommandCase{"UnknownOption", {"--bogus"}, {}, 2, "",
                    "harvest: unknown option \"--bogus\" (try \"harvest --help\")\n"},
        CommandCase{"UnknownShortOption", {"-x", "--help"}, {}, 2, "",
                    "harvest: unknown option \"-x\" (try \"harvest --help\")\n"},
        CommandCase{"UnknownOptionAfterHelp", {"--help", "--verbose"}, {}, 2, "",
                    "harvest: unknown option \"--verbose\" (try \"harvest --help\")\n"},
        // One folder opens the window; a second one is not taken.
        CommandCase{"TwoFolders", {"/media/disk/Backup/0a1b", "/media/disk/Backup/9f8e"}, {}, 2,
                    "",
                    "harvest: unexpected argument \"/media/disk/Backup/9f8e\" (try \"harvest "
                    "--help\")\n"},
        CommandCase{"OptionAfterDoubleDash", {"--", "0a1b", "--help"}, {}, 2, "",
                    "harvest: unexpected argument \"--help\" (try \"harvest --help\")\n"},
        CommandCase{"InTheSystemsLanguage", {"--bogus"}, {{"LANG", "de_DE.UTF-8"}}, 2, "",
                    "harvest: unbekannte Option „--bogus“ (siehe „harvest --help“)\n"},
        CommandCase{"HelpInTheSystemsLanguage", {"--help"}, {{"LANG", "ja_JP.UTF-8"}}, 0,
                    "使い方: harvest [--help | --version] [フォルダ]\n", ""}),
    [](const ::testing::TestParamInfo<CommandCase>& row) { return row.param.name; });

}  // namespace
