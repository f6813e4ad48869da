// The kind screen: layout, tree, arrival of the kinds, choice of the grid, Back and the
// language. The item grids are in sk_recovery_kind_grids.cpp, the recovery run in
// sk_recovery_kind_recover.cpp.
#include "window/content/sk_recovery_kind_window.h"

#include <memory>

#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/gauge.h>
#include <wx/intl.h>

#include "common/events.h"
#include "common/task_thread.h"
#include "domain/domain_ib.h"
#include "domain/kind_obj.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_tree_ctrl.h"
#include "window/base/sk_word_button.h"
#include "window/base/skin_value.h"
#include "window/content/kind_columns.h"
#include "window/content/screen_common.h"
#include "window/content/sk_kind_message_window.h"

namespace {

// The count in a tree label "Notes (3)": the number between its last "(" and last ")";
// 0 when there is none.
int CountInLabel(const wxString& label) {
    const size_t open = label.rfind('(');
    const size_t close = label.rfind(')');
    if (open == wxString::npos || close == wxString::npos || close <= open) {
        return 0;
    }
    long count = 0;
    if (!label.substr(open + 1, close - open - 1).ToLong(&count)) {
        return 0;
    }
    return static_cast<int>(count);
}

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(SkRecoveryKindWindow, wxControl);

// clang-format off
wxBEGIN_EVENT_TABLE(SkRecoveryKindWindow, wxControl)
    EVT_PAINT(SkRecoveryKindWindow::OnPaint)
    EVT_BUTTON(SkRecoveryKindWindow::kBackButtonId, SkRecoveryKindWindow::OnBack)
    EVT_BUTTON(SkRecoveryKindWindow::kRecoverButtonId, SkRecoveryKindWindow::OnRecover)
    EVT_THREAD(kKindCallHistory, SkRecoveryKindWindow::OnKindLoaded)
    EVT_THREAD(kKindContacts, SkRecoveryKindWindow::OnKindLoaded)
    EVT_THREAD(kKindMessages, SkRecoveryKindWindow::OnKindLoaded)
    EVT_THREAD(kKindAttachments, SkRecoveryKindWindow::OnKindLoaded)
    EVT_THREAD(kKindNotes, SkRecoveryKindWindow::OnKindLoaded)
    EVT_THREAD(kKindSafari, SkRecoveryKindWindow::OnKindLoaded)
    EVT_THREAD(kKindCalendar, SkRecoveryKindWindow::OnKindLoaded)
    EVT_THREAD(kKindReminders, SkRecoveryKindWindow::OnKindLoaded)
    EVT_THREAD(kKindVoiceMemos, SkRecoveryKindWindow::OnKindLoaded)
    EVT_THREAD(kKindCameraRoll, SkRecoveryKindWindow::OnKindLoaded)
    EVT_THREAD(kKindPhotos, SkRecoveryKindWindow::OnKindLoaded)
    EVT_THREAD(kEventThumbnailBatch, SkRecoveryKindWindow::OnThumbnailsReady)
    EVT_THREAD(kEventThumbnailsDone, SkRecoveryKindWindow::OnThumbnailsDone)
    EVT_THREAD(kEventExportDone, SkRecoveryKindWindow::OnExportDone)
    EVT_TREE_SEL_CHANGED(SkRecoveryKindWindow::kTreeId, SkRecoveryKindWindow::OnKindSelected)
    EVT_CHECKBOX(SkRecoveryKindWindow::kCheckAllId, SkRecoveryKindWindow::OnCheckAll)
wxEND_EVENT_TABLE();
// clang-format on

SkRecoveryKindWindow::SkRecoveryKindWindow() = default;

SkRecoveryKindWindow::~SkRecoveryKindWindow() {
    delete background_;
}

bool SkRecoveryKindWindow::Create(wxBitmap* background, wxWindow* parent, wxWindowID id,
                                  const wxPoint& pos, const wxSize& size, long /*style*/,
                                  const wxValidator& validator) {
    background_ = background != nullptr ? background : new wxBitmap;
    if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE, validator, wxControlNameStr)) {
        return false;
    }
    SetBackgroundStyle(wxBG_STYLE_PAINT);

    const SkinEntry& grid = SkinValue("/face/kindwindow/grid");
    grid_x_ = grid.x;
    grid_y_ = grid.y;
    grid_width_ = grid.width;
    grid_height_ = grid.height;
    CreateListGrid();
    shown_thread_row_ = -1;

    camera_roll_grid_ = new PelGrid;
    photos_grid_ = new PelGrid;
    attachments_grid_ = new PelGrid;
    for (PelGrid* thumbnails : {camera_roll_grid_, photos_grid_, attachments_grid_}) {
        CreateThumbnailGrid(thumbnails);
        thumbnails->Hide();
    }
    current_grid_ = list_grid_;

    check_all_ =
        new wxCheckBox(this, kCheckAllId, "..", wxPoint(grid_x_ + 4, grid_y_ + grid_height_ + 2));
    check_all_->SetBackgroundColour(*wxWHITE);
    check_all_->SetForegroundColour(*wxBLACK);

    message_view_ =
        new SkKindMessageWindow(this, wxID_ANY, wxPoint(grid_x_ + kThreadListWidth, grid_y_),
                                wxSize(grid_width_ - kThreadListWidth, grid_height_));
    message_view_->Hide();

    const SkinEntry& gauge = SkinValue("/face/kindwindow/gauge");
    gauge_ = new wxGauge(this, wxID_ANY, 100, wxPoint(gauge.x, gauge.y),
                         wxSize(gauge.width, gauge.height), wxBORDER_NONE | wxGA_HORIZONTAL);

    const SkinEntry& back = SkinValue("/face/kindwindow/back-button");
    back_button_ = new SkWordButton;
    back_button_->Create(this, kBackButtonId, wxPoint(back.x, back.y));
    DressBigButton(back_button_, *background_);
    const SkinEntry& recover = SkinValue("/face/kindwindow/recover-button");
    recover_button_ = new SkWordButton;
    recover_button_->Create(this, kRecoverButtonId, wxPoint(recover.x, recover.y));
    DressBigButton(recover_button_, *background_);
    recover_button_->Bind(wxEVT_SIZE, &SkRecoveryKindWindow::OnButtonSize, this);

    const SkinEntry& tree = SkinValue("/face/kindwindow/treectrl");
    tree_ = new SkTreeCtrl(this, kTreeId, wxPoint(tree.x, tree.y), wxSize(tree.width, tree.height),
                           wxBORDER_NONE | wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT | wxTR_HAS_BUTTONS);
    tree_->SetBackgroundColour(SkinColour("/face/kindwindow/treectrl/colour"));
    tree_->SetIndent(4);
    const wxTreeItemId root = tree_->AddRoot("root");
    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        kind_items_[kind] =
            tree_->AppendItem(root, wxString(), static_cast<int>(kind), static_cast<int>(kind));
    }

    RefreshLabels();
    SetAllKindLabels(false);
    tree_->UnselectAll();
    return true;
}

