// The backup list screen on fixture backup roots: the rows, Start Scan with and without a
// selection, the encrypted backup's password dialog, the hand-over to the kind screen and back,
// and the language change.
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "common/paths.h"
#include "common/language.h"
#include "common/skin.h"
#include "common/image_util.h"
#include "gui_test_util.h"
#include "large_backups.h"
#include "atk_tree.h"
#include "screen_test_util.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_pdf_item_grid_cell_renderer.h"
#include "window/base/sk_word_button.h"
#include "window/content/sk_recovery_list_window.h"

using screen_test::ClickAt;
using screen_test::ClickCell;
using screen_test::DialogRecorder;
using screen_test::NotifyRecorder;
using screen_test::Pump;
using screen_test::PumpUntil;

namespace {

class ListScreenTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LoadSkin(GetSkinFilePath()); }

    void TearDown() override {
        if (frame_ != nullptr) {
            frame_->Destroy();
            Pump(20);
        }
    }

    // Shows the screen and lets its first idle event list the backups.
    void Show() {
        ShowWithoutWaiting();
        PumpUntil([&] { return screen_->GetGrid()->GetNumberRows() > 0; }, 2);
    }
    // Shows the screen; the listing starts at its first idle event.
    void ShowWithoutWaiting() {
        const SkinEntry* place = GetSkinEntry("/face/listwindow");
        ASSERT_NE(place, nullptr);
        frame_ = new wxFrame(nullptr, wxID_ANY, "list screen", wxPoint(0, 0),
                             wxSize(place->width + 20, place->height + 20));
        const wxBitmap background = ImageUtil::GetSkinBitmap("image/base/bg.png");
        screen_ = new SkRecoveryListWindow;
        ASSERT_TRUE(screen_->Create(ImageUtil::NewCroppedBitmap(background, place->x, place->y,
                                                                place->width, place->height),
                                    new wxPanel(frame_), 0, wxPoint(0, 0),
                                    wxSize(place->width, place->height), wxBORDER_SUNKEN));
        screen_->Attach(&kind_);
        frame_->Show();
    }

    void WriteBackups() {
        // A manifest without a single file is unreadable to the reader: each backup holds one.
        auto phone = root_.Backup("0-phone");
        phone.DeviceName("Anna's iPhone").SerialNumber("F2LT0001").LastBackupDate(1370000000);
        phone.AddFile("HomeDomain", "Library/Preferences/a.plist", "x");
        phone.Write();
        auto locked = root_.Backup("1-locked");
        locked.DeviceName("Work iPad").SerialNumber("DMPK0002").Encrypted(true);
        locked.AddFile("HomeDomain", "Library/Preferences/a.plist", "x");
        locked.Write();
        auto unnamed = root_.Backup("2-unnamed");
        unnamed.SerialNumber("C8QH0003");
        unnamed.AddFile("HomeDomain", "Library/Preferences/a.plist", "x");
        unnamed.Write();
    }

    void StartScan() {
        SkWordButton* button = screen_->GetScanButton();
        ClickAt(button, wxPoint(button->GetSize().GetWidth() / 2, 10));
    }

    void ClickBelowRows() {
        PelGrid* grid = screen_->GetGrid();
        const wxRect last = grid->CellToRect(grid->GetNumberRows() - 1, 0);
        ClickAt(grid->GetGridWindow(), wxPoint(20, last.GetBottom() + 30));
    }

    int ButtonRightMargin() const {
        return screen_->GetSize().GetWidth() - screen_->GetScanButton()->GetRect().GetRight() - 1;
    }

    screen_test::BackupRoot root_;
    // Answers any message box, so that none can stop a run.
    DialogRecorder dialogs_;
    wxFrame* frame_ = nullptr;
    SkRecoveryListWindow* screen_ = nullptr;
    NotifyRecorder kind_;
};

