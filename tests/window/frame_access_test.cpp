// The main frame as a screen reader reads it: the picture buttons of the title strip and the
// toolbar's buttons carry their names, in the language chosen; and F10 opens the settings
// menu, which the arrows and Enter then work.
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/intl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "atk_tree.h"
#include "backup_builder.h"
#include "common/events.h"
#include "common/paths.h"
#include "common/skin.h"
#include "gui_test_util.h"
#include "screen_test_util.h"
#include "window/frame/main_frame_idevice_backup.h"
#include "window/frame/title_window.h"

namespace {

// A frame made with HOME pointing at a fresh folder (the language it stores goes there);
// destroyed, not closed (closing ends the process).
class FrameAccess : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LoadSkin(GetSkinFilePath()); }

    void SetUp() override {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value)
                                                       : std::nullopt);
            unsetenv(name);
        }
        const std::string home = dir_.Path().substr(0, dir_.Path().size() - 1);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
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

    fixture::TempDir dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    MainFrameIDeviceBackup* frame_ = nullptr;
};

TEST_F(FrameAccess, TitleAndToolbarButtonsCarryTheirNamesInTheLanguage) {
    frame_ = new MainFrameIDeviceBackup;
    ASSERT_TRUE(frame_->Create(2000, "unused"));
    frame_->Show();
    gui_test::Pump();
    const char* names[] = {"Home", "Help", "Settings", "Minimise", "Close",
                           "Start Scan", "Back", "Recover"};
    std::vector<std::string> tree = atk_tree::Of(frame_);
    for (const char* name : names) {
        EXPECT_TRUE(atk_tree::Holds(tree, std::string("push button:") + name))
            << name << "\n"
            << atk_tree::Text(tree);
    }

    wxCommandEvent german(EVT_LANGUAGE_CHANGED, 2000);
    german.SetInt(89);
    frame_->GetEventHandler()->ProcessEvent(german);
    tree = atk_tree::Of(frame_);
    for (const char* name : names) {
        const std::string translated = wxGetTranslation(name).utf8_string();
        ASSERT_NE(translated, name) << "the German catalog is read";
        EXPECT_TRUE(atk_tree::Holds(tree, "push button:" + translated)) << translated;
        EXPECT_FALSE(atk_tree::Holds(tree, std::string("push button:") + name)) << name;
    }
}

// F10 opens the settings menu under its button wherever the keyboard is; Up goes to its
// last item, About, and Enter opens the About box.
TEST_F(FrameAccess, F10OpensTheSettingsMenuForTheKeyboard) {
    frame_ = new MainFrameIDeviceBackup;
    ASSERT_TRUE(frame_->Create(2000, "unused"));
    frame_->Show();
    frame_->Raise();
    gui_test::Pump(200);
    screen_test::DialogRecorder dialogs;
    int opened = 0;
    frame_->GetTitleWindow()->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        ++opened;
        event.Skip();
    });
    wxUIActionSimulator input;
    // The menu runs its own loop once open; the keys are typed from inside it.
    wxTimer keys;
    keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (int key : {WXK_UP, WXK_RETURN}) {
            input.Char(key);
            gui_test::Pump(100);
        }
    });
    keys.StartOnce(500);
    input.Char(WXK_F10);
    gui_test::Pump(2000);
    EXPECT_GE(opened, 1) << "the menu opened";
    EXPECT_EQ(dialogs.others, 1) << "About was chosen";
}

}  // namespace
