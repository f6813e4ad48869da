// The backup list driven as a person drives it, with real input through xdotool: its
// columns, the keyboard alone from the list to the kind screen, a double click, the empty
// list with its Open button and the real folder dialog, and a backup folder given on the
// command line. (A folder dropped on the window is handed to its drop target in
// tests/window/open_folder_test.cpp: a real drag needs a drag source, which Xvfb lacks.)
#include "e2e/e2e_support.h"

namespace {

using namespace e2e;

// Where the list screen's cells and buttons are, relative to the frame's client area:
// the screen laid out in this process as the frame lays it out.
struct ListPlaces {
    wxRect cell[3][6];
    wxPoint scan;
    wxSize openSize;
    wxRect emptyBox;
};

ListPlaces MeasureList() {
    ListPlaces places;
    const SkinEntry* list = GetSkinEntry("/face/listwindow");
    const SkinEntry* box = GetSkinEntry("/face/listwindow/empty-text");
    EXPECT_TRUE(list != nullptr && box != nullptr);
    if (list == nullptr || box == nullptr) {
        return places;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "layout", wxPoint(1400, 0), wxSize(900, 620));
    auto* panel = new wxPanel(frame);
    const wxBitmap background = ImageUtil::GetSkinBitmap("image/base/bg.png");
    auto* screen = new SkRecoveryListWindow;
    screen->Create(
        ImageUtil::NewCroppedBitmap(background, list->x, list->y, list->width, list->height), panel,
        0, wxPoint(list->x, list->y), wxSize(list->width, list->height));
    frame->Show();
    for (int i = 0; i < 20; ++i) {
        wxTheApp->Yield(true);
        Sleep(10);
    }
    PelGrid* grid = screen->GetGrid();
    grid->AppendRows(3);
    const wxPoint cells = OffsetIn(grid->GetGridWindow(), panel);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 6; ++col) {
            const wxRect cell = grid->CellToRect(row, col);
            places.cell[row][col] = wxRect(cells + cell.GetPosition(), cell.GetSize());
        }
    }
    SkWordButton* scan = screen->GetScanButton();
    places.scan = OffsetIn(scan, panel) + wxPoint(scan->GetSize().x / 2, scan->GetSize().y / 2);
    places.openSize = screen->GetOpenButton()->GetSize();
    places.emptyBox =
        wxRect(wxPoint(list->x + box->x, list->y + box->y), wxSize(box->width, box->height));
    frame->Destroy();
    wxTheApp->Yield(true);
    return places;
}

// Pixels that are not the white of the grid: text, icons, a selected row's colour.
int Marked(const wxRect& rect) {
    const Pixels pixels = Grab(rect);
    int marked = 0;
    for (uint32_t p : pixels.rgb) {
        marked += Red(p) + Green(p) + Blue(p) < 700 ? 1 : 0;
    }
    return marked;
}

wxRect Inner(const wxRect& cell) {
    return wxRect(cell.x + 2, cell.y + 4, cell.width - 4, cell.height - 8);
}

struct Started {
    std::string frameId;
    wxPoint origin;
    wxRect At(const wxRect& r) const { return wxRect(origin + r.GetPosition(), r.GetSize()); }
    wxPoint At(const wxPoint& p) const { return origin + p; }
};

bool WaitForFrame(Started* started) {
    const std::string title = GetApplicationTitle().utf8_string();
    if (!WaitFor([&] { return WindowsNamed(title).size() == 1; })) {
        return false;
    }
    started->frameId = WindowsNamed(title)[0];
    // A frame just mapped may still be moved to its centred place (slowly on a busy machine):
    // its origin counts once it holds still.
    wxPoint last = WindowRect(started->frameId).GetPosition();
    return WaitFor([&] {
        Sleep(200);
        const wxPoint now = WindowRect(started->frameId).GetPosition();
        const bool still = now == last;
        last = now;
        started->origin = now;
        return still;
    });
}

// The kind screen is shown: its gauge is filled to the end.
bool KindScreenFilled(const Started& started, const Layout& layout) {
    const wxRect gaugeEnd(started.origin + layout.gauge.GetTopRight() - wxPoint(4, 0),
                          wxSize(4, layout.gauge.height));
    return WaitFor([&] { return Colour(gaugeEnd) > 0; }, 30);
}

