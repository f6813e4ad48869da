// The backup list screen.
#include "window/content/sk_recovery_list_window.h"

#include <algorithm>
#include <cstring>

#include <wx/dcclient.h>
#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/arrstr.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "common/image_util.h"
#include "common/string_util.h"
#include "domain/domain_ib.h"
#include "domain/kind_obj.h"
#include "domain/kind_texts.h"
#include "window/base/accessible_name.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_pdf_item_grid_cell_renderer.h"
#include "window/base/sk_word_button.h"
#include "window/base/skin_value.h"
#include "window/content/line_breaker.h"
#include "window/content/password_dialog.h"
#include "window/content/screen_common.h"

namespace {

// Device name, model, software version, backup date, serial number, encryption.
constexpr int kColumnWidths[] = {220, 112, 80, 150, 132, 130};
constexpr int kColumnCount = 6;
enum { kNameColumn = 0, kModelColumn, kVersionColumn, kDateColumn, kSerialColumn, kLockColumn };

// The label of the Open button and the menu item; the ellipsis makes it a literal of UTF-8
// bytes, read as such whatever the system's locale.
const char* const kOpenFolderLabel = wxTRANSLATE("Open a backup folder…");

// Space between the lines of the text shown in place of an empty list, and below it.
constexpr int kEmptyLineGap = 6;
constexpr int kEmptyButtonGap = 18;
constexpr int kEmptyMargin = 16;
// Space between a focused button and its ring.
constexpr int kFocusRingGap = 3;

// What the task that opens a chosen folder hands over: the folder as given and its backups.
struct OpenedFolder {
    wxString path;
    std::vector<std::unique_ptr<harvest::Device>> devices;
};

// `text` in lines no wider than `width` in the DC's font: broken between words, and between
// characters where a language writes no spaces (a Japanese sentence is one "word").
wxArrayString WrapWords(wxDC& dc, const wxString& text, int width) {
    return BreakIntoLines(text, width,
                          [&dc](const wxString& line) { return dc.GetTextExtent(line).GetWidth(); });
}

// A selected row in the theme's colours, with the focus in the list and without: the
// toolkit's own (white on its shadow colour without the focus) reads below 4.5:1. The cell
// is drawn as an unselected one whose background and text are the selection's.
wxGridCellAttr* SelectedLook(const wxGrid& grid, const wxGridCellAttr& attr) {
    const bool active = grid.HasFocus();
    wxGridCellAttr* look = attr.Clone();
    look->SetBackgroundColour(SkinColour(active ? "/face/listwindow/selection-active"
                                                : "/face/listwindow/selection-inactive"));
    look->SetTextColour(SkinColour(active ? "/face/listwindow/selection-active/text"
                                          : "/face/listwindow/selection-inactive/text"));
    return look;
}

class RowRenderer : public wxGridCellStringRenderer {
  public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override {
        if (!isSelected) {
            wxGridCellStringRenderer::Draw(grid, attr, dc, rect, row, col, false);
            return;
        }
        wxGridCellAttr* look = SelectedLook(grid, attr);
        wxGridCellStringRenderer::Draw(grid, *look, dc, rect, row, col, false);
        look->DecRef();
    }
    wxGridCellRenderer* Clone() const override { return new RowRenderer; }
};

class LockRenderer : public SkPdfItemGridCellRenderer {
  public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override {
        if (!isSelected) {
            SkPdfItemGridCellRenderer::Draw(grid, attr, dc, rect, row, col, false);
            return;
        }
        wxGridCellAttr* look = SelectedLook(grid, attr);
        SkPdfItemGridCellRenderer::Draw(grid, *look, dc, rect, row, col, false);
        look->DecRef();
    }
    wxGridCellRenderer* Clone() const override {
        auto* copy = new LockRenderer;
        copy->SetIconKind(icon_kind_);
        copy->text_ = text_;
        return copy;
    }
};

int PointSize(const SkinEntry* entry) {
    return entry != nullptr ? entry->height : 0;
}

wxPoint Position(const SkinEntry* entry) {
    return entry != nullptr ? wxPoint(entry->x, entry->y) : wxPoint(0, 0);
}

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(SkRecoveryListWindow, SkPictureScreen);

// The backups of the machine, as the scan task hands them over.
using DeviceList = std::vector<std::unique_ptr<harvest::Device>>;

SkRecoveryListWindow::SkRecoveryListWindow() = default;

SkRecoveryListWindow::~SkRecoveryListWindow() {
    // The scan, the opening of a folder and a password check read the backup service, which may go right after this
    // screen.
    listing_.Cancel();
    listing_.Wait();
    opening_.Cancel();
    opening_.Wait();
    unlocking_.Wait();
}

bool SkRecoveryListWindow::Create(wxBitmap* background, wxWindow* parent, wxWindowID id,
                                  const wxPoint& pos, const wxSize& size, long /*style*/,
                                  const wxValidator& validator) {
    if (!CreateScreen(background, parent, id, pos, size, validator)) {
        return false;
    }
    Bind(wxEVT_PAINT, &SkRecoveryListWindow::OnPaint, this);
    Bind(wxEVT_BUTTON, &SkRecoveryListWindow::OnStartScan, this, kScanButtonId);
    Bind(wxEVT_THREAD, &SkRecoveryListWindow::OnBackupsListed, this, kEventBackupsListed);
    Bind(wxEVT_THREAD, &SkRecoveryListWindow::OnFolderOpened, this, kEventFolderOpened);
    Bind(wxEVT_BUTTON, &SkRecoveryListWindow::OnOpenButton, this, kOpenButtonId);

    description1_ = GetSkinEntry("/face/listwindow/description1");
    description2_ = GetSkinEntry("/face/listwindow/description2");
    description1_font_ = GetSkinEntry("/face/listwindow/description1/font");
    description2_font_ = GetSkinEntry("/face/listwindow/description2/font");

    const SkinEntry& rect = SkinValue("/face/listwindow/grid");
    grid_ = new PelGrid;
    grid_->Create(this, wxID_ANY, wxPoint(rect.x, rect.y), wxSize(rect.width, rect.height),
                  wxWANTS_CHARS, wxGridNameStr);
    SetUpRowGrid(grid_, ArialFont(SkinValue("/face/listwindow/grid-label").height));
    grid_->SetDefaultRenderer(new RowRenderer);
    grid_->AppendCols(kColumnCount);
    for (int col = 0; col < kColumnCount; ++col) {
        grid_->SetColumn(col, wxString(), kColumnWidths[col]);
    }
    grid_->SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);

