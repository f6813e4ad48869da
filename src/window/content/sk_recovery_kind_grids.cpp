// The item area of the kind screen: the list grid (text kinds, voice memos, message
// threads), the three thumbnail grids (attachments, camera roll, photos) filled five to a
// row, the check marks, "Check All", and the collection of the checked items.
#include <wx/checkbox.h>
#include <wx/settings.h>

#include "common/events.h"
#include "common/task_thread.h"
#include "domain/domain_ib.h"
#include "domain/kind_obj.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_photo_check_cell_render.h"
#include "window/base/sk_word_button.h"
#include "window/base/skin_value.h"
#include "window/content/kind_columns.h"
#include "window/content/screen_common.h"
#include "window/content/sk_recovery_kind_window.h"

namespace {

// The list grid has room for the kind with the most columns (contacts, 9).
constexpr int kListColumns = 11;
constexpr int kListCellPoints = 9;
// Thumbnails: five 112-pixel cells to a row, rows 140 pixels high.
constexpr int kPerRow = 5;
constexpr int kThumbnailColumnWidth = 112;
constexpr int kThumbnailRowHeight = 140;
constexpr int kThumbnailRowLabelWidth = 32;
constexpr int kThumbnailLabelPoints = 9;
// Rows appended between two repaints while a long list fills.
constexpr size_t kRepaintEvery = 100;

SkPhotoCheckCellRender* CheckCell(PelGrid* grid, int row, int col) {
    return dynamic_cast<SkPhotoCheckCellRender*>(grid->PeekCellRenderer(row, col));
}

}  // namespace

void SkRecoveryKindWindow::CreateListGrid() {
    list_grid_ = new PelGrid;
    list_grid_->Create(this, wxID_ANY, wxPoint(grid_x_, grid_y_), wxSize(grid_width_, grid_height_),
                       wxWANTS_CHARS, wxGridNameStr);
    SetUpRowGrid(list_grid_, ArialFont(SkinValue("/face/kindwindow/grid-label").height));
    // The column widths are made for a compact face: a full date and time fits 130 pixels
    // in Arial at 9 points, not in the larger default font of GTK.
    list_grid_->SetDefaultCellFont(ArialFont(kListCellPoints));
    list_grid_->AppendCols(kListColumns);
    for (int col = 0; col < kListColumns; ++col) {
        list_grid_->SetColumn(col, ".", 1);
    }
    list_grid_->SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    list_grid_->Bind(wxEVT_GRID_SELECT_CELL, &SkRecoveryKindWindow::OnThreadSelected, this);
    list_grid_->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &SkRecoveryKindWindow::OnListCellClick, this);
    // The second click of a quick pair arrives as a double click; it toggles again, as a
    // check box does.
    list_grid_->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &SkRecoveryKindWindow::OnListCellClick, this);
}

void SkRecoveryKindWindow::CreateThumbnailGrid(PelGrid* grid) {
    grid->Create(this, wxID_ANY, wxPoint(grid_x_, grid_y_), wxSize(grid_width_, grid_height_),
                 wxWANTS_CHARS, wxGridNameStr);
    grid->CreateGrid(0, 0, wxGrid::wxGridSelectCells);
    grid->EnableGridLines(true);
    grid->SetRowLabelSize(kThumbnailRowLabelWidth);
    grid->SetDefaultRowSize(kThumbnailRowHeight);
    grid->SetLabelFont(ArialFont(kThumbnailLabelPoints));
    grid->SetSelectionMode(wxGrid::wxGridSelectCells);
    grid->HideCellEditControl();
    grid->EnableEditing(true);
    grid->SetCellHighlightPenWidth(0);
    grid->DisableDragRowSize();
    grid->DisableDragColSize();
    grid->UseNativeColHeader(true);
    grid->AppendCols(kPerRow);
    for (int col = 0; col < kPerRow; ++col) {
        grid->SetColumn(col, ".", kThumbnailColumnWidth);
    }
    grid->SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    grid->SetColLabelSize(0);
    grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &SkRecoveryKindWindow::OnThumbnailClick, this);
    grid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &SkRecoveryKindWindow::OnThumbnailClick, this);
}

void SkRecoveryKindWindow::SetColumns(uint32_t kind) {
    // Rows that fit beside the vertical scroll bar: a wider row would scroll sideways on a
    // click in its last column and push the check boxes out of sight.
    const int width = (kind == kKindMessages ? kThreadListWidth : grid_width_) -
                      wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list_grid_);
    const std::vector<ListColumn> columns = ListColumns(kind, width);
    // Right to left: the native column header repaints from a changed column to its right
    // edge, and GTK complains about that rectangle when the column starts beyond the edge.
    for (size_t col = columns.size(); col-- > 0;) {
        list_grid_->SetColumn(static_cast<int>(col), wxGetTranslation(columns[col].title),
                              columns[col].width);
    }
}

