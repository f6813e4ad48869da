// The kind screen's shell: layout, tree and counts, arrival of the kinds, choice of the
// view, Back, busy state and the language. The recovery run is in
// sk_recovery_kind_recover.cpp.
#include "window/content/sk_recovery_kind_window.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/events.h"
#include "common/task_thread.h"
#include "domain/domain_ib.h"
#include "domain/item_order.h"
#include "domain/kind_obj.h"
#include "domain/kind_table.h"
#include "window/base/accessible_name.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_tree_ctrl.h"
#include "window/base/sk_word_button.h"
#include "window/base/skin_value.h"
#include "window/content/conversation_view.h"
#include "window/content/item_search_dialog.h"
#include "window/content/list_view.h"
#include "window/content/sk_kind_message_window.h"
#include "window/content/screen_common.h"
#include "window/content/task_relay.h"
#include "window/content/thumbnail_view.h"

using harvest::FindKind;
using harvest::KindRow;
using harvest::Presentation;

// Shows one backup at a time. Update takes over a device, puts counts in the tree and starts a
// scan for the kinds whose lists the device lacks; OnKindLoaded stores each arriving list in the
// device, and ShowKind fills the view that Create assigned to the kind. The per-kind arrays are
// indexed by kind code, and shown_kind_ tells whose ticks the current view holds, so SaveTicks has
// to run before that view is filled again. The scan and the view jobs share one busy counter,
// which drives the gauge and blocks Back. OnBack empties the screen and notifies the observers.
wxIMPLEMENT_DYNAMIC_CLASS(SkRecoveryKindWindow, SkPictureScreen);

namespace {

constexpr int kFilterWidth = 200;
constexpr int kFilterCountWidth = 130;
// Space between a focused button and its ring.
constexpr int kFocusRingGap = 3;

// wxGetLocale gives null while no locale is set up; the name is then empty and is passed on as
// such to the number formatting.
std::string LocaleName() {
    const wxLocale* locale = wxGetLocale();
    return locale != nullptr ? locale->GetCanonicalName().ToStdString() : std::string();
}

}  // namespace

SkRecoveryKindWindow::SkRecoveryKindWindow() = default;

SkRecoveryKindWindow::~SkRecoveryKindWindow() {
    // Every worker of the screen is cancelled: no result reaches a screen that is gone, and
    // a recovery removes the file it was writing.
    scan_.reset();
    recovery_.reset();
    // view_of_kind_ and current_view_ still hold plain pointers to these views, so nothing may go
    // through them after this line.
    thumbnail_views_.clear();
}