TEST(ListScreen, ColumnsKeyboardAndDoubleClickOpenABackup) {
    ASSERT_FALSE(Shell("command -v xdotool").empty()) << "xdotool is needed (scripts/setup)";
    LoadSkin(GetSkinFilePath());
    const Layout layout = MeasureLayout();
    const ListPlaces places = MeasureList();
    const SampleRun run([](const std::string& root) { fixture::WriteSampleBackups(root); });
    Program program(run.dataHome, run.home);
    SnapshotOnFailure snapshot;
    Started started;
    ASSERT_TRUE(WaitForFrame(&started)) << "the main frame";
    ASSERT_TRUE(WaitFor([&] { return Ink(started.At(Inner(places.cell[2][4]))) > 20; }))
        << "the rows are shown";
    // Every row has its model, software version, date and serial number; only the encrypted
    // "Work iPad" (the second) says so beside its padlock.
    for (int row = 0; row < 3; ++row) {
        for (int col = 1; col <= 4; ++col) {
            EXPECT_GT(Ink(started.At(Inner(places.cell[row][col]))), 20) << row << ":" << col;
        }
        const int lock = Ink(started.At(Inner(places.cell[row][5])));
        if (row == 1) {
            EXPECT_GT(lock, 60) << "padlock and word";
        } else {
            EXPECT_EQ(lock, 0) << row;
        }
    }

    // The keyboard alone: the list has the focus; Down selects the first backup, Enter opens it.
    Key("Down");
    EXPECT_GT(Marked(started.At(Inner(places.cell[0][3]))),
              places.cell[0][3].width * places.cell[0][3].height / 2)
        << "the first row is selected";
    Key("Return");
    ASSERT_TRUE(KindScreenFilled(started, layout)) << "the kind screen of the first backup";
    Click(started.At(layout.back));
    ASSERT_TRUE(WaitFor([&] { return Ink(started.At(Inner(places.cell[2][4]))) > 20; }))
        << "back on the list";

    // Tab to Start Scan and Space: the selection stayed on the first backup.
    Key("Tab");
    Key("space");
    ASSERT_TRUE(KindScreenFilled(started, layout)) << "opened by Start Scan from the keyboard";
    Click(started.At(layout.back));
    ASSERT_TRUE(WaitFor([&] { return Ink(started.At(Inner(places.cell[2][4]))) > 20; }));

    // A double click on the encrypted backup asks for its password; Escape goes back.
    const wxRect locked = places.cell[1][3];
    Shell("xdotool mousemove " + std::to_string(started.At(locked).x + 30) + " " +
          std::to_string(started.At(locked).y + locked.height / 2) +
          " sleep 0.1 click --repeat 2 --delay 80 1");
    ASSERT_TRUE(WaitFor([&] { return WindowsNamed("Encrypted Backup").size() == 1; }))
        << "the password dialog";
    Key("Escape");
    ASSERT_TRUE(WaitFor([&] { return WindowsNamed("Encrypted Backup").empty(); }));
    EXPECT_TRUE(program.Running());
    program.Stop();
    EXPECT_EQ(fixture::TreeDigest(run.root), run.before) << "the backups are unchanged";
}

TEST(ListScreen, EmptyListOpensAFolderAndTheCommandLineGivesOne) {
    ASSERT_FALSE(Shell("command -v xdotool").empty()) << "xdotool is needed (scripts/setup)";
    LoadSkin(GetSkinFilePath());
    const Layout layout = MeasureLayout();
    const ListPlaces places = MeasureList();
    // The machine's root holds nothing; the backups are on an "external disk" in the home.
    const SampleRun run([](const std::string& root) {
        EXPECT_EQ(std::system(("mkdir -p " + Quoted(root)).c_str()), 0);
    });
    const std::string disk = run.home + "/disk/";
    fixture::WriteSampleBackups(disk);
    const std::string phone = disk + "0-sample-iphone";
    const std::string before = fixture::TreeDigest(disk);
    {
        Program program(run.dataHome, run.home);
        SnapshotOnFailure snapshot;
        Started started;
        ASSERT_TRUE(WaitForFrame(&started)) << "the main frame";
        // The empty list says where it looked, in the background's white box.
        const wxRect text(places.emptyBox.x, places.emptyBox.y + places.emptyBox.height / 2 - 90,
                          places.emptyBox.width, 84);
        ASSERT_TRUE(WaitFor([&] { return Ink(started.At(text)) > 300; }))
            << "the empty list's text";
        // Its button, under the text, opens the folder dialog; the folder typed there joins.
        const wxPoint open(
            places.emptyBox.x + places.emptyBox.width / 2,
            places.emptyBox.y + places.emptyBox.height / 2 + 18 + places.openSize.y / 2);
        Click(started.At(open));
        ASSERT_TRUE(WaitFor([&] { return WindowsNamed("Open a backup folder").size() == 1; }))
            << "the folder dialog";
        const wxRect dialog = WindowRect(WindowsNamed("Open a backup folder")[0]);
        Shell("xdotool mousemove " + std::to_string(dialog.x + dialog.width / 2) + " " +
              std::to_string(dialog.y + dialog.height / 2));
        Sleep(300);
        Key("ctrl+l");
        Type(phone + "/");
        Key("Return");
        ASSERT_TRUE(WaitFor([&] { return WindowsNamed("Open a backup folder").empty(); }));
        ASSERT_TRUE(WaitFor([&] { return Marked(started.At(Inner(places.cell[0][4]))) > 50; }))
            << "the opened backup is listed";
        EXPECT_EQ(Marked(started.At(Inner(places.cell[1][4]))), 0) << "one row";
        // Selected: Start Scan opens it.
        Click(started.At(places.scan));
        ASSERT_TRUE(KindScreenFilled(started, layout)) << "the opened backup's kinds";
        program.Stop();
    }
    {
        // Given on the command line: listed and selected at the start, Enter opens it.
        Program program(run.dataHome, run.home, {}, {phone});
        SnapshotOnFailure snapshot;
        Started started;
        ASSERT_TRUE(WaitForFrame(&started)) << "the main frame";
        ASSERT_TRUE(WaitFor([&] {
            return Marked(started.At(Inner(places.cell[0][3]))) >
                   places.cell[0][3].width * places.cell[0][3].height / 2;
        })) << "the backup of the command line, selected";
        EXPECT_EQ(Marked(started.At(Inner(places.cell[1][3]))), 0);
        Key("Return");
        ASSERT_TRUE(KindScreenFilled(started, layout));
        program.Stop();
    }
    EXPECT_EQ(fixture::TreeDigest(disk), before) << "the backups are unchanged";
}

}  // namespace
