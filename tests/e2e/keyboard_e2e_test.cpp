// A recovery made with the keyboard alone, through the real program: F1 for the help, the
// backup list moved through and opened with Enter, the kinds tree reached and a kind picked
// with the arrows, items ticked with Space, Ctrl+R, the folder chooser driven by keys, the
// end message closed with Enter; then the folder read back.
#include <sys/stat.h>

#include "e2e/e2e_support.h"

namespace {

using namespace e2e;

// The frame of the program once it holds still at its place.
bool WaitForFrame(const std::string& title, std::string* frameId, wxRect* frame) {
    if (!WaitFor([&] { return WindowsNamed(title).size() == 1; })) {
        return false;
    }
    *frameId = WindowsNamed(title)[0];
    wxRect last = WindowRect(*frameId);
    return WaitFor([&] {
        Sleep(200);
        const wxRect now = WindowRect(*frameId);
        const bool still = now == last;
        last = now;
        *frame = now;
        return still;
    });
}

// Lines written by the stand-in for the web browser, one per address it was asked to open.
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    const std::string text = fixture::ReadFile(path);
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

TEST(Keyboard, RecoveryFromTheListToTheFolderWithKeysAlone) {
    ASSERT_FALSE(Shell("command -v xdotool").empty()) << "xdotool is needed (scripts/setup)";
    LoadSkin(GetSkinFilePath());
    const Layout layout = MeasureLayout();
    const SampleRun run([](const std::string& root) { fixture::WriteSampleBackups(root); });
    ASSERT_TRUE(run.sample[kKindNotes] && run.sample[kKindNotes]->Size() >= 2);

    // The web browser is a stand-in that keeps the addresses it gets, whichever way the
    // desktop is asked: its default handler of web addresses, or xdg-open.
    const std::string bin = run.home + "/bin";
    const std::string opened = run.home + "/opened.txt";
    const std::string browser = bin + "/browser";
    ASSERT_EQ(mkdir(bin.c_str(), 0777), 0);
    fixture::WriteFile(browser, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " + Quoted(opened) + "\n");
    ASSERT_EQ(chmod(browser.c_str(), 0755), 0);
    ASSERT_EQ(symlink(browser.c_str(), (bin + "/xdg-open").c_str()), 0);
    const std::string config = run.home + "/.config";
    const std::string applications = run.dataHome + "/applications";
    ASSERT_EQ(std::system(("mkdir -p " + Quoted(config) + " " + Quoted(applications)).c_str()),
              0);
    fixture::WriteFile(applications + "/harvest-test-browser.desktop",
                       "[Desktop Entry]\nType=Application\nName=Browser stand-in\nExec=" +
                           browser +
                           " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n"
                           "NoDisplay=true\n");
    fixture::WriteFile(config + "/mimeapps.list",
                       "[Default Applications]\n"
                       "x-scheme-handler/http=harvest-test-browser.desktop\n"
                       "x-scheme-handler/https=harvest-test-browser.desktop\n");
    const char* path = getenv("PATH");
    const std::string title = GetApplicationTitle().utf8_string();
    Program program(run.dataHome, run.home,
                    {"PATH=" + bin + ":" + (path != nullptr ? path : "/usr/bin:/bin"),
                     "XDG_CONFIG_HOME=" + config});
    SnapshotOnFailure snapshot("e2e-keyboard-failure.png");
    std::string frameId;
    wxRect frame;
    ASSERT_TRUE(WaitForFrame(title, &frameId, &frame)) << "the main frame";
    const wxPoint origin = frame.GetPosition();
    const auto area = [&](const wxRect& r) {
        return wxRect(origin + r.GetPosition(), r.GetSize());
    };
    ASSERT_TRUE(WaitFor([&] { return Ink(area(layout.listRow[2])) > 50; })) << "rows are shown";
    // No window manager gives the focus back to the frame when a dialog closes: the pointer
    // rests over the frame's title strip, as a hand on the mouse would. Nothing is clicked.
    Shell("xdotool mousemove " + std::to_string(origin.x + 200) + " " +
          std::to_string(origin.y + 10));
    Sleep(300);

    // F1 opens the help page.
    Key("F1");
    ASSERT_TRUE(WaitFor([&] { return Lines(opened).size() == 1; }, 10)) << "the help opened";
    EXPECT_EQ(Lines(opened)[0], "https://www.velmora-harvest.example/help/");

    // The list: down to the second backup, up to the first, Enter opens it.
    Key("Down");
    Key("Down");
    Key("Up");
    Key("Return");
    const wxRect gaugeEnd(origin + layout.gauge.GetTopRight() - wxPoint(4, 0),
                          wxSize(4, layout.gauge.height));
    ASSERT_TRUE(WaitFor([&] { return Colour(gaugeEnd) > 0; }, 30)) << "the kind screen, read";
    Sleep(300);

    // The tree has the keyboard, on the call history: four down is the notes. Tab goes by
    // the filter field into the notes, where Space ticks the first and, one down, the second.
    for (int i = 0; i < 4; ++i) {
        Key("Down");
    }
    Sleep(300);
    Key("Tab");
    Key("Tab");
    Key("space");
    Key("Down");
    Key("space");

    // Ctrl+R asks for the folder: typed into the chooser after Ctrl+L, Enter accepts it.
    Key("ctrl+r");
    ChooseOutputFolder("~/notes-out");
    const std::string out = run.home + "/notes-out/";
    ASSERT_TRUE(WaitFor([&] { return IsFile(out + "recovery.json"); }, 60)) << "the run ends";
    // Enter closes the end message (its default button is Close, not Open the folder).
    CloseMessageBox(title, frameId);
    ExpectNotesPage(out + "Notes/Notes.html", *run.sample[kKindNotes]);
    EXPECT_TRUE(IsFile(out + "index.html"));

    // F1 on the kind screen too; nothing else was handed to the desktop (no folder opened).
    Shell("xdotool mousemove " + std::to_string(origin.x + 200) + " " +
          std::to_string(origin.y + 10));
    Sleep(300);
    Key("F1");
    ASSERT_TRUE(WaitFor([&] { return Lines(opened).size() == 2; }, 10)) << Lines(opened).size();
    EXPECT_EQ(Lines(opened)[1], "https://www.velmora-harvest.example/help/");

    EXPECT_TRUE(program.Running());
    program.Stop();
    EXPECT_EQ(fixture::TreeDigest(run.root), run.before) << "the backup is unchanged";
}

}  // namespace
