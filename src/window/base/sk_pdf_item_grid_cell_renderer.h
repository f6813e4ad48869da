// A text cell with a small status icon (an open or a closed padlock) in front of the text:
// the encryption column of the backup list.
#ifndef WINDOW_BASE_SK_PDF_ITEM_GRID_CELL_RENDERER_H
#define WINDOW_BASE_SK_PDF_ITEM_GRID_CELL_RENDERER_H

#include <wx/bitmap.h>
#include <wx/grid.h>

#include "common/string_util.h"

class SkPdfItemGridCellRenderer : public wxGridCellStringRenderer {
  public:
    // Which icon is drawn before the text.
    enum { kIconUnlocked = 0, kIconLocked = 1 };

    // Loads both icons from the theme.
    SkPdfItemGridCellRenderer();
    ~SkPdfItemGridCellRenderer() override;

    // 0 the open padlock, 1 the closed one, any other value none.
    void SetIconKind(int kind) { icon_kind_ = kind; }
    void SetText(const wxString& text) { text_ = StringUtil::ShownText(text); }

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxGridCellRenderer* Clone() const override;

  protected:
    wxBitmap* unlocked_icon_;
    wxBitmap* locked_icon_;
    int icon_kind_;
    wxString text_;
};

#endif
