// The kind screen: one backup, with the tree of its eleven kinds and their counts on the
// left, the items of the selected kind on the right (a list grid, a grid of thumbnails
// five to a row, or the threads beside the conversation view), and under them "Check
// All", the progress gauge, "Back" and "Recover". Reading the backup, making thumbnails
// and writing recovered items run on workers; the screen counts them in its busy counter.
#ifndef WINDOW_CONTENT_SK_RECOVERY_KIND_WINDOW_H
#define WINDOW_CONTENT_SK_RECOVERY_KIND_WINDOW_H

#include <cstdint>
#include <vector>

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/treebase.h>

#include "backupcore.h"
#include "common/orb_observer.h"
#include "common/orb_subject.h"

class Device;
class PelGrid;
class RecordList;
class SkKindMessageWindow;
class SkTreeCtrl;
class SkWordButton;
class wxCheckBox;
class wxGauge;
class wxGridEvent;
class wxThreadEvent;
class wxTreeEvent;

class SkRecoveryKindWindow : public wxControl, public OrbObserver, public OrbSubject {
  public:
    // Window ids of the children that send events.
    enum { kBackButtonId = 0, kRecoverButtonId = 1, kTreeId = 2, kCheckAllId = 3 };
    // Width of the thread list beside the conversation view.
    static constexpr int kThreadListWidth = 280;

    SkRecoveryKindWindow();
    ~SkRecoveryKindWindow() override;

    // Takes ownership of the background picture and builds the screen; the style is not
    // used (the screen has no border). False when the window cannot be made.
    bool Create(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                const wxSize& size, long style = 0,
                const wxValidator& validator = wxDefaultValidator);

    // The backup list hands over a Device (as the value): shows the screen and opens it,
    // reading the backup only the first time.
    void Update(OrbSubject* subject, intptr_t value) override;
    using wxControl::Update;

    // Buttons, check box, tree labels (counts kept) and column titles in the current
    // language.
    void RefreshLabels();
    // RefreshLabels, then repaints the whole screen at once.
    void UpdateLanguage();

    // One more background job: the gauge shows the share of jobs done since the counter
    // last stood at 0. Callers disable Back right after.
    void BeginBusy();
    // One job less; at 0 Back is enabled again and the gauge shows 100.
    void EndBusy();
    // The item's text becomes the translated label followed by " (count)".
    void SetKindLabel(const wxTreeItemId& item, const wxString& label, int count);

    // Appends the positions of the checked items of the kind shown, in ascending order.
    void CollectChecked(std::vector<int32_t>* indices);

    // What the screen shows, for its tests and the main frame.
    int GetBusyCount() const { return busy_count_; }
    wxGauge* GetGauge() const { return gauge_; }
    SkWordButton* GetBackButton() const { return back_button_; }
    SkWordButton* GetRecoverButton() const { return recover_button_; }
    wxCheckBox* GetCheckAll() const { return check_all_; }
    SkTreeCtrl* GetTree() const { return tree_; }
    wxTreeItemId GetKindItem(uint32_t kind) const;
    PelGrid* GetListGrid() const { return list_grid_; }
    PelGrid* GetThumbnailGrid(uint32_t kind) const;
    PelGrid* GetCurrentGrid() const { return current_grid_; }
    uint32_t GetCurrentKind() const { return current_kind_; }
    SkKindMessageWindow* GetMessageView() const { return message_view_; }
    Device* GetDevice() const { return device_; }

  protected:
    void OnPaint(wxPaintEvent& event);
    void OnButtonSize(wxSizeEvent& event);
    void OnBack(wxCommandEvent& event);
    void OnKindLoaded(wxThreadEvent& event);
    void OnKindSelected(wxTreeEvent& event);
    void OnThreadSelected(wxGridEvent& event);

    // Item grids and checking.
    void CreateListGrid();
    void CreateThumbnailGrid(PelGrid* grid);
    void FillList(uint32_t kind);
    void SetColumns(uint32_t kind);
    void AppendItemRow(const std::vector<wxString>& texts);
    void ShowThumbnails(uint32_t kind);
    void OnListCellClick(wxGridEvent& event);
    void OnThumbnailClick(wxGridEvent& event);
    void OnThumbnailsReady(wxThreadEvent& event);
    void OnThumbnailsDone(wxThreadEvent& event);
    void OnCheckAll(wxCommandEvent& event);

    // The recovery run.
    void OnRecover(wxCommandEvent& event);
    void OnExportDone(wxThreadEvent& event);
    // Asks the user for the output folder with the folder dialog; false when cancelled.
    virtual bool AskOutputFolder(wxString* folder);

  private:
    // The kind of a tree item; -1 for none.
    int KindOfItem(const wxTreeItemId& item) const;
    // Shows the items of a kind whose list the device holds, in the grid of the kind;
    // nothing changes while the list has not arrived.
    void ShowKind(uint32_t kind);
    // The picture kind a thumbnail grid shows; -1 for another window.
    int KindOfThumbnailGrid(const wxObject* grid) const;
    // Each tree item with its translated label and the count.
    void SetAllKindLabels(bool withListSizes);
    // The thumbnail grid of a picture kind and its loaded flag; null for other kinds.
    bool* LoadedFlag(uint32_t kind);
    // Puts the photos first to last (their thumbnails made) into `grid`, five to a row.
    void AppendThumbnailRows(PelGrid* grid, const RecordList& photos, int first, int last);
    // The number of items a grid of the current kind shows.
    int CurrentItemCount() const;

    SkWordButton* back_button_ = nullptr;
    SkWordButton* recover_button_ = nullptr;
    int busy_count_ = 0;
    int busy_total_ = 0;
    wxGauge* gauge_ = nullptr;
    wxCheckBox* check_all_ = nullptr;
    PelGrid* list_grid_ = nullptr;
    int shown_thread_row_ = -1;
    int grid_width_ = 0;
    int grid_height_ = 0;
    int grid_x_ = 0;
    int grid_y_ = 0;
    SkTreeCtrl* tree_ = nullptr;
    Device* device_ = nullptr;
    wxBitmap* background_ = nullptr;
    wxTreeItemId current_item_;
    uint32_t current_kind_ = 0;
    RecordList* current_records_ = nullptr;
    wxTreeItemId kind_items_[kKindCount];
    SkKindMessageWindow* message_view_ = nullptr;
    PelGrid* camera_roll_grid_ = nullptr;
    bool camera_roll_loaded_ = false;
    PelGrid* photos_grid_ = nullptr;
    bool photos_loaded_ = false;
    PelGrid* attachments_grid_ = nullptr;
    bool attachments_loaded_ = false;
    PelGrid* current_grid_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS(SkRecoveryKindWindow);
    wxDECLARE_EVENT_TABLE();
};

#endif
