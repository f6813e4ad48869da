// The program itself, started from the build tree and from an installed tree on the test
// display: it makes the user data folder and the language file, opens its main frame, and
// ends with status 0 when the frame is closed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The size of the frame: that of the skin background of the installation, else the size
// the frame takes without one.
wxSize ExpectedFrameSize(const std::string& installFolder) {
    const wxImage background = ImageUtil::LoadArchiveImage(
        wxString::FromUTF8(installFolder + "/Themes/default.zip"), "image/base/bg.png");
    return background.IsOk() ? background.GetSize() : wxSize(800, 600);
}

// Starts the program, checks its window and its files, closes it and checks that it ended
// with status 0 through exit().
void StartAndClose(const std::string& program, const std::string& installFolder,
                   const std::string& home, const std::string& expectedLanguage) {
    Display display;
    ASSERT_TRUE(display.IsOpen()) << "no display";
    const std::string witness = home + "/exit-witness";
    Program run(program, home, {{"LD_PRELOAD", EXIT_WITNESS}, {"EXIT_WITNESS_FILE", witness}});
    ASSERT_GT(run.Pid(), 0);
    const Window window = display.WaitForWindow(run.Pid(), kTitle, milliseconds(20000));
    ASSERT_NE(window, 0u) << "no window titled \"" << kTitle << "\" appeared";

    const std::string userData = home + "/Velmora files/Velmora Backup Harvest";
    EXPECT_EQ(fixture::ReadFile(userData + "/language.txt"), expectedLanguage);
    const XWindowAttributes attributes = display.Attributes(window);
    const wxSize size = ExpectedFrameSize(installFolder);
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
    for (const char* code : {"zh_CN", "zh_TW", "de", "en", "fr", "it", "ja"}) {
        EXPECT_TRUE(Exists(prefix + "/Language/" + code + "/language.mo")) << code;
    }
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
            CreateLocale(89, wxString::FromUTF8(prefix + "/Language")));
        EXPECT_EQ(wxGetTranslation("Start Scan"), "Scan starten");
    }

    // A stored language is kept as it is.
    const std::string home = dir.Path() + "home";
    const std::string userData = home + "/Velmora files/Velmora Backup Harvest";
    ASSERT_EQ(std::system(("mkdir -p \"" + userData + "\"").c_str()), 0);
    fixture::WriteFile(userData + "/language.txt", "89");
    const std::string link = dir.Path() + "harvest-link";
    ASSERT_EQ(symlink((prefix + "/bin/harvest").c_str(), link.c_str()), 0);
    StartAndClose(link, prefix, home, "89");
}

}  // namespace
