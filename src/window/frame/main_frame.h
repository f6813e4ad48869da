// The general top-level frame of the program: its icon, the end of its tasks when it is
// closed, and the messages of the update check.
#ifndef WINDOW_FRAME_MAIN_FRAME_H
#define WINDOW_FRAME_MAIN_FRAME_H

#include <wx/frame.h>

#include "common/events.h"

class MainFrame : public wxFrame {
  public:
    MainFrame() = default;

    // Create(id, title, size) with the library's default size.
    virtual bool Create(wxWindowID id, const wxString& title);
    // Creates the shaped top-level frame with the program's icon, without a window
    // manager's title bar or border and held at `size` (it cannot be maximised or
    // resized); false when the window cannot be made.
    virtual bool Create(wxWindowID id, const wxString& title, const wxSize& size);
    // Cancels the program's tasks, waits for them to end and destroys the frame, which ends
    // the main loop: the program leaves through OnExit.
    virtual void OnClose(wxCloseEvent& event);
    // Tells the user the result of the update check (the event's text: the newest
    // published version, or empty when it could not be read), offering the download page
    // when a newer version exists.
    void OnUpdateResult(wxCommandEvent& event);

    // The translated message for a published version (empty: the check failed); sets
    // `offerDownload` when the published version is newer than this one.
    static wxString UpdateMessage(const wxString& published, bool* offerDownload);

    // Where the frame's tasks (the update check) send their results; dead once the frame
    // is gone.
    WeakTarget TaskResults() const { return tasks_.Weak(); }

  private:
    TaskTarget tasks_{this};

    wxDECLARE_DYNAMIC_CLASS(MainFrame);
};

#endif
