#include "window/content/list_view.h"

#include <mutex>

#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/settings.h>

#include "domain/item_order.h"
#include "domain/item_search.h"
#include "domain/kind_texts.h"
#include "window/base/pel_grid.h"
#include "window/base/skin_value.h"
#include "window/content/item_cells.h"
#include "window/content/item_table.h"
#include "window/content/screen_common.h"
#include "window/content/task_relay.h"

namespace harvest {

namespace {

// The grid has room for the kind with the most columns.
constexpr int kListColumns = 11;
constexpr int kListCellPoints = 9;
// Column titles high enough to click and to show the sort mark.
constexpr int kTitleHeight = 20;

std::mutex& HookLock() {
    static std::mutex lock;
    return lock;
}

std::function<void()>& FoldStartHook() {
    static std::function<void()> hook;
    return hook;
}

std::string InterfaceLocaleName() {
    const wxLocale* locale = wxGetLocale();
    return locale != nullptr ? locale->GetCanonicalName().ToStdString() : std::string();
}

}  // namespace

ListView::ListView(wxWindow* parent, const wxRect& rect) {
    grid_ = new PelGrid;
    grid_->Create(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(), wxWANTS_CHARS,
                  wxGridNameStr);
    table_ = new ItemTable(kListColumns);
    grid_->SetTable(table_, true, wxGrid::wxGridSelectRows);
    grid_->SetColLabelSize(kTitleHeight);
    grid_->SetRowLabelSize(0);
    grid_->SetDefaultRowSize(36);
    grid_->SetLabelFont(ArialFont(SkinValue("/face/kindwindow/grid-label").height));
    grid_->EnableEditing(false);
    grid_->SetCellHighlightPenWidth(0);
    grid_->DisableDragRowSize();
    grid_->EnableDragColSize(true);
    grid_->UseNativeColHeader(true);
    grid_->SetSelectionBackground(SelectionBackground(true));
    grid_->SetSelectionForeground(SelectionForeground(true));
    // The column widths are made for a compact face: a full date and time fits 130 pixels
    // in Arial at 9 points, not in the larger default font of GTK.
    grid_->SetDefaultCellFont(ArialFont(kListCellPoints));
    for (int col = 0; col < kListColumns; ++col) {
        grid_->SetColumn(col, ".", 1);
    }
    grid_->SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    grid_->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &ListView::OnCellClick, this);
    // The second click of a quick pair arrives as a double click; it toggles again, as a
    // check box does.
    grid_->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &ListView::OnCellClick, this);
    grid_->Bind(wxEVT_GRID_COL_SORT, &ListView::OnColSort, this);
    grid_->GetGridWindow()->Bind(wxEVT_MOTION, &ListView::OnMotion, this);
    grid_->Bind(wxEVT_KEY_DOWN, &ListView::OnKey, this);
    // The folding worker's result, passed on by its relay.
    grid_->Bind(wxEVT_THREAD, &ListView::OnFolded, this);
    grid_->Hide();
}

ListView::~ListView() = default;

void ListView::SetFoldStartHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> hold(HookLock());
    FoldStartHook() = std::move(hook);
}

void ListView::StartFolding() {
    folding_.reset();
    if (kind_ == nullptr || !records_ || kind_->cells == nullptr) {
        return;
    }
    if (std::shared_ptr<const FoldedTexts> kept = KeptFolds(*records_)) {
        table_->SetFolded(std::move(kept));
        return;
    }
    if (records_->Empty()) {
        table_->SetFolded(std::make_shared<const FoldedTexts>(FoldedTexts{CellsTag(), {}}));
        return;
    }
    table_->FoldsComing();
    folding_ = std::make_unique<TaskRelay>(grid_);
    const KindRow* kind = kind_;
    std::shared_ptr<RecordList> records = records_;
    folding_->Start([kind, records](TaskControl& task) {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> hold(HookLock());
            hook = FoldStartHook();
        }
        if (hook) {
            hook();
        }
        std::shared_ptr<FoldedTexts> folded =
            FoldCells(*kind, *records, [&task] { return task.IsCancelled(); });
        if (folded) {
            QueueThreadEvent(task.Target(), 0, std::move(folded));
        }
    });
}

void ListView::OnFolded(wxThreadEvent& event) {
    std::shared_ptr<FoldedTexts> folded = TakePayload<FoldedTexts>(event);
    if (!folding_ || !folded || !records_) {
        return;
    }
    // Ended: the relay itself is deleted once no event is being delivered.
    folding_.reset();
    records_->folded = folded;
    const bool filtered = table_->SetFolded(std::move(folded));
    if (filtered) {
        grid_->ClearSelection();
        tip_row_ = -1;
        if (on_filtered_) {
            on_filtered_();
        }
    }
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
    kind_ = &kind;
    grid_->UnsetSortingColumn();
    grid_->ClearSelection();
    // Every column goes to width 0 first (left to right, so that no column starts beyond
    // the header's edge), then the kind's columns get theirs.
    grid_->HideColumnsFrom(0);
    SetColumns(kind);
    // One paint of the rows on screen: nothing is formatted for the rows out of sight.
    table_->SetRecords(&kind, records);
    records_ = records;
    tip_row_ = -1;
    StartFolding();
}

