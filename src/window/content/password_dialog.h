// The password dialog of an encrypted backup, in the look of the program's other dialogs (the
// About dialog's skinned background, title, title buttons, rounded corners and dragging): a
// line of explanation, a masked field, a line that tells how the last try went, the busy
// gauge while the password is checked, OK and Cancel. OK (or Enter) opens the backup with the
// password on a worker, so that the dialog paints and answers during the seconds the key
// derivation takes; a wrong password is told and asked again. The dialog ends with wxID_OK
// once the backup is open; Cancel, Escape and the close button end it without.
#ifndef WINDOW_CONTENT_PASSWORD_DIALOG_H
#define WINDOW_CONTENT_PASSWORD_DIALOG_H

#include <atomic>
#include <memory>

#include <wx/timer.h>

#include "backupcore.h"
#include "common/events.h"
#include "common/task_thread.h"
#include "window/frame/about_dialog.h"

class SkStaticText;
class wxGauge;
class wxTextCtrl;
class wxThreadEvent;

class PasswordDialog : public AboutDialogBase {
  public:
    // The dialog for the reader's record of an encrypted backup (owned by the reader; it must
    // outlive the dialog's worker). Build it with Create, as the About dialog.
    explicit PasswordDialog(BackupRecord* backup);
    ~PasswordDialog() override;

    // True once the backup was opened with the password given.
    bool IsUnlocked() const { return unlocked_; }
    // True while a password is being checked.
    bool IsChecking() const { return checking_; }
    // The check of the last password given; it may still run after the dialog has ended
    // (Cancel during a check), and the record must not be opened again until it has.
    TaskHandle GetUnlockTask() const { return unlock_; }
    // What that check answered (UnlockBackup's code), -1 while it runs or when none ran. It
    // is set also after the dialog has gone: a check cancelled too late may have opened the
    // backup all the same.
    std::shared_ptr<const std::atomic<int>> GetUnlockAnswer() const { return answer_; }

    // What the dialog shows, for its tests.
    wxTextCtrl* GetPasswordField() const { return field_; }
    wxButton* GetCancelButton() const { return cancel_button_; }
    wxGauge* GetGauge() const { return gauge_; }
    wxString GetStatusText() const;

  protected:
    void CreateContent() override;
    void CreateButtons() override;

  private:
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnUnlocked(wxThreadEvent& event);
    void OnPulse(wxTimerEvent& event);
    // Shows `text` under the field, in the warning colour when `warning`.
    void SetStatus(const wxString& text, bool warning);
    // The busy state: the gauge moves, the field and OK wait.
    void SetChecking(bool checking);
    // Ends the dialog with `code` (hides it when it is not modal).
    void Finish(int code);

    BackupRecord* backup_;
    wxTextCtrl* field_ = nullptr;
    SkStaticText* prompt_ = nullptr;
    SkStaticText* status_ = nullptr;
    wxGauge* gauge_ = nullptr;
    wxButton* cancel_button_ = nullptr;
    wxTimer pulse_;
    bool checking_ = false;
    bool unlocked_ = false;
    TaskHandle unlock_;
    std::shared_ptr<std::atomic<int>> answer_;
    // Last member: goes first, so that no result reaches a half-destroyed dialog.
    TaskTarget tasks_{this};
};

#endif