bool SkRecoveryKindWindow::Create(wxBitmap* background, wxWindow* parent, wxWindowID id,
                                  const wxPoint& pos, const wxSize& size, long /*style*/,
                                  const wxValidator& validator) {
    if (!CreateScreen(background, parent, id, pos, size, validator)) {
        return false;
    }

    const SkinEntry& grid = SkinValue("/face/kindwindow/grid");
    // The line above the items names the backup and holds the filter field.
    const wxRect items(grid.x, grid.y + kFilterBarHeight, grid.width,
                       grid.height - kFilterBarHeight);
    filter_ = new wxTextCtrl(this, kFilterId, wxString(),
                             wxPoint(grid.x + grid.width - kFilterWidth, grid.y),
                             wxSize(kFilterWidth, kFilterBarHeight - 4));
    filter_count_ = new wxStaticText(
        this, wxID_ANY, wxString(),
        wxPoint(grid.x + grid.width - kFilterWidth - kFilterCountWidth - 6, grid.y + 4),
        wxSize(kFilterCountWidth, -1), wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    backup_label_ = new wxStaticText(
        this, wxID_ANY, wxString(), wxPoint(grid.x, grid.y + 4),
        wxSize(grid.width - kFilterWidth - kFilterCountWidth - 12, -1),
        wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    backup_label_->SetForegroundColour(*wxBLACK);
    filter_count_->SetForegroundColour(*wxBLACK);
    list_view_ = std::make_unique<harvest::ListView>(this, items);
    list_view_->SetFilterListener([this] { UpdateFilterCount(); });
    conversation_view_ = std::make_unique<harvest::ConversationView>(this, items);
    for (uint32_t code = 0; code < kKindCount; ++code) {
        const KindRow* kind = FindKind(code);
        if (kind == nullptr) {
            continue;
        }
        switch (kind->presentation) {
            case Presentation::kList:
                view_of_kind_[code] = list_view_.get();
                break;
            case Presentation::kConversation:
                view_of_kind_[code] = conversation_view_.get();
                break;
            case Presentation::kThumbnails:
                // Each picture kind keeps its own rows and thumbnails.
                thumbnail_views_.push_back(
                    std::make_unique<harvest::ThumbnailView>(this, items, this));
                view_of_kind_[code] = thumbnail_views_.back().get();
                break;
        }
    }
    current_view_ = list_view_.get();
    list_view_->Show(true);

    check_all_ =
        new wxCheckBox(this, kCheckAllId, "..", wxPoint(grid.x + 4, grid.y + grid.height + 2));
    check_all_->SetBackgroundColour(*wxWHITE);
    check_all_->SetForegroundColour(*wxBLACK);

    const SkinEntry& gauge = SkinValue("/face/kindwindow/gauge");
    gauge_ = new wxGauge(this, wxID_ANY, 100, wxPoint(gauge.x, gauge.y),
                         wxSize(gauge.width, gauge.height), wxBORDER_NONE | wxGA_HORIZONTAL);

    const SkinEntry& back = SkinValue("/face/kindwindow/back-button");
    back_button_ = new SkWordButton;
    back_button_->Create(this, kBackButtonId, wxPoint(back.x, back.y));
    DressBigButton(back_button_, GetPicture());
    const SkinEntry& recover = SkinValue("/face/kindwindow/recover-button");
    recover_button_ = new SkWordButton;
    recover_button_->Create(this, kRecoverButtonId, wxPoint(recover.x, recover.y));
    DressBigButton(recover_button_, GetPicture());
    recover_button_->Bind(wxEVT_SIZE, &SkRecoveryKindWindow::OnButtonSize, this);

    const SkinEntry& tree = SkinValue("/face/kindwindow/treectrl");
    tree_ = new SkTreeCtrl(this, kTreeId, wxPoint(tree.x, tree.y), wxSize(tree.width, tree.height),
                           wxBORDER_NONE | wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT | wxTR_HAS_BUTTONS);
    tree_->SetBackgroundColour(SkinColour("/face/kindwindow/treectrl/colour"));
    tree_->SetIndent(4);
    const wxTreeItemId root = tree_->AddRoot("root");
    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        // The tree's image list holds the kinds' icons by kind code.
        kind_items_[kind] =
            tree_->AppendItem(root, wxString(), static_cast<int>(kind), static_cast<int>(kind));
    }

    Bind(wxEVT_PAINT, &SkRecoveryKindWindow::OnPaint, this);
    Bind(wxEVT_BUTTON, &SkRecoveryKindWindow::OnBack, this, kBackButtonId);
    Bind(wxEVT_BUTTON, &SkRecoveryKindWindow::OnRecover, this, kRecoverButtonId);
    Bind(wxEVT_THREAD, &SkRecoveryKindWindow::OnKindLoaded, this, 0,
         static_cast<int>(kKindCount) - 1);
    Bind(wxEVT_THREAD, &SkRecoveryKindWindow::OnRecoveryProgress, this, kEventRecoveryProgress);
    Bind(wxEVT_THREAD, &SkRecoveryKindWindow::OnRecoveryDone, this, kEventRecoveryDone);
    Bind(wxEVT_TREE_SEL_CHANGED, &SkRecoveryKindWindow::OnKindSelected, this, kTreeId);
    Bind(wxEVT_CHECKBOX, &SkRecoveryKindWindow::OnCheckAll, this, kCheckAllId);
    filter_->Bind(wxEVT_TEXT, &SkRecoveryKindWindow::OnFilterText, this);
    Bind(wxEVT_CHAR_HOOK, &SkRecoveryKindWindow::OnCharHook, this);
    for (SkWordButton* button : {back_button_, recover_button_}) {
        button->Bind(wxEVT_SET_FOCUS, &SkRecoveryKindWindow::OnButtonFocus, this);
        button->Bind(wxEVT_KILL_FOCUS, &SkRecoveryKindWindow::OnButtonFocus, this);
    }

    RefreshLabels();
    tree_->UnselectAll();
    return true;
}

void SkRecoveryKindWindow::OnPaint(wxPaintEvent& /*event*/) {
    wxPaintDC dc(this);
    DrawPicture(dc);
    // The focused button carries a ring, so that the keyboard's place can be seen.
    for (SkWordButton* button : {back_button_, recover_button_}) {
        if (button->IsShown() && wxWindow::FindFocus() == button) {
            dc.SetPen(wxPen(wxColour(0x1d, 0x4e, 0xd8), 2));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRoundedRectangle(button->GetRect().Inflate(kFocusRingGap), 6);
        }
    }
}

void SkRecoveryKindWindow::OnButtonFocus(wxFocusEvent& event) {
    event.Skip();
    if (auto* button = dynamic_cast<wxWindow*>(event.GetEventObject())) {
        RefreshRect(button->GetRect().Inflate(kFocusRingGap + 2), true);
    }
}

std::vector<wxWindow*> SkRecoveryKindWindow::FocusOrder() const {
    std::vector<wxWindow*> order{tree_};
    if (filter_->IsEnabled()) {
        order.push_back(filter_);
    }
    if (PelGrid* grid = GetCurrentGrid(); grid != nullptr && grid->IsShown()) {
        order.push_back(grid);
    }
    if (SkKindMessageWindow* messages = GetMessageView();
        messages != nullptr && current_view_ == conversation_view_.get() &&
        messages->IsShown()) {
        order.push_back(messages);
    }
    order.push_back(check_all_);
    if (back_button_->IsEnabled()) {
        order.push_back(back_button_);
    }
    order.push_back(recover_button_);
    return order;
}

void SkRecoveryKindWindow::MoveFocus(wxWindow* from, bool forward) {
    const std::vector<wxWindow*> order = FocusOrder();
    size_t at = order.size();
    for (wxWindow* w = from; w != nullptr && w != this && at == order.size(); w = w->GetParent()) {
        at = static_cast<size_t>(std::find(order.begin(), order.end(), w) - order.begin());
    }
    const size_t count = order.size();
    const size_t next = at >= count ? 0 : (forward ? at + 1 : at + count - 1) % count;
    wxWindow* target = order[next];
    if (PelGrid* grid = GetCurrentGrid(); grid != nullptr && target == grid) {
        if (grid->GetGridCursorRow() < 0 && grid->GetNumberRows() > 0) {
            // The keys that tick and move act on the cursor's item: it starts on the first.
            grid->SetGridCursor(0, 0);
        }
        // The cells take the keys.
        target = grid->GetGridWindow();
    }
    target->SetFocus();
}

// Lays out the bottom row from the right edge, since the buttons' widths follow their labels. With
// a screen 800 wide, a margin of 10, Recover 120 wide and Back 100: Recover goes to 670, Back to
// 560, and a gauge at 50 becomes 560 - 50 - 10 = 500 wide.
void SkRecoveryKindWindow::OnButtonSize(wxSizeEvent& event) {
    const int recoverX =
        GetSize().GetWidth() - recover_button_->GetSize().GetWidth() - kBigButtonMargin;
    const int y = recover_button_->GetPosition().y;
    recover_button_->Move(recoverX, y);
    const int backX = recoverX - (back_button_->GetSize().GetWidth() + kBigButtonMargin);
    back_button_->Move(backX, y);
    const wxPoint gauge = gauge_->GetPosition();
    // The gauge keeps the same space to the buttons.
    gauge_->SetSize(gauge.x, gauge.y, backX - gauge.x - kBigButtonMargin,
                    gauge_->GetSize().GetHeight());
    event.Skip();
}

wxTreeItemId SkRecoveryKindWindow::GetKindItem(uint32_t kind) const {
    return kind < kKindCount ? kind_items_[kind] : wxTreeItemId();
}

PelGrid* SkRecoveryKindWindow::GetListGrid() const {
    return list_view_ ? list_view_->GetGrid() : nullptr;
}

PelGrid* SkRecoveryKindWindow::GetThumbnailGrid(uint32_t kind) const {
    const KindRow* row = FindKind(kind);
    if (row == nullptr || row->presentation != Presentation::kThumbnails) {
        return nullptr;
    }
    return view_of_kind_[kind] != nullptr ? view_of_kind_[kind]->GetGrid() : nullptr;
}

PelGrid* SkRecoveryKindWindow::GetCurrentGrid() const {
    return current_view_ != nullptr ? current_view_->GetGrid() : nullptr;
}

SkKindMessageWindow* SkRecoveryKindWindow::GetMessageView() const {
    return conversation_view_ ? conversation_view_->GetMessageView() : nullptr;
}

// Searches the items in code order. The check for an invalid id comes first because such an id
// would compare equal to an entry that has not been set.
int SkRecoveryKindWindow::KindOfItem(const wxTreeItemId& item) const {
    if (!item.IsOk()) {
        return -1;
    }
    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        if (kind_items_[kind] == item) {
            return static_cast<int>(kind);
        }
    }
    return -1;
}

