// The application's main frame.
#include "window/frame/main_frame_idevice_backup.h"

#include <wx/custombgwin.h>
#include <wx/dcmemory.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/region.h>

#include "app/app_util.h"
#include "app/language.h"
#include "common/events.h"
#include "common/image_util.h"
#include "domain/domain_ib.h"

namespace {

// Size of the frame when the skin background cannot be read.
const wxSize kFallbackSize(800, 600);

using BackgroundPanel = wxCustomBackgroundWindow<wxPanel>;

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(MainFrameIDeviceBackup, MainFrame);

wxBEGIN_EVENT_TABLE(MainFrameIDeviceBackup, MainFrame)
    EVT_COMMAND(wxID_ANY, EVT_LANGUAGE_CHANGED, MainFrameIDeviceBackup::OnLanguageChanged)
        wxEND_EVENT_TABLE()

            MainFrameIDeviceBackup::MainFrameIDeviceBackup() {
    DomainIB::CreateService();
}

MainFrameIDeviceBackup::~MainFrameIDeviceBackup() {
    DomainIB::FreeService();
    delete locale_;
}

bool MainFrameIDeviceBackup::Create(wxWindowID id, const wxString& /*title*/) {
    // The language goes in before any window exists, so every label is built translated.
    SetLanguage(ReadLanguage());

    const wxBitmap background = ImageUtil::GetSkinBitmap("image/base/bg.png");
    const wxSize size = background.IsOk() ? background.GetSize() : kFallbackSize;
    if (!MainFrame::Create(id, GetApplicationTitle(), size)) {
        return false;
    }

    BackgroundPanel* panel = new BackgroundPanel;
    panel->Create(this, wxID_ANY, wxPoint(0, 0), size, wxBORDER_NONE, wxPanelNameStr);
    if (background.IsOk()) {
        panel->SetBackgroundBitmap(ImageUtil::GetSkinBitmap("image/base/bg.png"));
    }
    background_ = panel;

    Centre(wxBOTH);
    SetRoundShape(size.GetWidth(), size.GetHeight());
    Fit();
    return true;
}

void MainFrameIDeviceBackup::SetLanguage(int number) {
    delete locale_;
    locale_ = nullptr;
    locale_ = CreateLocale(number);
}

void MainFrameIDeviceBackup::OnLanguageChanged(wxCommandEvent& event) {
    // Stored first, so the choice survives even if installing it goes wrong.
    WriteLanguage(event.GetInt());
    SetLanguage(event.GetInt());
}

void MainFrameIDeviceBackup::SetRoundShape(int width, int height) {
    wxBitmap outline(width, height, wxBITMAP_SCREEN_DEPTH);
    {
        wxMemoryDC dc(outline);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetPen(*wxWHITE_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRoundedRectangle(0, 0, width, height, 5.4);
    }
    SetShape(wxRegion(outline, *wxBLACK, 0));
}
