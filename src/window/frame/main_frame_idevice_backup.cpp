// The application's main frame.
#include "window/frame/main_frame_idevice_backup.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/custombgwin.h>
#include <wx/dnd.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/dcmemory.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/region.h>

#include "common/paths.h"
#include "common/language.h"
#include "common/events.h"
#include "common/image_util.h"
#include "common/task_thread.h"
#include "domain/domain_ib.h"
#include "window/base/sk_round_shape.h"
#include "window/base/sk_bottom_word_button.h"
#include "window/base/sk_toolbar.h"
#include "window/base/sk_window_move.h"
#include "window/base/sk_word_button.h"
#include "window/base/skin_value.h"
#include "window/content/sk_recovery_kind_window.h"
#include "window/content/sk_recovery_list_window.h"
#include "window/frame/title_window.h"

namespace {

// Folders dropped on the frame open as backup folders; of a file dropped, its folder (a
// Manifest.db or Info.plist dragged from a backup opens that backup).
class FolderDropTarget : public wxFileDropTarget {
  public:
    explicit FolderDropTarget(MainFrameIDeviceBackup* frame) : frame_(frame) {}

    bool OnDropFiles(wxCoord /*x*/, wxCoord /*y*/, const wxArrayString& names) override {
        if (names.empty()) {
            return false;
        }
        // One backup at a time: the first of what was dropped.
        wxString path = names[0];
        if (!wxDirExists(path)) {
            path = wxFileName(path).GetPath();
        }
        // After the drop is done with: opening may show a message.
        frame_->CallAfter([frame = frame_, path] { frame->OpenBackupFolder(path); });
        return true;
    }

  private:
    MainFrameIDeviceBackup* frame_;
};

// Size of the frame when the skin background cannot be read.
const wxSize kFallbackSize(800, 600);

using BackgroundPanel = wxCustomBackgroundWindow<wxPanel>;

// The piece of `picture` at the skin entry's rectangle, owned by the caller.
wxBitmap* PieceAt(const wxBitmap& picture, const SkinEntry& entry) {
    return ImageUtil::NewCroppedBitmap(picture, entry.x, entry.y, std::max(entry.width, 1),
                                       std::max(entry.height, 1));
}

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(MainFrameIDeviceBackup, MainFrame);

MainFrameIDeviceBackup::MainFrameIDeviceBackup() {
    harvest::DomainIB::CreateService();
    Bind(EVT_LANGUAGE_CHANGED, &MainFrameIDeviceBackup::OnLanguageChanged, this);
}

MainFrameIDeviceBackup::~MainFrameIDeviceBackup() {
    // Workers read the service; a frame destroyed without closing still waits for them.
    TaskRegistry::Program().CancelAll();
    TaskRegistry::Program().WaitAll();
    harvest::DomainIB::FreeService();
    delete locale_;
}

bool MainFrameIDeviceBackup::Create(wxWindowID id, const wxString& /*title*/) {
    // The language goes in before any window exists, so every label is built translated.
    const int language = StartLanguage(true);
    SetLanguage(language);

    wxBitmap background = ImageUtil::GetSkinBitmap("image/base/bg.png");
    if (!background.IsOk()) {
        background = wxBitmap(kFallbackSize.GetWidth(), kFallbackSize.GetHeight());
    }
    const wxSize size = background.GetSize();
    if (!MainFrame::Create(id, GetApplicationTitle(), size)) {
        return false;
    }

    BackgroundPanel* panel = new BackgroundPanel;
    panel->Create(this, wxID_ANY, wxPoint(0, 0), size, wxBORDER_NONE, wxPanelNameStr);
    panel->SetBackgroundBitmap(background);
    background_ = panel;

    const SkinEntry& title = SkinValue("/face/titlewindow");
    title_window_ = new TitleWindow;
    title_window_->Create(ImageUtil::NewCroppedBitmap(background, title.x, title.y,
                                                      std::max(size.GetWidth() - title.x, 1),
                                                      std::max(title.height, 1)),
                          panel, kTitleWindowId, wxPoint(title.x, title.y));
    title_window_->SetCurrentLanguage(language);

    const SkinEntry& tool = SkinValue("/face/toolwindow");
    toolbar_ = new SkToolbar;
    toolbar_->Create(PieceAt(background, tool), panel, kToolbarId, wxPoint(tool.x, tool.y));
    toolbar_->GetHomeButton()->Bind(wxEVT_BUTTON, &MainFrameIDeviceBackup::OnHome, this);

    // The header is the title strip and the toolbar, which drag the frame themselves, and
    // the background beside them down to the toolbar's lower edge (the toolbar ends short
    // of the frame's right edge).
    const int headerBottom = std::max(title.y + title.height, tool.y + tool.height);
    SkWindowMove::MakeGrip(panel,
                           [headerBottom](const wxPoint& point) { return point.y < headerBottom; });

    const SkinEntry& list = SkinValue("/face/listwindow");
    list_screen_ = new SkRecoveryListWindow;
    list_screen_->Create(PieceAt(background, list), panel, kListScreenId, wxPoint(list.x, list.y),
                         wxSize(list.width, list.height), wxBORDER_SUNKEN, wxDefaultValidator);

    wxBitmap kindBackground = ImageUtil::GetSkinBitmap("image/base/bg2.png");
    if (!kindBackground.IsOk()) {
        kindBackground = background;
    }
    const SkinEntry& kind = SkinValue("/face/kindwindow");
    kind_screen_ = new SkRecoveryKindWindow;
    kind_screen_->Create(PieceAt(kindBackground, kind), panel, kKindScreenId,
                         wxPoint(kind.x, kind.y), wxSize(kind.width, kind.height), wxBORDER_SUNKEN,
                         wxDefaultValidator);
    kind_screen_->Hide();

    list_screen_->Attach(kind_screen_);
    kind_screen_->Attach(list_screen_);

    // A folder dropped anywhere on the frame. (GTK asks the widget under the pointer, so
    // each part of the frame has a target of its own.)
    for (wxWindow* part :
         {static_cast<wxWindow*>(panel), static_cast<wxWindow*>(list_screen_),
          static_cast<wxWindow*>(kind_screen_), static_cast<wxWindow*>(title_window_),
          static_cast<wxWindow*>(toolbar_)}) {
        part->SetDropTarget(new FolderDropTarget(this));
    }
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { ChooseBackupFolder(); },
        TitleWindow::kOpenFolderCommand);
    // Anywhere in the frame F1 opens the help, as the Help item of the settings menu does,
    // and F10 opens the settings menu, as its button does; the title strip does both.
    wxAcceleratorEntry keys[] = {
        wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F1, TitleWindow::kHelpCommand),
        wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F10, TitleWindow::kSettingsButtonId)};
    SetAcceleratorTable(wxAcceleratorTable(2, keys));
    for (const int command : {static_cast<int>(TitleWindow::kHelpCommand),
                              static_cast<int>(TitleWindow::kSettingsButtonId)}) {
        Bind(
            wxEVT_MENU,
            [this, command](wxCommandEvent&) {
                wxCommandEvent forwarded(wxEVT_MENU, command);
                forwarded.SetEventObject(title_window_);
                title_window_->GetEventHandler()->ProcessEvent(forwarded);
            },
            command);
    }

    Centre(wxBOTH);
    SetRoundShape(this, size.GetWidth(), size.GetHeight(), 5.4);
    SetClientSize(size);
    return true;
}

