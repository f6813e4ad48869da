// The title strip: where its buttons sit, what its menu holds and marks, and what a
// language choice sends to the main frame.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "common/events.h"
#include "gui_test_util.h"
#include "window/base/sk_bitmap_button.h"
#include "window/frame/title_window.h"

using gui_test::Pump;

namespace {

// Title-bar pictures of a known size instead of the theme's.
class FixedPictureTitle : public TitleWindow {
  protected:
    // Every picture name gives the same 30 by 28 bitmap, so the button rectangles the tests expect
    // follow from these two numbers. Each call allocates a new bitmap.
    wxBitmap* LoadPicture(const wxString&) override {
        return new wxBitmap(gui_test::SolidBitmap(30, 28, *wxLIGHT_GREY));
    }
};

// Each test gets a fresh frame holding a panel and the title strip. The frame records the language
// events that reach it, so a test compares the counters below with what it chose.
class TitleWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, 2000, "title", wxPoint(50, 50), wxSize(800, 300));
        // The language tests expect the event at the application's top window, so this frame has
        // to take that role before anything is chosen.
        wxTheApp->SetTopWindow(frame_);
        host_ = new wxPanel(frame_, wxID_ANY, wxPoint(0, 0), wxSize(800, 300));
        // The handler writes into the fixture through `this`; it cannot outlive it, since TearDown
        // destroys the frame first.
        frame_->Bind(EVT_LANGUAGE_CHANGED, [this](wxCommandEvent& event) {
            ++changes_;
            language_ = event.GetInt();
            eventId_ = event.GetId();
        });
        title_ = new FixedPictureTitle;
        ASSERT_TRUE(title_->Create(new wxBitmap(gui_test::GradientBitmap(800, 28)), host_, 2001,
                                   wxPoint(0, 0)));
        frame_->Show();
        Pump();
    }
    void TearDown() override {
        // The application lets go of the frame before it is destroyed. Destroy() on a top-level
        // window is deferred, and the Pump after it gives the deletion time to happen; the panel
        // and the title go with their parent.
        wxTheApp->SetTopWindow(nullptr);
        frame_->Destroy();
        Pump(50);
    }

    // The checked items of the language list.
    static std::vector<wxString> Checked(wxMenu* menu) {
        std::vector<wxString> checked;
        for (wxMenuItem* item : menu->GetMenuItems()) {
            // Only items inside submenus are looked at; a mark on the top level would not be
            // reported.
            if (item->IsSubMenu()) {
                for (wxMenuItem* language : item->GetSubMenu()->GetMenuItems()) {
                    if (language->IsChecked()) {
                        checked.push_back(language->GetItemLabelText());
                    }
                }
            }
        }
        return checked;
    }

    void Choose(int id) {
        // Hands the menu command straight to the title without opening a menu. The Pump afterwards
        // also delivers an event that was queued rather than sent at once.
        wxCommandEvent command(wxEVT_MENU, id);
        title_->GetEventHandler()->ProcessEvent(command);
        Pump();
    }

    wxFrame* frame_ = nullptr;
    wxPanel* host_ = nullptr;
    TitleWindow* title_ = nullptr;
    int changes_ = 0;
    // -1 stands for "no event yet", for the language and the id below alike.
    int language_ = -1;
    int eventId_ = -1;
};

TEST_F(TitleWindowTest, ButtonsSitAtTheRightEndOfTheParent) {
    // From the right edge: 800 - 30 = 770, then 770 - 30 - 1 = 739 and 739 - 30 - 1 = 708, so one
    // pixel separates neighbours.
    EXPECT_EQ(title_->GetCloseButton()->GetRect(), wxRect(770, 0, 30, 28));
    EXPECT_EQ(title_->GetMinimiseButton()->GetRect(), wxRect(739, 0, 30, 28));
    EXPECT_EQ(title_->GetSettingsButton()->GetRect(), wxRect(708, 0, 30, 28));
    EXPECT_EQ(title_->GetCloseButton()->GetId(), 1);
    EXPECT_EQ(title_->GetMinimiseButton()->GetId(), 2);
    EXPECT_EQ(title_->GetSettingsButton()->GetId(), 5);
    EXPECT_EQ(title_->GetSize().GetHeight(), 28);
}

