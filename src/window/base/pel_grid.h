// The grid of the backup list and the item lists: the toolkit grid with whole-row
// selection by Ctrl+click, clearing by a click below the last row, and row helpers.
#ifndef WINDOW_BASE_PEL_GRID_H
#define WINDOW_BASE_PEL_GRID_H

#include <wx/grid.h>

class PelGrid : public wxGrid {
  public:
    PelGrid() = default;

    // Creates the grid and watches clicks on its cell area.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxWANTS_CHARS,
                const wxString& name = wxGridNameStr);

    // The rows of the whole-row selection, then every row of every other selected block,
    // top to bottom. A row may appear more than once.
    wxArrayInt GetAllSelectedRows() const;
    // The cell's renderer, kept alive by the grid; the caller releases nothing.
    wxGridCellRenderer* PeekCellRenderer(int row, int col);
    // Repaints one cell, erasing its background.
    void RefreshCell(int row, int col);
    // Sets the width of every column from `first` to the last to 0.
    void HideColumnsFrom(int first);
    // False for a count of 0; otherwise deletes the rows through the table.
    bool RemoveRows(int pos, int count, bool updateLabels = true);
    // Removes every row.
    void DeleteAllRows();
    // Sets a column's label and width.
    void SetColumn(int col, const wxString& label, int width);

  protected:
    void OnCellLeftClick(wxGridEvent& event);
    void OnGridWindowLeftDown(wxMouseEvent& event);

  private:
    wxDECLARE_CLASS(PelGrid);
};

#endif