TEST_F(ListScreenTest, ShowsOneRowPerBackupAndHandsOverTheChosenOne) {
    WriteBackups();
    Show();
    PelGrid* grid = screen_->GetGrid();
    ASSERT_EQ(grid->GetNumberRows(), 3);
    ASSERT_EQ(grid->GetNumberCols(), 6);
    // Name, model, software version (from Info.plist), date, serial number, encryption.
    const std::vector<wxString> titles = {"Device Name", "Model",         "Software",
                                          "Backup Date", "Serial Number", "Encryption"};
    for (int col = 0; col < 6; ++col) {
        EXPECT_EQ(grid->GetColLabelValue(col), titles[static_cast<size_t>(col)]);
    }
    EXPECT_EQ(grid->GetCellValue(0, 0), "Anna's iPhone");
    EXPECT_FALSE(grid->GetCellValue(0, 1).empty()) << "the model";
    EXPECT_EQ(grid->GetCellValue(0, 1), screen_->GetBackup(0)->model);
    EXPECT_FALSE(grid->GetCellValue(0, 2).empty()) << "the software version";
    EXPECT_EQ(grid->GetCellValue(0, 2), screen_->GetBackup(0)->softwareVersion);
    EXPECT_FALSE(grid->GetCellValue(0, 3).empty()) << "the backup date";
    EXPECT_EQ(grid->GetCellValue(0, 4), "F2LT0001");
    EXPECT_EQ(grid->GetCellValue(2, 4), "C8QH0003");
    EXPECT_EQ(grid->GetCellValue(2, 0), "") << "a backup without a device name";
    // Only the encrypted backup shows the closed padlock with its word.
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(
            dynamic_cast<SkPdfItemGridCellRenderer*>(grid->PeekCellRenderer(row, 5)) != nullptr,
            row == 1)
            << row;
        EXPECT_TRUE(grid->IsReadOnly(row, 1));
    }
    EXPECT_EQ(screen_->GetBackup(2)->deviceName, "") << "a backup without a device name";
    EXPECT_EQ(ButtonRightMargin(), 10);

    DialogRecorder& dialogs = dialogs_;
    // Nothing selected: Start Scan says what to do; a click below the rows leaves none.
    EXPECT_TRUE(grid->GetAllSelectedRows().empty());
    StartScan();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], "Select a backup in the list first, then press Start Scan.");
    EXPECT_TRUE(kind_.values.empty());
    dialogs.messages.clear();
    ClickCell(grid, 2, 1);
    ClickBelowRows();
    EXPECT_TRUE(grid->GetAllSelectedRows().empty());

    // The encrypted backup: a click on any cell selects its row, and only the password dialog
    // comes (answered here without a password: the backup stays closed).
    ClickCell(grid, 1, 2);
    ASSERT_EQ(grid->GetSelectedRows().size(), 1u);
    EXPECT_EQ(grid->GetSelectedRows()[0], 1);
    StartScan();
    EXPECT_EQ(dialogs.others, 1) << "the password dialog";
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(screen_->IsShown());
    EXPECT_TRUE(kind_.values.empty());
    EXPECT_FALSE(screen_->GetBackup(1)->unlocked);

    ClickCell(grid, 0, 1);
    StartScan();
    EXPECT_FALSE(screen_->IsShown());
    EXPECT_EQ(kind_.values,
              (std::vector<intptr_t>{reinterpret_cast<intptr_t>(screen_->GetBackup(0))}));

    // Back on the kind screen: the same rows, not listed again.
    root_.Backup("3-later").DeviceName("New iPhone").Write();
    screen_->Update(nullptr, 0);
    Pump(50);
    EXPECT_TRUE(screen_->IsShown());
    EXPECT_EQ(grid->GetNumberRows(), 3);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ListScreenTest, PaintsAndAnswersWhileLargeBackupsAreListedInTheReadersOrder) {
    // Four backups of 150,000 manifest entries each: the reader takes a while on them.
    large_backups::Write(root_.Path(), 4, 150000);
    ShowWithoutWaiting();
    // Shared with the handler, which may still run while the window goes after the test.
    auto paints = std::make_shared<int>(0);
    screen_->Bind(wxEVT_PAINT, [paints](wxPaintEvent& event) {
        ++*paints;
        event.Skip();
    });
    // Watched from the moment the listing runs: making the window is not part of it.
    PumpUntil([&] { return screen_->IsListing(); }, 5);
    gui_test::Heartbeat heartbeat;
    const int ticksBefore = heartbeat.ticks;
    int paintsWhileListing = 0;
    const bool listed = PumpUntil(
        [&] {
            if (screen_->IsListing()) {
                screen_->Refresh();
                paintsWhileListing = *paints;
            }
            return screen_->GetGrid()->GetNumberRows() == 4;
        },
        30);
    ASSERT_TRUE(listed) << "rows: " << screen_->GetGrid()->GetNumberRows();
    EXPECT_GT(heartbeat.ticks - ticksBefore, 5) << "the listing took long enough to watch";
    EXPECT_GT(paintsWhileListing, 0) << "the screen repaints while the backups are listed";
    EXPECT_LT(heartbeat.longest, std::chrono::milliseconds(100))
        << "the window thread was away for "
        << std::chrono::duration_cast<std::chrono::milliseconds>(heartbeat.longest).count()
        << " ms";
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(screen_->GetBackup(static_cast<size_t>(row))->deviceName,
                  "Large " + std::to_string(row));
        EXPECT_EQ(screen_->GetGrid()->GetCellValue(row, 4), "L" + std::to_string(row));
    }
}

