// The skinned buttons under real pointer input: the click state machine, the disabled
// face, the growth of a word button with its label, the background crop, and the layout
// of the icon button.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>

#include "gui_test_util.h"
#include "window/base/sk_bitmap_button.h"
#include "window/base/sk_bottom_word_button.h"
#include "window/base/sk_word_button.h"

using gui_test::GrabScreen;
using gui_test::PixelAt;
using gui_test::Pump;

namespace {

const int kCap = 5;
const int kCentre = 4;
const int kFaceHeight = 30;
// A row of the face below the label, where only the face shows.
const int kFaceRow = kFaceHeight - 3;

// A word-button look: red left cap, centre of the given colour, blue right cap.
wxBitmap Look(const wxColour& centre) {
    wxImage image(2 * kCap + kCentre, kFaceHeight);
    image.SetRGB(wxRect(0, 0, kCap, kFaceHeight), 255, 0, 0);
    image.SetRGB(wxRect(kCap, 0, kCentre, kFaceHeight), centre.Red(), centre.Green(),
                 centre.Blue());
    image.SetRGB(wxRect(kCap + kCentre, 0, kCap, kFaceHeight), 0, 0, 255);
    return wxBitmap(image);
}

const wxColour kNormalCentre(0, 200, 0);
const wxColour kCurrentCentre(255, 255, 0);
const wxColour kPressedCentre(255, 0, 255);

wxFont LabelFont() {
    return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
}

// Exposes the cached background of a word button.
class CropProbe : public SkWordButton {
  public:
    using SkWordButton::background_;
    using SkWordButton::background_rect_;
};

class IconProbe : public SkBottomWordButton {
  public:
    using SkBottomWordButton::text_x_;
    using SkBottomWordButton::text_y_;
};

class ButtonTest : public testing::Test {
  protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "buttons", wxPoint(100, 100), wxSize(400, 200));
        // A frame lays its only child over its whole client area; the panel takes that
        // place and the buttons keep theirs.
        host_ = new wxPanel(frame_);
        host_->SetBackgroundColour(*wxWHITE);
        frame_->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
            ++clicks_;
            clicked_ = event.GetEventObject();
        });
        frame_->Show();
        // Each test starts with the pointer away from its windows.
        input_.MouseMove(10, 10);
        Pump();
    }
    void TearDown() override {
        frame_->Destroy();
        Pump(50);
    }

    SkWordButton* MakeWordButton(const wxString& label, const wxPoint& pos = wxPoint(50, 50)) {
        SkWordButton* button = new SkWordButton;
        button->Create(host_, 7, pos);
        button->SetBitmaps(Look(kNormalCentre), kCap, kCentre, Look(kCurrentCentre),
                           Look(kPressedCentre));
        button->SetForegroundColour(*wxBLACK);
        button->SetText(label, LabelFont());
        return button;
    }

    SkBitmapButton* MakeBitmapButton(bool withCurrent) {
        SkBitmapButton* button = new SkBitmapButton;
        button->Create(host_, 8, wxPoint(50, 50), wxSize(30, kFaceHeight));
        button->SetNormalBitmap(new wxBitmap(gui_test::SolidBitmap(30, kFaceHeight, kNormalCentre)))
            ->SetPressedBitmap(
                new wxBitmap(gui_test::SolidBitmap(30, kFaceHeight, kPressedCentre)));
        if (withCurrent) {
            button->SetCurrentBitmap(
                new wxBitmap(gui_test::SolidBitmap(30, kFaceHeight, kCurrentCentre)));
        }
        button->SetBackgroundBitmap(gui_test::SolidBitmap(30, kFaceHeight, *wxWHITE));
        return button;
    }

    // The colour on the screen at a point of the window.
    static wxColour ScreenColour(wxWindow* window, int x, int y) {
        const wxPoint at = window->GetScreenPosition() + wxPoint(x, y);
        return PixelAt(GrabScreen(wxRect(at, wxSize(1, 1))), 0, 0);
    }

    wxFrame* frame_ = nullptr;
    wxPanel* host_ = nullptr;
    wxUIActionSimulator input_;
    int clicks_ = 0;
    wxObject* clicked_ = nullptr;
};

// What the pointer does, step by step.
enum class Step { kMoveInside, kMoveOutside, kDown, kUp, kDoubleClick };

struct ClickCase {
    const char* name;
    std::vector<Step> steps;
    int clicks;
};

const ClickCase kClickCases[] = {
    {"PressLeaveReleaseOutside",
     {Step::kMoveInside, Step::kDown, Step::kMoveOutside, Step::kUp},
     0},
    {"PressLeaveComeBackRelease",
     {Step::kMoveInside, Step::kDown, Step::kMoveOutside, Step::kMoveInside, Step::kUp},
     0},
    {"PressReleaseInside", {Step::kMoveInside, Step::kDown, Step::kUp}, 1},
    {"DoubleClick", {Step::kMoveInside, Step::kDoubleClick}, 2},
};