    const SkinEntry& place = SkinValue("/face/listwindow/scan-button");
    scan_button_ = new SkWordButton;
    scan_button_->Create(this, kScanButtonId, wxPoint(place.x, place.y));
    DressBigButton(scan_button_, *background_);
    scan_button_->Bind(wxEVT_SIZE, &SkRecoveryListWindow::OnButtonSize, this);

    // Beside the list: at the left end of the row of Start Scan, under the grid's left edge.
    open_place_ = wxPoint(rect.x, place.y);
    open_button_ = new SkWordButton;
    open_button_->Create(this, kOpenButtonId, open_place_);
    DressBigButton(open_button_, *background_);

    // The keyboard: arrows move the selection, Enter opens the selected backup, Tab goes
    // from the list to the buttons and back; a double click opens a backup.
    grid_->Bind(wxEVT_KEY_DOWN, &SkRecoveryListWindow::OnGridKey, this);
    grid_->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &SkRecoveryListWindow::OnGridDoubleClick, this);
    for (SkWordButton* button : {scan_button_, open_button_}) {
        button->Bind(wxEVT_KEY_DOWN, &SkRecoveryListWindow::OnButtonKey, this);
        button->Bind(wxEVT_SET_FOCUS, &SkRecoveryListWindow::OnButtonFocus, this);
        button->Bind(wxEVT_KILL_FOCUS, &SkRecoveryListWindow::OnButtonFocus, this);
    }

    listed_ = false;
    Bind(wxEVT_IDLE, &SkRecoveryListWindow::OnIdle, this);

    RefreshLabels();
    return true;
}

