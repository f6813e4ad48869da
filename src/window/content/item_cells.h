// The cells of the item lists: a text cell that measures and draws only what fits (a cut
// text ends in "…"), the check cell of a row's first column, whose tick is the table's,
// and the selection colours of the theme, with the focus and without.
#ifndef WINDOW_CONTENT_ITEM_CELLS_H
#define WINDOW_CONTENT_ITEM_CELLS_H

#include <wx/grid.h>

namespace harvest {

// Space left of a cell's text and after the check box.
constexpr int kCellTextMargin = 4;
constexpr int kCheckBoxX = 2;

// The part of a text that fits `width` pixels on one line, with "…" where it is cut
// (`cut` says whether it was). Only as many characters as could fit are measured.
wxString FitText(wxDC& dc, const wxString& text, int width, bool* cut);

// The selected rows' colours, from the theme: with the focus in the grid (active) and
// without it.
wxColour SelectionBackground(bool active);
wxColour SelectionForeground(bool active);

// The room a cell's text has in a cell of the rect, after the check box in column 0.
wxRect TextRoom(wxWindow* grid, const wxRect& cell, int col);
// The check box of a first-column cell.
wxRect CheckBoxRect(wxWindow* grid, const wxRect& cell);

class ItemTextRenderer : public wxGridCellRenderer {
  public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
    wxGridCellRenderer* Clone() const override { return new ItemTextRenderer; }
};

class ItemCheckRenderer : public ItemTextRenderer {
  public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxGridCellRenderer* Clone() const override { return new ItemCheckRenderer; }
};

}  // namespace harvest

#endif
