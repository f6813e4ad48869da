// The main frame: its size from the skin, the stored language it comes up in, a language
// change, and the messages of the update check.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <ostream>
#include <string>

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "common/paths.h"
#include "common/language.h"
#include "backup_builder.h"
#include "common/events.h"
#include "common/image_util.h"
#include "common/skin.h"
#include "common/task_thread.h"
#include "domain/domain_option.h"
#include "domain/http_test_server.h"
#include "gui_test_util.h"
#include "screen_test_util.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_bitmap_button.h"
#include "window/base/sk_bottom_word_button.h"
#include "window/base/sk_toolbar.h"
#include "window/base/sk_word_button.h"
#include "window/content/sk_recovery_kind_window.h"
#include "window/content/sk_recovery_list_window.h"
#include "window/frame/main_frame_idevice_backup.h"
#include "window/frame/title_window.h"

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
                   "Update failed. Please check that the network is available."},
        UpdateCase{"Newer", "2.1.18", true,
                   "A new version of Velmora Backup Harvest (2.1.18) is available. Click Yes to "
                   "open the download page."},
        UpdateCase{"Same", "2.1.17", false,
                   "This version of Velmora Backup Harvest (2.1.17) is the latest version."},
        // Compared by number, not by text: 2.1.9 is older.
        UpdateCase{"OlderByNumber", "2.1.9", false,
                   "This version of Velmora Backup Harvest (2.1.17) is the latest version."},
        UpdateCase{"NewerMajor", "10.0", true,
                   "A new version of Velmora Backup Harvest (10.0) is available. Click Yes to "
                   "open the download page."}),
    [](const ::testing::TestParamInfo<UpdateCase>& row) { return row.param.name; });

TEST(UpdateMessage, IsTranslated) {
    std::unique_ptr<wxLocale> locale(CreateLocale(89, GetLanguageFolder()));
    bool offerDownload = false;
    EXPECT_EQ(MainFrame::UpdateMessage("2.1.20", &offerDownload),
              wxString::FromUTF8("Eine neue Version von Velmora Backup Harvest (2.1.20) ist "
                                 "verfügbar. Klicken Sie auf Ja, um die Download-Seite zu "
                                 "öffnen."));
}

// A frame made with HOME pointing at a fresh folder; destroyed, not closed (closing ends
// the process).
class Frame : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LoadSkin(GetSkinFilePath()); }

    void SetUp() override {
        // The first start takes the system's language: English unless a test says.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value)
                                                       : std::nullopt);
            unsetenv(name);
        }
        home_ = dir_.Path().substr(0, dir_.Path().size() - 1);
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ + "/.config").c_str(), 1);
        settings_ = home_ + "/.config/velmora-backup-harvest";
    }
    void TearDown() override {
        if (frame_ != nullptr) {
            frame_->Destroy();
            // Gone before the next test's frame: each frame's locale restores the one
            // before it when deleted.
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
    void CreateFrame() {
        frame_ = new MainFrameIDeviceBackup;
        ASSERT_TRUE(frame_->Create(2000, "unused"));
    }

    fixture::TempDir dir_;
    std::string home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    std::string settings_;
    MainFrameIDeviceBackup* frame_ = nullptr;
};

TEST_F(Frame, TakesItsSizeFromTheSkinBackground) {
    CreateFrame();
    EXPECT_EQ(frame_->GetId(), 2000);
    EXPECT_EQ(frame_->GetTitle(), GetApplicationTitle());
    const wxImage background = ImageUtil::LoadSkinImage("image/base/bg.png");
    ASSERT_TRUE(background.IsOk()) << "the build tree has no theme archive";
    EXPECT_EQ(frame_->GetClientSize(), background.GetSize());
    EXPECT_EQ(fixture::ReadFile(settings_ + "/language.txt"), "58");
}

TEST_F(Frame, ComesUpInTheStoredLanguage) {
    ASSERT_TRUE(MakeSettingsFolder());
    fixture::WriteFile(settings_ + "/language.txt", "89abc");
    setenv("LANG", "ja_JP.UTF-8", 1);
    CreateFrame();
    EXPECT_EQ(wxGetTranslation("Start Scan"), "Scan starten");
    EXPECT_EQ(frame_->GetTitleWindow()->GetCurrentLanguage(), 89);
}

TEST_F(Frame, FirstStartComesUpInTheSystemLanguageWithItsMenuItemChosen) {
    setenv("LANG", "en_US.UTF-8", 1);
    setenv("LC_MESSAGES", "zh_TW.UTF-8", 1);
    CreateFrame();
    EXPECT_EQ(fixture::ReadFile(settings_ + "/language.txt"), "47");
    EXPECT_EQ(wxGetTranslation("Start Scan"), wxString::FromUTF8("開始掃描"));
    EXPECT_EQ(frame_->GetTitleWindow()->GetCurrentLanguage(), 47);
    std::unique_ptr<wxMenu> menu(frame_->GetTitleWindow()->BuildMenu());
    wxMenuItem* chosen = menu->FindItem(47);
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->IsRadio());
    EXPECT_TRUE(chosen->IsChecked());
    EXPECT_EQ(chosen->GetItemLabelText(), wxString::FromUTF8("中文繁體"));
}

