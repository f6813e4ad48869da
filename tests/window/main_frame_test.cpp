// The main frame: its size from the skin, the stored language it comes up in, a language
// change, and the messages of the update check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include <wx/intl.h>

#include "app/app_util.h"
#include "app/language.h"
#include "backup_builder.h"
#include "common/events.h"
#include "common/image_util.h"
#include "window/frame/main_frame_idevice_backup.h"

namespace {

struct UpdateCase {
    const char* name;
    const char* published;
    bool offerDownload;
    const char* message;
};

// Test names carry the case name, not the bytes of the case.
void PrintTo(const UpdateCase& value, std::ostream* out) {
    *out << value.name;
}

class UpdateMessage : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateMessage, TellsWhatTheCheckFound) {
    bool offerDownload = !GetParam().offerDownload;
    EXPECT_EQ(MainFrame::UpdateMessage(GetParam().published, &offerDownload), GetParam().message);
    EXPECT_EQ(offerDownload, GetParam().offerDownload);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UpdateMessage,
    ::testing::Values(
        UpdateCase{"CheckFailed", "", false,
                   "Update failed!Please check if the network is available."},
        UpdateCase{"Newer", "2.1.18", true,
                   "A new version of Velmora Backup Harvest(2.1.18) is available. Click Yes to "
                   "open download page."},
        UpdateCase{"Same", "2.1.17", false,
                   "This version of Velmora Backup Harvest(2.1.17) is the latest version."},
        // Compared by number, not by text: 2.1.9 is older.
        UpdateCase{"OlderByNumber", "2.1.9", false,
                   "This version of Velmora Backup Harvest(2.1.17) is the latest version."},
        UpdateCase{"NewerMajor", "10.0", true,
                   "A new version of Velmora Backup Harvest(10.0) is available. Click Yes to "
                   "open download page."}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return info.param.name; });

TEST(UpdateMessage, IsTranslated) {
    std::unique_ptr<wxLocale> locale(CreateLocale(89, GetLanguageFolder()));
    bool offerDownload = false;
    EXPECT_EQ(MainFrame::UpdateMessage("2.1.20", &offerDownload),
              wxString::FromUTF8("Eine neue Version von Velmora Backup Harvest(2.1.20) ist "
                                 "verfügbar. Klicken Sie auf Ja, um die Download-Seite zu "
                                 "öffnen."));
}

// A frame made with HOME pointing at a fresh folder; destroyed, not closed (closing ends
// the process).
class Frame : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        savedHome_ = home != nullptr ? home : "";
        home_ = dir_.Path().substr(0, dir_.Path().size() - 1);
        setenv("HOME", home_.c_str(), 1);
        userData_ = home_ + "/Velmora files/Velmora Backup Harvest";
    }
    void TearDown() override {
        if (frame_ != nullptr) {
            frame_->Destroy();
        }
        setenv("HOME", savedHome_.c_str(), 1);
    }
    void CreateFrame() {
        frame_ = new MainFrameIDeviceBackup;
        ASSERT_TRUE(frame_->Create(2000, "unused"));
    }

    fixture::TempDir dir_;
    std::string home_;
    std::string savedHome_;
    std::string userData_;
    MainFrameIDeviceBackup* frame_ = nullptr;
};

TEST_F(Frame, TakesItsSizeFromTheSkinBackground) {
    CreateFrame();
    EXPECT_EQ(frame_->GetId(), 2000);
    EXPECT_EQ(frame_->GetTitle(), GetApplicationTitle());
    const wxImage background = ImageUtil::LoadSkinImage("image/base/bg.png");
    ASSERT_TRUE(background.IsOk()) << "the build tree has no theme archive";
    EXPECT_EQ(frame_->GetClientSize(), background.GetSize());
    EXPECT_EQ(fixture::ReadFile(userData_ + "/language.txt"), "58");
}

TEST_F(Frame, ComesUpInTheStoredLanguage) {
    GetUserDataFolder();
    fixture::WriteFile(userData_ + "/language.txt", "89abc");
    CreateFrame();
    EXPECT_EQ(wxGetTranslation("Start Scan"), "Scan starten");
}

TEST_F(Frame, LanguageChangeIsStoredAndInstalled) {
    CreateFrame();
    wxCommandEvent event(EVT_LANGUAGE_CHANGED, 2000);
    event.SetInt(110);
    frame_->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(fixture::ReadFile(userData_ + "/language.txt"), "110");
    EXPECT_EQ(wxGetTranslation("Back"), "Indietro");

    event.SetInt(112);
    frame_->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(fixture::ReadFile(userData_ + "/language.txt"), "112");
    EXPECT_EQ(wxGetTranslation("Back"), wxString::FromUTF8("戻る"));
}

}  // namespace