void SkRecoveryListWindow::RefreshLabels() {
    grid_->SetColLabelValue(kNameColumn, _("Device Name"));
    grid_->SetColLabelValue(kModelColumn, _("Model"));
    grid_->SetColLabelValue(kVersionColumn, _("Software"));
    grid_->SetColLabelValue(kDateColumn, _("Backup Date"));
    grid_->SetColLabelValue(kSerialColumn, _("Serial Number"));
    grid_->SetColLabelValue(kLockColumn, _("Encryption"));
    for (int row = 0; row < grid_->GetNumberRows(); ++row) {
        LabelLockCell(row);
    }
    scan_button_->SetText(_("Start Scan"), BigButtonFont());
    open_button_->SetText(wxGetTranslation(wxString::FromUTF8(kOpenFolderLabel)), BigButtonFont());
    // What a screen reader says: the buttons draw their labels themselves.
    SetAccessibleName(scan_button_, scan_button_->GetText(), AccessibleRole::kPushButton);
    SetAccessibleName(open_button_, open_button_->GetText(), AccessibleRole::kPushButton);
    for (wxWindow* list : {static_cast<wxWindow*>(grid_), grid_->GetGridWindow()}) {
        SetAccessibleName(list, _("Backups"), AccessibleRole::kTable,
                          _("Arrow keys select a backup, Enter opens it."));
    }
    ShowListOrEmptyText();
}

wxString SkRecoveryListWindow::BackupRootText() {
    return wxString::FromUTF8(harvest::DomainIB::BackupRoot());
}

wxString SkRecoveryListWindow::GetEmptyText() const {
    if (!list_arrived_ || !backups_.empty()) {
        return wxString();
    }
    // Where it looked, and what to do about a backup kept anywhere else.
    return _("No backups were found in the backup folder of this computer:") + "\n" +
           StringUtil::ShownText(BackupRootText()) + "\n" +
           _("A backup on another disk or copied from another computer opens from its folder.");
}

void SkRecoveryListWindow::ShowListOrEmptyText() {
    const bool empty = !GetEmptyText().empty();
    grid_->Show(!empty);
    if (!empty) {
        open_button_->Move(open_place_);
    } else {
        // Under the text, in the middle of its box.
        const wxRect area = EmptyTextArea();
        const wxSize button = open_button_->GetSize();
        open_button_->Move(area.x + (area.width - button.GetWidth()) / 2,
                           area.y + area.height / 2 + kEmptyButtonGap);
    }
    Refresh();
}

void SkRecoveryListWindow::UpdateLanguage() {
    RefreshLabels();
    Refresh();
    SkPictureScreen::Update();
}

void SkRecoveryListWindow::Update(OrbSubject* /*subject*/, intptr_t /*value*/) {
    Show();
    FocusFirst();
}

std::vector<wxWindow*> SkRecoveryListWindow::FocusOrder() const {
    std::vector<wxWindow*> order;
    if (grid_->IsShown()) {
        order.push_back(grid_->GetGridWindow());
    }
    order.push_back(scan_button_);
    order.push_back(open_button_);
    return order;
}

void SkRecoveryListWindow::FocusFirst() {
    if (IsShown()) {
        FocusOrder().front()->SetFocus();
    }
}

void SkRecoveryListWindow::MoveFocus(wxWindow* from, bool forward) {
    const std::vector<wxWindow*> order = FocusOrder();
    size_t at = 0;
    while (at < order.size() && order[at] != from && order[at]->GetParent() != from) {
        ++at;
    }
    const size_t count = order.size();
    const size_t next = at >= count ? 0 : (forward ? at + 1 : at + count - 1) % count;
    order[next]->SetFocus();
}

void SkRecoveryListWindow::OnGridKey(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_TAB) {
        MoveFocus(grid_, !event.ShiftDown());
        return;
    }
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        StartScan();
        return;
    }
    const int rows = grid_->GetNumberRows();
    const wxArrayInt selected = grid_->GetAllSelectedRows();
    // The row the arrow keys start from: the selected one, else (nothing selected yet) none,
    // so that the first arrow selects the first row rather than jump past it.
    const int from = selected.empty() ? -1 : selected.front();
    const int page = std::max(grid_->GetGridWindow()->GetClientSize().GetHeight() /
                                  std::max(grid_->GetDefaultRowSize(), 1),
                              1);
    int to = 0;
    switch (key) {
        case WXK_DOWN:
        case WXK_NUMPAD_DOWN:
            to = from < 0 ? 0 : from + 1;
            break;
        case WXK_UP:
        case WXK_NUMPAD_UP:
            to = from < 0 ? 0 : from - 1;
            break;
        case WXK_PAGEDOWN:
        case WXK_NUMPAD_PAGEDOWN:
            to = from < 0 ? 0 : from + page;
            break;
        case WXK_PAGEUP:
        case WXK_NUMPAD_PAGEUP:
            to = from < 0 ? 0 : from - page;
            break;
        case WXK_HOME:
        case WXK_NUMPAD_HOME:
            to = 0;
            break;
        case WXK_END:
        case WXK_NUMPAD_END:
            to = rows - 1;
            break;
        default:
            // Left and Right would move the grid's cursor along the row; the row is one item.
            if (key != WXK_LEFT && key != WXK_RIGHT && key != WXK_NUMPAD_LEFT &&
                key != WXK_NUMPAD_RIGHT) {
                event.Skip();
            }
            return;
    }
    if (rows > 0) {
        grid_->ClearSelection();
        SelectBackupRow(std::min(std::max(to, 0), rows - 1));
    }
}

