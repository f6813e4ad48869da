// The thumbnail view of the kind screen: the pictures of one kind five to a row, each tile
// with its thumbnail centred, its name, a check box, and the file's date and size under
// them. The thumbnails are made by the thumbnail worker the first time a list is shown and
// kept, per list, for later showings. A double click opens the picture in the preview
// window.
#ifndef WINDOW_CONTENT_THUMBNAIL_VIEW_H
#define WINDOW_CONTENT_THUMBNAIL_VIEW_H

#include <deque>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "window/content/item_view.h"
#include "window/content/task_relay.h"

class wxGridEvent;
class wxThreadEvent;
class wxWindow;

namespace harvest {

class PicturePreview;
struct ThumbnailBatch;

class ThumbnailView : public ItemView {
  public:
    // Thumbnails to a row.
    static constexpr int kPerRow = 5;

    // The grid, a child of `screen` at `rect`, starts hidden. The worker's events are the
    // view's own; after it has handled one, `screen` (which must outlive the view) sees it
    // too.
    ThumbnailView(wxWindow* screen, const wxRect& rect, ItemViewHost* host);
    ~ThumbnailView() override;

    void Show(bool show) override;
    void Fill(const KindRow& kind, const std::shared_ptr<RecordList>& records) override;
    void CheckAll(bool checked) override;
    void SetChecked(const std::vector<int32_t>& indices) override;
    void CollectChecked(std::vector<int32_t>* indices) const override;
    void Relabel() override {}
    void Clear() override;
    PelGrid* GetGrid() const override { return grid_; }
    // The preview window opened from this view, while it is open.
    PicturePreview* GetPreview() const { return preview_.get(); }

  private:
    // The thumbnails of one list; `complete` once the worker has made all of them.
    struct Pictures {
        std::weak_ptr<const RecordList> list;
        std::vector<std::unique_ptr<wxBitmap>> bitmaps;
        bool complete = false;
    };

    Pictures* PicturesOf(const std::shared_ptr<RecordList>& records);
    // Puts the photos first to last, with their thumbnails, into the grid, five to a row.
    void AppendRows(const Pictures& pictures, int first, int last);
    void OnThread(wxThreadEvent& event);
    // Turns waiting batches into rows for a slice of time, and ends the job after the last.
    void OnDrain(wxTimerEvent& event);
    void OnDone();
    void OnClick(wxGridEvent& event);
    void OnDoubleClick(wxGridEvent& event);
    // Ends the running worker, if any, and its job.
    void StopLoading();

    wxWindow* screen_;
    ItemViewHost* host_;
    wxEvtHandler receiver_;  // where this view's worker sends its events
    PelGrid* grid_ = nullptr;
    std::vector<std::unique_ptr<Pictures>> pictures_;
    std::shared_ptr<RecordList> shown_;    // the list whose rows the grid holds
    // The check mark of every item of the list shown, whether its row has arrived or not.
    std::vector<bool> checked_;
    std::unique_ptr<TaskRelay> loading_;  // the running worker, for the list shown
    wxWeakRef<PicturePreview> preview_;
    // Batches of the worker not yet in the grid, oldest first, and whether the last was sent.
    std::deque<std::shared_ptr<ThumbnailBatch>> waiting_;
    bool all_sent_ = false;
    wxTimer drain_;
};

}  // namespace harvest

#endif