void SkRecoveryKindWindow::SetKindLabel(uint32_t kind) {
    const KindRow* row = FindKind(kind);
    const wxString label = row != nullptr ? wxGetTranslation(row->label) : wxString();
    if (damaged_[kind]) {
        // The items read before the damage are shown; the label says the rest is missing.
        tree_->SetItemText(kind_items_[kind],
                           label + wxString::Format(" (%d, %s)", counts_[kind], _("damaged")));
        return;
    }
    tree_->SetItemText(kind_items_[kind], label + wxString::Format(" (%d)", counts_[kind]));
    if (tree_->IsSelected(kind_items_[kind])) {
        DescribeTree();
    }
}

void SkRecoveryKindWindow::DescribeTree() {
    const wxTreeItemId selected = tree_->GetSelection();
    SetAccessibleName(tree_, _("Kinds of data"), AccessibleRole::kTree,
                      selected.IsOk() ? tree_->GetItemText(selected) : wxString(" "));
}

void SkRecoveryKindWindow::NameItemViews() {
    const wxString keys =
        _("Space ticks the item, Ctrl+A ticks every item shown, Ctrl+R recovers the ticked "
          "items.");
    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        const KindRow* row = FindKind(kind);
        harvest::ItemView* view = view_of_kind_[kind];
        // The list of rows shows one kind after another: it carries the one it shows.
        if (row == nullptr || view == nullptr ||
            (view == list_view_.get() && kind != current_kind_)) {
            continue;
        }
        if (PelGrid* grid = view->GetGrid()) {
            for (wxWindow* part : {static_cast<wxWindow*>(grid), grid->GetGridWindow()}) {
                SetAccessibleName(part, wxGetTranslation(row->label), AccessibleRole::kTable,
                                  keys);
            }
        }
    }
    SetAccessibleName(GetMessageView(), _("Conversation"), AccessibleRole::kDocument,
                      _("Page Down, Page Up and the arrow keys scroll the messages."));
}

