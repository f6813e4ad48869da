// Opening a backup kept outside the backup root through the main frame: the menu item, a
// folder (or a file of a backup) dropped on the frame, also from the kind screen. The drop is
// handed to the frame's drop target as GTK hands it over (OnDropFiles): a real drag needs a
// drag source on the display, which Xvfb alone does not have.
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dnd.h>
#include <wx/menu.h>

#include "backup_builder.h"
#include "common/paths.h"
#include "common/skin.h"
#include "gui_test_util.h"
#include "screen_test_util.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_word_button.h"
#include "window/content/sk_recovery_kind_window.h"
#include "window/content/sk_recovery_list_window.h"
#include "window/frame/main_frame_idevice_backup.h"
#include "window/frame/title_window.h"

namespace {

using screen_test::PumpUntil;

class OpenFolderFrame : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LoadSkin(GetSkinFilePath()); }

    void SetUp() override {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(
                name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        setenv("HOME", (home_.Path() + "home").c_str(), 1);
        auto phone = root_.Backup("0-phone");
        phone.DeviceName("Anna's iPhone").SerialNumber("F2LT0001");
        phone.AddFile("HomeDomain", "Library/Preferences/a.plist", "x");
        phone.Write();
        for (const auto layout :
             {fixture::ManifestLayout::kFlat, fixture::ManifestLayout::kDatabase}) {
            const bool flat = layout == fixture::ManifestLayout::kFlat;
            fixture::BackupBuilder disk(elsewhere_.Path(), flat ? "old phone" : "new phone");
            disk.Layout(layout).DeviceName(flat ? "Old iPhone" : "New iPhone");
            disk.SerialNumber(flat ? "OLD00001" : "NEW00002");
            disk.AddFile("HomeDomain", "Library/Preferences/a.plist", "x");
            disk.Write();
        }
        frame_ = new MainFrameIDeviceBackup;
        ASSERT_TRUE(frame_->Create(2000, "unused"));
        frame_->Show();
        list_ = frame_->GetListScreen();
        ASSERT_TRUE(PumpUntil([&] { return list_->GetGrid()->GetNumberRows() == 1; }, 10));
    }
    void TearDown() override {
        if (frame_ != nullptr) {
            frame_->Destroy();
            gui_test::Pump(50);
        }
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

    // Drops the paths on `where` as GTK hands a finished drop to the window's target.
    static bool Drop(wxWindow* where, const std::vector<std::string>& paths) {
        auto* target = dynamic_cast<wxFileDropTarget*>(where->GetDropTarget());
        EXPECT_NE(target, nullptr) << "a drop target";
        if (target == nullptr) {
            return false;
        }
        wxArrayString names;
        for (const std::string& path : paths) {
            names.Add(wxString::FromUTF8(path));
        }
        return target->OnDropFiles(10, 10, names);
    }
    wxString SelectedName() const {
        const wxArrayInt rows = list_->GetGrid()->GetAllSelectedRows();
        return rows.size() == 1 ? list_->GetGrid()->GetCellValue(rows[0], 0) : wxString("-");
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    fixture::TempDir home_;
    screen_test::BackupRoot root_;
    fixture::TempDir elsewhere_;
    screen_test::DialogRecorder dialogs_;
    MainFrameIDeviceBackup* frame_ = nullptr;
    SkRecoveryListWindow* list_ = nullptr;
};

TEST_F(OpenFolderFrame, TheMenuOffersToOpenABackupFolder) {
    std::unique_ptr<wxMenu> menu(frame_->GetTitleWindow()->BuildMenu());
    wxMenuItem* item = menu->FindItem(TitleWindow::kOpenFolderCommand);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabelText(), wxString::FromUTF8("Open a backup folder\xE2\x80\xA6"));
    EXPECT_EQ(menu->FindItemByPosition(0), item) << "first in the menu";
    // Chosen: the folder dialog comes (answered here at once).
    wxCommandEvent chosen(wxEVT_MENU, TitleWindow::kOpenFolderCommand);
    frame_->GetTitleWindow()->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_TRUE(PumpUntil([&] { return dialogs_.others == 1; }, 5)) << "the folder dialog";
}

TEST_F(OpenFolderFrame, AFolderDroppedOnTheFrameJoinsTheListInEitherLayout) {
    PelGrid* grid = list_->GetGrid();
    // A backup in the Manifest.mbdb layout, dropped on the list.
    EXPECT_TRUE(Drop(list_, {elsewhere_.Path() + "old phone"}));
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 2; }, 5));
    EXPECT_EQ(SelectedName(), "Old iPhone");
    // A file of a backup in the Manifest.db layout, dropped on the title strip: its folder.
    EXPECT_TRUE(Drop(frame_->GetTitleWindow(), {elsewhere_.Path() + "new phone/Manifest.db"}));
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 3; }, 5));
    EXPECT_EQ(SelectedName(), "New iPhone");
    EXPECT_EQ(grid->GetCellValue(2, 4), "NEW00002");
    EXPECT_TRUE(dialogs_.messages.empty());

    // Something that is no backup is told, and nothing joins.
    fixture::WriteFile(elsewhere_.Path() + "pictures/a.jpg", "x");
    EXPECT_TRUE(Drop(list_, {elsewhere_.Path() + "pictures"}));
    ASSERT_TRUE(PumpUntil([&] { return dialogs_.messages.size() == 1; }, 5));
    EXPECT_TRUE(dialogs_.messages[0].Contains("is not a backup folder")) << dialogs_.messages[0];
    EXPECT_EQ(grid->GetNumberRows(), 3);
}

TEST_F(OpenFolderFrame, ADropOnTheKindScreenComesBackToTheList) {
    SkRecoveryKindWindow* kind = frame_->GetKindScreen();
    screen_test::ClickCell(list_->GetGrid(), 0, 1);
    SkWordButton* scan = list_->GetScanButton();
    screen_test::ClickAt(scan, wxPoint(scan->GetSize().GetWidth() / 2, 10));
    ASSERT_TRUE(PumpUntil([&] { return kind->IsShown(); }, 5));
    ASSERT_TRUE(PumpUntil([&] { return kind->GetBusyCount() == 0; }, 10));

    EXPECT_TRUE(Drop(kind, {elsewhere_.Path() + "new phone"}));
    ASSERT_TRUE(PumpUntil([&] { return list_->GetGrid()->GetNumberRows() == 2; }, 5));
    EXPECT_TRUE(list_->IsShown());
    EXPECT_FALSE(kind->IsShown());
    EXPECT_EQ(SelectedName(), "New iPhone");
}

}  // namespace