void SkRecoveryListWindow::OnGridDoubleClick(wxGridEvent& event) {
    const int row = event.GetRow();
    if (row < 0 || row >= grid_->GetNumberRows()) {
        return;
    }
    SelectBackupRow(row);
    // After the click is done with: the password dialog may come.
    CallAfter([this] { StartScan(); });
}

void SkRecoveryListWindow::OnButtonKey(wxKeyEvent& event) {
    auto* button = dynamic_cast<SkWordButton*>(event.GetEventObject());
    const int key = event.GetKeyCode();
    if (button == nullptr) {
        event.Skip();
        return;
    }
    if (key == WXK_TAB) {
        MoveFocus(button, !event.ShiftDown());
    } else if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_SPACE ||
               key == WXK_NUMPAD_SPACE) {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    } else {
        event.Skip();
    }
}

void SkRecoveryListWindow::OnButtonFocus(wxFocusEvent& event) {
    event.Skip();
    // The ring around the focused button is drawn by the screen, outside the button.
    if (auto* button = dynamic_cast<wxWindow*>(event.GetEventObject())) {
        RefreshRect(button->GetRect().Inflate(kFocusRingGap + 2), true);
    }
}

harvest::Device* SkRecoveryListWindow::GetBackup(size_t row) const {
    return row < backups_.size() ? backups_[row].get() : nullptr;
}

void SkRecoveryListWindow::OnButtonSize(wxSizeEvent& event) {
    const wxSize button = scan_button_->GetSize();
    scan_button_->Move(GetSize().GetWidth() - button.GetWidth() - kBigButtonMargin,
                       scan_button_->GetPosition().y);
    event.Skip();
}

void SkRecoveryListWindow::OnIdle(wxIdleEvent& event) {
    event.Skip();
    ListBackups();
}

void SkRecoveryListWindow::ListBackups() {
    if (listed_) {
        return;
    }
    listed_ = true;
    Unbind(wxEVT_IDLE, &SkRecoveryListWindow::OnIdle, this);
    listing_ = StartTask(tasks_.Weak(), [](TaskControl& task) {
        // One call of the reader: it cannot stop half-way, so a cancel only drops the result.
        auto devices = std::make_shared<DeviceList>(harvest::DomainIB::ListDevices());
        QueueThreadEvent(task.Target(), kEventBackupsListed, std::move(devices));
    });
}

void SkRecoveryListWindow::OnBackupsListed(wxThreadEvent& event) {
    std::shared_ptr<DeviceList> devices = TakePayload<DeviceList>(event);
    if (!devices) {
        return;
    }
    list_arrived_ = true;
    // Nothing is selected yet: the first arrow key selects the first backup.
    AddDevices(*devices);
    ShowListOrEmptyText();
    FocusFirst();
}

std::vector<int> SkRecoveryListWindow::AddDevices(
    std::vector<std::unique_ptr<harvest::Device>>& devices) {
    std::vector<int> rows;
    grid_->BeginBatch();
    for (std::unique_ptr<harvest::Device>& device : devices) {
        const char* folder = device->backup != nullptr ? device->backup->folderPath : nullptr;
        int listed = -1;
        for (size_t row = 0; folder != nullptr && row < backups_.size(); ++row) {
            const BackupRecord* record = backups_[row]->backup;
            if (record != nullptr && record->folderPath != nullptr &&
                std::strcmp(record->folderPath, folder) == 0) {
                listed = static_cast<int>(row);
            }
        }
        if (listed >= 0) {
            // Listed already (maybe opened in this run, maybe with its password): that row.
            rows.push_back(listed);
            continue;
        }
        backups_.push_back(std::move(device));
        AppendBackupRow(*backups_.back());
        rows.push_back(static_cast<int>(backups_.size()) - 1);
    }
    grid_->EndBatch();
    return rows;
}