// The total grows with the count, so a job added midway moves the gauge back: with one of three
// jobs done it shows 33, and a fourth job makes it (4 - 3) * 100 / 4 = 25. The total is at least 1
// here, so the division is defined.
void SkRecoveryKindWindow::BeginBusy() {
    ++busy_count_;
    ++busy_total_;
    gauge_->SetValue((busy_total_ - busy_count_) * 100 / busy_total_);
}

// A call with no job running leaves the count at 0 instead of making it negative.
void SkRecoveryKindWindow::EndBusy() {
    if (busy_count_ > 0) {
        --busy_count_;
    }
    if (busy_count_ == 0) {
        back_button_->Enable();
        // The next batch of jobs is measured from zero, not added to those already done.
        busy_total_ = 0;
    }
    gauge_->SetValue(busy_total_ == 0 ? 100 : (busy_total_ - busy_count_) * 100 / busy_total_);
}

// OnBack can cancel a scan but not the work of a view, so Back is disabled meanwhile. EndBusy
// enables it once the shared count is 0, which includes any kinds still being scanned.
void SkRecoveryKindWindow::BeginViewJob() {
    BeginBusy();
    back_button_->Disable();
}

void SkRecoveryKindWindow::EndViewJob() {
    EndBusy();
}

void SkRecoveryKindWindow::Update(OrbSubject* /*subject*/, intptr_t value) {
    CancelScan();
    device_ = reinterpret_cast<harvest::Device*>(value);
    // A new visit starts with no ticks.
    for (auto& ticks : ticks_) {
        ticks.clear();
    }
    shown_kind_ = -1;
    UpdateBackupLabel();
    if (search_ != nullptr) {
        search_->SetDevice(device_);
    }
    Show();
    // The keyboard starts on the kinds; the list screen that had it is hidden.
    tree_->SetFocus();
    if (device_ == nullptr) {
        return;
    }
    std::vector<uint32_t> unread;
    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        counts_[kind] = device_->lists[kind] ? static_cast<int>(device_->lists[kind]->Size()) : 0;
        damaged_[kind] = device_->lists[kind] && device_->lists[kind]->damaged;
        SetKindLabel(kind);
    }
    for (uint32_t kind : harvest::LoadOrder()) {
        if (!device_->lists[kind]) {
            unread.push_back(kind);
        }
    }
    if (device_->lists[kKindCallHistory]) {
        // Read before in this run: shown from memory.
        tree_->SelectItem(kind_items_[kKindCallHistory]);
    }
    if (unread.empty()) {
        return;
    }
    // Back stays enabled: it cancels the scan.
    scan_ = std::make_unique<TaskRelay>(this);
    scan_pending_ = static_cast<int>(unread.size());
    busy_count_ += scan_pending_;
    busy_total_ += scan_pending_;
    BackupRecord* backup = device_->backup;
    scan_->Start([backup, unread](TaskControl& task) {
        harvest::DomainIB::LoadKinds(task, backup, unread);
    });
}

