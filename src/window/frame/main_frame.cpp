// The general top-level frame.
#include "window/frame/main_frame.h"

#include <cstdio>

#include <unistd.h>

#include <wx/icon.h>

#include "common/image_util.h"

wxIMPLEMENT_DYNAMIC_CLASS(MainFrame, wxFrame);

wxBEGIN_EVENT_TABLE(MainFrame, wxFrame) EVT_CLOSE(MainFrame::OnClose) wxEND_EVENT_TABLE()

    bool MainFrame::Create(wxWindowID id, const wxString& title) {
    return Create(id, title, wxDefaultSize);
}

bool MainFrame::Create(wxWindowID id, const wxString& title, const wxSize& size) {
    if (!wxFrame::Create(nullptr, id, title, wxDefaultPosition, size,
                         wxDEFAULT_FRAME_STYLE | wxFRAME_SHAPED, wxFrameNameStr)) {
        return false;
    }
    const wxBitmap picture = ImageUtil::GetSkinBitmap("application/application.png");
    if (picture.IsOk()) {
        wxIcon icon;
        icon.CopyFromBitmap(picture);
        SetIcon(icon);
    }
    return true;
}

void MainFrame::OnClose(wxCloseEvent& /*event*/) {
    // Workers may still be running and own data of their own; nothing is torn down in
    // order, the process simply ends.
    fflush(nullptr);
    _exit(0);
}
