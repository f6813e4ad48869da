// The icon-and-text cell.
#include "window/base/sk_pdf_item_grid_cell_renderer.h"

#include <wx/dc.h>

#include "common/image_util.h"

namespace {

// Space on either side of the icon.
const int kIconMargin = 4;

}  // namespace

SkPdfItemGridCellRenderer::SkPdfItemGridCellRenderer()
    : unlocked_icon_(ImageUtil::LoadSkinBitmap("image/base/lock.png")),
      locked_icon_(ImageUtil::LoadSkinBitmap("image/base/locked.png")),
      icon_kind_(kIconUnlocked) {}

SkPdfItemGridCellRenderer::~SkPdfItemGridCellRenderer() {
    delete unlocked_icon_;
    delete locked_icon_;
}

wxGridCellRenderer* SkPdfItemGridCellRenderer::Clone() const {
    SkPdfItemGridCellRenderer* copy = new SkPdfItemGridCellRenderer;
    copy->icon_kind_ = icon_kind_;
    copy->text_ = text_;
    return copy;
}

void SkPdfItemGridCellRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc,
                                     const wxRect& rect, int row, int col, bool isSelected) {
    wxGridCellStringRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    // Both icons are placed by the closed padlock's size, so the texts line up whatever
    // icon a row shows.
    const wxSize icon = locked_icon_ != nullptr ? locked_icon_->GetSize() : wxSize(0, 0);
    const int y0 = (rect.height - icon.y) / 2;
    const wxBitmap* shown = icon_kind_ == kIconUnlocked ? unlocked_icon_
                            : icon_kind_ == kIconLocked ? locked_icon_
                                                        : nullptr;
    if (shown != nullptr && shown->IsOk()) {
        dc.DrawBitmap(*shown, rect.x + kIconMargin, rect.y + y0, true);
    }
    if (!text_.empty()) {
        SetTextColoursAndFont(grid, attr, dc, isSelected);
        const int height = dc.GetTextExtent(text_).y;
        wxDCClipper clip(dc, rect);
        dc.DrawText(text_, rect.x + icon.x + 2 * kIconMargin, rect.y + (rect.height - height) / 2);
    }
}