void SkRecoveryListWindow::SelectBackupRow(int row) {
    if (row < 0 || row >= grid_->GetNumberRows()) {
        return;
    }
    grid_->SetGridCursor(row, 0);
    grid_->SelectRow(row);
    grid_->MakeCellVisible(row, 0);
}

void SkRecoveryListWindow::OnOpenButton(wxCommandEvent& /*event*/) {
    ChooseFolder();
}

void SkRecoveryListWindow::ChooseFolder() {
    wxDirDialog dialog(wxGetTopLevelParent(this), _("Open a backup folder"), wxGetHomeDir(),
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK) {
        OpenFolder(dialog.GetPath());
    }
}

void SkRecoveryListWindow::OpenFolder(const wxString& path) {
    if (opening_.IsRunning()) {
        wxBell();
        return;
    }
    const std::string folder = path.utf8_string();
    opening_ = StartTask(tasks_.Weak(), [path, folder](TaskControl& task) {
        // Reading a large manifest takes a moment: the window answers meanwhile.
        auto opened = std::make_shared<OpenedFolder>();
        opened->path = path;
        opened->devices = harvest::DomainIB::OpenFolder(folder);
        QueueThreadEvent(task.Target(), kEventFolderOpened, std::move(opened));
    });
}

void SkRecoveryListWindow::OnFolderOpened(wxThreadEvent& event) {
    std::shared_ptr<OpenedFolder> opened = TakePayload<OpenedFolder>(event);
    if (!opened) {
        return;
    }
    if (opened->devices.empty()) {
        ShowScreenMessage(wxString::Format(
            _("\"%s\" is not a backup folder: a backup folder holds Info.plist, Manifest.plist "
              "and Manifest.db or Manifest.mbdb."),
            StringUtil::ShownText(opened->path)));
        return;
    }
    const std::vector<int> rows = AddDevices(opened->devices);
    ShowListOrEmptyText();
    grid_->ClearSelection();
    SelectBackupRow(rows.front());
    grid_->SetFocus();
}

void SkRecoveryListWindow::AppendBackupRow(const harvest::Device& device) {
    grid_->AppendRows(1, false);
    const int row = grid_->GetNumberRows() - 1;
    // A backup the reader cannot read, or read only in part, says so where its date goes.
    wxString date = device.lastBackupDate;
    if (device.state == kBackupUnreadable) {
        date = _("Unreadable") + ": " + harvest::ValueText(device.stateReason);
    } else if (device.state == kBackupDamaged) {
        date = (date.empty() ? wxString() : date + " ") + "(" + _("damaged") + ")";
    }
    const wxString texts[kColumnCount] = {
        StringUtil::ShownText(device.deviceName),      StringUtil::ShownText(device.model),
        StringUtil::ShownText(device.softwareVersion), date,
        StringUtil::ShownText(device.serialNumber),    wxString()};
    for (int col = 0; col < kColumnCount; ++col) {
        grid_->SetReadOnly(row, col);
        grid_->SetCellAlignment(row, col, wxALIGN_LEFT, wxALIGN_CENTRE);
        grid_->SetCellValue(row, col, texts[col]);
    }
    if (device.isEncrypted != 0) {
        grid_->SetCellRenderer(row, kLockColumn, new LockRenderer);
    }
    LabelLockCell(row);
}

void SkRecoveryListWindow::LabelLockCell(int row) {
    const harvest::Device* device = GetBackup(static_cast<size_t>(row));
    auto* lock =
        dynamic_cast<SkPdfItemGridCellRenderer*>(grid_->PeekCellRenderer(row, kLockColumn));
    if (device == nullptr || lock == nullptr) {
        return;
    }
    // The padlock says it in a picture, the word in the interface language. (The cell's
    // value stays empty: the renderer would draw it over the padlock.)
    lock->SetIconKind(SkPdfItemGridCellRenderer::kIconLocked);
    lock->SetText(_("Encrypted"));
}