void SkRecoveryKindWindow::OnPaint(wxPaintEvent& /*event*/) {
    wxPaintDC dc(this);
    if (background_->IsOk()) {
        dc.DrawBitmap(*background_, 0, 0, false);
    }
}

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

PelGrid* SkRecoveryKindWindow::GetThumbnailGrid(uint32_t kind) const {
    switch (kind) {
        case kKindAttachments:
            return attachments_grid_;
        case kKindCameraRoll:
            return camera_roll_grid_;
        case kKindPhotos:
            return photos_grid_;
        default:
            return nullptr;
    }
}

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

void SkRecoveryKindWindow::SetKindLabel(const wxTreeItemId& item, const wxString& label,
                                        int count) {
    tree_->SetItemText(item, wxGetTranslation(label) + wxString::Format(" (%d)", count));
}

void SkRecoveryKindWindow::SetAllKindLabels(bool withListSizes) {
    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        int count = 0;
        if (withListSizes && device_ != nullptr && device_->lists[kind]) {
            count = static_cast<int>(device_->lists[kind]->Size());
        }
        SetKindLabel(kind_items_[kind], KindLabel(kind), count);
    }
}

void SkRecoveryKindWindow::BeginBusy() {
    ++busy_count_;
    ++busy_total_;
    gauge_->SetValue((busy_total_ - busy_count_) * 100 / busy_total_);
}

void SkRecoveryKindWindow::EndBusy() {
    if (busy_count_ > 0) {
        --busy_count_;
    }
    if (busy_count_ == 0) {
        back_button_->Enable();
        busy_total_ = 0;
    }
    gauge_->SetValue(busy_total_ == 0 ? 100 : (busy_total_ - busy_count_) * 100 / busy_total_);
}

void SkRecoveryKindWindow::Update(OrbSubject* /*subject*/, intptr_t value) {
    device_ = reinterpret_cast<Device*>(value);
    Show();
    if (device_ == nullptr) {
        return;
    }
    if (device_->lists[kKindCallHistory]) {
        // Opened before in this run: everything is in memory.
        SetAllKindLabels(true);
        tree_->SelectItem(kind_items_[kKindCallHistory]);
        return;
    }
    back_button_->Disable();
    busy_count_ += kKindCount;
    busy_total_ += kKindCount;
    auto* task = new TaskData;
    task->device = device_;
    task->target = this;
    StartTask(new TaskThread(task, &DomainIB::LoadAllKinds));
}

