// The static text, picture and link on a painted window: each shows the piece of its
// parent's background under it, follows a move, and is clipped at the picture's edge.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "gui_test_util.h"
#include "window/base/msw/sk_hyperlink_ctrl.h"
#include "window/base/msw/sk_static_bitmap.h"
#include "window/base/msw/sk_static_text.h"

using gui_test::GrabScreen;
using gui_test::PixelAt;
using gui_test::Pump;

namespace {

// Expose the cached piece of each control.
class TextProbe : public SkStaticText {
  public:
    using SkStaticText::crop_;
};
class BitmapProbe : public SkStaticBitmap {
  public:
    using SkStaticBitmap::crop_;
};
class LinkProbe : public SkHyperLinkCtrl {
  public:
    using SkHyperLinkCtrl::crop_;
};

// A picture with a transparent middle and nothing else: all of it shows the parent.
wxBitmap ClearPicture(int size) {
    wxImage image(size, size);
    image.InitAlpha();
    memset(image.GetAlpha(), 0, static_cast<size_t>(size) * size);
    return wxBitmap(image);
}

// The colour of the gradient background at a point of the parent.
wxColour BackgroundAt(const wxPoint& at) {
    return wxColour(static_cast<unsigned char>(at.x & 0xff),
                    static_cast<unsigned char>(at.y & 0xff), 0x80);
}

struct Made {
    wxWindow* window;
    std::function<wxBitmap()> crop;
};

struct ControlCase {
    const char* name;
    std::function<Made(wxWindow* parent, const wxBitmap* background, const wxPoint& at)> make;
};

void PrintTo(const ControlCase& value, std::ostream* out) {
    *out << value.name;
}

const ControlCase kControls[] = {
    {"Text",
     [](wxWindow* parent, const wxBitmap* background, const wxPoint& at) {
         TextProbe* text = new TextProbe;
         text->Create(parent, wxID_ANY, "Ab", at, wxSize(40, 24), wxST_NO_AUTORESIZE);
         text->SetBackgroundBitmap(background);
         return Made{text, [text] { return text->crop_; }};
     }},
    {"Bitmap",
     [](wxWindow* parent, const wxBitmap* background, const wxPoint& at) {
         BitmapProbe* bitmap = new BitmapProbe;
         bitmap->Create(parent, wxID_ANY, ClearPicture(24), at);
         bitmap->SetBackgroundBitmap(background);
         return Made{bitmap, [bitmap] { return bitmap->crop_; }};
     }},
    {"Link",
     [](wxWindow* parent, const wxBitmap* background, const wxPoint& at) {
         LinkProbe* link = new LinkProbe;
         link->Create(parent, wxID_ANY, "Ab", "https://example.invalid/", at, wxSize(40, 24),
                      wxHL_CONTEXTMENU | wxBORDER_NONE | wxHL_ALIGN_LEFT);
         link->SetBackgroundBitmap(background);
         return Made{link, [link] { return link->crop_; }};
     }},
};

class StaticControlTest : public testing::TestWithParam<ControlCase> {
  protected:
    void SetUp() override {
        background_ = gui_test::GradientBitmap(200, 120);
        frame_ = new wxFrame(nullptr, wxID_ANY, "static", wxPoint(100, 100), wxSize(300, 200));
        host_ = new wxPanel(frame_);
        host_->SetBackgroundStyle(wxBG_STYLE_PAINT);
        host_->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(host_);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            dc.DrawBitmap(background_, 0, 0);
        });
        frame_->Show();
        Pump();
    }
    void TearDown() override {
        frame_->Destroy();
        Pump(50);
    }

    // The screen's colour at a point of the parent.
    wxColour ScreenAt(const wxPoint& at) {
        const wxPoint screen = host_->ClientToScreen(at);
        return PixelAt(GrabScreen(wxRect(screen, wxSize(1, 1))), 0, 0);
    }

    wxBitmap background_;
    wxFrame* frame_ = nullptr;
    wxPanel* host_ = nullptr;
};

TEST_P(StaticControlTest, ShowsTheBackgroundUnderItAndFollowsAMove) {
    const Made made = GetParam().make(host_, &background_, wxPoint(20, 30));
    Pump();
    // The bottom right corner holds no text or picture: there the crop shows.
    const wxRect rect = made.window->GetRect();
    const wxPoint corner(rect.GetRight(), rect.GetBottom());
    EXPECT_EQ(ScreenAt(corner), BackgroundAt(corner));
    EXPECT_EQ(made.crop().GetSize(), rect.GetSize());

    made.window->Move(23, 35);
    made.window->Refresh();
    Pump();
    const wxPoint moved(made.window->GetRect().GetRight(), made.window->GetRect().GetBottom());
    EXPECT_EQ(ScreenAt(moved), BackgroundAt(moved));
    EXPECT_EQ(PixelAt(made.crop().ConvertToImage(), 0, 0), BackgroundAt(wxPoint(23, 35)));
}

TEST_P(StaticControlTest, CropIsClippedAtThePictureEdge) {
    const Made made = GetParam().make(host_, &background_, wxPoint(190, 110));
    Pump();
    EXPECT_EQ(made.crop().GetSize(), wxSize(10, 10));
    EXPECT_EQ(ScreenAt(wxPoint(199, 119)), BackgroundAt(wxPoint(199, 119)));
}

INSTANTIATE_TEST_SUITE_P(Controls, StaticControlTest, testing::ValuesIn(kControls),
                         [](const testing::TestParamInfo<ControlCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(StaticControlTest, NewLabelOfTheSameSizeKeepsTheCrop) {
    TextProbe* text = new TextProbe;
    text->Create(host_, wxID_ANY, "Before", wxPoint(20, 30), wxSize(80, 24), wxST_NO_AUTORESIZE);
    text->SetBackgroundBitmap(&background_);
    Pump();
    ASSERT_TRUE(text->crop_.IsOk());
    const wxObjectRefData* cached = text->crop_.GetRefData();
    text->SetLabel("After");
    text->Refresh();
    Pump();
    EXPECT_EQ(text->crop_.GetRefData(), cached);
    EXPECT_EQ(text->GetForegroundColour(), *wxWHITE) << "white unless told otherwise";
}

}  // namespace