// A backup whose manifest cannot be read is listed with the reason where its date goes,
// and Start Scan on it says why instead of showing a backup with nothing in it.
TEST_F(ListScreenTest, UnreadableBackupIsListedWithItsReason) {
    auto phone = root_.Backup("0-phone");
    phone.DeviceName("Anna's iPhone").SerialNumber("F2LT0001");
    phone.AddFile("HomeDomain", "Library/Preferences/a.plist", "x");
    phone.Write();
    auto broken = root_.Backup("1-broken");
    broken.DeviceName("Broken iPhone").SerialNumber("F2LT0002").Write();
    for (const char* manifest : {"Manifest.mbdb", "Manifest.db"}) {
        const std::string path = broken.Folder() + manifest;
        if (access(path.c_str(), F_OK) == 0) {
            fixture::WriteFile(path, "");
        }
    }
    Show();
    PelGrid* grid = screen_->GetGrid();
    ASSERT_EQ(grid->GetNumberRows(), 2) << "the unreadable backup is not dropped";
    EXPECT_EQ(grid->GetCellValue(1, 4), "F2LT0002");
    const wxString said = grid->GetCellValue(1, 3);
    EXPECT_TRUE(said.StartsWith("Unreadable: ")) << said;
    EXPECT_GT(said.length(), wxString("Unreadable: ").length()) << "with the reader's reason";
    EXPECT_FALSE(grid->GetCellValue(0, 3).StartsWith("Unreadable")) << "the readable one";

    ClickCell(grid, 1, 2);
    StartScan();
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_TRUE(dialogs_.messages[0].StartsWith("This backup cannot be read: "))
        << dialogs_.messages[0];
    EXPECT_TRUE(screen_->IsShown());
    EXPECT_TRUE(kind_.values.empty());
}

// No backup in the root: in place of the grid, where the program looked and how to open a
// backup kept elsewhere, with the Open button under it; Start Scan says there is nothing.
TEST_F(ListScreenTest, MachineWithoutBackupsSaysWhereItLookedAndOffersToOpenAFolder) {
    ShowWithoutWaiting();
    ASSERT_TRUE(PumpUntil([&] { return !screen_->GetEmptyText().empty(); }, 5));
    EXPECT_EQ(SkRecoveryListWindow::BackupRootText(), root_.Path()) << "the reader's folder";
    const wxString text = screen_->GetEmptyText();
    EXPECT_TRUE(text.Contains(root_.Path())) << text;
    EXPECT_TRUE(text.StartsWith("No backups were found")) << text;
    EXPECT_FALSE(text.Contains("iTunes")) << "no other program is blamed";
    EXPECT_FALSE(screen_->GetGrid()->IsShown());
    SkWordButton* open = screen_->GetOpenButton();
    EXPECT_TRUE(open->IsShown());
    EXPECT_EQ(open->GetText(), wxString::FromUTF8("Open a backup folder\xE2\x80\xA6"));
    const SkinEntry* box = GetSkinEntry("/face/listwindow/empty-text");
    ASSERT_NE(box, nullptr);
    const wxRect area(box->x, box->y, box->width, box->height);
    EXPECT_NEAR(open->GetRect().GetX() + open->GetSize().x / 2, area.x + area.width / 2, 1)
        << "in the middle of the background's white box";
    // Drawn where the grid would be.
    Pump(100);
    const wxImage text_place = gui_test::GrabScreen(
        wxRect(screen_->ClientToScreen(wxPoint(area.x, area.y + area.height / 2 - 70)),
               wxSize(area.width, 64)));
    int ink = 0;
    for (int y = 0; y < text_place.GetHeight(); ++y) {
        for (int x = 0; x < text_place.GetWidth(); ++x) {
            const wxColour pixel = gui_test::PixelAt(text_place, x, y);
            ink += pixel.Red() + pixel.Green() + pixel.Blue() < 400 ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 200) << "the text is drawn";

    StartScan();
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0], "There is no backup to scan: open a backup folder first.");
    EXPECT_TRUE(kind_.values.empty());
}