enum class Kind { kWord, kBitmap };

class ClickTest : public ButtonTest,
                  public testing::WithParamInterface<std::tuple<Kind, ClickCase>> {};

TEST_P(ClickTest, SendsClicksOnlyForPressAndReleaseInside) {
    const Kind kind = std::get<0>(GetParam());
    const ClickCase& clickCase = std::get<1>(GetParam());
    wxWindow* button = kind == Kind::kWord ? static_cast<wxWindow*>(MakeWordButton("Start Scan"))
                                           : static_cast<wxWindow*>(MakeBitmapButton(true));
    Pump();
    const wxRect rect = button->GetScreenRect();
    for (Step step : clickCase.steps) {
        switch (step) {
            case Step::kMoveInside:
                input_.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
                break;
            case Step::kMoveOutside:
                input_.MouseMove(rect.GetPosition() + wxPoint(rect.width + 60, 40));
                break;
            case Step::kDown:
                input_.MouseDown();
                break;
            case Step::kUp:
                input_.MouseUp();
                break;
            case Step::kDoubleClick:
                input_.MouseDblClick();
                break;
        }
        Pump();
    }
    EXPECT_EQ(clicks_, clickCase.clicks);
    if (clickCase.clicks > 0) {
        EXPECT_EQ(clicked_, button);
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, ClickTest,
                         testing::Combine(testing::Values(Kind::kWord, Kind::kBitmap),
                                          testing::ValuesIn(kClickCases)),
                         [](const testing::TestParamInfo<ClickTest::ParamType>& row) {
                             return std::string(std::get<0>(row.param) == Kind::kWord ? "Word"
                                                                                      : "Bitmap") +
                                    std::get<1>(row.param).name;
                         });

TEST_F(ButtonTest, HoverAndPressShowTheirFaces) {
    SkWordButton* button = MakeWordButton("Start Scan");
    Pump();
    const int x = kCap + 1;
    EXPECT_EQ(ScreenColour(button, x, kFaceRow), kNormalCentre);
    const wxRect rect = button->GetScreenRect();
    gui_test::MoveTo(input_, rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    EXPECT_EQ(button->GetState(), kSkButtonCurrent);
    EXPECT_EQ(ScreenColour(button, x, kFaceRow), kCurrentCentre);
    input_.MouseDown();
    Pump();
    EXPECT_EQ(ScreenColour(button, x, kFaceRow), kPressedCentre);
    input_.MouseUp();
    Pump();
    EXPECT_EQ(button->GetState(), kSkButtonReleased);
    EXPECT_EQ(ScreenColour(button, x, kFaceRow), kNormalCentre);
}

TEST_F(ButtonTest, DisabledFaceIsGreyAndEnablingShowsTheNormalFaceUnderThePointer) {
    SkWordButton* button = MakeWordButton("Start Scan");
    Pump();
    const wxRect rect = button->GetScreenRect();
    const wxPoint inside = rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
    const int x = kCap + 1;

    button->Disable();
    gui_test::MoveTo(input_, inside);
    EXPECT_EQ(button->GetState(), kSkButtonDisabled);
    const wxImage greyed = Look(kNormalCentre).ConvertToImage().ConvertToDisabled(100);
    EXPECT_EQ(ScreenColour(button, x, kFaceRow), PixelAt(greyed, x, kFaceRow));
    EXPECT_NE(ScreenColour(button, x, kFaceRow), kNormalCentre);
    input_.MouseClick();
    Pump();
    EXPECT_EQ(clicks_, 0) << "a disabled button sends nothing";

    button->Enable();
    Pump();
    EXPECT_EQ(button->GetState(), kSkButtonNormal);
    EXPECT_EQ(ScreenColour(button, x, kFaceRow), kNormalCentre);

    gui_test::MoveTo(input_, inside + wxPoint(rect.width + 40, 0));
    gui_test::MoveTo(input_, inside);
    EXPECT_EQ(button->GetState(), kSkButtonCurrent);
    EXPECT_EQ(ScreenColour(button, x, kFaceRow), kCurrentCentre);
}

TEST_F(ButtonTest, BitmapButtonWithoutHoverPictureShowsARedFrame) {
    SkBitmapButton* button = MakeBitmapButton(false);
    Pump();
    const wxRect rect = button->GetScreenRect();
    gui_test::MoveTo(input_, rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    EXPECT_EQ(ScreenColour(button, 0, 0), *wxRED);
    EXPECT_EQ(ScreenColour(button, rect.width - 1, rect.height / 2), *wxRED);
    EXPECT_EQ(ScreenColour(button, rect.width / 2, rect.height / 2), *wxWHITE)
        << "only the background inside the frame";
}

TEST_F(ButtonTest, LongerLabelWidensByExactlyTheTextWidthDifference) {
    SkWordButton* button = MakeWordButton("Scan");
    const int before = button->GetSize().GetWidth();
    EXPECT_EQ(before, 2 * kCap + button->GetTextExtent("Scan").x);
    button->SetText("Start the Scan now", LabelFont());
    Pump();
    const int after = button->GetSize().GetWidth();
    EXPECT_EQ(after - before,
              button->GetTextExtent("Start the Scan now").x - button->GetTextExtent("Scan").x);
    EXPECT_EQ(button->GetSize().GetHeight(), kFaceHeight);
    EXPECT_EQ(button->GetBestSize(), button->GetSize());
    // The caps keep their width: red up to the cap's edge, blue from the right cap on.
    EXPECT_EQ(ScreenColour(button, kCap - 1, kFaceRow), *wxRED);
    EXPECT_EQ(ScreenColour(button, kCap, kFaceRow), kNormalCentre);
    EXPECT_EQ(ScreenColour(button, after - kCap, kFaceRow), *wxBLUE);
    EXPECT_EQ(ScreenColour(button, after - kCap - 1, kFaceRow), kNormalCentre);
}

TEST_F(ButtonTest, EmptyLabelJoinsTheCaps) {
    SkWordButton* button = MakeWordButton("");
    EXPECT_EQ(button->GetSize(), wxSize(2 * kCap, kFaceHeight));
}

TEST_F(ButtonTest, BackgroundCropIsClippedAtThePictureAndCutAgainOnlyAfterAMove) {
    const wxBitmap background = gui_test::GradientBitmap(120, 60);
    CropProbe* button = new CropProbe;
    button->Create(host_, wxID_ANY, wxPoint(100, 40));
    button->SetBitmaps(Look(kNormalCentre), kCap, kCentre, wxNullBitmap, wxNullBitmap);
    button->SetBackground(background, kSkBackgroundCrop);
    button->SetText("Scan", LabelFont());
    button->Refresh();
    Pump();
    ASSERT_GT(button->GetSize().GetWidth(), 20);
    EXPECT_EQ(button->background_rect_, button->GetRect());
    ASSERT_TRUE(button->background_[1].IsOk());
    EXPECT_EQ(button->background_[1].GetSize(), wxSize(20, 20)) << "clipped to 120 x 60";
    wxImage crop = button->background_[1].ConvertToImage();
    EXPECT_EQ(PixelAt(crop, 0, 0), wxColour(100, 40, 0x80));

    const wxObjectRefData* cached = button->background_[1].GetRefData();
    button->Refresh();
    button->Update();
    Pump();
    EXPECT_EQ(button->background_[1].GetRefData(), cached) << "a repaint in place reuses it";

    button->Move(10, 10);
    button->Refresh();
    Pump();
    EXPECT_EQ(button->background_rect_, button->GetRect());
    EXPECT_NE(button->background_[1].GetRefData(), cached);
    EXPECT_EQ(button->background_[1].GetSize(), button->GetSize());
    crop = button->background_[1].ConvertToImage();
    EXPECT_EQ(PixelAt(crop, 0, 0), wxColour(10, 10, 0x80));
    EXPECT_EQ(PixelAt(crop, 7, 3), wxColour(17, 13, 0x80));
}

struct IconCase {
    const char* name;
    const char* label;
};

class IconButtonTest : public ButtonTest, public testing::WithParamInterface<IconCase> {};

TEST_P(IconButtonTest, LabelSitsCentredUnderTheIcon) {
    const int icon = 32;
    const int gap = 3;
    IconProbe* button = new IconProbe;
    button->Create(host_, wxID_ANY, wxPoint(20, 20));
    button->SetBitmaps(gui_test::SolidBitmap(icon, icon, *wxRED), 0, 0, wxNullBitmap, wxNullBitmap);
    button->SetIconGap(gap);
    button->SetText(GetParam().label, LabelFont());
    const wxSize text = button->GetTextExtent(GetParam().label);
    EXPECT_EQ(button->text_y_, icon + gap);
    EXPECT_EQ(button->text_x_, text.x < icon ? (icon - text.x) / 2 : 0);
    EXPECT_EQ(button->GetSize(), wxSize(std::max(icon, text.x), icon + gap + text.y + 4));
    Pump();
    // The icon is centred over the canvas.
    const int iconLeft = (button->GetSize().x - icon) / 2;
    EXPECT_EQ(ScreenColour(button, iconLeft, 1), *wxRED);
    EXPECT_EQ(ScreenColour(button, iconLeft + icon - 1, 1), *wxRED);
}

INSTANTIATE_TEST_SUITE_P(Labels, IconButtonTest,
                         testing::Values(IconCase{"ShortLabel", "Go"},
                                         IconCase{"LongLabel", "A label wider than its icon"}),
                         [](const testing::TestParamInfo<IconCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
