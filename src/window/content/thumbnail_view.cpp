#include "window/content/thumbnail_view.h"

#include <algorithm>
#include <chrono>

#include <wx/datetime.h>
#include <wx/intl.h>
#include <wx/settings.h>

#include "common/events.h"
#include "common/task_thread.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_photo_check_cell_render.h"
#include "window/content/picture_preview.h"
#include "window/content/screen_common.h"
#include "window/content/thumbnail_worker.h"

namespace harvest {

namespace {

// Five cells to a row share the grid's width beside its scroll bar, none narrower than this.
constexpr int kMinColumnWidth = 112;
constexpr int kLabelPoints = 9;

// The date of a photo's file as this machine's locale writes it; empty when unknown.
wxString DateText(int64_t seconds) {
    if (seconds <= 0) {
        return wxString();
    }
    return wxDateTime(static_cast<time_t>(seconds)).Format("%x %H:%M");
}

SkPhotoCheckCellRender* CheckCell(PelGrid* grid, int row, int col) {
    return dynamic_cast<SkPhotoCheckCellRender*>(grid->PeekCellRenderer(row, col));
}

}  // namespace

ThumbnailView::ThumbnailView(wxWindow* screen, const wxRect& rect, ItemViewHost* host)
    : screen_(screen), host_(host) {
    grid_ = new PelGrid;
    grid_->Create(screen, wxID_ANY, rect.GetPosition(), rect.GetSize(), wxWANTS_CHARS,
                  wxGridNameStr);
    grid_->CreateGrid(0, 0, wxGrid::wxGridSelectCells);
    grid_->EnableGridLines(true);
    // Tiles, not a table: no row numbers.
    grid_->SetRowLabelSize(0);
    grid_->SetDefaultRowSize(SkPhotoCheckCellRender::TileHeight(grid_));
    grid_->SetLabelFont(ArialFont(kLabelPoints));
    grid_->SetSelectionMode(wxGrid::wxGridSelectCells);
    grid_->HideCellEditControl();
    grid_->EnableEditing(true);
    grid_->SetCellHighlightPenWidth(0);
    grid_->DisableDragRowSize();
    grid_->DisableDragColSize();
    grid_->UseNativeColHeader(true);
    grid_->AppendCols(kPerRow);
    const int room = rect.GetWidth() - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, grid_) - 2;
    const int columnWidth = std::max(kMinColumnWidth, room / kPerRow);
    for (int col = 0; col < kPerRow; ++col) {
        grid_->SetColumn(col, ".", columnWidth);
    }
    grid_->SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    grid_->SetColLabelSize(0);
    grid_->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &ThumbnailView::OnClick, this);
    grid_->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &ThumbnailView::OnDoubleClick, this);
    grid_->Hide();
    receiver_.Bind(wxEVT_THREAD, &ThumbnailView::OnThread, this);
    drain_.SetOwner(&receiver_);
    receiver_.Bind(wxEVT_TIMER, &ThumbnailView::OnDrain, this);
}

ThumbnailView::~ThumbnailView() {
    // The worker stops; the screen that counted its job is going too.
    drain_.Stop();
    loading_.reset();
    if (preview_) {
        preview_->Destroy();
    }
}

void ThumbnailView::Show(bool show) {
    grid_->Show(show);
}

ThumbnailView::Pictures* ThumbnailView::PicturesOf(const std::shared_ptr<RecordList>& records) {
    // Lists that are gone leave their thumbnails here.
    pictures_.erase(
        std::remove_if(pictures_.begin(), pictures_.end(),
                       [](const std::unique_ptr<Pictures>& p) { return p->list.expired(); }),
        pictures_.end());
    for (const std::unique_ptr<Pictures>& pictures : pictures_) {
        if (pictures->list.lock() == records) {
            return pictures.get();
        }
    }
    pictures_.push_back(std::make_unique<Pictures>());
    pictures_.back()->list = records;
    return pictures_.back().get();
}