void SkRecoveryKindWindow::CancelScan() {
    if (!scan_) {
        return;
    }
    scan_.reset();
    // Kinds that will no longer arrive are taken off the busy count here. After a scan that ran to
    // its end nothing is pending, and the loop does nothing.
    for (; scan_pending_ > 0; --scan_pending_) {
        EndBusy();
    }
}

// Without a running scan the event is ignored: CancelScan has already ended the busy jobs of the
// kinds that were pending, and they must not be counted down twice.
void SkRecoveryKindWindow::OnKindLoaded(wxThreadEvent& event) {
    const int id = event.GetId();
    if (id < 0 || id >= static_cast<int>(kKindCount) || !scan_) {
        return;
    }
    const uint32_t kind = static_cast<uint32_t>(id);
    std::shared_ptr<harvest::RecordList> list = TakePayload<harvest::RecordList>(event);
    // A missing payload becomes an empty list, so the kind counts as read and is not requested
    // again on the next visit.
    if (!list) {
        list = std::make_shared<harvest::RecordList>();
    }
    if (device_ != nullptr) {
        // Must come before the selection below, since ShowKind takes the list from the device. It
        // also lets a later visit show the kind without reading it.
        device_->lists[kind] = list;
    }
    counts_[kind] = static_cast<int>(list->Size());
    damaged_[kind] = list->damaged;
    SetKindLabel(kind);
    if (tree_->IsSelected(kind_items_[kind])) {
        // The user chose the kind before it arrived: show it now.
        ShowKind(kind);
    } else if (kind == kKindCallHistory) {
        tree_->SelectItem(kind_items_[kKindCallHistory]);
    }
    // Each arrival lowers both counters by one, which keeps scan_pending_ equal to the scan's
    // share of busy_count_.
    --scan_pending_;
    EndBusy();
}

void SkRecoveryKindWindow::OnKindSelected(wxTreeEvent& event) {
    check_all_->SetValue(false);
    DescribeTree();
    const int kind = KindOfItem(event.GetItem());
    if (kind >= 0) {
        ShowKind(static_cast<uint32_t>(kind));
    }
    event.Skip();
}

void SkRecoveryKindWindow::ShowKind(uint32_t kind) {
    const KindRow* row = FindKind(kind);
    if (device_ == nullptr || row == nullptr || !device_->lists[kind] ||
        view_of_kind_[kind] == nullptr) {
        return;
    }
    SaveTicks();
    current_kind_ = kind;
    harvest::ItemView* view = view_of_kind_[kind];
    if (view != current_view_) {
        current_view_->Show(false);
        current_view_ = view;
    }
    current_view_->Show(true);
    filter_->ChangeValue(wxString());
    current_view_->Fill(*row, device_->lists[kind]);
    std::vector<int32_t> ticked;
    const std::vector<bool>& bits = ticks_[kind];
    for (size_t i = 0; i < bits.size(); ++i) {
        if (bits[i]) {
            ticked.push_back(static_cast<int32_t>(i));
        }
    }
    current_view_->SetChecked(ticked);
    shown_kind_ = static_cast<int>(kind);
    NameItemViews();
    // Only a list of rows is narrowed by the filter.
    filter_->Enable(current_view_->GetListView() != nullptr);
    UpdateFilterCount();
    UpdateEmptyText();
}

