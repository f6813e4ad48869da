// The toolbar: its buttons kept inside its right edge whatever their labels, and the
// heading's product line.
#include <string>

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>

#include "common/paths.h"
#include "common/skin.h"
#include "gui_test_util.h"
#include "window/base/sk_bottom_word_button.h"
#include "window/base/sk_toolbar.h"

using gui_test::Pump;

namespace {

class ToolbarTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { LoadSkin(GetSkinFilePath()); }

    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "toolbar", wxPoint(50, 50), wxSize(900, 200));
        host_ = new wxPanel(frame_);
        frame_->Show();
    }
    void TearDown() override {
        frame_->Destroy();
        Pump(50);
    }

    SkToolbar* MakeToolbar(int width) {
        SkToolbar* toolbar = new SkToolbar;
        EXPECT_TRUE(toolbar->Create(new wxBitmap(gui_test::GradientBitmap(width, 80)), host_, 2003,
                                    wxPoint(0, 20)));
        Pump();
        return toolbar;
    }

    // The row ends 2 pixels inside the toolbar, the buttons side by side on one line.
    static void ExpectRightAligned(SkToolbar* toolbar) {
        const wxRect home = toolbar->GetHomeButton()->GetRect();
        const wxRect help = toolbar->GetHelpButton()->GetRect();
        EXPECT_EQ(help.GetRight() + 1, toolbar->GetSize().GetWidth() - 2);
        EXPECT_EQ(home.GetRight() + 1, help.GetLeft());
        EXPECT_EQ(home.GetTop(), help.GetTop());
    }

    wxFrame* frame_ = nullptr;
    wxPanel* host_ = nullptr;
};

TEST_F(ToolbarTest, ButtonsThatWouldPassTheEdgeEndTwoPixelsInsideIt) {
    // The skin places the first button further right than this toolbar is wide.
    SkToolbar* toolbar = MakeToolbar(600);
    EXPECT_EQ(toolbar->GetSize(), wxSize(600, 80));
    ExpectRightAligned(toolbar);
    EXPECT_EQ(toolbar->GetHomeButton()->GetText(), "Home");
    EXPECT_EQ(toolbar->GetHelpButton()->GetText(), "Help");
}

TEST_F(ToolbarTest, LongLabelRealignsTheRow) {
    SkToolbar* toolbar = MakeToolbar(864);
    const int before = toolbar->GetHelpButton()->GetSize().GetWidth();
    toolbar->GetHelpButton()->SetText("A much longer label than before",
                                      wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    Pump();
    ASSERT_GT(toolbar->GetHelpButton()->GetSize().GetWidth(), before);
    ExpectRightAligned(toolbar);
}

struct HeadingCase {
    const char* name;
    const char* product;
    const char* line;
};

class HeadingTest : public testing::TestWithParam<HeadingCase> {};

TEST_P(HeadingTest, ProductLineDropsTheMakerName) {
    EXPECT_EQ(ToolbarProductLine("Velmora", GetParam().product), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HeadingTest,
    testing::Values(HeadingCase{"MakerFirst", "Velmora+Backup+Harvest", "Backup Harvest"},
                    HeadingCase{"MakerAndSpace", "Velmora Backup Harvest", "Backup Harvest"},
                    HeadingCase{"WithoutMaker", "Other+Tool", "Other Tool"}),
    [](const testing::TestParamInfo<HeadingCase>& row) { return std::string(row.param.name); });

}  // namespace
