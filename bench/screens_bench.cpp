// The kind screen with a large kind: how long the window is busy when the user selects a
// kind of 20,000 items (rows appended one by one with their own cell renderers and
// attributes, a repaint every 100 rows for the long kinds), when the user leaves it again
// (the rows are removed), and when a picture kind of 20,000 thumbnails fills from memory.
// Prints one line per case; no figure is judged here. Needs a display (xvfb-run).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/panel.h>

#include "common/paths.h"
#include "common/skin.h"
#include "common/image_util.h"
#include "domain/kind_obj.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_tree_ctrl.h"
#include "window/content/sk_recovery_kind_window.h"

namespace {

using harvest::CallHistory;
using harvest::Contact;
using harvest::Device;
using harvest::Note;
using harvest::Photo;
using harvest::RecordList;
using harvest::SafariHistory;
using harvest::Sms;

constexpr int kItems = 20000;

class BenchApp : public wxApp {
  public:
    bool OnInit() override { return true; }
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A device whose eleven lists are in memory (as after a scan), each with `count` records.
std::unique_ptr<Device> LargeDevice(int count) {
    auto device = std::make_unique<Device>();
    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        device->lists[kind] = std::make_shared<RecordList>();
    }
    for (int i = 0; i < count; ++i) {
        const wxString n = wxString::Format("%d", i);
        CallHistory* call = device->lists[kKindCallHistory]->AppendNew<CallHistory>();
        call->name = "Caller " + n;
        call->address = "41555" + n;
        call->date = "2013-05-01 09:56:14";
        call->type = "Outgoing";
        call->duration = "00:01:30";
        Contact* contact = device->lists[kKindContacts]->AppendNew<Contact>();
        contact->name = "Person " + n;
        contact->organization = "Company";
        contact->creationDate = "2013-05-01 09:56:14";
        Sms* thread = device->lists[kKindMessages]->AppendNew<Sms>();
        thread->another = "Person " + n;
        thread->phone = "+1415555" + n;
        Note* note = device->lists[kKindNotes]->AppendNew<Note>();
        note->createDate = "2013-05-01 09:56:14";
        note->title = "Note " + n;
        note->body = "The body of note " + n + ", a line of ordinary length for a note.";
        SafariHistory* page = device->lists[kKindSafari]->AppendNew<SafariHistory>();
        page->title = "Page " + n;
        page->type = "history";
        page->url = "https://example.com/articles/" + n;
        Photo* photo = device->lists[kKindCameraRoll]->AppendNew<Photo>();
        photo->fileName = "IMG_" + n + ".JPG";
    }
    return device;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
        std::fprintf(stderr, "needs a display: xvfb-run -a %s\n", argv[0]);
        return 1;
    }
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        return 1;
    }
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    wxInitAllImageHandlers();
    LoadSkin(GetSkinFilePath());

    const SkinEntry* place = GetSkinEntry("/face/kindwindow");
    if (place == nullptr) {
        std::fprintf(stderr, "no skin description under %s\n",
                     static_cast<const char*>(GetSkinFilePath().utf8_str()));
        return 1;
    }
    auto* frame =
        new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(place->width, place->height));
    auto* screen = new SkRecoveryKindWindow;
    screen->Create(new wxBitmap(place->width, place->height), new wxPanel(frame), 1, wxPoint(0, 0),
                   wxSize(place->width, place->height));
    frame->Show();
    wxTheApp->Yield(true);

    std::unique_ptr<Device> device = LargeDevice(kItems);
    screen->Update(nullptr, reinterpret_cast<intptr_t>(device.get()));
    wxTheApp->Yield(true);
    // The camera roll's thumbnails are made once (its files are missing: each gets the
    // placeholder); Back drops the rows and keeps the thumbnails, so that the measured
    // selection fills from memory.
    screen->GetTree()->SelectItem(screen->GetKindItem(kKindCameraRoll));
    while (screen->GetBusyCount() > 0) {
        wxTheApp->Yield(true);
    }
    wxCommandEvent back(wxEVT_BUTTON, SkRecoveryKindWindow::kBackButtonId);
    screen->ProcessWindowEvent(back);
    screen->Update(nullptr, reinterpret_cast<intptr_t>(device.get()));
    wxTheApp->Yield(true);

    std::printf("%d items per kind\n", kItems);
    std::printf("%-14s %12s %12s\n", "kind", "select (s)", "leave (s)");
    const struct {
        uint32_t kind;
        const char* name;
    } cases[] = {{kKindSafari, "safari"},     {kKindNotes, "notes"},
                 {kKindMessages, "messages"}, {kKindCallHistory, "call history"},
                 {kKindContacts, "contacts"}, {kKindCameraRoll, "camera roll"}};
    for (const auto& c : cases) {
        // From an empty kind, so that leaving measures only this kind's rows.
        screen->GetTree()->SelectItem(screen->GetKindItem(kKindPhotos));
        wxTheApp->Yield(true);
        auto start = std::chrono::steady_clock::now();
        screen->GetTree()->SelectItem(screen->GetKindItem(c.kind));
        // The first paint of the filled grid belongs to the wait.
        screen->GetCurrentGrid()->Update();
        wxTheApp->Yield(true);
        const double select = Seconds(start);
        start = std::chrono::steady_clock::now();
        screen->GetTree()->SelectItem(screen->GetKindItem(kKindVoiceMemos));
        wxTheApp->Yield(true);
        const double leave = Seconds(start);
        std::printf("%-14s %12.2f %12.2f\n", c.name, select, leave);
        std::fflush(stdout);
    }
    frame->Destroy();
    wxTheApp->Yield(true);
    wxEntryCleanup();
    return 0;
}