TEST_F(Frame, OlderLanguageFileIsTakenOverAndNeverWritten) {
    const std::string old = home_ + "/Velmora files/Velmora Backup Harvest";
    ASSERT_EQ(std::system(("mkdir -p \"" + old + "\"").c_str()), 0);
    fixture::WriteFile(old + "/language.txt", "80");
    CreateFrame();
    EXPECT_EQ(wxGetTranslation("Back"), "Retour");
    EXPECT_EQ(fixture::ReadFile(settings_ + "/language.txt"), "80");
    wxCommandEvent event(EVT_LANGUAGE_CHANGED, 2000);
    event.SetInt(110);
    frame_->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(fixture::ReadFile(settings_ + "/language.txt"), "110");
    EXPECT_EQ(fixture::ReadFile(old + "/language.txt"), "80");
}

TEST_F(Frame, LanguageChangeIsStoredAndInstalled) {
    CreateFrame();
    wxCommandEvent event(EVT_LANGUAGE_CHANGED, 2000);
    event.SetInt(110);
    frame_->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(fixture::ReadFile(settings_ + "/language.txt"), "110");
    EXPECT_EQ(wxGetTranslation("Back"), "Indietro");

    event.SetInt(112);
    frame_->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(fixture::ReadFile(settings_ + "/language.txt"), "112");
    EXPECT_EQ(wxGetTranslation("Back"), wxString::FromUTF8("戻る"));
}

// Answers every modal dialog without showing it, and remembers the message boxes.
class AnsweringHook : public wxModalDialogHook {
  public:
    explicit AnsweringHook(int answer) : answer_(answer) { Register(); }
    ~AnsweringHook() override { Unregister(); }

    struct Shown {
        wxString message;
        wxString caption;
        long style;
    };
    std::vector<Shown> shown;

  protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            shown.push_back({box->GetMessage(), box->GetCaption(), box->GetMessageDialogStyle()});
        }
        return answer_;
    }
    void Exit(wxDialog*) override {}

  private:
    int answer_;
};

TEST_F(Frame, HoldsItsWindowsWhereTheSkinPutsThem) {
    CreateFrame();
    const SkinEntry* list = GetSkinEntry("/face/listwindow");
    const SkinEntry* kind = GetSkinEntry("/face/kindwindow");
    const SkinEntry* tool = GetSkinEntry("/face/toolwindow");
    ASSERT_TRUE(list != nullptr && kind != nullptr && tool != nullptr) << "no skin";
    // The screens are children of the background panel; searching the whole frame would
    // find the title strip's buttons, whose ids are 1 and 2 too.
    wxWindow* panel = frame_->GetChildren().GetFirst()->GetData();
    auto child = [panel](int id) -> wxWindow* {
        for (wxWindow* window : panel->GetChildren()) {
            if (window->GetId() == id) {
                return window;
            }
        }
        return nullptr;
    };
    wxWindow* title = child(2001);
    ASSERT_NE(dynamic_cast<TitleWindow*>(title), nullptr);
    EXPECT_EQ(title->GetPosition(),
              wxPoint(GetSkinEntry("/face/titlewindow")->x, GetSkinEntry("/face/titlewindow")->y));
    wxWindow* toolbar = child(2003);
    ASSERT_NE(dynamic_cast<SkToolbar*>(toolbar), nullptr);
    EXPECT_EQ(toolbar->GetRect(), wxRect(tool->x, tool->y, tool->width, tool->height));
    wxWindow* listScreen = child(0);
    wxWindow* kindScreen = child(1);
    ASSERT_TRUE(listScreen != nullptr && kindScreen != nullptr);
    EXPECT_EQ(listScreen->GetRect(), wxRect(list->x, list->y, list->width, list->height));
    EXPECT_EQ(kindScreen->GetRect(), wxRect(kind->x, kind->y, kind->width, kind->height));
    EXPECT_TRUE(listScreen->IsShown());
    EXPECT_FALSE(kindScreen->IsShown()) << "the list screen comes first";
}

