// The two owner-drawn cells, drawn into a picture: the check-box cell's toggle and blue
// frame, the icon cell's icons, and both kept inside their cell.
#include <memory>

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "gui_test_util.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_pdf_item_grid_cell_renderer.h"
#include "window/base/sk_photo_check_cell_render.h"

using gui_test::PixelAt;

namespace {

const wxRect kCell(0, 0, 120, 150);

class RendererTest : public testing::Test {
  protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "cells", wxPoint(100, 100), wxSize(300, 300));
        grid_ = new PelGrid;
        grid_->Create(frame_, wxID_ANY);
        grid_->CreateGrid(1, 1);
        grid_->SetDefaultCellBackgroundColour(*wxWHITE);
        grid_->SetDefaultCellTextColour(*wxBLACK);
    }
    void TearDown() override { frame_->Destroy(); }

    // The renderer's drawing of cell (0, 0) at `cell`, in a white picture 200 wide.
    wxImage Draw(wxGridCellRenderer& renderer, const wxRect& cell = kCell) {
        wxBitmap picture(200, cell.GetBottom() + 10);
        {
            wxMemoryDC dc(picture);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            wxGridCellAttr* attr = grid_->GetOrCreateCellAttr(0, 0);
            renderer.Draw(*grid_, *attr, dc, cell, 0, 0, false);
            attr->DecRef();
        }
        return picture.ConvertToImage();
    }

    // Whether any pixel right of the cell was drawn on.
    static bool DrawnRightOf(const wxImage& image, const wxRect& cell) {
        for (int y = 0; y < image.GetHeight(); ++y) {
            for (int x = cell.GetRight() + 1; x < image.GetWidth(); ++x) {
                if (PixelAt(image, x, y) != *wxWHITE) {
                    return true;
                }
            }
        }
        return false;
    }

    wxFrame* frame_ = nullptr;
    PelGrid* grid_ = nullptr;
};

TEST_F(RendererTest, ToggleTwiceRestoresTheState) {
    SkPhotoCheckCellRender renderer;
    EXPECT_FALSE(renderer.IsChecked());
    renderer.Toggle();
    EXPECT_TRUE(renderer.IsChecked());
    renderer.Toggle();
    EXPECT_FALSE(renderer.IsChecked());
    renderer.SetChecked(true);
    std::unique_ptr<wxGridCellRenderer> copy(renderer.Clone());
    EXPECT_FALSE(static_cast<SkPhotoCheckCellRender*>(copy.get())->IsChecked())
        << "a clone starts new";
}

TEST_F(RendererTest, TickedPhotoTileHasABlueFrameOnePixelInside) {
    SkPhotoCheckCellRender tile;
    tile.SetChecked(true);
    wxImage image = Draw(tile);
    // The middle of each side.
    EXPECT_EQ(PixelAt(image, 60, 1), *wxBLUE);
    EXPECT_EQ(PixelAt(image, 60, kCell.height - 2), *wxBLUE);
    EXPECT_EQ(PixelAt(image, 1, 75), *wxBLUE);
    EXPECT_EQ(PixelAt(image, kCell.width - 2, 75), *wxBLUE);
    EXPECT_NE(PixelAt(image, 60, 0), *wxBLUE) << "inside the border, not on it";
    EXPECT_NE(PixelAt(image, 60, 2), *wxBLUE) << "one pixel wide";

    tile.Toggle();
    image = Draw(tile);
    EXPECT_NE(PixelAt(image, 60, 1), *wxBLUE) << "an unticked tile has no frame";
}

TEST_F(RendererTest, TickedTextRowHasNoFrame) {
    SkPhotoCheckCellRender row;
    row.CentreCheckBox();
    row.SetChecked(true);
    const wxImage image = Draw(row, wxRect(0, 0, 120, 24));
    EXPECT_NE(PixelAt(image, 1, 1), *wxBLUE);
    EXPECT_NE(PixelAt(image, 60, 1), *wxBLUE);
}

TEST_F(RendererTest, BestSizeIsTheCheckBoxSize) {
    SkPhotoCheckCellRender renderer;
    renderer.SetText("a caption of some length");
    wxMemoryDC dc;
    wxGridCellAttr* attr = grid_->GetOrCreateCellAttr(0, 0);
    const wxSize best = renderer.GetBestSize(*grid_, *attr, dc, 0, 0);
    attr->DecRef();
    EXPECT_EQ(best, SkPhotoCheckCellRender::CheckBoxSize(grid_));
    EXPECT_GT(best.GetWidth(), 0);
}

TEST_F(RendererTest, LongCaptionsStayInsideTheCell) {
    const wxRect narrow(0, 0, 60, 24);
    const wxString caption = "a caption far longer than the cell is wide";
    SkPhotoCheckCellRender check;
    check.CentreCheckBox();
    check.SetText(caption);
    EXPECT_FALSE(DrawnRightOf(Draw(check, narrow), narrow));

    SkPdfItemGridCellRenderer named;
    named.SetText(caption);
    EXPECT_FALSE(DrawnRightOf(Draw(named, narrow), narrow));
}

TEST_F(RendererTest, IconCellDrawsTheIconOfItsKind) {
    const wxRect cell(0, 0, 150, 30);
    // Somewhere in the icon's place the picture differs from the plain cell.
    auto iconShown = [&](int kind) {
        SkPdfItemGridCellRenderer renderer;
        renderer.SetIconKind(kind);
        const wxImage image = Draw(renderer, cell);
        for (int y = 0; y < cell.height; ++y) {
            for (int x = 4; x < 24; ++x) {
                if (PixelAt(image, x, y) != *wxWHITE) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(iconShown(SkPdfItemGridCellRenderer::kIconUnlocked));
    EXPECT_TRUE(iconShown(SkPdfItemGridCellRenderer::kIconLocked));
    EXPECT_FALSE(iconShown(2));
}

}  // namespace
