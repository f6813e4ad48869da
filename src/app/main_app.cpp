// The application object: start-up of the program and its main frame.
#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/log.h>

#include "common/paths.h"
#include "common/skin.h"
#include "domain/domain_option.h"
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

    // A missing or damaged options file leaves the addresses empty; nothing is said.
    DomainOption* option = new DomainOption(GetOptionFilePath());
    SetDomainOption(option);
    {
        wxLogNull noLog;
        option->Load();
    }

    // A missing skin description leaves the table empty; the windows show that themselves.
    LoadSkin(GetSkinFilePath());

    MainFrameIDeviceBackup* frame = new MainFrameIDeviceBackup;
    if (!frame->Create(2000, GetApplicationTitle())) {
        delete frame;
        // OnExit does not run after a failed start.
        delete GetDomainOption();
        SetDomainOption(nullptr);
        return false;
    }
    SetTopWindow(frame);
    frame->Show(true);
    return true;
}

int MainApp::OnExit() {
    delete GetDomainOption();
    SetDomainOption(nullptr);
    return 0;
}
