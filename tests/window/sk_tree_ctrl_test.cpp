// The kind tree's image list: eleven icons of the requested size, rebuilt on demand.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/imaglist.h>

#include "common/image_util.h"
#include "window/base/sk_tree_ctrl.h"

namespace {

class TreeTest : public testing::Test {
  protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "tree", wxPoint(100, 100), wxSize(300, 300));
        tree_ =
            new SkTreeCtrl(frame_, 2, wxPoint(0, 0), wxSize(200, 280),
                           wxBORDER_NONE | wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT | wxTR_HAS_BUTTONS);
    }
    void TearDown() override { frame_->Destroy(); }

    static void ExpectImages(wxImageList* images, int size) {
        ASSERT_NE(images, nullptr);
        ASSERT_EQ(images->GetImageCount(), 11);
        for (int i = 0; i < 11; ++i) {
            EXPECT_EQ(images->GetBitmap(i).GetSize(), wxSize(size, size)) << "image " << i;
        }
    }

    wxFrame* frame_ = nullptr;
    SkTreeCtrl* tree_ = nullptr;
};

TEST_F(TreeTest, CreatesElevenKindIconsOfSixteenPixels) {
    ExpectImages(tree_->GetImageList(), 16);
    // In KindCode order: the third image is the messages icon, scaled.
    const wxImage messages = ImageUtil::LoadSkinImage("image/content/messages.png");
    ASSERT_TRUE(messages.IsOk()) << "the build tree has no theme archive";
    const wxImage expected = messages.Scale(16, 16, wxIMAGE_QUALITY_NORMAL);
    const wxImage shown = tree_->GetImageList()->GetBitmap(2).ConvertToImage();
    EXPECT_EQ(shown.GetRed(8, 8), expected.GetRed(8, 8));
    EXPECT_EQ(shown.GetGreen(8, 8), expected.GetGreen(8, 8));
    EXPECT_EQ(shown.GetBlue(8, 8), expected.GetBlue(8, 8));
}

TEST_F(TreeTest, RebuildsAtTheLastSizeAndRemovesTheList) {
    tree_->CreateImageList(24);
    ExpectImages(tree_->GetImageList(), 24);
    tree_->CreateImageList(0);
    ExpectImages(tree_->GetImageList(), 24);
    tree_->CreateImageList(-1);
    EXPECT_EQ(tree_->GetImageList(), nullptr);
}

}  // namespace
