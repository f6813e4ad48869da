// Typing into the filter field of a kind of 20,000 items: the time from each keystroke to
// the narrowed rows painted, beside the same keystrokes on a kind of 10 items, and the
// search across kinds (Ctrl+F) over the same backup. Five rounds, the screens alternating;
// the slowest keystroke of all rounds is the figure that must stay under 100 ms.
// Needs a display (xvfb-run -a build/bin/grid_filter_bench).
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
#include <wx/textctrl.h>

#include "bench_util.h"
#include "common/paths.h"
#include "common/skin.h"
#include "domain/item_search.h"
#include "domain/kind_obj.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_tree_ctrl.h"
#include "window/content/sk_recovery_kind_window.h"

namespace {

using harvest::Contact;
using harvest::Device;
using harvest::Note;
using harvest::RecordList;

constexpr int kBigItems = 20000;
constexpr int kSmallItems = 10;
constexpr int kRounds = 5;
const char kTyped[] = "note 1234";

class BenchApp : public wxApp {
  public:
    bool OnInit() override { return true; }
};

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

std::unique_ptr<Device> MakeDevice(int count) {
    auto device = std::make_unique<Device>();
    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        device->lists[kind] = std::make_shared<RecordList>();
    }
    wxString body;
    while (body.length() < 1024) {
        body += wxString::FromUTF8("Ein Satz mit Umlauten für den Filter, écrit à la hâte. ");
    }
    for (int i = 0; i < count; ++i) {
        Note* note = device->lists[kKindNotes]->AppendNew<Note>();
        note->createDate = "2013-05-01 09:56:14";
        note->title = wxString::Format("Note %d", i);
        note->body = body;
        Contact* contact = device->lists[kKindContacts]->AppendNew<Contact>();
        contact->name = wxString::Format("Person %d", i);
        contact->organization = "Company";
    }
    return device;
}

SkRecoveryKindWindow* MakeScreen(wxWindow* parent, const SkinEntry& place, Device* device) {
    auto* screen = new SkRecoveryKindWindow;
    screen->Create(new wxBitmap(place.width, place.height), parent, wxID_ANY, wxPoint(0, 0),
                   wxSize(place.width, place.height));
    screen->Update(nullptr, reinterpret_cast<intptr_t>(device));
    screen->GetTree()->SelectItem(screen->GetKindItem(kKindNotes));
    screen->Hide();
    wxTheApp->Yield(true);
    return screen;
}

// The milliseconds of each keystroke of kTyped, the field empty at the start.
std::vector<double> TypeInto(SkRecoveryKindWindow* screen) {
    screen->Show();
    wxTextCtrl* field = screen->GetFilterField();
    field->ChangeValue(wxString());
    field->SetValue(wxString());
    wxTheApp->Yield(true);
    std::vector<double> times;
    for (const char* c = kTyped; *c != '\0'; ++c) {
        const auto start = Clock::now();
        field->AppendText(wxString(*c));  // as a key does: the text changes, wxEVT_TEXT
        screen->GetCurrentGrid()->Update();
        wxTheApp->Yield(true);
        times.push_back(Ms(start));
    }
    field->SetValue(wxString());
    wxTheApp->Yield(true);
    screen->Hide();
    return times;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Max(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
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
        std::fprintf(stderr, "no skin description\n");
        return 1;
    }
    auto* frame =
        new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(place->width, place->height));
    auto* panel = new wxPanel(frame);
    frame->Show();
    std::unique_ptr<Device> big = MakeDevice(kBigItems);
    std::unique_ptr<Device> small = MakeDevice(kSmallItems);
    SkRecoveryKindWindow* bigScreen = MakeScreen(panel, *place, big.get());
    SkRecoveryKindWindow* smallScreen = MakeScreen(panel, *place, small.get());

    std::vector<double> ours;
    std::vector<double> limit;
    std::vector<double> firstKey;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<double> a;
        std::vector<double> b;
        if (round % 2 == 0) {
            a = TypeInto(bigScreen);
            b = TypeInto(smallScreen);
        } else {
            b = TypeInto(smallScreen);
            a = TypeInto(bigScreen);
        }
        firstKey.push_back(a.front());
        ours.insert(ours.end(), a.begin(), a.end());
        limit.insert(limit.end(), b.begin(), b.end());
    }
    std::printf("filter: \"%s\" typed into notes of 1 KB, %d items beside %d; %d rounds\n",
                kTyped, kBigItems, kSmallItems, kRounds);
    std::printf("%-22s %10s %10s %10s\n", "per keystroke", "min", "median", "max");
    std::printf("%-22s %8.2fms %8.2fms %8.2fms\n", "ours",
                *std::min_element(ours.begin(), ours.end()), Median(ours), Max(ours));
    std::printf("%-22s %8.2fms %8.2fms %8.2fms\n", "limit (10 items)",
                *std::min_element(limit.begin(), limit.end()), Median(limit), Max(limit));
    std::printf("%-22s %8.2fms %8.2fms %8.2fms\n", "ours, first keystroke",
                *std::min_element(firstKey.begin(), firstKey.end()), Median(firstKey),
                Max(firstKey));
    std::printf("ratio of medians %.2fx; slowest keystroke %.1f ms (goal: under 100 ms)\n",
                Median(ours) / Median(limit), Max(ours));
    bench::Result("filter: slowest keystroke, 20k notes (vs 10 items' slowest)",
                  bench::Format("%.1f ms", Max(ours)), bench::Format("%.1f ms", Max(limit)),
                  Max(ours) / 100.0, "<= 100 ms", Max(ours) <= 100.0);
    bench::Result("filter: keystroke median, 20k notes vs 10 items",
                  bench::Format("%.1f ms", Median(ours)), bench::Format("%.1f ms", Median(limit)),
                  Median(ours) / Median(limit), "-", true);

    std::vector<double> search;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        const std::vector<harvest::SearchHit> hits = harvest::SearchKinds(*big, "person 1999", 1000);
        search.push_back(Ms(start));
        if (hits.empty()) {
            std::printf("the search found nothing\n");
        }
    }
    std::printf("search across kinds (%d notes + %d contacts): min %.1f ms, median %.1f ms\n",
                kBigItems, kBigItems, *std::min_element(search.begin(), search.end()),
                Median(search));
    bench::Result("search across kinds, 20k notes + 20k contacts",
                  bench::Format("%.1f ms", Median(search)), "-", Median(search) / 100.0,
                  "<= 100 ms", Median(search) <= 100.0);
    frame->Destroy();
    wxTheApp->Yield(true);
    wxEntryCleanup();
    return 0;
}
