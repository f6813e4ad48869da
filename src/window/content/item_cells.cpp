#include "window/content/item_cells.h"

#include <wx/dc.h>
#include <wx/renderer.h>

#include "window/base/sk_photo_check_cell_render.h"
#include "window/base/skin_value.h"
#include "window/content/item_table.h"

namespace harvest {

namespace {

const wxString kEllipsis = wxString::FromUTF8("\xE2\x80\xA6");

void PaintCell(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect,
               bool isSelected) {
    const bool active = grid.HasFocus();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(isSelected ? SelectionBackground(active) : attr.GetBackgroundColour()));
    dc.DrawRectangle(rect);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(isSelected ? SelectionForeground(active) : attr.GetTextColour());
    dc.SetFont(attr.GetFont());
}

void DrawFitted(wxGrid& grid, wxDC& dc, const wxRect& room, int row, int col) {
    const wxString text = grid.GetTable()->GetValue(row, col);
    if (text.empty() || room.width <= 0) {
        return;
    }
    bool cut = false;
    const wxString shown = FitText(dc, text, room.width, &cut);
    const int height = dc.GetCharHeight();
    wxDCClipper clip(dc, room);
    dc.DrawText(shown, room.x, room.y + (room.height - height) / 2);
}

}  // namespace

wxString FitText(wxDC& dc, const wxString& text, int width, bool* cut) {
    *cut = false;
    if (width <= 0 || text.empty()) {
        return wxString();
    }
    // No glyph is narrower than about two pixels: a longer prefix could never show.
    const size_t most = static_cast<size_t>(width) / 2 + 2;
    const bool longer = text.length() > most;
    wxString head = longer ? text.Left(most) : text;
    // One line: line ends and tabs show as spaces.
    for (wxString::iterator it = head.begin(); it != head.end(); ++it) {
        if (*it == '\n' || *it == '\r' || *it == '\t') {
            *it = ' ';
        }
    }
    wxArrayInt extents;
    if (!dc.GetPartialTextExtents(head, extents) || extents.empty()) {
        return head;
    }
    if (!longer && extents.back() <= width) {
        return head;
    }
    const int room = width - dc.GetTextExtent(kEllipsis).x;
    size_t fits = 0;
    while (fits < extents.size() && extents[fits] <= room) {
        ++fits;
    }
    *cut = true;
    return head.Left(fits) + kEllipsis;
}

wxColour SelectionBackground(bool active) {
    return SkinColour(active ? "/face/kindwindow/selection-active"
                             : "/face/kindwindow/selection-inactive");
}

wxColour SelectionForeground(bool active) {
    return SkinColour(active ? "/face/kindwindow/selection-active/text"
                             : "/face/kindwindow/selection-inactive/text");
}

wxRect CheckBoxRect(wxWindow* grid, const wxRect& cell) {
    const wxSize box = SkPhotoCheckCellRender::CheckBoxSize(grid);
    return wxRect(cell.x + kCheckBoxX, cell.y + (cell.height - box.y) / 2, box.x, box.y);
}

wxRect TextRoom(wxWindow* grid, const wxRect& cell, int col) {
    int left = cell.x + kCellTextMargin;
    if (col == 0) {
        left = CheckBoxRect(grid, cell).GetRight() + 1 + kCellTextMargin;
    }
    return wxRect(left, cell.y, cell.GetRight() - kCellTextMargin - left + 1, cell.height);
}

void ItemTextRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect,
                            int row, int col, bool isSelected) {
    PaintCell(grid, attr, dc, rect, isSelected);
    DrawFitted(grid, dc, TextRoom(&grid, rect, col), row, col);
}

wxSize ItemTextRenderer::GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row,
                                     int col) {
    dc.SetFont(attr.GetFont());
    bool cut = false;
    const wxString shown = FitText(dc, grid.GetTable()->GetValue(row, col), 1000, &cut);
    return wxSize(dc.GetTextExtent(shown).x + 2 * kCellTextMargin, grid.GetDefaultRowSize());
}

void ItemCheckRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect,
                             int row, int col, bool isSelected) {
    PaintCell(grid, attr, dc, rect, isSelected);
    const auto* table = dynamic_cast<ItemTable*>(grid.GetTable());
    if (table != nullptr && table->RecordOfRow(row) >= 0) {
        wxRendererNative::Get().DrawCheckBox(
            &grid, dc, CheckBoxRect(&grid, rect),
            table->IsTicked(row) ? static_cast<int>(wxCONTROL_CHECKED) : 0);
    }
    DrawFitted(grid, dc, TextRoom(&grid, rect, col), row, col);
}

}  // namespace harvest
