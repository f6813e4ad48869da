// The About dialog's layout on its background, and its two lines of text.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>

#include "common/paths.h"
#include "gui_test_util.h"
#include "window/base/msw/sk_hyperlink_ctrl.h"
#include "window/base/msw/sk_static_bitmap.h"
#include "window/base/msw/sk_static_text.h"
#include "window/base/sk_bitmap_button.h"
#include "window/frame/about_dialog.h"

using gui_test::Pump;

namespace {

class AboutDialogTest : public testing::Test {
  protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, 2000, "main", wxPoint(50, 50), wxSize(800, 600));
        frame_->Show();
        dialog_ = new AboutDialog;
        ASSERT_TRUE(dialog_->Create(new wxBitmap(gui_test::GradientBitmap(400, 300)), frame_,
                                    wxID_ANY, "About", wxDefaultPosition, wxSize(400, 300),
                                    wxBORDER_NONE | wxFRAME_SHAPED));
        dialog_->Show();
        Pump();
    }
    void TearDown() override {
        dialog_->Destroy();
        frame_->Destroy();
        Pump(50);
    }

    template <typename T>
    std::vector<T*> Children() {
        std::vector<T*> found;
        for (wxWindow* child : dialog_->GetChildren()) {
            if (T* typed = dynamic_cast<T*>(child)) {
                found.push_back(typed);
            }
        }
        return found;
    }

    wxFrame* frame_ = nullptr;
    AboutDialog* dialog_ = nullptr;
};

TEST_F(AboutDialogTest, OkButtonAndLogoSitWhereTheLayoutPutsThem) {
    EXPECT_EQ(dialog_->GetSize(), wxSize(400, 300));
    const wxRect ok = dialog_->GetOkButton()->GetRect();
    EXPECT_EQ(ok.GetRight() + 1, 400 - 20);
    EXPECT_EQ(ok.GetBottom() + 1, 300 - 40);
    EXPECT_EQ(dialog_->GetOkButton()->GetLabel(), "OK");

    const std::vector<SkStaticBitmap*> logos = Children<SkStaticBitmap>();
    ASSERT_EQ(logos.size(), 1u);
    EXPECT_EQ(logos[0]->GetRect(), wxRect(160, 36, 80, 80));
}

TEST_F(AboutDialogTest, TextLinesAreCentredAndBlack) {
    const std::vector<SkStaticText*> lines = Children<SkStaticText>();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->GetLabel(), GetApplicationTitle() + " 2.1.17");
    EXPECT_EQ(lines[0]->GetPosition().y, 120);
    EXPECT_TRUE(lines[1]->GetLabel().Contains(GetBuildYear() + " Velmora"));
    EXPECT_EQ(lines[1]->GetPosition().y, 150);
    for (SkStaticText* line : lines) {
        EXPECT_EQ(line->GetForegroundColour(), *wxBLACK);
        const int width = line->GetTextExtent(line->GetLabel()).GetWidth();
        EXPECT_EQ(line->GetPosition().x, (400 - width) / 2);
    }
    // No options in this test: no home page, so no link text is shown.
    const std::vector<SkHyperLinkCtrl*> links = Children<SkHyperLinkCtrl>();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_FALSE(links[0]->IsShown());
}

TEST_F(AboutDialogTest, RunsModalWithOnlyACloseButtonThatEndsIt) {
    const std::vector<SkBitmapButton*> buttons = Children<SkBitmapButton>();
    ASSERT_EQ(buttons.size(), 1u) << "a close button and no minimise button";
    EXPECT_EQ(buttons[0], dialog_->GetCloseButton());
    EXPECT_EQ(buttons[0]->GetId(), AboutDialogBase::kCloseButtonId);
    EXPECT_EQ(buttons[0]->GetRect().GetRight() + 1, 400 - 4);

    dialog_->Hide();
    // That the manager keeps it over the frame as a modal window is seen from outside, in
    // the start-up test under a window manager.
    bool modal = false;
    wxTimer click;
    click.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        modal = dialog_->IsModal();
        wxUIActionSimulator input;
        const wxRect close = dialog_->GetCloseButton()->GetScreenRect();
        input.MouseMove(close.GetPosition() + wxPoint(close.width / 2, close.height / 2));
        Pump(80);
        input.MouseClick();
    });
    click.StartOnce(300);
    dialog_->ShowModal();
    EXPECT_TRUE(modal);
    EXPECT_FALSE(dialog_->IsShown());
}

TEST_F(AboutDialogTest, CloseButtonEndsTheDialog) {
    wxCommandEvent close(wxEVT_BUTTON, AboutDialogBase::kCloseButtonId);
    dialog_->GetEventHandler()->ProcessEvent(close);
    Pump();
    EXPECT_FALSE(dialog_->IsShown());
}

}  // namespace
