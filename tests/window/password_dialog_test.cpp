// The password dialog over real encrypted fixture backups, driven with real keys: a masked
// field, Enter for OK and Escape for Cancel, a wrong password told and asked again while the
// dialog stays, the right one opening the backup, the window answering during a long check,
// and a backup whose keys cannot be read.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "backupcore.h"
#include "common/image_util.h"
#include "common/paths.h"
#include "common/task_thread.h"
#include "gui_test_util.h"
#include "screen_test_util.h"
#include "window/content/password_dialog.h"

using screen_test::Pump;
using screen_test::PumpUntil;

namespace {

constexpr const char kPassword[] = "correct horse";

class PasswordDialogTest : public testing::Test {
  protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(50, 50), wxSize(800, 600));
        frame_->Show();
        // An encrypted backup, and one marked encrypted whose key bag is missing.
        auto locked = root_.Backup("0-locked");
        locked.DeviceName("Work iPad").EncryptWith(kPassword);
        locked.AddFile("HomeDomain", "Library/Preferences/a.plist", "x");
        locked.Write();
        auto keyless = root_.Backup("1-keyless");
        keyless.DeviceName("Old iPad").Encrypted(true);
        keyless.AddFile("HomeDomain", "Library/Preferences/a.plist", "x");
        keyless.Write();
        ASSERT_EQ(root_.List().size(), 2u);
    }
    void TearDown() override {
        if (dialog_ != nullptr) {
            dialog_->Destroy();
        }
        frame_->Destroy();
        TaskRegistry::Program().WaitAll(std::chrono::seconds(20));
        Pump(50);
    }

    // Adds a backup whose key bag takes a while to check; it is listed as row 2.
    void WriteSlowBackup() {
        fixture::KeyBagOptions slow;
        slow.dpic = 1000000;
        auto backup = root_.Backup("2-slow");
        backup.DeviceName("Slow iPad").EncryptWith(kPassword, slow);
        backup.AddFile("HomeDomain", "Library/Preferences/a.plist", "x");
        backup.Write();
    }

    // Shows the dialog of backup `row` without a modal loop, its field focused.
    void Open(size_t row) {
        record_ = root_.List()[row]->backup;
        dialog_ = new PasswordDialog(record_);
        wxBitmap* background = ImageUtil::LoadSkinBitmap("image/dialog/dialog_bg.png");
        const wxSize size = background != nullptr ? background->GetSize() : wxSize(420, 300);
        ASSERT_TRUE(dialog_->Create(background, frame_, wxID_ANY, "Encrypted Backup",
                                    wxDefaultPosition, size, wxBORDER_NONE | wxFRAME_SHAPED));
        dialog_->Show();
        Pump();
        dialog_->GetPasswordField()->SetFocus();
        Pump(50);
    }

    // Types `text` into the focused field and presses `key`, then waits for the check.
    void TypeAndPress(const std::string& text, int key) {
        wxUIActionSimulator input;
        input.Text(text.c_str());
        Pump(50);
        input.Char(key);
        Pump(50);
        PumpUntil([&] { return !dialog_->IsChecking(); });
    }

    screen_test::BackupRoot root_;
    wxFrame* frame_ = nullptr;
    PasswordDialog* dialog_ = nullptr;
    BackupRecord* record_ = nullptr;  // the reader's record the dialog opens
};

TEST_F(PasswordDialogTest, AWrongPasswordIsToldAndTheRightOneOpensTheBackup) {
    Open(0);
    wxTextCtrl* field = dialog_->GetPasswordField();
    EXPECT_TRUE(field->HasFlag(wxTE_PASSWORD)) << "the field is masked";
    EXPECT_FALSE(dialog_->GetGauge()->IsShown()) << "no check runs yet";
    EXPECT_EQ(dialog_->GetOkButton()->GetLabel(), "OK");
    EXPECT_EQ(dialog_->GetCancelButton()->GetLabel(), "Cancel");

    TypeAndPress("wrong horse", WXK_RETURN);
    EXPECT_TRUE(dialog_->IsShown()) << "asked again";
    EXPECT_FALSE(dialog_->IsUnlocked());
    EXPECT_EQ(dialog_->GetStatusText(), "The password is wrong. Please try again.");
    EXPECT_TRUE(field->GetValue().empty()) << "the field is cleared";
    EXPECT_TRUE(field->IsEnabled());
    EXPECT_FALSE(dialog_->GetGauge()->IsShown());
    EXPECT_EQ(KindStatus(record_, kKindNotes, nullptr), kKindSourceAbsent) << "still locked";

    field->SetFocus();
    Pump(50);
    TypeAndPress(kPassword, WXK_RETURN);
    EXPECT_TRUE(dialog_->IsUnlocked());
    EXPECT_FALSE(dialog_->IsShown()) << "the dialog ends once the backup is open";
    EXPECT_TRUE(field->GetValue().empty());
    EXPECT_EQ(UnlockBackup(record_, "anything"), 0) << "the record is open";
}