// A folder outside the root joins the list, selected, and opens like any other; the same
// folder again selects its row; a folder that is no backup is told.
TEST_F(ListScreenTest, AFolderOpenedByItsPathJoinsTheListSelected) {
    WriteBackups();
    Show();
    PelGrid* grid = screen_->GetGrid();
    ASSERT_EQ(grid->GetNumberRows(), 3);
    fixture::TempDir elsewhere;
    fixture::BackupBuilder outside(elsewhere.Path(), "copied phone");
    outside.DeviceName("Copied iPhone").SerialNumber("X0000009").Encrypted(true);
    outside.AddFile("HomeDomain", "Library/Preferences/a.plist", "x");
    outside.Write();

    screen_->OpenFolder(wxString::FromUTF8(outside.Folder()));
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 4; }, 5));
    EXPECT_EQ(grid->GetCellValue(3, 0), "Copied iPhone");
    EXPECT_EQ(grid->GetCellValue(3, 4), "X0000009");
    EXPECT_EQ(grid->GetAllSelectedRows(), wxArrayInt(1, 3));
    EXPECT_NE(dynamic_cast<SkPdfItemGridCellRenderer*>(grid->PeekCellRenderer(3, 5)), nullptr);
    // Encrypted: Start Scan asks for its password, as for a backup of the root.
    StartScan();
    EXPECT_EQ(screen_->GetBackup(3)->isEncrypted, 1);
    EXPECT_EQ(dialogs_.others, 1) << "the password dialog";

    // Again, given without the final slash: its row is selected, no second row.
    ClickCell(grid, 0, 1);
    std::string again = outside.Folder();
    again.pop_back();
    screen_->OpenFolder(wxString::FromUTF8(again));
    ASSERT_TRUE(PumpUntil([&] { return !screen_->IsOpening(); }, 5));
    Pump(20);
    EXPECT_EQ(grid->GetNumberRows(), 4);
    EXPECT_EQ(grid->GetAllSelectedRows(), wxArrayInt(1, 3));

    // Not a backup: said, and the list stays as it was.
    fixture::WriteFile(elsewhere.Path() + "pictures/a.jpg", "x");
    screen_->OpenFolder(wxString::FromUTF8(elsewhere.Path() + "pictures"));
    ASSERT_TRUE(PumpUntil([&] { return !dialogs_.messages.empty(); }, 5));
    EXPECT_TRUE(dialogs_.messages[0].Contains("is not a backup folder")) << dialogs_.messages[0];
    EXPECT_EQ(grid->GetNumberRows(), 4);

    // The empty list's text goes once a folder has brought a backup.
    EXPECT_TRUE(screen_->GetEmptyText().empty());
}

