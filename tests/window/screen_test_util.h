// Helpers of the screen tests: fixture backups read through the real reader, the event
// loop, real input through the X test extension, and a hook that answers the screens'
// message boxes and records their texts, and an observer that keeps what a screen notifies.
#ifndef TESTS_WINDOW_SCREEN_TEST_UTIL_H
#define TESTS_WINDOW_SCREEN_TEST_UTIL_H

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "backup_builder.h"
#include "common/image_util.h"
#include "common/orb_observer.h"
#include "common/skin.h"
#include "domain/domain_ib.h"
#include "domain/kind_obj.h"
#include "window/base/pel_grid.h"
#include "window/content/sk_recovery_kind_window.h"

namespace screen_test {

// A new frame (not shown yet) holding `screen`, created as the main frame creates the kind
// screen: at the skin's size, on its piece of the background picture. Null when the skin of
// the build tree lacks either.
inline wxFrame* NewKindScreenFrame(SkRecoveryKindWindow* screen, const wxString& title,
                                   long style = wxBORDER_SUNKEN) {
    const SkinEntry* place = GetSkinEntry("/face/kindwindow");
    const wxBitmap background = ImageUtil::GetSkinBitmap("image/base/bg2.png");
    if (place == nullptr || !background.IsOk()) {
        return nullptr;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, title, wxPoint(0, 0),
                              wxSize(place->width + 20, place->height + 20));
    if (!screen->Create(
            ImageUtil::NewCroppedBitmap(background, place->x, place->y, place->width, place->height),
            new wxPanel(frame), 1, wxPoint(0, 0), wxSize(place->width, place->height), style)) {
        frame->Destroy();
        return nullptr;
    }
    return frame;
}

// Runs the event loop (input, paints, queued events) until `done` holds or `seconds` have
// passed; true when it held.
inline bool PumpUntil(const std::function<bool()>& done, double seconds = 20) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Runs the event loop for about `ms` milliseconds.
inline void Pump(int ms = 100) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    PumpUntil([&] { return std::chrono::steady_clock::now() > end; });
}

// A left click with the real pointer at a point of the window.
inline void ClickAt(wxWindow* window, const wxPoint& point) {
    wxUIActionSimulator input;
    input.MouseMove(window->ClientToScreen(point));
    Pump(30);
    input.MouseClick();
    Pump(60);
}

// A left click near the left edge of a grid cell, where the check box of a check cell is.
inline void ClickCell(PelGrid* grid, int row, int col) {
    grid->MakeCellVisible(row, col);
    Pump(30);
    wxRect rect = grid->CellToRect(row, col);
    grid->CalcScrolledPosition(rect.x, rect.y, &rect.x, &rect.y);
    ClickAt(grid->GetGridWindow(), wxPoint(rect.x + 8, rect.y + rect.height / 2));
}

// Answers every modal dialog at once with OK, without showing it, and keeps the messages of
// the message boxes.
class DialogRecorder : public wxModalDialogHook {
  public:
    DialogRecorder() { Register(); }
    ~DialogRecorder() override { Unregister(); }

    std::vector<wxString> messages;
    std::vector<wxString> captions;
    int others = 0;

  protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            messages.push_back(box->GetMessage());
            captions.push_back(box->GetTitle());
        } else {
            ++others;
        }
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

// Keeps the values a screen notifies its observers with.
class NotifyRecorder : public OrbObserver {
  public:
    std::vector<intptr_t> values;
    void Update(OrbSubject*, intptr_t value) override { values.push_back(value); }
};

// A backup root with the backups a test writes, read through the program's binding to the
// reader. The devices live as long as the object.
class BackupRoot {
  public:
    BackupRoot() : home_(folder_.Path() + "home"), root_(home_.BackupRoot()) {
        harvest::DomainIB::CreateService();
    }

    const std::string& Path() const { return root_; }
    // A backup folder of the root, ready for its files.
    fixture::BackupBuilder Backup(const std::string& name) const {
        return fixture::BackupBuilder(root_, name);
    }
    // Lists the backups of the root, in folder order.
    const std::vector<std::unique_ptr<harvest::Device>>& List() {
        devices_ = harvest::DomainIB::ListDevices();
        return devices_;
    }

  private:
    fixture::TempDir folder_;
    fixture::ScopedDataHome home_;
    std::string root_;
    std::vector<std::unique_ptr<harvest::Device>> devices_;
};

}  // namespace screen_test

#endif