TEST_F(PasswordDialogTest, EscapeCancelsAndOkChecksLikeEnter) {
    Open(0);
    TypeAndPress("typed", WXK_ESCAPE);
    EXPECT_FALSE(dialog_->IsShown()) << "Escape ends the dialog";
    EXPECT_FALSE(dialog_->IsUnlocked());
    EXPECT_FALSE(dialog_->GetUnlockTask().IsRunning()) << "nothing was checked";

    dialog_->Destroy();
    Open(0);
    dialog_->GetPasswordField()->ChangeValue("not it");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog_->GetOkButton()->GetEventHandler()->ProcessEvent(ok);
    EXPECT_TRUE(dialog_->IsShown()) << "OK checks the password, it does not end the dialog";
    PumpUntil([&] { return !dialog_->IsChecking(); });
    EXPECT_EQ(dialog_->GetStatusText(), "The password is wrong. Please try again.");
}

// A key bag of many rounds takes a while to check: meanwhile the gauge moves, the field and
// OK wait, and the window thread keeps answering.
TEST_F(PasswordDialogTest, TheWindowAnswersWhileAPasswordIsChecked) {
    WriteSlowBackup();
    Open(2);
    wxUIActionSimulator input;
    input.Text(kPassword);
    Pump(50);
    gui_test::Heartbeat heartbeat;
    input.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return dialog_->IsChecking(); }, 5));
    EXPECT_TRUE(dialog_->GetGauge()->IsShown());
    EXPECT_FALSE(dialog_->GetPasswordField()->IsEditable());
    EXPECT_FALSE(dialog_->GetOkButton()->IsEnabled());
    EXPECT_EQ(dialog_->GetStatusText(), "Checking the password...");
    const int ticksBefore = heartbeat.ticks;
    ASSERT_TRUE(PumpUntil([&] { return !dialog_->IsChecking(); }, 60));
    EXPECT_GT(heartbeat.ticks - ticksBefore, 5) << "the check took long enough to watch";
    EXPECT_LT(heartbeat.longest, std::chrono::milliseconds(100))
        << "the window thread was away for "
        << std::chrono::duration_cast<std::chrono::milliseconds>(heartbeat.longest).count()
        << " ms";
    EXPECT_TRUE(dialog_->IsUnlocked());
    EXPECT_FALSE(dialog_->GetGauge()->IsShown());
}

// Escape during a check ends the dialog at once; the check runs to its end on its own and
// its answer is kept for the list, which must not open the backup twice at a time.
TEST_F(PasswordDialogTest, EscapeDuringACheckEndsTheDialogAndKeepsTheAnswer) {
    WriteSlowBackup();
    Open(2);
    wxUIActionSimulator input;
    input.Text(kPassword);
    Pump(50);
    input.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return dialog_->IsChecking(); }, 5));
    input.Char(WXK_ESCAPE);
    Pump(50);
    EXPECT_FALSE(dialog_->IsShown()) << "Escape ends the dialog while the check runs";
    EXPECT_FALSE(dialog_->IsUnlocked());
    const TaskHandle check = dialog_->GetUnlockTask();
    const auto answer = dialog_->GetUnlockAnswer();
    ASSERT_NE(answer, nullptr);
    dialog_->Destroy();
    dialog_ = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return !check.IsRunning(); }, 60));
    EXPECT_EQ(answer->load(), 0) << "the check opened the backup all the same";
}

TEST_F(PasswordDialogTest, ABackupWhoseKeysCannotBeReadSaysSo) {
    Open(1);
    TypeAndPress("any password", WXK_RETURN);
    EXPECT_TRUE(dialog_->IsShown());
    EXPECT_FALSE(dialog_->IsUnlocked());
    EXPECT_EQ(dialog_->GetStatusText(),
              "The keys of this backup cannot be read, so it cannot be opened.");
    EXPECT_FALSE(dialog_->GetPasswordField()->IsEnabled()) << "no password can open it";
    EXPECT_FALSE(dialog_->GetOkButton()->IsEnabled());
    EXPECT_TRUE(dialog_->GetCancelButton()->IsEnabled());
}

}  // namespace
