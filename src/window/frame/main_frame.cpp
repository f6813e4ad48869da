// The general top-level frame.
#include "window/frame/main_frame.h"

#include <wx/icon.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "common/paths.h"
#include "common/events.h"
#include "common/image_util.h"
#include "common/task_thread.h"
#include "domain/domain_option.h"
#include "window/base/program_options.h"

wxIMPLEMENT_DYNAMIC_CLASS(MainFrame, wxFrame);

namespace {

// The frame draws its own title strip: no border, so a window manager adds no title bar of
// its own. There is no maximise: the skin's pictures have one size. wxRESIZE_BORDER stays
// although the frame never changes size: without it GTK fixes the window at the size its
// content asks for, which is nothing; the size hints below hold it instead.
const long kStyle =
    wxBORDER_NONE | wxFRAME_SHAPED | wxMINIMIZE_BOX | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER;

}  // namespace

bool MainFrame::Create(wxWindowID id, const wxString& title) {
    return Create(id, title, wxDefaultSize);
}

bool MainFrame::Create(wxWindowID id, const wxString& title, const wxSize& size) {
    if (!wxFrame::Create(nullptr, id, title, wxDefaultPosition, size,
                         kStyle, wxFrameNameStr)) {
        return false;
    }
    const wxBitmap picture = ImageUtil::GetSkinBitmap("application/application.png");
    if (picture.IsOk()) {
        wxIcon icon;
        icon.CopyFromBitmap(picture);
        SetIcon(icon);
    }
    // Held at the size it was made with (least and most the same): a window manager then
    // offers neither maximising nor resizing.
    SetSizeHints(size, size);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
    Bind(EVT_UPDATE_RESULT, &MainFrame::OnUpdateResult, this);
    return true;
}

void MainFrame::OnClose(wxCloseEvent& /*event*/) {
    // Every worker ends before a window goes: they read the backup service that the frame
    // frees, and the older ones hold raw window pointers. Then the frame goes, the main
    // loop ends and the program leaves through OnExit.
    TaskRegistry& tasks = TaskRegistry::Program();
    tasks.CancelAll();
    tasks.WaitAll();
    Destroy();
}

wxString MainFrame::UpdateMessage(const wxString& published, bool* offerDownload) {
    *offerDownload = false;
    const wxString title = GetApplicationTitle();
    if (published.empty()) {
        return _("Update failed. Please check that the network is available.");
    }
    if (DomainOption::CompareVersions(GetVersion(), published) < 0) {
        *offerDownload = true;
        return _("A new version of ") + title + " (" + published +
               _(") is available. Click Yes to open the download page.");
    }
    return _("This version of ") + title + " (" + GetVersion() + _(") is the latest version.");
}

void MainFrame::OnUpdateResult(wxCommandEvent& event) {
    bool offerDownload = false;
    const wxString message = UpdateMessage(event.GetString(), &offerDownload);
    const wxString title = GetApplicationTitle();
    if (!offerDownload) {
        wxMessageBox(message, title, wxOK | wxCENTRE, nullptr);
        return;
    }
    wxMessageDialog question(this, message, title, wxYES_NO | wxCENTRE);
    question.SetTitle(title);
    const wxString home = ProgramHomePage();
    if (question.ShowModal() == wxID_YES && !home.empty()) {
        wxLaunchDefaultBrowser(home);
    }
}