void ThumbnailView::Fill(const KindRow& /*kind*/, const std::shared_ptr<RecordList>& records) {
    if (!records) {
        return;
    }
    if (shown_ == records) {
        // The rows are there (or coming): only the check marks go.
        CheckAll(false);
        return;
    }
    StopLoading();
    grid_->DeleteAllRows();
    shown_ = records;
    checked_.assign(records->Size(), false);
    Pictures* pictures = PicturesOf(records);
    const int count = static_cast<int>(records->Size());
    if (pictures->complete) {
        // Made at an earlier showing of this list.
        AppendRows(*pictures, 0, count - 1);
        return;
    }
    pictures->bitmaps.clear();
    pictures->bitmaps.resize(records->Size());
    loading_ = std::make_unique<TaskRelay>(&receiver_);
    host_->BeginViewJob();
    std::shared_ptr<const RecordList> photos = records;
    loading_->Start([photos](TaskControl& task) { ThumbnailWorker::Run(task, photos); });
}

void ThumbnailView::OnThread(wxThreadEvent& event) {
    // Only the worker for the list shown reaches here: a replaced one was cancelled.
    if (loading_ && shown_) {
        if (event.GetId() == kEventThumbnailBatch) {
            // Kept for the next slice: a pool of workers can send batches faster than the
            // window thread turns them into rows, and the events of the queue are handled
            // all in one go, without a look at the timers and input between them.
            if (std::shared_ptr<ThumbnailBatch> batch = TakePayload<ThumbnailBatch>(event)) {
                waiting_.push_back(std::move(batch));
            }
            if (!drain_.IsRunning()) {
                drain_.StartOnce(1);
            }
        } else if (event.GetId() == kEventThumbnailsDone) {
            all_sent_ = true;
            if (waiting_.empty() && !drain_.IsRunning()) {
                OnDone();
            }
        }
    }
    screen_->GetEventHandler()->SafelyProcessEvent(event);
}

void ThumbnailView::OnDrain(wxTimerEvent& /*event*/) {
    if (!loading_ || !shown_) {
        return;
    }
    // A slice of at most this long, then the window's other events have their turn.
    constexpr auto kSlice = std::chrono::milliseconds(12);
    const auto start = std::chrono::steady_clock::now();
    Pictures* pictures = PicturesOf(shown_);
    int first = -1;
    int last = -1;
    while (!waiting_.empty() && std::chrono::steady_clock::now() - start < kSlice) {
        std::shared_ptr<ThumbnailBatch> batch = std::move(waiting_.front());
        waiting_.pop_front();
        ThumbnailWorker::PutBatch(batch.get(), &pictures->bitmaps);
        first = first < 0 ? batch->first : std::min(first, batch->first);
        last = std::max(last, batch->last);
    }
    if (first >= 0) {
        AppendRows(*pictures, first, last);
    }
    if (!waiting_.empty()) {
        drain_.StartOnce(1);
    } else if (all_sent_) {
        OnDone();
    }
}

void ThumbnailView::OnDone() {
    all_sent_ = false;
    PicturesOf(shown_)->complete = true;
    // The handle goes only after the event: its relay is delivering it.
    loading_.reset();
    host_->EndViewJob();
}

void ThumbnailView::StopLoading() {
    drain_.Stop();
    waiting_.clear();
    all_sent_ = false;
    if (loading_) {
        loading_.reset();
        host_->EndViewJob();
    }
}