void SkRecoveryKindWindow::FillList(uint32_t kind) {
    list_grid_->DeleteAllRows();
    const size_t columnCount = ListColumns(kind, grid_width_).size();
    // Every column goes to width 0 first (left to right, so that no column starts beyond
    // the header's edge), then the kind's columns get theirs.
    list_grid_->HideColumnsFrom(0);
    SetColumns(kind);
    if (kind == kKindMessages) {
        list_grid_->SetSize(kThreadListWidth, grid_height_);
    }
    if (current_records_ == nullptr) {
        return;
    }
    const bool repaint = RepaintsWhileFilling(kind);
    for (size_t i = 0; i < current_records_->Size(); ++i) {
        std::vector<wxString> texts = ListRowTexts(kind, current_records_->At(i));
        // A row for every record, so that row and record positions stay equal.
        texts.resize(columnCount);
        AppendItemRow(texts);
        if (repaint && i % kRepaintEvery == 0) {
            list_grid_->Refresh();
            list_grid_->Update();
        }
    }
}

void SkRecoveryKindWindow::AppendItemRow(const std::vector<wxString>& texts) {
    if (texts.empty()) {
        return;
    }
    list_grid_->AppendRows(1, false);
    const int row = list_grid_->GetNumberRows() - 1;

    auto* check = new SkPhotoCheckCellRender;
    check->SetText(texts[0]);
    check->CentreCheckBox();
    list_grid_->SetCellRenderer(row, 0, check);
    list_grid_->SetReadOnly(row, 0);
    list_grid_->SetCellValue(row, 0, " ");

    for (size_t i = 1; i < texts.size(); ++i) {
        const int col = static_cast<int>(i);
        list_grid_->SetCellAlignment(row, col, wxALIGN_LEFT, wxALIGN_CENTRE);
        list_grid_->SetReadOnly(row, col);
        list_grid_->SetCellValue(row, col, texts[i].empty() ? wxString(" ") : texts[i]);
    }
}

void SkRecoveryKindWindow::OnListCellClick(wxGridEvent& event) {
    if (event.GetCol() == 0) {
        if (SkPhotoCheckCellRender* check = CheckCell(list_grid_, event.GetRow(), 0)) {
            check->Toggle();
            list_grid_->RefreshCell(event.GetRow(), 0);
        }
    }
    event.Skip();
}

bool* SkRecoveryKindWindow::LoadedFlag(uint32_t kind) {
    switch (kind) {
        case kKindAttachments:
            return &attachments_loaded_;
        case kKindCameraRoll:
            return &camera_roll_loaded_;
        case kKindPhotos:
            return &photos_loaded_;
        default:
            return nullptr;
    }
}

int SkRecoveryKindWindow::KindOfThumbnailGrid(const wxObject* grid) const {
    for (uint32_t kind : {kKindAttachments, kKindCameraRoll, kKindPhotos}) {
        if (grid != nullptr && GetThumbnailGrid(kind) == grid) {
            return static_cast<int>(kind);
        }
    }
    return -1;
}

int SkRecoveryKindWindow::CurrentItemCount() const {
    return current_records_ != nullptr ? static_cast<int>(current_records_->Size()) : 0;
}

void SkRecoveryKindWindow::ShowThumbnails(uint32_t kind) {
    PelGrid* grid = current_grid_;
    bool* loaded = LoadedFlag(kind);
    if (grid == nullptr || loaded == nullptr || current_records_ == nullptr) {
        return;
    }
    const int count = CurrentItemCount();
    for (int row = 0; row < grid->GetNumberRows(); ++row) {
        for (int col = 0; col < kPerRow && row * kPerRow + col < count; ++col) {
            if (SkPhotoCheckCellRender* check = CheckCell(grid, row, col)) {
                check->SetChecked(false);
            }
        }
    }
    grid->Refresh();
    if (*loaded) {
        return;
    }
    *loaded = true;
    const Photo* first = current_records_->Get<Photo>(0);
    if (first != nullptr && first->thumbnail) {
        // Made at an earlier opening of this backup.
        AppendThumbnailRows(grid, *current_records_, 0, count - 1);
        return;
    }
    BeginBusy();
    back_button_->Disable();
    auto* task = new TaskData;
    task->device = device_;
    task->target = this;
    task->grid = grid;
    task->photos = current_records_;
    StartTask(new TaskThread(task, &DomainIB::LoadThumbnails));
}

