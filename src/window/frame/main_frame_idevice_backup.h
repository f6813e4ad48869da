// The application's main frame: the skin background cut to a rounded shape, carrying the
// title strip, the toolbar and the two screens of the content area, with the interface
// language it installs and the backup service it creates.
#ifndef WINDOW_FRAME_MAIN_FRAME_IDEVICE_BACKUP_H
#define WINDOW_FRAME_MAIN_FRAME_IDEVICE_BACKUP_H

#include "window/frame/main_frame.h"

class SkRecoveryKindWindow;
class SkRecoveryListWindow;
class SkToolbar;
class TitleWindow;
class wxLocale;
class wxPanel;

class MainFrameIDeviceBackup : public MainFrame {
  public:
    // Window ids of the frame's children.
    enum {
        kTitleWindowId = 2001,
        kToolbarId = 2003,
        kListScreenId = 0,
        kKindScreenId = 1,
    };

    // Creates the backup service.
    MainFrameIDeviceBackup();
    // Frees the backup service.
    ~MainFrameIDeviceBackup() override;

    // Installs the interface language (the stored one, else the system's, which is then
    // stored) and builds the frame at the size of the skin background. The title argument
    // is not used: the frame carries the application title.
    bool Create(wxWindowID id, const wxString& title) override;
    using MainFrame::Create;

    // Replaces the installed locale with the one of the language number.
    void SetLanguage(int number);
    // Stores the chosen language, installs it and relabels the toolbar and both screens.
    void OnLanguageChanged(wxCommandEvent& event);
    // Home: from the kind screen back to the backup list, as Back goes.
    void OnHome(wxCommandEvent& event);
    // Opens the backups of the folder on the backup list (coming back to it from the kind
    // screen first, as Home does); nothing while items are being recovered.
    void OpenBackupFolder(const wxString& path);
    // Asks for a backup folder in the folder dialog and opens it the same way.
    void ChooseBackupFolder();

    SkToolbar* GetToolbar() const { return toolbar_; }
    SkRecoveryListWindow* GetListScreen() const { return list_screen_; }
    SkRecoveryKindWindow* GetKindScreen() const { return kind_screen_; }
    TitleWindow* GetTitleWindow() const { return title_window_; }

  private:
    // Comes back to the backup list; false when the kind screen stays (a recovery runs).
    bool ShowListScreen();

    SkToolbar* toolbar_ = nullptr;
    TitleWindow* title_window_ = nullptr;
    SkRecoveryListWindow* list_screen_ = nullptr;
    SkRecoveryKindWindow* kind_screen_ = nullptr;
    wxLocale* locale_ = nullptr;
    wxPanel* background_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS(MainFrameIDeviceBackup);
};

#endif