void SkRecoveryKindWindow::OnKindLoaded(wxThreadEvent& event) {
    const int id = event.GetId();
    if (id < 0 || id >= static_cast<int>(kKindCount)) {
        return;
    }
    const uint32_t kind = static_cast<uint32_t>(id);
    std::shared_ptr<RecordList> list = TakePayload<RecordList>(event);
    if (!list) {
        list = std::make_shared<RecordList>();
    }
    if (device_ != nullptr) {
        device_->lists[kind] = list;
    }
    SetKindLabel(kind_items_[kind], KindLabel(kind), static_cast<int>(list->Size()));
    if (tree_->IsSelected(kind_items_[kind])) {
        // The user chose the kind before it arrived: show it now.
        ShowKind(kind);
    } else if (kind == kKindCallHistory) {
        tree_->SelectItem(kind_items_[kKindCallHistory]);
    }
    EndBusy();
}

void SkRecoveryKindWindow::OnKindSelected(wxTreeEvent& event) {
    current_item_ = event.GetItem();
    shown_thread_row_ = -1;
    if (list_grid_->GetSize().GetWidth() < grid_width_) {
        list_grid_->SetSize(grid_width_, grid_height_);
    }
    check_all_->SetValue(false);
    const int kind = KindOfItem(current_item_);
    if (kind >= 0) {
        ShowKind(static_cast<uint32_t>(kind));
    }
    event.Skip();
}

void SkRecoveryKindWindow::ShowKind(uint32_t kind) {
    if (device_ == nullptr || kind >= kKindCount || !device_->lists[kind]) {
        return;
    }
    current_kind_ = kind;
    current_records_ = device_->lists[kind].get();
    PelGrid* thumbnails = GetThumbnailGrid(kind);
    current_grid_ = thumbnails != nullptr ? thumbnails : list_grid_;
    for (PelGrid* grid : {list_grid_, attachments_grid_, camera_roll_grid_, photos_grid_}) {
        grid->Show(grid == current_grid_);
    }
    message_view_->Show(kind == kKindMessages);
    if (thumbnails != nullptr) {
        ShowThumbnails(kind);
    } else {
        FillList(kind);
    }
}

void SkRecoveryKindWindow::OnThreadSelected(wxGridEvent& event) {
    const int row = event.GetRow();
    if (row != shown_thread_row_ && current_kind_ == kKindMessages &&
        tree_->IsSelected(kind_items_[kKindMessages]) && current_records_ != nullptr) {
        if (const Sms* thread = current_records_->Get<Sms>(static_cast<size_t>(row))) {
            shown_thread_row_ = row;
            message_view_->ShowThread(thread);
        }
    }
    event.Skip();
}

void SkRecoveryKindWindow::OnBack(wxCommandEvent& /*event*/) {
    if (busy_count_ > 0) {
        return;
    }
    camera_roll_loaded_ = false;
    photos_loaded_ = false;
    attachments_loaded_ = false;

    // Every picture grid is hidden, so that the next backup starts on an empty list.
    for (PelGrid* thumbnails : {attachments_grid_, camera_roll_grid_, photos_grid_}) {
        thumbnails->Hide();
        thumbnails->DeleteAllRows();
    }
    list_grid_->SetSize(grid_width_, grid_height_);
    list_grid_->Show();
    list_grid_->DeleteAllRows();
    current_grid_ = list_grid_;
    current_records_ = nullptr;
    check_all_->SetValue(false);

    SetAllKindLabels(false);
    tree_->UnselectAll();

    message_view_->ClearThread();
    message_view_->Hide();

    Hide();
    Notify(0);
}

void SkRecoveryKindWindow::RefreshLabels() {
    const wxFont font = BigButtonFont();
    back_button_->SetText(_("Back"), font);
    recover_button_->SetText(_("Recover"), font);

    check_all_->SetLabel(_("Check All"));
    check_all_->SetSize(check_all_->GetBestSize());

    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        const int count = CountInLabel(tree_->GetItemText(kind_items_[kind]));
        SetKindLabel(kind_items_[kind], KindLabel(kind), count);
    }

    // The titles of the kind whose rows the list grid holds.
    if (current_records_ != nullptr && IsListKind(current_kind_)) {
        SetColumns(current_kind_);
    }
}

void SkRecoveryKindWindow::UpdateLanguage() {
    RefreshLabels();
    Refresh();
    wxControl::Update();
}
