// The program's grid.
#include "window/base/pel_grid.h"

wxIMPLEMENT_CLASS(PelGrid, wxGrid);

bool PelGrid::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                     long style, const wxString& name) {
    if (!wxGrid::Create(parent, id, pos, size, style, name)) {
        return false;
    }
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &PelGrid::OnCellLeftClick, this);
    GetGridWindow()->Bind(wxEVT_LEFT_DOWN, &PelGrid::OnGridWindowLeftDown, this);
    return true;
}

void PelGrid::OnCellLeftClick(wxGridEvent& event) {
    const int row = event.GetRow();
    if (!event.ControlDown()) {
        event.Skip();
        return;
    }
    if (IsInSelection(row, 0)) {
        DeselectRow(row);
        ForceRefresh();
    } else {
        SelectRow(row, true);
    }
}

void PelGrid::OnGridWindowLeftDown(wxMouseEvent& event) {
    int x = 0;
    int y = 0;
    CalcUnscrolledPosition(event.GetX(), event.GetY(), &x, &y);
    if (YToRow(y) == wxNOT_FOUND) {
        ClearSelection();
    }
    event.Skip();
}

wxArrayInt PelGrid::GetAllSelectedRows() const {
    wxArrayInt rows = GetSelectedRows();
    const wxGridCellCoordsArray tops = GetSelectionBlockTopLeft();
    const wxGridCellCoordsArray bottoms = GetSelectionBlockBottomRight();
    const int lastCol = GetNumberCols() - 1;
    for (size_t i = 0; i < tops.size() && i < bottoms.size(); ++i) {
        // The toolkit also keeps a selected row as a block over all columns; that row is
        // already listed above.
        if (tops[i].GetCol() == 0 && bottoms[i].GetCol() == lastCol) {
            continue;
        }
        for (int row = tops[i].GetRow(); row <= bottoms[i].GetRow(); ++row) {
            rows.Add(row);
        }
    }
    return rows;
}

wxGridCellRenderer* PelGrid::PeekCellRenderer(int row, int col) {
    wxGridCellRenderer* renderer = GetCellRenderer(row, col);
    if (renderer != nullptr && renderer->GetRefCount() > 1) {
        renderer->DecRef();
    }
    return renderer;
}

void PelGrid::RefreshCell(int row, int col) {
    wxRect rect = CellToRect(row, col);
    if (rect.IsEmpty()) {
        return;
    }
    CalcScrolledPosition(rect.x, rect.y, &rect.x, &rect.y);
    GetGridWindow()->RefreshRect(rect, true);
}

void PelGrid::HideColumnsFrom(int first) {
    for (int col = first; col < GetNumberCols(); ++col) {
        SetColSize(col, 0);
    }
}

bool PelGrid::RemoveRows(int pos, int count, bool updateLabels) {
    if (count == 0 || GetTable() == nullptr) {
        return false;
    }
    return DeleteRows(pos, count, updateLabels);
}

void PelGrid::DeleteAllRows() {
    RemoveRows(0, GetNumberRows(), true);
}

void PelGrid::SetColumn(int col, const wxString& label, int width) {
    SetColLabelValue(col, label);
    SetColSize(col, width);
}
