// A cell with a check box, an optional photo thumbnail and a caption: the first column of
// every item list and each tile of the photo grids. A tile centres its thumbnail in the
// square above the caption and may show lines of details (date, size) centred under it.
#ifndef WINDOW_BASE_SK_PHOTO_CHECK_CELL_RENDER_H
#define WINDOW_BASE_SK_PHOTO_CHECK_CELL_RENDER_H

#include <wx/bitmap.h>
#include <wx/grid.h>

#include "common/string_util.h"

class SkPhotoCheckCellRender : public wxGridCellRenderer {
  public:
    SkPhotoCheckCellRender();

    void SetText(const wxString& text) { text_ = StringUtil::ShownText(text); }
    const wxString& GetText() const { return text_; }
    // The thumbnail, not owned: it belongs to the record and must outlive the renderer,
    // or be cleared first.
    void SetPhoto(const wxBitmap* photo) { photo_ = photo; }
    const wxBitmap* GetPhoto() const { return photo_; }
    // Lines under a tile's caption, each centred; empty lines are left out.
    void SetDetails(const wxString& first, const wxString& second);
    const wxString& GetDetail(int line) const { return line == 0 ? detail_[0] : detail_[1]; }
    // Where a tile draws its thumbnail (of the given size) inside the tile `rect`.
    static wxPoint PhotoPlace(const wxRect& rect, const wxSize& photo);
    // The height of a tile with a thumbnail square, a caption and two lines of details in
    // the grid's font.
    static int TileHeight(wxWindow* grid);
    // Centres the check box vertically instead of placing it at the check offset.
    void CentreCheckBox() { centre_check_ = true; }
    void SetChecked(bool checked) { ticked_ = checked ? 1 : 0; }
    // Ticks an unticked box and unticks a ticked one.
    void Toggle() { ticked_ = ticked_ == 0 ? 1 : 0; }
    bool IsChecked() const { return ticked_ != 0; }

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    // The check box's size, whatever the cell holds.
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
    // A renderer with the values of a new one: nothing is copied.
    wxGridCellRenderer* Clone() const override;

    // The platform's check-box size, measured once for all cells.
    static wxSize CheckBoxSize(wxWindow* window);

  protected:
    const wxBitmap* photo_;
    wxString text_;
    wxString detail_[2];
    int check_x_;
    int check_y_;
    bool centre_check_;
    int ticked_;
};

#endif
