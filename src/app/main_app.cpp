// The application object: start-up of the program and its main frame, after the command
// line has been read.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/intl.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/log.h>

#include "app/command_line.h"
#include "common/language.h"
#include "common/paths.h"
#include "common/skin.h"
#include "domain/domain_option.h"
#include "window/frame/main_frame_idevice_backup.h"

class MainApp : public wxApp {
  public:
    // `folder`: a backup folder to open at the start (empty: none).
    explicit MainApp(std::string folder) : folder_(std::move(folder)) {}
    bool OnInit() override;
    int OnExit() override;

  private:
    std::string folder_;
};

namespace {

// Answers a command line that asks for no window: prints the help, the version or the
// error and gives the exit status. Only wx's base is started (no display is opened), for
// the catalogs in the language the window would come up in.
int AnswerInTerminal(int argc, char** argv, const CommandLine& line) {
    wxInitializer base(argc, argv);
    std::unique_ptr<wxLocale> locale;
    if (base.IsOk()) {
        locale.reset(CreateLocale(StartLanguage(false)));
    }
    switch (line.action) {
        case CommandLine::Action::kHelp:
            std::fputs(HelpText(line).utf8_str(), stdout);
            return 0;
        case CommandLine::Action::kVersion:
            std::fputs(VersionText().utf8_str(), stdout);
            return 0;
        default:
            std::fputs(UsageErrorText(line).utf8_str(), stderr);
            return 2;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine line = ParseCommandLine(argc, argv);
    if (line.action != CommandLine::Action::kRun) {
        return AnswerInTerminal(argc, argv, line);
    }
    // The application object is made here rather than by wxIMPLEMENT_APP, so that the
    // answers above start no window system.
    wxApp::SetInstance(new MainApp(line.folder));
    return wxEntry(argc, argv);
}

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
    if (!folder_.empty()) {
        // As given: a path in the system's encoding of file names, which is UTF-8 here.
        frame->OpenBackupFolder(wxString::FromUTF8(folder_));
    }
    return true;
}

int MainApp::OnExit() {
    delete GetDomainOption();
    SetDomainOption(nullptr);
    return 0;
}
