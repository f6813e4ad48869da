// Dragging borderless windows with the real pointer: the About dialog by its background,
// the main frame by its title strip.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include "gui_test_util.h"
#include "window/frame/about_dialog.h"
#include "window/frame/title_window.h"

using gui_test::Pump;

namespace {

struct Dragged {
    // The window that should move and the one that is grabbed.
    wxWindow* moved;
    wxWindow* handle;
};

struct DragCase {
    const char* name;
    std::function<Dragged(wxFrame* frame)> make;
};

void PrintTo(const DragCase& value, std::ostream* out) {
    *out << value.name;
}

const DragCase kDragCases[] = {
    {"AboutDialog",
     [](wxFrame* frame) {
         AboutDialog* dialog = new AboutDialog;
         dialog->Create(new wxBitmap(gui_test::GradientBitmap(400, 300)), frame, wxID_ANY, "About",
                        wxDefaultPosition, wxSize(400, 300), wxBORDER_NONE | wxFRAME_SHAPED);
         dialog->Move(300, 200);
         dialog->Show();
         return Dragged{dialog, dialog};
     }},
    {"MainFrameByTitle",
     [](wxFrame* frame) {
         wxPanel* panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(600, 400));
         TitleWindow* title = new TitleWindow;
         title->Create(new wxBitmap(gui_test::GradientBitmap(600, 28)), panel, 2001, wxPoint(0, 0));
         return Dragged{frame, title};
     }},
};

class DragTest : public testing::TestWithParam<DragCase> {
  protected:
    void SetUp() override {
        frame_ =
            new wxFrame(nullptr, 2000, "main", wxPoint(100, 100), wxSize(600, 400), wxBORDER_NONE);
        wxTheApp->SetTopWindow(frame_);
        frame_->Show();
        dragged_ = GetParam().make(frame_);
        input_.MouseMove(5, 5);
        Pump();
    }
    void TearDown() override {
        if (dragged_.moved != frame_) {
            dragged_.moved->Destroy();
        }
        wxTheApp->SetTopWindow(nullptr);
        frame_->Destroy();
        Pump(50);
    }

    wxFrame* frame_ = nullptr;
    Dragged dragged_{};
    wxUIActionSimulator input_;
};

TEST_P(DragTest, GrabbedPlaceStaysUnderThePointer) {
    const wxPoint start = dragged_.moved->GetPosition();
    const wxPoint grab = start + wxPoint(30, 10);
    input_.MouseMove(grab);
    Pump();
    input_.MouseDown();
    Pump();
    for (int step = 1; step <= 4; ++step) {
        input_.MouseMove(grab + wxPoint(15 * step, 10 * step));
        Pump(80);
        EXPECT_EQ(dragged_.moved->GetPosition(), start + wxPoint(15 * step, 10 * step))
            << "step " << step;
    }
    // One jump far beyond the window: the captured mouse still drags it.
    input_.MouseMove(grab + wxPoint(250, 150));
    Pump();
    EXPECT_EQ(dragged_.moved->GetPosition(), start + wxPoint(250, 150));
    input_.MouseUp();
    Pump();
    EXPECT_FALSE(dragged_.handle->HasCapture());

    // With the button up the window stays where it is.
    input_.MouseMove(grab + wxPoint(260, 170));
    Pump();
    EXPECT_EQ(dragged_.moved->GetPosition(), start + wxPoint(250, 150));
}

TEST_P(DragTest, ReleaseWithoutPressReleasesNothing) {
    const wxPoint start = dragged_.moved->GetPosition();
    input_.MouseMove(start + wxPoint(30, 10));
    Pump();
    input_.MouseUp();
    Pump();
    EXPECT_FALSE(dragged_.handle->HasCapture());
    EXPECT_EQ(dragged_.moved->GetPosition(), start);
}

INSTANTIATE_TEST_SUITE_P(Windows, DragTest, testing::ValuesIn(kDragCases),
                         [](const testing::TestParamInfo<DragCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
