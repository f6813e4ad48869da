// The kind screen: one backup, with the tree of its eleven kinds and their counts on the
// left, the items of the selected kind on the right in the view of its presentation (a
// list, thumbnails five to a row, or the threads beside the conversation), and under them
// "Check All", the progress gauge, "Back" and "Recover". The screen is the shell: tree,
// gauge, buttons and busy state; the views show and check the items. Reading the backup,
// making thumbnails and writing recovered items run on workers tied to the screen: Back
// cancels a scan, and a screen that goes cancels all of its work. The keyboard reaches every
// control (Tab, Shift+Tab) and has shortcuts of its own; each control carries an accessible
// name.
#ifndef WINDOW_CONTENT_SK_RECOVERY_KIND_WINDOW_H
#define WINDOW_CONTENT_SK_RECOVERY_KIND_WINDOW_H

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/treebase.h>

#include "backupcore.h"
#include "common/orb_observer.h"
#include "common/orb_subject.h"
#include "window/base/sk_picture_screen.h"
#include "window/content/item_view.h"

class ItemSearchDialog;
class PelGrid;
class SkKindMessageWindow;
class SkTreeCtrl;
class SkWordButton;
class wxCheckBox;
class wxFocusEvent;
class wxGauge;
class wxKeyEvent;
class wxStaticText;
class wxTextCtrl;
class wxThreadEvent;
class wxTreeEvent;

class TaskRelay;

namespace harvest {
class ConversationView;
class Device;
class ListView;
class ThumbnailView;
}  // namespace harvest