void ListView::OnCellClick(wxGridEvent& event) {
    // Only the check box ticks; the rest of the row selects it.
    if (event.GetCol() == 0) {
        int x = 0;
        int y = 0;
        grid_->CalcUnscrolledPosition(event.GetPosition().x - grid_->GetRowLabelSize(),
                                      event.GetPosition().y - grid_->GetColLabelSize(), &x, &y);
        wxRect box = CheckBoxRect(grid_, grid_->CellToRect(event.GetRow(), 0));
        box.Inflate(2);
        if (box.Contains(x, y)) {
            table_->ToggleRow(event.GetRow());
            grid_->RefreshCell(event.GetRow(), 0);
        }
    }
    event.Skip();
}

void ListView::OnKey(wxKeyEvent& event) {
    // Space ticks the row with the cursor, as a click on its box does.
    if (event.GetKeyCode() == WXK_SPACE && !event.HasAnyModifiers()) {
        const int row = grid_->GetGridCursorRow();
        if (row >= 0) {
            table_->ToggleRow(row);
            grid_->RefreshCell(row, 0);
        }
        return;
    }
    event.Skip();
}

void ListView::OnColSort(wxGridEvent& event) {
    const int col = event.GetCol();
    if (kind_ == nullptr || col < 0 || static_cast<size_t>(col) >= kind_->columns.size()) {
        event.Veto();
        return;
    }
    const bool ascending = grid_->IsSortingBy(col) ? !grid_->IsSortOrderAscending() : true;
    const Collator collator(InterfaceLocaleName());
    const std::vector<int32_t> selected = [&] {
        std::vector<int32_t> records;
        for (int row : grid_->GetSelectedRows()) {
            records.push_back(table_->RecordOfRow(row));
        }
        return records;
    }();
    table_->Sort(col, ascending, kind_->columns[static_cast<size_t>(col)].sortBy, collator);
    // The selection follows its records to their new rows.
    grid_->ClearSelection();
    for (int32_t record : selected) {
        const int row = table_->RowOfRecord(record);
        if (row >= 0) {
            grid_->SelectRow(row, true);
        }
    }
    // Handled: the grid marks the column's title with the order.
}

void ListView::OnMotion(wxMouseEvent& event) {
    event.Skip();
    int x = 0;
    int y = 0;
    grid_->CalcUnscrolledPosition(event.GetX(), event.GetY(), &x, &y);
    const int row = grid_->YToRow(y);
    const int col = grid_->XToCol(x);
    if (row == tip_row_ && col == tip_col_) {
        return;
    }
    tip_row_ = row;
    tip_col_ = col;
    wxWindow* cells = grid_->GetGridWindow();
    if (row < 0 || col < 0) {
        cells->UnsetToolTip();
        return;
    }
    const wxString text = table_->CellText(row, col);
    wxClientDC dc(cells);
    dc.SetFont(grid_->GetDefaultCellFont());
    bool cut = false;
    FitText(dc, text, TextRoom(grid_, grid_->CellToRect(row, col), col).width, &cut);
    if (cut) {
        cells->SetToolTip(text);
    } else {
        cells->UnsetToolTip();
    }
}

void ListView::CheckAll(bool checked) {
    table_->TickShown(checked);
    grid_->Refresh();
}

void ListView::SetChecked(const std::vector<int32_t>& indices) {
    table_->SetTicked(indices);
    grid_->Refresh();
}

void ListView::CollectChecked(std::vector<int32_t>* indices) const {
    table_->CollectTicked(indices);
}

void ListView::Filter(const wxString& text) {
    grid_->ClearSelection();
    table_->Filter(text);
    tip_row_ = -1;
}

size_t ListView::ShownCount() const {
    return static_cast<size_t>(table_->GetNumberRows());
}

size_t ListView::RecordCount() const {
    return table_->RecordCount();
}

int32_t ListView::RecordOfRow(int row) const {
    return table_->RecordOfRow(row);
}

int ListView::RowOfRecord(int32_t record) const {
    return table_->RowOfRecord(record);
}

bool ListView::SelectRecord(int32_t record) {
    const int row = table_->RowOfRecord(record);
    if (row < 0) {
        return false;
    }
    grid_->SetGridCursor(row, 1);
    grid_->SelectRow(row);
    grid_->MakeCellVisible(row, 0);
    return true;
}

void ListView::Relabel() {
    if (kind_ != nullptr) {
        SetColumns(*kind_);
        // Cells translated into the last language (or being folded in it): the filter
        // matches those of the new one.
        if (records_ && (folding_ || !KeptFolds(*records_))) {
            table_->DropFolds();
            StartFolding();
        }
    }
}

void ListView::Clear() {
    folding_.reset();
    records_.reset();
    table_->Clear();
    kind_ = nullptr;
    grid_->UnsetSortingColumn();
}

}  // namespace harvest