void SkRecoveryKindWindow::OnThumbnailsReady(wxThreadEvent& event) {
    std::shared_ptr<ThumbnailBatch> batch = DomainIB::TakeThumbnailBatch(event);
    if (!batch || batch->photos == nullptr) {
        return;
    }
    const int kind = KindOfThumbnailGrid(batch->grid);
    if (kind < 0) {
        return;
    }
    const wxString range = event.GetString();
    long first = -1;
    long last = -1;
    if (!range.BeforeFirst(':').ToLong(&first) || !range.AfterFirst(':').ToLong(&last)) {
        return;
    }
    AppendThumbnailRows(GetThumbnailGrid(static_cast<uint32_t>(kind)), *batch->photos,
                        static_cast<int>(first), static_cast<int>(last));
}

void SkRecoveryKindWindow::AppendThumbnailRows(PelGrid* grid, const RecordList& photos, int first,
                                               int last) {
    const int size = static_cast<int>(photos.Size());
    if (first < 0 || last < first || last >= size) {
        return;
    }
    const auto fill = [&](int row, int col, int position) {
        const Photo* photo = photos.Get<Photo>(static_cast<size_t>(position));
        auto* cell = new SkPhotoCheckCellRender;
        if (photo != nullptr) {
            cell->SetPhoto(photo->thumbnail.get());
            cell->SetText(photo->fileName);
        }
        grid->SetCellRenderer(row, col, cell);
        grid->SetReadOnly(row, col);
        grid->SetCellValue(row, col, " ");
    };
    const int count = last - first + 1;
    const int rest = count % kPerRow;
    for (int position = first; position <= last - rest; position += kPerRow) {
        grid->AppendRows(1, false);
        const int row = grid->GetNumberRows() - 1;
        for (int col = 0; col < kPerRow; ++col) {
            fill(row, col, position + col);
        }
    }
    if (rest > 0) {
        grid->AppendRows(1, false);
        const int row = grid->GetNumberRows() - 1;
        for (int col = 0; col < rest; ++col) {
            fill(row, col, last - rest + 1 + col);
        }
    }
}

void SkRecoveryKindWindow::OnThumbnailsDone(wxThreadEvent& /*event*/) {
    EndBusy();
}

void SkRecoveryKindWindow::OnThumbnailClick(wxGridEvent& event) {
    PelGrid* grid = dynamic_cast<PelGrid*>(event.GetEventObject());
    const int kind = KindOfThumbnailGrid(grid);
    if (kind >= 0 && device_ != nullptr && device_->lists[kind]) {
        const int position = event.GetRow() * kPerRow + event.GetCol();
        if (position < static_cast<int>(device_->lists[kind]->Size())) {
            if (SkPhotoCheckCellRender* check = CheckCell(grid, event.GetRow(), event.GetCol())) {
                check->Toggle();
                grid->RefreshCell(event.GetRow(), event.GetCol());
            }
        }
    }
    event.Skip();
}

void SkRecoveryKindWindow::OnCheckAll(wxCommandEvent& /*event*/) {
    if (current_grid_ == nullptr || current_records_ == nullptr) {
        return;
    }
    const bool checked = check_all_->GetValue();
    if (IsThumbnailKind(current_kind_)) {
        const int count = CurrentItemCount();
        for (int row = 0; row < current_grid_->GetNumberRows(); ++row) {
            for (int col = 0; col < kPerRow && row * kPerRow + col < count; ++col) {
                if (SkPhotoCheckCellRender* check = CheckCell(current_grid_, row, col)) {
                    check->SetChecked(checked);
                }
            }
        }
    } else {
        for (int row = 0; row < current_grid_->GetNumberRows(); ++row) {
            if (SkPhotoCheckCellRender* check = CheckCell(current_grid_, row, 0)) {
                check->SetChecked(checked);
            }
        }
    }
    current_grid_->Refresh();
}

void SkRecoveryKindWindow::CollectChecked(std::vector<int32_t>* indices) {
    if (indices == nullptr || current_grid_ == nullptr || current_records_ == nullptr) {
        return;
    }
    if (IsThumbnailKind(current_kind_)) {
        const int count = CurrentItemCount();
        for (int row = 0; row < current_grid_->GetNumberRows(); ++row) {
            for (int col = 0; col < kPerRow && row * kPerRow + col < count; ++col) {
                const SkPhotoCheckCellRender* check = CheckCell(current_grid_, row, col);
                if (check != nullptr && check->IsChecked()) {
                    indices->push_back(row * kPerRow + col);
                }
            }
        }
        return;
    }
    for (int row = 0; row < current_grid_->GetNumberRows(); ++row) {
        const SkPhotoCheckCellRender* check = CheckCell(current_grid_, row, 0);
        if (check != nullptr && check->IsChecked()) {
            indices->push_back(row);
        }
    }
}
