#include "window/content/list_view.h"

#include <wx/intl.h>
#include <wx/settings.h>

#include "common/string_util.h"
#include "domain/kind_texts.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_photo_check_cell_render.h"
#include "window/base/skin_value.h"
#include "window/content/screen_common.h"

namespace harvest {

namespace {

// The grid has room for the kind with the most columns.
constexpr int kListColumns = 11;
constexpr int kListCellPoints = 9;
// Rows appended between two repaints while a long list fills.
constexpr size_t kRepaintEvery = 100;

SkPhotoCheckCellRender* CheckCell(PelGrid* grid, int row) {
    return dynamic_cast<SkPhotoCheckCellRender*>(grid->PeekCellRenderer(row, 0));
}

}  // namespace

ListView::ListView(wxWindow* parent, const wxRect& rect) {
    grid_ = new PelGrid;
    grid_->Create(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(), wxWANTS_CHARS,
                  wxGridNameStr);
    SetUpRowGrid(grid_, ArialFont(SkinValue("/face/kindwindow/grid-label").height));
    // The column widths are made for a compact face: a full date and time fits 130 pixels
    // in Arial at 9 points, not in the larger default font of GTK.
    grid_->SetDefaultCellFont(ArialFont(kListCellPoints));
    grid_->AppendCols(kListColumns);
    for (int col = 0; col < kListColumns; ++col) {
        grid_->SetColumn(col, ".", 1);
    }
    grid_->SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    grid_->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &ListView::OnCellClick, this);
    // The second click of a quick pair arrives as a double click; it toggles again, as a
    // check box does.
    grid_->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &ListView::OnCellClick, this);
    grid_->Hide();
}

void ListView::Show(bool show) {
    grid_->Show(show);
}

void ListView::SetColumns(const KindRow& kind) {
    // Rows that fit beside the vertical scroll bar: a wider row would scroll sideways on a
    // click in its last column and push the check boxes out of sight.
    const int width =
        grid_->GetSize().GetWidth() - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, grid_);
    const std::vector<ListColumn> columns = ColumnsFor(kind, width);
    // Right to left: the native column header repaints from a changed column to its right
    // edge, and GTK complains about that rectangle when the column starts beyond the edge.
    for (size_t col = columns.size(); col-- > 0;) {
        grid_->SetColumn(static_cast<int>(col), ColumnTitle(columns[col].title),
                         columns[col].width);
    }
}

void ListView::Fill(const KindRow& kind, const std::shared_ptr<RecordList>& records) {
    grid_->DeleteAllRows();
    kind_ = &kind;
    // Every column goes to width 0 first (left to right, so that no column starts beyond
    // the header's edge), then the kind's columns get theirs.
    grid_->HideColumnsFrom(0);
    SetColumns(kind);
    if (!records || kind.cells == nullptr) {
        return;
    }
    const size_t columnCount = kind.columns.size();
    for (size_t i = 0; i < records->Size(); ++i) {
        std::vector<wxString> texts = kind.cells(records->At(i));
        // A row for every record, so that row and record positions stay equal.
        texts.resize(columnCount);
        AppendRow(texts);
        if (kind.repaintsWhileFilling && i % kRepaintEvery == 0) {
            grid_->Refresh();
            grid_->Update();
        }
    }
}

void ListView::AppendRow(const std::vector<wxString>& texts) {
    if (texts.empty()) {
        return;
    }
    grid_->AppendRows(1, false);
    const int row = grid_->GetNumberRows() - 1;

    auto* check = new SkPhotoCheckCellRender;
    check->SetText(texts[0]);
    check->CentreCheckBox();
    grid_->SetCellRenderer(row, 0, check);
    grid_->SetReadOnly(row, 0);
    grid_->SetCellValue(row, 0, " ");

    for (size_t i = 1; i < texts.size(); ++i) {
        const int col = static_cast<int>(i);
        grid_->SetCellAlignment(row, col, wxALIGN_LEFT, wxALIGN_CENTRE);
        grid_->SetReadOnly(row, col);
        // A cell shows a bounded prefix: the grid measures its whole value on every paint.
        grid_->SetCellValue(row, col,
                            texts[i].empty() ? wxString(" ") : StringUtil::ShownText(texts[i]));
    }
}

void ListView::OnCellClick(wxGridEvent& event) {
    if (event.GetCol() == 0) {
        if (SkPhotoCheckCellRender* check = CheckCell(grid_, event.GetRow())) {
            check->Toggle();
            grid_->RefreshCell(event.GetRow(), 0);
        }
    }
    event.Skip();
}

void ListView::CheckAll(bool checked) {
    for (int row = 0; row < grid_->GetNumberRows(); ++row) {
        if (SkPhotoCheckCellRender* check = CheckCell(grid_, row)) {
            check->SetChecked(checked);
        }
    }
    grid_->Refresh();
}

void ListView::SetChecked(const std::vector<int32_t>& indices) {
    for (int32_t row : indices) {
        if (row < 0 || row >= grid_->GetNumberRows()) {
            continue;
        }
        if (SkPhotoCheckCellRender* check = CheckCell(grid_, row)) {
            check->SetChecked(true);
        }
    }
    grid_->Refresh();
}

void ListView::CollectChecked(std::vector<int32_t>* indices) const {
    if (indices == nullptr) {
        return;
    }
    for (int row = 0; row < grid_->GetNumberRows(); ++row) {
        const SkPhotoCheckCellRender* check = CheckCell(grid_, row);
        if (check != nullptr && check->IsChecked()) {
            indices->push_back(row);
        }
    }
}

void ListView::Relabel() {
    if (kind_ != nullptr) {
        SetColumns(*kind_);
    }
}

void ListView::Clear() {
    grid_->DeleteAllRows();
    kind_ = nullptr;
}

}  // namespace harvest