void SkRecoveryListWindow::OnPaint(wxPaintEvent& /*event*/) {
    wxPaintDC dc(this);
    DrawPicture(dc);
    wxFont first = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    if (PointSize(description1_font_) > 0) {
        first.SetPointSize(PointSize(description1_font_));
    }
    dc.SetFont(first);
    dc.DrawText(_("Select an iTunes backup folder of your iOS device below to scan."),
                Position(description1_));
    dc.SetFont(ArialFont(PointSize(description2_font_)));
    dc.DrawText(_("A backup kept in another folder opens with the button below, or when its "
                  "folder is dropped on this window."),
                Position(description2_));

    // The focused button carries a ring, so that the keyboard's place can be seen.
    for (SkWordButton* button : {scan_button_, open_button_}) {
        if (button->IsShown() && wxWindow::FindFocus() == button) {
            dc.SetPen(wxPen(wxColour(0x1d, 0x4e, 0xd8), 2));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRoundedRectangle(button->GetRect().Inflate(kFocusRingGap), 6);
        }
    }

    const wxString empty = GetEmptyText();
    if (!empty.empty()) {
        // In the white box of the background, centred lines above the Open button.
        const wxRect area = EmptyTextArea();
        dc.SetFont(first);
        dc.SetTextForeground(wxColour(0x33, 0x41, 0x55));
        wxArrayString lines;
        for (const wxString& paragraph : wxSplit(empty, '\n', '\0')) {
            for (const wxString& line : WrapWords(dc, paragraph, area.width - 2 * kEmptyMargin)) {
                lines.Add(line);
            }
        }
        int y = area.y + area.height / 2;
        for (size_t i = lines.size(); i-- > 0;) {
            const wxSize extent = dc.GetTextExtent(lines[i]);
            y -= extent.GetHeight() + kEmptyLineGap;
            dc.DrawText(lines[i], area.x + (area.width - extent.GetWidth()) / 2, y);
        }
    }
}

wxRect SkRecoveryListWindow::EmptyTextArea() const {
    const SkinEntry* box = GetSkinEntry("/face/listwindow/empty-text");
    return box != nullptr ? wxRect(box->x, box->y, box->width, box->height) : grid_->GetRect();
}

bool SkRecoveryListWindow::AskPassword(harvest::Device* device) {
    if (unlocking_.IsRunning()) {
        // The check of a password cancelled a moment ago still runs on the reader's record,
        // which takes one check at a time.
        wxBell();
        return false;
    }
    if (checked_device_ == device && unlock_answer_ && unlock_answer_->load() == 0) {
        // That cancelled check opened the backup all the same.
        device->unlocked = true;
        return true;
    }
    wxBitmap* background = ImageUtil::LoadSkinBitmap("image/dialog/dialog_bg.png");
    const wxSize size = background != nullptr ? background->GetSize() : wxSize(420, 300);
    PasswordDialog dialog(device->backup);
    if (!dialog.Create(background, wxGetTopLevelParent(this), wxID_ANY, _("Encrypted Backup"),
                       wxDefaultPosition, size, wxBORDER_NONE | wxFRAME_SHAPED)) {
        return false;
    }
    dialog.CentreOnParent(wxBOTH);
    dialog.ShowModal();
    if (dialog.GetUnlockAnswer()) {
        // A password was checked (maybe still is): that check is the one to wait for.
        unlocking_ = dialog.GetUnlockTask();
        unlock_answer_ = dialog.GetUnlockAnswer();
        checked_device_ = device;
    }
    // Once open, the reader keeps the record open: the password is not asked again.
    device->unlocked = dialog.IsUnlocked();
    return device->unlocked;
}

void SkRecoveryListWindow::OnStartScan(wxCommandEvent& /*event*/) {
    StartScan();
}

void SkRecoveryListWindow::StartScan() {
    if (!IsShown()) {
        return;
    }
    const wxArrayInt rows = grid_->GetAllSelectedRows();
    if (rows.empty()) {
        ShowScreenMessage(backups_.empty()
                              ? _("There is no backup to scan: open a backup folder first.")
                              : _("Select a backup in the list first, then press Start Scan."));
        return;
    }
    harvest::Device* device = GetBackup(static_cast<size_t>(rows[0]));
    if (device == nullptr) {
        return;
    }
    if (device->state == kBackupUnreadable) {
        ShowScreenMessage(_("This backup cannot be read:") + " " +
                          harvest::ValueText(device->stateReason));
        return;
    }
    if (device->isEncrypted != 0 && !device->unlocked && !AskPassword(device)) {
        return;
    }
    Hide();
    Notify(reinterpret_cast<intptr_t>(device));
}