TEST_F(Frame, OutlineIsTheBackgroundWithRoundedCorners) {
    CreateFrame();
    frame_->Show();
    gui_test::Pump(300);
    const wxRect rect(frame_->GetScreenPosition(), frame_->GetClientSize());
    const wxImage screen = gui_test::GrabScreen(rect);
    const wxImage background = ImageUtil::LoadSkinImage("image/base/bg.png");
    ASSERT_TRUE(background.IsOk());
    auto onScreen = [&](int x, int y) { return gui_test::PixelAt(screen, x, y); };
    auto painted = [&](int x, int y) { return gui_test::PixelAt(background, x, y); };
    const int w = rect.width;
    const int h = rect.height;
    // The corners are cut away: the empty screen shows there.
    for (const wxPoint& corner :
         {wxPoint(0, 0), wxPoint(w - 1, 0), wxPoint(0, h - 1), wxPoint(w - 1, h - 1)}) {
        EXPECT_EQ(onScreen(corner.x, corner.y), *wxBLACK) << corner.x << "," << corner.y;
    }
    // The edges between them belong to the frame, to its full size.
    for (const wxPoint& edge : {wxPoint(w / 2, 0), wxPoint(w / 2, h - 1), wxPoint(0, h / 2),
                                wxPoint(w - 1, h / 2), wxPoint(w / 2, h / 2)}) {
        EXPECT_EQ(onScreen(edge.x, edge.y), painted(edge.x, edge.y)) << edge.x << "," << edge.y;
    }
}

TEST_F(Frame, LanguageChangeRelabelsTheToolbarAtOnce) {
    CreateFrame();
    frame_->Show();
    gui_test::Pump();
    SkToolbar* toolbar = frame_->GetToolbar();
    EXPECT_EQ(toolbar->GetHomeButton()->GetText(), "Home");
    wxCommandEvent event(EVT_LANGUAGE_CHANGED, 2000);
    event.SetInt(89);
    frame_->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(fixture::ReadFile(settings_ + "/language.txt"), "89");
    EXPECT_EQ(toolbar->GetHomeButton()->GetText(), wxGetTranslation("Home"));
    EXPECT_NE(toolbar->GetHelpButton()->GetText(), "Help");
    EXPECT_EQ(frame_->GetTitleWindow()->GetCurrentLanguage(), 89);
    gui_test::Pump();
    const wxRect home = toolbar->GetHomeButton()->GetRect();
    const wxRect help = toolbar->GetHelpButton()->GetRect();
    EXPECT_LE(help.GetRight() + 1 + 2, toolbar->GetSize().GetWidth());
    EXPECT_LE(home.GetRight(), help.GetLeft());
}

// Presses the left button at a point of the frame, drags by `by` in three steps and lets go;
// the frame's move.
wxPoint DragFrameAt(wxFrame* frame, const wxPoint& point, const wxPoint& by) {
    wxUIActionSimulator input;
    const wxPoint start = frame->GetPosition();
    const wxPoint grab = frame->GetScreenPosition() + point;
    input.MouseMove(grab);
    gui_test::Pump(80);
    input.MouseDown();
    gui_test::Pump(80);
    for (int step = 1; step <= 3; ++step) {
        input.MouseMove(grab + wxPoint(by.x * step / 3, by.y * step / 3));
        gui_test::Pump(80);
    }
    input.MouseUp();
    gui_test::Pump(80);
    return frame->GetPosition() - start;
}

