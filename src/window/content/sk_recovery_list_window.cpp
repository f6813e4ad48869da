// The backup list screen.
#include "window/content/sk_recovery_list_window.h"

#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "common/image_util.h"
#include "common/string_util.h"
#include "domain/domain_ib.h"
#include "domain/kind_obj.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_pdf_item_grid_cell_renderer.h"
#include "window/base/sk_word_button.h"
#include "window/base/skin_value.h"
#include "window/content/password_dialog.h"
#include "window/content/screen_common.h"

namespace {

// Device name, model, software version, backup date, serial number, encryption.
constexpr int kColumnWidths[] = {220, 112, 80, 150, 132, 130};
constexpr int kColumnCount = 6;
enum { kNameColumn = 0, kModelColumn, kVersionColumn, kDateColumn, kSerialColumn, kLockColumn };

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
    // The scan and a password check read the backup service, which may go right after this
    // screen.
    listing_.Cancel();
    listing_.Wait();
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

    description1_ = GetSkinEntry("/face/listwindow/description1");
    description2_ = GetSkinEntry("/face/listwindow/description2");
    description1_font_ = GetSkinEntry("/face/listwindow/description1/font");
    description2_font_ = GetSkinEntry("/face/listwindow/description2/font");

    const SkinEntry& rect = SkinValue("/face/listwindow/grid");
    grid_ = new PelGrid;
    grid_->Create(this, wxID_ANY, wxPoint(rect.x, rect.y), wxSize(rect.width, rect.height),
                  wxWANTS_CHARS, wxGridNameStr);
    SetUpRowGrid(grid_, ArialFont(SkinValue("/face/listwindow/grid-label").height));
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
}

void SkRecoveryListWindow::UpdateLanguage() {
    RefreshLabels();
    Refresh();
    SkPictureScreen::Update();
}

void SkRecoveryListWindow::Update(OrbSubject* /*subject*/, intptr_t /*value*/) {
    Show();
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
    grid_->BeginBatch();
    for (std::unique_ptr<harvest::Device>& device : *devices) {
        backups_.push_back(std::move(device));
        AppendBackupRow(*backups_.back());
    }
    grid_->EndBatch();
}

void SkRecoveryListWindow::AppendBackupRow(const harvest::Device& device) {
    grid_->AppendRows(1, false);
    const int row = grid_->GetNumberRows() - 1;
    // A backup the reader cannot read, or read only in part, says so where its date goes.
    wxString date = device.lastBackupDate;
    if (device.state == kBackupUnreadable) {
        date = _("Unreadable") + ": " + device.stateReason;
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
        grid_->SetCellRenderer(row, kLockColumn, new SkPdfItemGridCellRenderer);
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
    dc.DrawText(_("Select an iTunes backup file of your iOS device below to scan."),
                Position(description1_));
    dc.SetFont(ArialFont(PointSize(description2_font_)));
    dc.DrawText(_("If your iOS device is not listed here, it may be because iTunes has not made "
                  "backup for the device."),
                Position(description2_));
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
    const wxArrayInt rows = grid_->GetAllSelectedRows();
    if (rows.empty()) {
        return;
    }
    harvest::Device* device = GetBackup(static_cast<size_t>(rows[0]));
    if (device == nullptr) {
        return;
    }
    if (device->state == kBackupUnreadable) {
        ShowScreenMessage(_("This backup cannot be read:") + " " + device->stateReason);
        return;
    }
    if (device->isEncrypted != 0 && !device->unlocked && !AskPassword(device)) {
        return;
    }
    Hide();
    Notify(reinterpret_cast<intptr_t>(device));
}
