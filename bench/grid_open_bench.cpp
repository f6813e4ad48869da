// Opening a kind of 200,000 rows on the kind screen, beside the same screen with a kind of
// 10 rows: the time from the click on the kind to its first rows painted. Notes of 1 KB,
// short Safari rows and contacts; five rounds, the two screens alternating, min and median
// of each and the ratio of the medians. Needs a display (xvfb-run -a build/bin/grid_open_bench).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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
#include "domain/kind_obj.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_tree_ctrl.h"
#include "window/content/sk_recovery_kind_window.h"

namespace {

using harvest::Contact;
using harvest::Device;
using harvest::Note;
using harvest::RecordList;
using harvest::SafariHistory;

constexpr int kBigRows = 200000;
constexpr int kSmallRows = 10;
constexpr int kRounds = 5;
// The screen fills only the rows it shows: 200,000 rows open about as fast as 10.
constexpr double kGoal = 1.5;

// A device whose lists are in memory (as after a scan), with `count` notes of 1 KB,
// Safari rows and contacts.
std::unique_ptr<Device> MakeDevice(int count) {
    auto device = std::make_unique<Device>();
    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        device->lists[kind] = std::make_shared<RecordList>();
    }
    const wxString line = "A line of an ordinary note, written on the phone in a hurry. ";
    wxString body;
    while (body.length() < 1024) {
        body += line;
    }
    body.Truncate(1024);
    for (int i = 0; i < count; ++i) {
        const wxString n = wxString::Format("%d", i);
        Note* note = device->lists[kKindNotes]->AppendNew<Note>();
        note->createDate = "2013-05-01 09:56:14";
        note->title = "Note " + n;
        note->body = body;
        SafariHistory* page = device->lists[kKindSafari]->AppendNew<SafariHistory>();
        page->title = "Page " + n;
        page->type = "history";
        page->url = "https://example.com/articles/" + n;
        Contact* contact = device->lists[kKindContacts]->AppendNew<Contact>();
        contact->name = "Person " + n;
        contact->organization = "Company";
        contact->properties.push_back({"mobile", "+1415555" + n});
        contact->properties.push_back({"email", "person" + n + "@example.com"});
    }
    return device;
}

SkRecoveryKindWindow* MakeScreen(wxWindow* parent, const SkinEntry& place, Device* device) {
    auto* screen = new SkRecoveryKindWindow;
    screen->Create(new wxBitmap(place.width, place.height), parent, wxID_ANY, wxPoint(0, 0),
                   wxSize(place.width, place.height));
    screen->Update(nullptr, reinterpret_cast<intptr_t>(device));
    wxTheApp->Yield(true);
    return screen;
}

// Seconds from the selection of the kind to its first rows painted.
double OpenKind(SkRecoveryKindWindow* screen, uint32_t kind) {
    screen->Show();
    // From an empty kind, so that only this kind's rows are counted.
    screen->GetTree()->SelectItem(screen->GetKindItem(kKindPhotos));
    wxTheApp->Yield(true);
    const auto start = std::chrono::steady_clock::now();
    screen->GetTree()->SelectItem(screen->GetKindItem(kind));
    screen->GetCurrentGrid()->Update();
    wxTheApp->Yield(true);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    screen->Hide();
    return seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    std::unique_ptr<Device> big = MakeDevice(kBigRows);
    std::unique_ptr<Device> small = MakeDevice(kSmallRows);
    SkRecoveryKindWindow* bigScreen = MakeScreen(panel, *place, big.get());
    SkRecoveryKindWindow* smallScreen = MakeScreen(panel, *place, small.get());

    std::printf("open a kind: %d rows beside %d rows, first rows painted; %d rounds\n",
                kBigRows, kSmallRows, kRounds);
    std::printf("%-10s %12s %12s %12s %12s %8s\n", "kind", "ours min", "ours median",
                "limit min", "limit med", "ratio");
    const struct {
        uint32_t kind;
        const char* name;
    } cases[] = {{kKindNotes, "notes 1KB"}, {kKindSafari, "safari"}, {kKindContacts, "contacts"}};
    for (const auto& c : cases) {
        std::vector<double> ours;
        std::vector<double> limit;
        for (int round = 0; round < kRounds; ++round) {
            // Alternated: which screen goes first changes every round.
            if (round % 2 == 0) {
                ours.push_back(OpenKind(bigScreen, c.kind));
                limit.push_back(OpenKind(smallScreen, c.kind));
            } else {
                limit.push_back(OpenKind(smallScreen, c.kind));
                ours.push_back(OpenKind(bigScreen, c.kind));
            }
        }
        const double ratio = Median(ours) / Median(limit);
        std::printf("%-10s %10.2fms %10.2fms %10.2fms %10.2fms %7.2fx\n", c.name,
                    *std::min_element(ours.begin(), ours.end()) * 1e3, Median(ours) * 1e3,
                    *std::min_element(limit.begin(), limit.end()) * 1e3, Median(limit) * 1e3,
                    ratio);
        bench::Result(std::string("open a kind: ") + c.name + ", 200k rows vs 10 rows",
                      bench::Format("%.1f ms", Median(ours) * 1e3),
                      bench::Format("%.1f ms", Median(limit) * 1e3), ratio,
                      bench::Format("<= %.2gx", kGoal), ratio <= kGoal);
    }
    frame->Destroy();
    wxTheApp->Yield(true);
    wxEntryCleanup();
    return 0;
}