TEST_F(TitleWindowTest, MenuMarksOnlyTheCurrentLanguage) {
    title_->SetCurrentLanguage(80);
    // The menu is never attached to a window, so the test owns it and must delete it.
    std::unique_ptr<wxMenu> menu(title_->BuildMenu());
    EXPECT_EQ(Checked(menu.get()), std::vector<wxString>{wxString::FromUTF8("Français")});
    const wxMenuItemList& items = menu->GetMenuItems();
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0]->GetId(), TitleWindow::kOpenFolderCommand);
    EXPECT_TRUE(items[1]->IsSeparator());
    EXPECT_EQ(items[2]->GetId(), 235);
    EXPECT_TRUE(items[3]->IsSubMenu());
    EXPECT_EQ(items[3]->GetSubMenu()->GetMenuItemCount(), 7u);
    EXPECT_EQ(items[3]->GetSubMenu()->GetMenuItems()[0]->GetItemLabelText(),
              wxString::FromUTF8("中文简体"));
    EXPECT_EQ(items[5]->GetId(), 238);
    EXPECT_EQ(items[7]->GetId(), 239);
    EXPECT_EQ(items[9]->GetId(), wxID_ABOUT);

    // One of many: every language is a radio item of one group.
    for (wxMenuItem* language : items[3]->GetSubMenu()->GetMenuItems()) {
        EXPECT_TRUE(language->IsRadio()) << language->GetItemLabelText();
    }
    EXPECT_EQ(items[3]->GetSubMenu()->GetMenuItems()[1]->GetItemLabelText(),
              wxString::FromUTF8("中文繁體"));
    title_->SetCurrentLanguage(112);
    // reset() deletes the first menu, and `items` refers into it, so nothing may use `items` from
    // here on.
    menu.reset(title_->BuildMenu());
    EXPECT_EQ(Checked(menu.get()), std::vector<wxString>{wxString::FromUTF8("日本語")});
}

TEST_F(TitleWindowTest, ChoosingALanguageTellsTheTopWindowEvenWhenItIsCurrent) {
    title_->SetCurrentLanguage(89);
    Choose(89);
    // A count of 1 also shows that SetCurrentLanguage alone sent nothing.
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(language_, 89);
    // The event carries the id of the frame, 2000, not that of the title, 2001.
    EXPECT_EQ(eventId_, 2000);
    Choose(112);
    EXPECT_EQ(changes_, 2);
    EXPECT_EQ(language_, 112);
    EXPECT_EQ(title_->GetCurrentLanguage(), 112);
}

TEST_F(TitleWindowTest, DoubleClickLeavesTheFrameAsItIs) {
    const wxRect before = frame_->GetRect();
    wxUIActionSimulator input;
    // The point lies on the bare strip, well left of the first button at x = 708.
    input.MouseMove(title_->ClientToScreen(wxPoint(30, 10)));
    Pump();
    input.MouseDblClick();
    Pump();
    EXPECT_EQ(frame_->GetRect(), before);
    EXPECT_FALSE(frame_->IsMaximized());
}

TEST_F(TitleWindowTest, LanguageChosenInTheRealMenuReachesTheTopWindow) {
    // Starts from another language than the one picked, so that 89 at the end can only come from
    // the menu.
    title_->SetCurrentLanguage(58);
    wxUIActionSimulator input;
    const wxRect settings = title_->GetSettingsButton()->GetScreenRect();
    input.MouseMove(settings.GetPosition() + wxPoint(settings.width / 2, settings.height / 2));
    Pump();
    // The menu runs its own loop once open; the keys are typed from inside it: Open a
    // backup folder, Help, Language, open the list (its first entry), then down to Deutsch.
    wxTimer keys;
    // `input` is captured by reference; it is declared before the timer and so outlives it.
    keys.Bind(wxEVT_TIMER, [&input](wxTimerEvent&) {
        // The separator takes no selection: three downs stop at items 0, 2 and 3. Right selects
        // the first language, and two more downs reach the third.
        for (int key : {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RIGHT, WXK_DOWN, WXK_DOWN, WXK_RETURN}) {
            input.Char(key);
            Pump(100);
        }
    });
    // Started before the click, because the open menu may hold the Pump below until it closes; the
    // delay gives the menu time to appear before the first key.
    keys.StartOnce(500);
    input.MouseClick();
    Pump(2500);
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(language_, 89);
    EXPECT_EQ(title_->GetCurrentLanguage(), 89);
}

}  // namespace