void ThumbnailView::AppendRows(const Pictures& pictures, int first, int last) {
    const int size = shown_ ? static_cast<int>(shown_->Size()) : 0;
    if (first < 0 || last < first || last >= size) {
        return;
    }
    const auto fill = [&](int row, int col, int position) {
        const size_t at = static_cast<size_t>(position);
        const Photo* photo = shown_->Get<Photo>(at);
        auto* cell = new SkPhotoCheckCellRender;
        if (photo != nullptr) {
            cell->SetPhoto(at < pictures.bitmaps.size() ? pictures.bitmaps[at].get() : nullptr);
            // A photo the backup lacks keeps its tile, which says so.
            cell->SetText(photo->path.empty() ? wxString::Format(_("%s (missing)"), photo->fileName)
                                              : photo->fileName);
            // A check given before the row arrived (Check All while the thumbnails come).
            cell->SetChecked(at < checked_.size() && checked_[at]);
            cell->SetDetails(DateText(photo->modified), photo->sizeText);
        }
        grid_->SetCellRenderer(row, col, cell);
        grid_->SetReadOnly(row, col);
        grid_->SetCellValue(row, col, " ");
    };
    // All rows at once, then their cells, painted once at the end.
    const int rows = last / kPerRow + 1;
    wxGridUpdateLocker noRepaints(grid_);
    if (grid_->GetNumberRows() < rows) {
        grid_->AppendRows(rows - grid_->GetNumberRows(), false);
    }
    for (int position = first; position <= last; ++position) {
        fill(position / kPerRow, position % kPerRow, position);
    }
}

void ThumbnailView::OnClick(wxGridEvent& event) {
    const int position = event.GetRow() * kPerRow + event.GetCol();
    if (shown_ && position < static_cast<int>(shown_->Size())) {
        if (SkPhotoCheckCellRender* check = CheckCell(grid_, event.GetRow(), event.GetCol())) {
            check->Toggle();
            checked_[static_cast<size_t>(position)] = check->IsChecked();
            grid_->RefreshCell(event.GetRow(), event.GetCol());
        }
    }
    event.Skip();
}

void ThumbnailView::OnDoubleClick(wxGridEvent& event) {
    // The first click of the two ticked the tile: a double click opens the preview and
    // leaves the tick as it was.
    OnClick(event);
    const int position = event.GetRow() * kPerRow + event.GetCol();
    if (shown_ && position >= 0 && position < static_cast<int>(shown_->Size())) {
        if (preview_) {
            preview_->ShowPicture(position);
            preview_->Raise();
        } else {
            preview_ = PicturePreview::Open(grid_, shown_, position);
        }
    }
}

void ThumbnailView::CheckAll(bool checked) {
    // Every item of the list, also those whose rows have not arrived yet.
    checked_.assign(checked_.size(), checked);
    const int count = static_cast<int>(checked_.size());
    for (int row = 0; row < grid_->GetNumberRows(); ++row) {
        for (int col = 0; col < kPerRow && row * kPerRow + col < count; ++col) {
            if (SkPhotoCheckCellRender* check = CheckCell(grid_, row, col)) {
                check->SetChecked(checked);
            }
        }
    }
    grid_->Refresh();
}

void ThumbnailView::SetChecked(const std::vector<int32_t>& indices) {
    for (int32_t position : indices) {
        if (position < 0 || static_cast<size_t>(position) >= checked_.size()) {
            continue;
        }
        checked_[static_cast<size_t>(position)] = true;
        // A row still to come takes its mark from checked_ when it arrives.
        if (position / kPerRow >= grid_->GetNumberRows()) {
            continue;
        }
        if (SkPhotoCheckCellRender* check =
                CheckCell(grid_, position / kPerRow, position % kPerRow)) {
            check->SetChecked(true);
        }
    }
    grid_->Refresh();
}

void ThumbnailView::CollectChecked(std::vector<int32_t>* indices) const {
    if (indices == nullptr) {
        return;
    }
    for (size_t i = 0; i < checked_.size(); ++i) {
        if (checked_[i]) {
            indices->push_back(static_cast<int32_t>(i));
        }
    }
}

void ThumbnailView::Clear() {
    StopLoading();
    // Back to the backup list: the preview of this backup's pictures goes too.
    if (preview_) {
        preview_->Destroy();
    }
    grid_->DeleteAllRows();
    shown_.reset();
    checked_.clear();
}

}  // namespace harvest