// Views other than the list return null from GetListView and are left as they are.
void SkRecoveryKindWindow::OnFilterText(wxCommandEvent& /*event*/) {
    if (harvest::ListView* list = current_view_ != nullptr ? current_view_->GetListView() : nullptr) {
        list->Filter(filter_->GetValue());
    }
    UpdateFilterCount();
}

void SkRecoveryKindWindow::UpdateFilterCount() {
    harvest::ListView* list = current_view_ != nullptr && shown_kind_ >= 0
                                  ? current_view_->GetListView()
                                  : nullptr;
    if (list == nullptr || filter_->GetValue().empty()) {
        filter_count_->SetLabel(wxString());
    } else {
        const std::string locale = LocaleName();
        filter_count_->SetLabel(wxString::Format(
            _("%s of %s"),
            harvest::GroupedNumber(static_cast<int64_t>(list->ShownCount()), locale),
            harvest::GroupedNumber(static_cast<int64_t>(list->RecordCount()), locale)));
    }
    // The backup's line takes the room up to the count, or up to the filter without one.
    const wxString count = filter_count_->GetLabel();
    const int countWidth = count.empty() ? 0 : filter_count_->GetTextExtent(count).GetWidth() + 6;
    const int lineWidth = filter_->GetPosition().x - 6 - countWidth - backup_label_->GetPosition().x;
    backup_label_->SetSize(wxSize(std::max(lineWidth, 0), backup_label_->GetSize().GetHeight()));
}

// A device without a name is shown by its serial number, and the date is left out when it is
// empty.
void SkRecoveryKindWindow::UpdateBackupLabel() {
    if (device_ == nullptr) {
        backup_label_->SetLabel(wxString());
        return;
    }
    const wxString name =
        device_->deviceName.empty() ? device_->serialNumber : device_->deviceName;
    backup_label_->SetLabel(
        device_->lastBackupDate.empty()
            ? name
            : wxString::Format(_("%s, backed up on %s"), name, device_->lastBackupDate));
}

// The old text is always destroyed and a new one made if needed, so the same call serves a change
// of kind, of count and of language.
void SkRecoveryKindWindow::UpdateEmptyText() {
    if (empty_text_ != nullptr) {
        empty_text_->Destroy();
        empty_text_ = nullptr;
    }
    PelGrid* grid = GetCurrentGrid();
    // The test for a negative kind comes first, because the next one uses it as an index.
    if (shown_kind_ < 0 || counts_[static_cast<size_t>(shown_kind_)] > 0 || grid == nullptr) {
        return;
    }
    // Over the items, where the rows would be.
    wxWindow* cells = grid->GetGridWindow();
    // As a child of the cell area the text is hidden together with its view.
    empty_text_ = new wxStaticText(cells, wxID_ANY, _("No items of this kind in this backup"));
    const wxSize size = empty_text_->GetBestSize();
    empty_text_->Move((cells->GetClientSize().GetWidth() - size.GetWidth()) / 2, 40);
}

void SkRecoveryKindWindow::OpenSearch() {
    if (search_ == nullptr) {
        // Made once and then kept, with this screen as its parent. The device is passed again at
        // each opening, as it may differ from the last one.
        search_ = new ItemSearchDialog(
            this, [this](uint32_t kind, int32_t record) { OpenItem(kind, record); });
    }
    search_->SetDevice(device_);
    search_->Show();
    search_->Raise();
    search_->GetField()->SetFocus();
    search_->GetField()->SelectAll();
}