TEST_F(Frame, TheWholeHeaderDragsTheFrameButNotItsButtonsNorTheContent) {
    CreateFrame();
    frame_->Move(60, 40);
    frame_->Show();
    gui_test::Pump(200);
    const SkinEntry* tool = GetSkinEntry("/face/toolwindow");
    ASSERT_NE(tool, nullptr);
    const int headerBottom = tool->y + tool->height;
    ASSERT_EQ(headerBottom, 108);
    const int width = frame_->GetClientSize().GetWidth();
    const wxPoint by(40, 30);
    const struct {
        const char* name;
        wxPoint point;
    } grips[] = {
        {"title strip", wxPoint(200, 10)},
        {"toolbar heading", wxPoint(150, 45)},
        {"toolbar between heading and buttons", wxPoint(600, 70)},
        {"beside the toolbar", wxPoint(width - 6, 60)},
        {"last row of the header", wxPoint(400, headerBottom - 1)},
    };
    for (const auto& grip : grips) {
        EXPECT_EQ(DragFrameAt(frame_, grip.point, by), by) << grip.name;
    }

    SkToolbar* toolbar = frame_->GetToolbar();
    const wxRect home = toolbar->GetHomeButton()->GetRect();
    const wxPoint homeCentre =
        toolbar->GetPosition() + home.GetPosition() + wxPoint(home.width / 2, home.height / 2);
    const struct {
        const char* name;
        wxPoint point;
    } still[] = {
        {"Home button", homeCentre},
        {"settings button",
         frame_->GetTitleWindow()->GetSettingsButton()->GetPosition() + wxPoint(15, 14)},
        {"first row under the header", wxPoint(400, headerBottom + 1)},
        {"list screen", wxPoint(300, 300)},
    };
    // The settings button would open its menu on a release over it; should the drag end
    // there after all, Escape closes the menu again.
    wxTimer escape;
    escape.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        wxUIActionSimulator keys;
        keys.Char(WXK_ESCAPE);
    });
    for (const auto& point : still) {
        escape.StartOnce(600);
        EXPECT_EQ(DragFrameAt(frame_, point.point, by), wxPoint(0, 0)) << point.name;
        gui_test::Pump(700);
    }
}

TEST_F(Frame, HomeGoesBackFromTheKindScreenToTheBackupList) {
    screen_test::BackupRoot root;
    auto phone = root.Backup("0-phone");
    phone.DeviceName("Anna's iPhone").SerialNumber("F2LT0001");
    phone.AddFile("HomeDomain", "Library/Preferences/a.plist", "x");
    phone.Write();
    screen_test::DialogRecorder dialogs;
    CreateFrame();
    frame_->Show();
    SkRecoveryListWindow* list = frame_->GetListScreen();
    SkRecoveryKindWindow* kind = frame_->GetKindScreen();
    ASSERT_TRUE(screen_test::PumpUntil([&] { return list->GetGrid()->GetNumberRows() == 1; }, 10));

    // Home on the list screen stays there.
    SkBottomWordButton* home = frame_->GetToolbar()->GetHomeButton();
    const wxPoint homeCentre(home->GetSize().GetWidth() / 2, home->GetSize().GetHeight() / 2);
    screen_test::ClickAt(home, homeCentre);
    EXPECT_TRUE(list->IsShown());
    EXPECT_FALSE(kind->IsShown());

    screen_test::ClickCell(list->GetGrid(), 0, 1);
    SkWordButton* scan = list->GetScanButton();
    screen_test::ClickAt(scan, wxPoint(scan->GetSize().GetWidth() / 2, 10));
    ASSERT_TRUE(screen_test::PumpUntil([&] { return kind->IsShown(); }, 5));
    EXPECT_FALSE(list->IsShown());
    ASSERT_TRUE(screen_test::PumpUntil([&] { return kind->GetBusyCount() == 0; }, 10));

    screen_test::ClickAt(home, homeCentre);
    EXPECT_TRUE(screen_test::PumpUntil([&] { return list->IsShown(); }, 2));
    EXPECT_FALSE(kind->IsShown());
    EXPECT_TRUE(dialogs.messages.empty());
}

struct ShownCase {
    const char* name;
    const char* published;
    int answer;
    const char* message;
    long buttons;
};

