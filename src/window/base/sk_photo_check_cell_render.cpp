// The check-box cell.
#include "window/base/sk_photo_check_cell_render.h"

#include <algorithm>

#include <wx/control.h>
#include <wx/dc.h>
#include <wx/renderer.h>

namespace {

wxSize g_check_box_size;

// The square a tile's thumbnail is centred in starts this far below the tile's top.
const int kPhotoOffset = 6;
const int kPhotoSquare = 100;
// Space between the square and the caption line, and below the last line.
const int kCaptionTop = kPhotoOffset + kPhotoSquare + 4;
const int kBottomGap = 6;
// Space between the check box and the caption.
const int kCaptionGap = 4;

}  // namespace

SkPhotoCheckCellRender::SkPhotoCheckCellRender()
    : photo_(nullptr), check_x_(2), check_y_(kCaptionTop), centre_check_(false), ticked_(0) {}

void SkPhotoCheckCellRender::SetDetails(const wxString& first, const wxString& second) {
    detail_[0] = StringUtil::ShownText(first);
    detail_[1] = StringUtil::ShownText(second);
}

wxPoint SkPhotoCheckCellRender::PhotoPlace(const wxRect& rect, const wxSize& photo) {
    return wxPoint(rect.x + (rect.width - photo.x) / 2,
                   rect.y + kPhotoOffset + std::max(0, (kPhotoSquare - photo.y) / 2));
}

int SkPhotoCheckCellRender::TileHeight(wxWindow* grid) {
    const int line = grid->GetCharHeight();
    return kCaptionTop + std::max(CheckBoxSize(grid).y, line) + 2 * line + kBottomGap;
}

wxGridCellRenderer* SkPhotoCheckCellRender::Clone() const {
    return new SkPhotoCheckCellRender;
}

wxSize SkPhotoCheckCellRender::CheckBoxSize(wxWindow* window) {
    if (g_check_box_size == wxSize()) {
        g_check_box_size = wxRendererNative::Get().GetCheckBoxSize(window);
    }
    return g_check_box_size;
}

wxSize SkPhotoCheckCellRender::GetBestSize(wxGrid& grid, wxGridCellAttr&, wxDC&, int, int) {
    return CheckBoxSize(&grid);
}

void SkPhotoCheckCellRender::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect,
                                  int row, int col, bool isSelected) {
    wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    const wxSize box = CheckBoxSize(&grid);
    const int boxX = rect.x + check_x_;
    const int boxY = centre_check_ ? rect.y + (rect.height - box.y) / 2 : rect.y + check_y_;
    const wxRect boxRect(boxX, boxY, box.x, box.y);
    if (ticked_ != 0 && !centre_check_) {
        // A chosen photo tile is framed as a whole.
        dc.SetPen(wxPen(*wxBLUE, 1));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(rect.x + 1, rect.y + 1, rect.width - 2, rect.height - 2);
    }
    wxRendererNative::Get().DrawCheckBox(&grid, dc, boxRect,
                                         ticked_ != 0 ? static_cast<int>(wxCONTROL_CHECKED) : 0);
    if (photo_ != nullptr && photo_->IsOk()) {
        if (centre_check_) {
            dc.DrawBitmap(*photo_, rect.x + kPhotoOffset, rect.y + kPhotoOffset, false);
        } else {
            dc.DrawBitmap(*photo_, PhotoPlace(rect, photo_->GetSize()), false);
        }
    }
    wxDCClipper clip(dc, rect);
    dc.SetTextForeground(isSelected ? grid.GetSelectionForeground() : attr.GetTextColour());
    const int textX = boxX + box.x + kCaptionGap;
    wxFont font = attr.GetFont();
    dc.SetFont(font);
    wxString caption = text_;
    const int room = rect.GetRight() - textX - 1;
    if (!centre_check_ && room > 0 && dc.GetTextExtent(caption).x > room) {
        // A tile's file name is worth seeing whole: a point or two smaller, then shortened in
        // the middle, which keeps the extension.
        for (int step = 0; step < 2 && dc.GetTextExtent(caption).x > room; ++step) {
            font.SetPointSize(font.GetPointSize() - 1);
            dc.SetFont(font);
        }
        caption = wxControl::Ellipsize(caption, dc, wxELLIPSIZE_MIDDLE, room);
    }
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(caption, textX, boxY);
    if (centre_check_) {
        return;
    }
    // The details in the grid's colour, a shade lighter than the caption.
    dc.SetFont(attr.GetFont());
    const int line = dc.GetCharHeight();
    int y = boxY + std::max(box.y, line);
    const wxColour colour = isSelected ? grid.GetSelectionForeground() : wxColour(90, 90, 90);
    dc.SetTextForeground(colour);
    for (const wxString& detail : detail_) {
        if (detail.empty()) {
            continue;
        }
        const wxString shown =
            wxControl::Ellipsize(detail, dc, wxELLIPSIZE_END, std::max(rect.width - 4, 1));
        const int width = dc.GetTextExtent(shown).x;
        dc.DrawText(shown, rect.x + (rect.width - width) / 2, y);
        y += line;
    }
}
