// The application object: start-up of the program and its main frame.
#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/image.h>

#include "app/app_util.h"
#include "app/skin.h"
#include "window/frame/main_frame_idevice_backup.h"

class MainApp : public wxApp {
  public:
    bool OnInit() override;
    int OnExit() override;
};

wxIMPLEMENT_APP(MainApp);

bool MainApp::OnInit() {
    // Theme pictures are entries of a zip archive, opened as "file:...#zip:entry".
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    wxInitAllImageHandlers();

    // A missing skin description leaves the table empty; the windows show that themselves.
    LoadSkin(GetSkinFilePath());

    MainFrameIDeviceBackup* frame = new MainFrameIDeviceBackup;
    if (!frame->Create(2000, GetApplicationTitle())) {
        delete frame;
        return false;
    }
    SetTopWindow(frame);
    frame->Show(true);
    return true;
}

int MainApp::OnExit() {
    return 0;
}