void PrintTo(const ShownCase& value, std::ostream* out) {
    *out << value.name;
}

class UpdateResult : public Frame, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(UpdateResult, ArrivesAsOneMessageBoxWithTheTitleAsCaption) {
    CreateFrame();
    AnsweringHook hook(GetParam().answer);
    wxCommandEvent* result = new wxCommandEvent(EVT_UPDATE_RESULT, 0);
    result->SetString(GetParam().published);
    frame_->GetEventHandler()->QueueEvent(result);
    gui_test::Pump(100);
    ASSERT_EQ(hook.shown.size(), 1u);
    EXPECT_EQ(hook.shown[0].message, GetParam().message);
    EXPECT_EQ(hook.shown[0].caption, GetApplicationTitle());
    EXPECT_EQ(hook.shown[0].style & (wxOK | wxYES_NO), GetParam().buttons);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, UpdateResult,
    ::testing::Values(
        ShownCase{"Failed", "", wxID_OK, "Update failed. Please check that the network is available.",
                  wxOK},
        ShownCase{"Latest", "2.1.17", wxID_OK,
                  "This version of Velmora Backup Harvest (2.1.17) is the latest version.", wxOK},
        // Answered No: nothing is opened and no other box follows.
        ShownCase{"NewerAnsweredNo", "2.1.18", wxID_NO,
                  "A new version of Velmora Backup Harvest (2.1.18) is available. Click Yes to "
                  "open the download page.",
                  wxYES_NO}),
    [](const ::testing::TestParamInfo<ShownCase>& row) { return row.param.name; });

TEST_F(Frame, AnswersAndRepaintsWhileTheUpdateCheckWaitsAndCloseEndsTheCheck) {
    http_test::SilentServer server;
    fixture::WriteFile(dir_.Path() + "option.cfg", "<o><a><a>h</a><b/><c>s</c><d/><e>" +
                                                       server.Url("/update/harvest") +
                                                       "</e><f>home</f><g/></a></o>");
    DomainOption option(wxString::FromUTF8(dir_.Path() + "option.cfg"));
    ASSERT_TRUE(option.Load());
    // Put back however the test ends: the option object is this test's.
    struct Restore {
        DomainOption* saved = GetDomainOption();
        ~Restore() {
            SetDomainOption(saved);
            wxTheApp->SetTopWindow(nullptr);
        }
    } restore;
    SetDomainOption(&option);
    CreateFrame();
    wxTheApp->SetTopWindow(frame_);
    frame_->Show();
    AnsweringHook hook(wxID_OK);
    // Shared with the handler, which may still run while the window goes after the test.
    auto paints = std::make_shared<int>(0);
    frame_->GetTitleWindow()->Bind(wxEVT_PAINT, [paints](wxPaintEvent& event) {
        ++*paints;
        event.Skip();
    });
    gui_test::Pump(100);

    gui_test::Heartbeat heartbeat;
    gui_test::Pump(50);
    wxCommandEvent choose(wxEVT_MENU, TitleWindow::kCheckForUpdateCommand);
    choose.SetEventObject(frame_->GetTitleWindow());
    frame_->GetTitleWindow()->GetEventHandler()->ProcessEvent(choose);
    const int paintsBefore = *paints;
    for (int round = 0; round < 8; ++round) {
        frame_->GetTitleWindow()->Refresh();
        gui_test::Pump(100);
    }
    EXPECT_EQ(server.accepted, 1) << "the check is connected and waits for its answer";
    EXPECT_GE(TaskRegistry::Program().RunningCount(), 1u) << "the check still runs";
    EXPECT_GT(heartbeat.ticks, 40);
    EXPECT_LT(heartbeat.longest, std::chrono::milliseconds(100))
        << "the window thread was away for "
        << std::chrono::duration_cast<std::chrono::milliseconds>(heartbeat.longest).count()
        << " ms";
    EXPECT_GT(*paints, paintsBefore) << "the strip repaints while the check runs";

    // Closing the frame cancels the check and waits for it; no answer is shown.
    frame_->Close();
    frame_ = nullptr;
    EXPECT_EQ(TaskRegistry::Program().RunningCount(), 0u);
    gui_test::Pump(100);
    EXPECT_TRUE(hook.shown.empty());
}

}  // namespace