void SkRecoveryKindWindow::OpenItem(uint32_t kind, int32_t record) {
    if (kind >= kKindCount || device_ == nullptr || !device_->lists[kind]) {
        return;
    }
    if (!tree_->IsSelected(kind_items_[kind])) {
        // The selection event has run ShowKind by the time this returns, so current_kind_ can be
        // tested next; if it still differs, the kind was not shown and there is no row to select.
        tree_->SelectItem(kind_items_[kind]);
    }
    if (current_kind_ != kind) {
        return;
    }
    if (harvest::ListView* list = current_view_->GetListView()) {
        if (list->RowOfRecord(record) < 0 && !filter_->GetValue().empty()) {
            // SetValue, unlike ChangeValue, sends the text event: OnFilterText brings all rows
            // back before the record is selected.
            filter_->SetValue(wxString());
        }
        list->SelectRecord(record);
        list->GetGrid()->SetFocus();
        return;
    }
    // A picture kind: five tiles to a row.
    if (PelGrid* grid = current_view_->GetGrid()) {
        // Record 13 is in row 2, column 3. The 5 must match the number of tiles the thumbnail view
        // puts in a row.
        const int row = record / 5;
        const int col = record % 5;
        if (row < grid->GetNumberRows()) {
            grid->SetGridCursor(row, col);
            grid->MakeCellVisible(row, col);
            grid->SetFocus();
        }
    }
}

void SkRecoveryKindWindow::OnCharHook(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    wxWindow* focus = FindFocus();
    const bool typing = focus == filter_;
    if (key == WXK_TAB && !event.ControlDown() && !event.AltDown()) {
        MoveFocus(focus, !event.ShiftDown());
        return;
    }
    const bool pressKey = key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_SPACE ||
                          key == WXK_NUMPAD_SPACE;
    if (pressKey && event.GetModifiers() == wxMOD_NONE &&
        (focus == back_button_ || focus == recover_button_)) {
        // Enter or Space presses the focused button.
        auto* button = static_cast<SkWordButton*>(focus);
        if (button->IsEnabled()) {
            wxCommandEvent click(wxEVT_BUTTON, button->GetId());
            click.SetEventObject(button);
            ProcessWindowEvent(click);
        }
        return;
    }
    if (event.GetModifiers() == wxMOD_CONTROL) {
        if (key == 'F') {
            OpenSearch();
            return;
        }
        if (key == 'R') {
            wxCommandEvent recover(wxEVT_BUTTON, kRecoverButtonId);
            recover.SetEventObject(recover_button_);
            ProcessWindowEvent(recover);
            return;
        }
        if (key == 'A' && !typing) {
            check_all_->SetValue(!check_all_->GetValue());
            wxCommandEvent check(wxEVT_CHECKBOX, kCheckAllId);
            check.SetInt(check_all_->GetValue() ? 1 : 0);
            ProcessWindowEvent(check);
            return;
        }
    }
    const bool back = (event.GetModifiers() == wxMOD_ALT && key == WXK_LEFT) ||
                      (event.GetModifiers() == wxMOD_NONE && key == WXK_BACK && !typing);
    if (back && back_button_->IsEnabled()) {
        wxCommandEvent press(wxEVT_BUTTON, kBackButtonId);
        press.SetEventObject(back_button_);
        ProcessWindowEvent(press);
        return;
    }
    event.Skip();
}

// Rewrites the bits of the shown kind from the view, so items unticked since the last call are
// dropped. With a count of 4 and ticks on 1 and 3, the bits become 0, 1, 0, 1. A position past the
// count makes the vector grow instead of being lost.
void SkRecoveryKindWindow::SaveTicks() {
    if (shown_kind_ >= 0 && current_view_ != nullptr) {
        std::vector<int32_t> ticked;
        current_view_->CollectChecked(&ticked);
        std::vector<bool>& bits = ticks_[static_cast<size_t>(shown_kind_)];
        bits.assign(counts_[static_cast<size_t>(shown_kind_)] > 0
                        ? static_cast<size_t>(counts_[static_cast<size_t>(shown_kind_)])
                        : 0,
                    false);
        for (int32_t index : ticked) {
            if (index >= 0) {
                if (static_cast<size_t>(index) >= bits.size()) {
                    bits.resize(static_cast<size_t>(index) + 1, false);
                }
                bits[static_cast<size_t>(index)] = true;
            }
        }
    }
}

