// The backup list screen: two lines of explanation on the skin background, one grid row
// per device backup found on the machine (name, model, software version, date, serial
// number and whether it is encrypted), and "Start Scan", which hands the chosen backup
// to the kind screen (an encrypted one once its password has opened it). The backups are
// looked for by a task, so that the screen paints and answers while a machine with large
// backups is scanned.
#ifndef WINDOW_CONTENT_SK_RECOVERY_LIST_WINDOW_H
#define WINDOW_CONTENT_SK_RECOVERY_LIST_WINDOW_H

#include <atomic>
#include <memory>
#include <vector>

#include <wx/grid.h>

#include "common/skin.h"
#include "common/events.h"
#include "common/orb_observer.h"
#include "common/orb_subject.h"
#include "common/task_thread.h"
#include "window/base/sk_picture_screen.h"

class PelGrid;
class SkWordButton;

namespace harvest {
class Device;
}

class SkRecoveryListWindow : public SkPictureScreen, public OrbObserver, public OrbSubject {
  public:
    // Window ids of the "Start Scan" and "Open a backup folder…" buttons.
    enum { kScanButtonId = 0, kOpenButtonId = 1 };

    SkRecoveryListWindow();
    ~SkRecoveryListWindow() override;

    // Takes ownership of the background picture and builds the screen; the style is not
    // used (the screen has no border). False when the window cannot be made.
    bool Create(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                const wxSize& size, long style = 0,
                const wxValidator& validator = wxDefaultValidator);

    // Sets the column titles and the button label in the current language.
    void RefreshLabels();
    // RefreshLabels, then repaints the whole screen at once.
    void UpdateLanguage();

    // The kind screen hands back: shows this screen again.
    void Update(OrbSubject* subject, intptr_t value) override;
    using SkPictureScreen::Update;

    // Opens the selected backup on the kind screen (an encrypted one once its password is
    // given); with nothing selected, says to select one. Start Scan, Enter in the list and a
    // double click on a row do this.
    void StartScan();
    // Gives the keyboard focus to the list (to the buttons when there is no list).
    void FocusFirst();
    // The windows that Tab goes through, in order: the list's cells, Start Scan, Open.
    std::vector<wxWindow*> FocusOrder() const;

    // Starts the task that lists the backups of the machine into the grid, once; the first
    // idle event does it. The rows come when the task is done, in the reader's order.
    void ListBackups();
    // True while the backups are being looked for.
    bool IsListing() const { return listing_.IsRunning(); }

    // Opens the backups of a folder anywhere on the machine (the folder itself, or the
    // backups inside it) in a task: they join the list, the first of them selected; a backup
    // already listed is selected instead. A folder that holds no backup is told in a message.
    void OpenFolder(const wxString& path);
    // Asks for a folder in the folder dialog and opens it.
    void ChooseFolder();
    // True while a folder is being opened.
    bool IsOpening() const { return opening_.IsRunning(); }
    // The folder where the backups of the machine are looked for (ending in "/").
    static wxString BackupRootText();

    PelGrid* GetGrid() const { return grid_; }
    SkWordButton* GetScanButton() const { return scan_button_; }
    SkWordButton* GetOpenButton() const { return open_button_; }
    // The text shown in place of the grid when no backup is listed; empty while there are
    // backups or they are still being looked for.
    wxString GetEmptyText() const;
    // The backups in the order of the grid rows.
    size_t GetBackupCount() const { return backups_.size(); }
    harvest::Device* GetBackup(size_t row) const;

  protected:
    void OnPaint(wxPaintEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnButtonSize(wxSizeEvent& event);
    void OnStartScan(wxCommandEvent& event);
    void OnBackupsListed(wxThreadEvent& event);
    void OnFolderOpened(wxThreadEvent& event);
    void OnGridKey(wxKeyEvent& event);
    void OnGridDoubleClick(wxGridEvent& event);
    void OnButtonKey(wxKeyEvent& event);
    void OnButtonFocus(wxFocusEvent& event);
    void OnOpenButton(wxCommandEvent& event);

  private:
    // Appends the grid row of the device, which is already the last of backups_.
    void AppendBackupRow(const harvest::Device& device);
    // Adds the devices to the list; those of folders already listed are dropped. The rows of
    // the devices kept and of those already listed come back, in order.
    std::vector<int> AddDevices(std::vector<std::unique_ptr<harvest::Device>>& devices);
    // Shows the grid with the Open button below it, or (no backup listed) the text of
    // GetEmptyText with the Open button under it, where the grid is.
    void ShowListOrEmptyText();
    // Where the text of an empty list goes: the white box of the background.
    wxRect EmptyTextArea() const;
    // Selects the row, moves the grid's cursor there and scrolls it into view.
    void SelectBackupRow(int row);
    // Shows "Encrypted" beside the padlock of an encrypted backup's row, in the current
    // language.
    void LabelLockCell(int row);
    // Asks for the password of the encrypted backup in the password dialog until it opens
    // the backup or the user cancels; true when it is open.
    bool AskPassword(harvest::Device* device);
    // Moves the keyboard focus from `from` to the next window of FocusOrder (or the one
    // before), round.
    void MoveFocus(wxWindow* from, bool forward);

    // The screen lives as long as the program, and the devices with it: the kind screen
    // and its workers keep pointers to them.
    std::vector<std::unique_ptr<harvest::Device>> backups_;
    PelGrid* grid_ = nullptr;
    bool listed_ = false;
    // The scan of the machine has handed over its backups (maybe none).
    bool list_arrived_ = false;
    SkWordButton* scan_button_ = nullptr;
    SkWordButton* open_button_ = nullptr;
    // Where the Open button sits below the grid.
    wxPoint open_place_;
    const SkinEntry* description1_ = nullptr;
    const SkinEntry* description2_ = nullptr;
    const SkinEntry* description1_font_ = nullptr;
    const SkinEntry* description2_font_ = nullptr;
    TaskHandle listing_;
    TaskHandle opening_;
    // The check of the last password given, which may outlive its dialog, what it answered,
    // and the backup it was for.
    TaskHandle unlocking_;
    std::shared_ptr<const std::atomic<int>> unlock_answer_;
    const harvest::Device* checked_device_ = nullptr;
    // Last member: goes first, so that no result reaches a half-destroyed screen.
    TaskTarget tasks_{this};

    wxDECLARE_DYNAMIC_CLASS(SkRecoveryListWindow);
};

#endif