class SkRecoveryKindWindow : public SkPictureScreen,
                             public OrbObserver,
                             public OrbSubject,
                             public harvest::ItemViewHost {
  public:
    // Window ids of the children that send events.
    enum {
        kBackButtonId = 0,
        kRecoverButtonId = 1,
        kTreeId = 2,
        kCheckAllId = 3,
        kFilterId = 4
    };
    // Height of the line above the items: the open backup, the filter field and its count.
    static constexpr int kFilterBarHeight = 28;

    SkRecoveryKindWindow();
    ~SkRecoveryKindWindow() override;

    // Takes ownership of the background picture and builds the screen; the style is not
    // used (the screen has no border). False when the window cannot be made.
    bool Create(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                const wxSize& size, long style = 0,
                const wxValidator& validator = wxDefaultValidator);

    // The backup list hands over a Device (as the value): shows the screen and opens it,
    // reading only the kinds not read before.
    void Update(OrbSubject* subject, intptr_t value) override;
    using SkPictureScreen::Update;

    // Buttons, check box, tree labels (counts kept) and column titles in the current
    // language.
    void RefreshLabels();
    // RefreshLabels, then repaints the whole screen at once.
    void UpdateLanguage();

    // One more background job: the gauge shows the share of jobs done since the counter
    // last stood at 0.
    void BeginBusy();
    // One job less; at 0 Back is enabled again and the gauge shows 100.
    void EndBusy();

    // Appends the positions of the checked items of the kind shown, in ascending order.
    void CollectChecked(std::vector<int32_t>* indices);
    // The ticked items of every kind of this visit, the kind shown included.
    std::array<std::vector<int32_t>, kKindCount> TickedItems();

    // What the screen shows, for its tests and the main frame.
    int GetBusyCount() const { return busy_count_; }
    wxGauge* GetGauge() const { return gauge_; }
    SkWordButton* GetBackButton() const { return back_button_; }
    SkWordButton* GetRecoverButton() const { return recover_button_; }
    wxCheckBox* GetCheckAll() const { return check_all_; }
    SkTreeCtrl* GetTree() const { return tree_; }
    wxTreeItemId GetKindItem(uint32_t kind) const;
    // The grid of the list view, and of a picture kind's thumbnail view (null for others).
    PelGrid* GetListGrid() const;
    PelGrid* GetThumbnailGrid(uint32_t kind) const;
    // The grid of the view shown.
    PelGrid* GetCurrentGrid() const;
    uint32_t GetCurrentKind() const { return current_kind_; }
    SkKindMessageWindow* GetMessageView() const;
    harvest::Device* GetDevice() const { return device_; }
    wxStaticText* GetBackupLabel() const { return backup_label_; }
    wxTextCtrl* GetFilterField() const { return filter_; }
    wxStaticText* GetFilterCount() const { return filter_count_; }
    // The text over an empty kind's items; null while the kind shown has items.
    wxStaticText* GetEmptyText() const { return empty_text_; }
    // The search across kinds, made at the first Ctrl+F.
    ItemSearchDialog* GetSearchDialog() const { return search_; }

    // Opens the search across every kind of the backup.
    void OpenSearch();
    // Shows the kind and selects the item's row (or tile), clearing a filter that hides it.
    void OpenItem(uint32_t kind, int32_t record);

  protected:
    // Asks the user for the output folder with the folder dialog; false when cancelled.
    virtual bool AskOutputFolder(wxString* folder);
    // Opens the folder in the desktop's file manager.
    virtual void OpenFolder(const wxString& folder);

  private:
    void BeginViewJob() override;
    void EndViewJob() override;

    void OnPaint(wxPaintEvent& event);
    void OnButtonSize(wxSizeEvent& event);
    void OnBack(wxCommandEvent& event);
    void OnKindLoaded(wxThreadEvent& event);
    void OnKindSelected(wxTreeEvent& event);
    void OnCheckAll(wxCommandEvent& event);
    void OnRecover(wxCommandEvent& event);
    void OnRecoveryProgress(wxThreadEvent& event);
    void OnRecoveryDone(wxThreadEvent& event);
    void OnFilterText(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnButtonFocus(wxFocusEvent& event);
    // The windows that Tab goes through, in order: the tree, the filter field (while it
    // filters), the items (the thread list and the conversation for messages), Check All,
    // Back (while enabled) and Recover.
    std::vector<wxWindow*> FocusOrder() const;
    // Moves the keyboard focus from the window of FocusOrder that holds `from` to the next
    // (or the previous) one; from outside the order to the first.
    void MoveFocus(wxWindow* from, bool forward);
    // The accessible names of the item views: each grid is named after the kind it shows.
    void NameItemViews();
    // The tree's accessible description: the selected kind with its count.
    void DescribeTree();
    // The count beside the filter field: "12 of 2,000".
    void UpdateFilterCount();
    // The line naming the open backup.
    void UpdateBackupLabel();
    // Shows or hides the text over the items of an empty kind.
    void UpdateEmptyText();
    // Keeps the marks of the kind shown for the rest of the visit.
    void SaveTicks();

    // The kind of a tree item; -1 for none.
    int KindOfItem(const wxTreeItemId& item) const;
    // Shows the items of a kind whose list the device holds, in the view of the kind;
    // nothing changes while the list has not arrived.
    void ShowKind(uint32_t kind);
    // The tree item of the kind gets its translated label and count.
    void SetKindLabel(uint32_t kind);
    // Ends a running scan; its kinds not read yet stay unread.
    void CancelScan();

    SkWordButton* back_button_ = nullptr;
    SkWordButton* recover_button_ = nullptr;
    int busy_count_ = 0;
    int busy_total_ = 0;
    wxGauge* gauge_ = nullptr;
    wxCheckBox* check_all_ = nullptr;
    SkTreeCtrl* tree_ = nullptr;
    wxStaticText* backup_label_ = nullptr;
    wxTextCtrl* filter_ = nullptr;
    wxStaticText* filter_count_ = nullptr;
    wxStaticText* empty_text_ = nullptr;
    ItemSearchDialog* search_ = nullptr;
    harvest::Device* device_ = nullptr;
    uint32_t current_kind_ = 0;
    std::array<wxTreeItemId, kKindCount> kind_items_;
    std::array<int, kKindCount> counts_{};
    std::array<bool, kKindCount> damaged_{};  // the kind's source was damaged

    // The views, and the one that shows each kind.
    std::unique_ptr<harvest::ListView> list_view_;
    std::unique_ptr<harvest::ConversationView> conversation_view_;
    std::vector<std::unique_ptr<harvest::ThumbnailView>> thumbnail_views_;
    std::array<harvest::ItemView*, kKindCount> view_of_kind_{};
    harvest::ItemView* current_view_ = nullptr;

    // The running scan and the kinds it has still to send.
    std::unique_ptr<TaskRelay> scan_;
    int scan_pending_ = 0;
    // The ticks of each kind for this visit (until Back), a bit per item, and the kind the
    // view shows.
    std::array<std::vector<bool>, kKindCount> ticks_;
    int shown_kind_ = -1;
    // The recovery run of every ticked item, while it runs.
    std::unique_ptr<TaskRelay> recovery_;

    wxDECLARE_DYNAMIC_CLASS(SkRecoveryKindWindow);
};

#endif
