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
    // Window id of the "Start Scan" button.
    enum { kScanButtonId = 0 };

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

    // Starts the task that lists the backups of the machine into the grid, once; the first
    // idle event does it. The rows come when the task is done, in the reader's order.
    void ListBackups();
    // True while the backups are being looked for.
    bool IsListing() const { return listing_.IsRunning(); }

    PelGrid* GetGrid() const { return grid_; }
    SkWordButton* GetScanButton() const { return scan_button_; }
    // The backups in the order of the grid rows.
    size_t GetBackupCount() const { return backups_.size(); }
    harvest::Device* GetBackup(size_t row) const;

  protected:
    void OnPaint(wxPaintEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnButtonSize(wxSizeEvent& event);
    void OnStartScan(wxCommandEvent& event);
    void OnBackupsListed(wxThreadEvent& event);

  private:
    // Appends the grid row of the device, which is already the last of backups_.
    void AppendBackupRow(const harvest::Device& device);
    // Shows "Encrypted" beside the padlock of an encrypted backup's row, in the current
    // language.
    void LabelLockCell(int row);
    // Asks for the password of the encrypted backup in the password dialog until it opens
    // the backup or the user cancels; true when it is open.
    bool AskPassword(harvest::Device* device);

    // The screen lives as long as the program, and the devices with it: the kind screen
    // and its workers keep pointers to them.
    std::vector<std::unique_ptr<harvest::Device>> backups_;
    PelGrid* grid_ = nullptr;
    bool listed_ = false;
    SkWordButton* scan_button_ = nullptr;
    const SkinEntry* description1_ = nullptr;
    const SkinEntry* description2_ = nullptr;
    const SkinEntry* description1_font_ = nullptr;
    const SkinEntry* description2_font_ = nullptr;
    TaskHandle listing_;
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