std::array<std::vector<int32_t>, kKindCount> SkRecoveryKindWindow::TickedItems() {
    // Ticks made since the kind was shown exist only in the view until this call.
    SaveTicks();
    std::array<std::vector<int32_t>, kKindCount> items;
    for (size_t kind = 0; kind < kKindCount; ++kind) {
        for (size_t i = 0; i < ticks_[kind].size(); ++i) {
            if (ticks_[kind][i]) {
                items[kind].push_back(static_cast<int32_t>(i));
            }
        }
    }
    return items;
}

void SkRecoveryKindWindow::OnBack(wxCommandEvent& /*event*/) {
    // Comes before the busy test, as it takes the scan's jobs off the count. Whatever is left is
    // work that Back cannot cancel, and then the screen stays open with the scan ended.
    CancelScan();
    if (busy_count_ > 0) {
        return;
    }
    // Every view drops its rows, so that the next backup starts on an empty list.
    list_view_->Clear();
    conversation_view_->Clear();
    for (const auto& thumbnails : thumbnail_views_) {
        thumbnails->Clear();
    }
    current_view_->Show(false);
    current_view_ = list_view_.get();
    current_view_->Show(true);
    check_all_->SetValue(false);
    for (auto& ticks : ticks_) {
        ticks.clear();
    }
    // Set before the two updates below, which remove the filter count and the empty text when no
    // kind is shown.
    shown_kind_ = -1;
    filter_->ChangeValue(wxString());
    UpdateFilterCount();
    UpdateEmptyText();
    if (search_ != nullptr) {
        search_->Hide();
    }

    // Only the screen's figures are reset. The lists stay in the device, so a return to the same
    // backup finds them there.
    counts_.fill(0);
    damaged_.fill(false);
    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        SetKindLabel(kind);
    }
    // With nothing selected, the next visit's choice of call history is a real change and sends
    // the event that fills the view.
    tree_->UnselectAll();

    Hide();
    // Comes last, when the screen is already hidden and reset, since an observer may show another
    // screen in response.
    Notify(0);
}

void SkRecoveryKindWindow::OnCheckAll(wxCommandEvent& /*event*/) {
    if (current_view_ != nullptr) {
        current_view_->CheckAll(check_all_->GetValue());
    }
}

// Adds to the vector without clearing it; a null pointer is ignored.
void SkRecoveryKindWindow::CollectChecked(std::vector<int32_t>* indices) {
    if (current_view_ != nullptr && indices != nullptr) {
        current_view_->CollectChecked(indices);
    }
}

void SkRecoveryKindWindow::RefreshLabels() {
    const wxFont font = BigButtonFont();
    back_button_->SetText(_("Back"), font);
    recover_button_->SetText(_("Recover"), font);
    // The shortcuts beside the labels, as tooltips and as what assistive tools read after
    // the names (the buttons are named after their labels).
    const wxString backTip = _("Back to the list of backups (Alt+Left)");
    const wxString recoverTip = _("Write the ticked items into a folder (Ctrl+R)");
    back_button_->SetToolTip(backTip);
    recover_button_->SetToolTip(recoverTip);
    SetAccessibleName(back_button_, _("Back"), AccessibleRole::kPushButton, backTip);
    SetAccessibleName(recover_button_, _("Recover"), AccessibleRole::kPushButton, recoverTip);
    check_all_->SetToolTip(_("Tick every item shown (Ctrl+A)"));
    filter_->SetHint(_("Filter this kind"));
    SetAccessibleName(filter_, _("Filter this kind"), AccessibleRole::kOwn);
    filter_->SetToolTip(_("Shows the items that hold the text; Ctrl+F finds in every kind"));
    UpdateBackupLabel();
    UpdateFilterCount();
    if (empty_text_ != nullptr) {
        UpdateEmptyText();
    }
    if (search_ != nullptr) {
        search_->RefreshLabels();
    }

    check_all_->SetLabel(_("Check All"));
    check_all_->SetSize(check_all_->GetBestSize());
    SetAccessibleName(check_all_, _("Check All"), AccessibleRole::kOwn);

    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        SetKindLabel(kind);
    }
    DescribeTree();
    NameItemViews();
    list_view_->Relabel();
    conversation_view_->Relabel();
}

void SkRecoveryKindWindow::UpdateLanguage() {
    RefreshLabels();
    Refresh();
    // This is the window's own immediate repaint, not the observer's Update that takes a device.
    SkPictureScreen::Update();
}
