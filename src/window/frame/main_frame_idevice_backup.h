// The application's main frame: the skin background cut to a rounded shape, the interface
// language it installs, and the program's backup service, which lives as long as it.
#ifndef WINDOW_FRAME_MAIN_FRAME_IDEVICE_BACKUP_H
#define WINDOW_FRAME_MAIN_FRAME_IDEVICE_BACKUP_H

#include "window/frame/main_frame.h"

class wxLocale;
class wxPanel;

class MainFrameIDeviceBackup : public MainFrame {
  public:
    MainFrameIDeviceBackup();
    ~MainFrameIDeviceBackup() override;

    // Installs the stored interface language and builds the frame at the size of the skin
    // background. The title argument is not used: the frame carries the application title.
    bool Create(wxWindowID id, const wxString& title) override;
    using MainFrame::Create;

    // Replaces the installed locale with the one of the language number.
    void SetLanguage(int number);
    // Cuts the frame to a rectangle of the size with rounded corners.
    void SetRoundShape(int width, int height);
    // Stores the chosen language (the event's integer) and installs it.
    void OnLanguageChanged(wxCommandEvent& event);

  private:
    wxPanel* background_ = nullptr;
    wxLocale* locale_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS(MainFrameIDeviceBackup);
    wxDECLARE_EVENT_TABLE();
};

#endif