void MainFrameIDeviceBackup::SetLanguage(int number) {
    delete locale_;
    locale_ = nullptr;
    locale_ = CreateLocale(number);
}

void MainFrameIDeviceBackup::OnHome(wxCommandEvent& /*event*/) {
    ShowListScreen();
}

bool MainFrameIDeviceBackup::ShowListScreen() {
    if (!kind_screen_->IsShown()) {
        return true;
    }
    // The way back is the kind screen's own Back, with its checks: it does nothing while
    // items are being written, and on the list screen there is nowhere further back.
    SkWordButton* back = kind_screen_->GetBackButton();
    if (back == nullptr || !back->IsEnabled()) {
        return false;
    }
    wxCommandEvent click(wxEVT_BUTTON, back->GetId());
    click.SetEventObject(back);
    back->GetEventHandler()->ProcessEvent(click);
    return !kind_screen_->IsShown();
}

void MainFrameIDeviceBackup::OpenBackupFolder(const wxString& path) {
    if (!ShowListScreen()) {
        wxBell();
        return;
    }
    list_screen_->OpenFolder(path);
}

void MainFrameIDeviceBackup::ChooseBackupFolder() {
    if (!ShowListScreen()) {
        wxBell();
        return;
    }
    list_screen_->ChooseFolder();
}

void MainFrameIDeviceBackup::OnLanguageChanged(wxCommandEvent& event) {
    const int number = event.GetInt();
    // Stored first, so the choice is kept even if relabelling goes wrong.
    WriteLanguage(number);
    SetLanguage(number);
    title_window_->SetCurrentLanguage(number);
    title_window_->RefreshLabels();
    toolbar_->UpdateLanguage();
    list_screen_->UpdateLanguage();
    kind_screen_->UpdateLanguage();
}