// The list from the keyboard alone: arrows select rows, Tab goes round the list and the two
// buttons, Enter in the list and Enter or Space on Start Scan open the backup; a double
// click on a row opens it too.
TEST_F(ListScreenTest, KeyboardAndDoubleClickOpenTheSelectedBackup) {
    WriteBackups();
    Show();
    PelGrid* grid = screen_->GetGrid();
    frame_->Raise();
    Pump(100);
    const auto listFocused = [&] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus != nullptr && (focus == grid || focus->GetParent() == grid);
    };
    ASSERT_TRUE(listFocused()) << "the list has the focus";
    wxUIActionSimulator input;
    const auto press = [&](int key, int modifiers = wxMOD_NONE) {
        input.Char(key, modifiers);
        Pump(80);
    };
    const auto selected = [&] { return grid->GetAllSelectedRows(); };
    press(WXK_DOWN);
    EXPECT_EQ(selected(), wxArrayInt(1, 0)) << "the first arrow selects the first row";
    press(WXK_DOWN);
    press(WXK_DOWN);
    EXPECT_EQ(selected(), wxArrayInt(1, 2));
    press(WXK_UP);
    EXPECT_EQ(selected(), wxArrayInt(1, 1));
    press(WXK_UP);
    EXPECT_EQ(selected(), wxArrayInt(1, 0));

    // Tab: Start Scan, the Open button, the list again; Shift+Tab back. The selection stays.
    press(WXK_TAB);
    EXPECT_EQ(wxWindow::FindFocus(), screen_->GetScanButton());
    press(WXK_TAB);
    EXPECT_EQ(wxWindow::FindFocus(), screen_->GetOpenButton());
    press(WXK_TAB);
    EXPECT_TRUE(listFocused());
    press(WXK_TAB, wxMOD_SHIFT);
    EXPECT_EQ(wxWindow::FindFocus(), screen_->GetOpenButton());
    press(WXK_TAB, wxMOD_SHIFT);
    EXPECT_EQ(wxWindow::FindFocus(), screen_->GetScanButton());
    EXPECT_EQ(selected(), wxArrayInt(1, 0));

    // Space on the focused Start Scan opens the first backup.
    press(WXK_SPACE);
    ASSERT_EQ(kind_.values.size(), 1u);
    EXPECT_EQ(kind_.values[0], reinterpret_cast<intptr_t>(screen_->GetBackup(0)));
    EXPECT_FALSE(screen_->IsShown());

    // Back: the list has the focus again, with its selection; Down and Enter open the next.
    screen_->Update(nullptr, 0);
    Pump(100);
    EXPECT_TRUE(listFocused());
    EXPECT_EQ(selected(), wxArrayInt(1, 0));
    press(WXK_DOWN);
    press(WXK_DOWN);
    press(WXK_RETURN);
    ASSERT_EQ(kind_.values.size(), 2u);
    EXPECT_EQ(kind_.values[1], reinterpret_cast<intptr_t>(screen_->GetBackup(2)));

    // A double click on the encrypted row: its password is asked for.
    screen_->Update(nullptr, 0);
    Pump(100);
    grid->MakeCellVisible(1, 3);
    wxRect cell = grid->CellToRect(1, 3);
    grid->CalcScrolledPosition(cell.x, cell.y, &cell.x, &cell.y);
    input.MouseMove(grid->GetGridWindow()->ClientToScreen(cell.GetPosition() + wxPoint(20, 18)));
    Pump(50);
    input.MouseDblClick();
    ASSERT_TRUE(PumpUntil([&] { return dialogs_.others == 1; }, 5)) << "the password dialog";
    EXPECT_EQ(selected(), wxArrayInt(1, 1));
    // Enter on the Open button opens the folder dialog (answered here at once).
    screen_->GetOpenButton()->SetFocus();
    Pump(50);
    press(WXK_RETURN);
    EXPECT_EQ(dialogs_.others, 2) << "the folder dialog";
}

TEST_F(ListScreenTest, ListAndButtonsCarryAccessibleNamesInTheLanguage) {
    WriteBackups();
    Show();
    const auto dump = [&] { return atk_tree::Of(frame_); };
    const auto holds = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    std::vector<std::string> tree = dump();
    EXPECT_TRUE(holds(tree, "push button:Start Scan"));
    EXPECT_TRUE(holds(tree, "push button:Open a backup folder\xE2\x80\xA6"));
    EXPECT_TRUE(holds(tree, "table:Backups"));

    std::unique_ptr<wxLocale> german(CreateLocale(89));
    screen_->UpdateLanguage();
    tree = dump();
    EXPECT_TRUE(holds(tree, "push button:" + wxGetTranslation("Start Scan").utf8_string()));
    EXPECT_FALSE(holds(tree, "push button:Start Scan")) << "relabelled";
    german.reset();
    std::unique_ptr<wxLocale> english(CreateLocale(58));
    screen_->UpdateLanguage();
}

TEST_F(ListScreenTest, LanguageChangeRelabelsAndKeepsTheButtonAtTheEdge) {
    Show();
    std::unique_ptr<wxLocale> french(CreateLocale(80));
    screen_->UpdateLanguage();
    EXPECT_NE(wxGetTranslation("Start Scan"), "Start Scan") << "the French catalog is read";
    EXPECT_EQ(screen_->GetScanButton()->GetText(), wxGetTranslation("Start Scan"));
    EXPECT_EQ(screen_->GetGrid()->GetColLabelValue(0), wxGetTranslation("Device Name"));
    EXPECT_EQ(ButtonRightMargin(), 10);
    french.reset();
    std::unique_ptr<wxLocale> english(CreateLocale(58));
    screen_->UpdateLanguage();
    EXPECT_EQ(screen_->GetScanButton()->GetText(), "Start Scan");
    EXPECT_EQ(ButtonRightMargin(), 10);
}

}  // namespace
