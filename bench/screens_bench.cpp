// The kind screen with a large kind: how long the window is busy when the user selects a
// kind of 20,000 items (until its grid is painted), when the user leaves it again, and when a
// picture kind of 20,000 thumbnails fills from memory; beside the same screen with kinds of
// 10 items, the two alternating over the rounds. Goal: 1.5x (the screen does the work of the
// rows it shows). Needs a display (xvfb-run -a build/bin/screens_bench).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/panel.h>

#include "bench_util.h"
#include "window_bench.h"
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
constexpr int kSmallItems = 10;
constexpr double kGoal = 1.5;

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

// A kind screen holding `device`; the camera roll's thumbnails are made once (its files are
// missing: each gets the placeholder) and Back drops the rows and keeps the thumbnails, so
// that every selection measured fills from memory.
SkRecoveryKindWindow* MakeScreen(wxWindow* parent, const SkinEntry& place, Device* device) {
    auto* screen = new SkRecoveryKindWindow;
    screen->Create(new wxBitmap(place.width, place.height), parent, 1, wxPoint(0, 0),
                   wxSize(place.width, place.height));
    screen->Update(nullptr, reinterpret_cast<intptr_t>(device));
    wxTheApp->Yield(true);
    screen->GetTree()->SelectItem(screen->GetKindItem(kKindCameraRoll));
    while (screen->GetBusyCount() > 0) {
        wxTheApp->Yield(true);
    }
    wxCommandEvent back(wxEVT_BUTTON, SkRecoveryKindWindow::kBackButtonId);
    screen->ProcessWindowEvent(back);
    screen->Update(nullptr, reinterpret_cast<intptr_t>(device));
    wxTheApp->Yield(true);
    screen->Hide();
    return screen;
}

// Milliseconds from the selection of the kind to its grid painted, and from leaving it for
// an empty kind until that is shown.
std::pair<double, double> SelectAndLeave(SkRecoveryKindWindow* screen, uint32_t kind) {
    screen->Show();
    // From an empty kind, so that leaving measures only this kind's rows.
    screen->GetTree()->SelectItem(screen->GetKindItem(kKindPhotos));
    wxTheApp->Yield(true);
    auto start = bench::Clock::now();
    screen->GetTree()->SelectItem(screen->GetKindItem(kind));
    // The first paint of the filled grid belongs to the wait.
    screen->GetCurrentGrid()->Update();
    wxTheApp->Yield(true);
    const double select = bench::MillisecondsSince(start);
    start = bench::Clock::now();
    screen->GetTree()->SelectItem(screen->GetKindItem(kKindVoiceMemos));
    wxTheApp->Yield(true);
    const double leave = bench::MillisecondsSince(start);
    screen->Hide();
    return {select, leave};
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::StartWindowBench(argc, argv)) {
        return 1;
    }

    const SkinEntry* place = GetSkinEntry("/face/kindwindow");
    if (place == nullptr) {
        std::fprintf(stderr, "no skin description under %s\n",
                     static_cast<const char*>(GetSkinFilePath().utf8_str()));
        return 1;
    }
    auto* frame =
        new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(place->width, place->height));
    auto* panel = new wxPanel(frame);
    frame->Show();
    wxTheApp->Yield(true);

    std::unique_ptr<Device> big = LargeDevice(kItems);
    std::unique_ptr<Device> small = LargeDevice(kSmallItems);
    SkRecoveryKindWindow* bigScreen = MakeScreen(panel, *place, big.get());
    SkRecoveryKindWindow* smallScreen = MakeScreen(panel, *place, small.get());
    const int rounds = bench::Rounds();

    std::printf("%d items per kind beside %d; %d rounds\n", kItems, kSmallItems, rounds);
    const struct {
        uint32_t kind;
        const char* name;
    } cases[] = {{kKindSafari, "safari"},     {kKindNotes, "notes"},
                 {kKindMessages, "messages"}, {kKindCallHistory, "call history"},
                 {kKindContacts, "contacts"}, {kKindCameraRoll, "camera roll"}};
    for (const auto& c : cases) {
        bench::Times select[2];
        bench::Times leave[2];
        for (int round = 0; round < rounds; ++round) {
            // Alternated: which screen goes first changes every round.
            for (int side = 0; side < 2; ++side) {
                const int which = (side == 0) == (round % 2 == 0) ? 0 : 1;
                const auto [selected, left] =
                    SelectAndLeave(which == 0 ? bigScreen : smallScreen, c.kind);
                select[which].values.push_back(selected);
                leave[which].values.push_back(left);
            }
        }
        for (int step = 0; step < 2; ++step) {
            const bench::Times& ours = step == 0 ? select[0] : leave[0];
            const bench::Times& limit = step == 0 ? select[1] : leave[1];
            const std::string work = std::string(step == 0 ? "select " : "leave ") + c.name;
            const double ratio = ours.Median() / limit.Median();
            std::printf("%-22s ours min %8.1f ms median %8.1f ms | %d items min %8.1f ms median "
                        "%8.1f ms | ratio %.2f\n",
                        work.c_str(), ours.Min(), ours.Median(), kSmallItems, limit.Min(),
                        limit.Median(), ratio);
            bench::Result("kind screen: " + work + ", 20k items vs 10",
                          bench::Format("%.1f ms", ours.Median()),
                          bench::Format("%.1f ms", limit.Median()), ratio,
                          bench::Format("<= %.2gx", kGoal), ratio <= kGoal);
        }
    }
    frame->Destroy();
    wxTheApp->Yield(true);
    wxEntryCleanup();
    return 0;
}
