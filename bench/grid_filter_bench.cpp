// Typing into the filter field of a kind of 20,000 items: the time from each keystroke to
// the narrowed rows painted, beside the same keystrokes on a kind of 10 items; once with the
// kind's cells folded (the worker that folds them when the kind opens has ended) and once
// typed at once after the kind opens, while the worker is still at it. Then the search
// across kinds (Ctrl+F) over the same backup, with the folded cells the lists keep beside
// the same search that folds every cell itself. Five rounds, the screens alternating; the
// slowest keystroke of all rounds is the figure that must stay under 100 ms.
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
#include "window_bench.h"
#include "common/paths.h"
#include "common/skin.h"
#include "common/task_thread.h"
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

// Lets the window handle events until no worker is left (the folds have come).
void WaitForWorkers() {
    while (TaskRegistry::Program().RunningCount() > 0) {
        wxTheApp->Yield(true);
        wxMilliSleep(1);
    }
    wxTheApp->Yield(true);
}

// Opens the notes again with nothing folded yet: their worker starts now.
void ReopenNotes(SkRecoveryKindWindow* screen, Device* device) {
    WaitForWorkers();
    device->lists[kKindNotes]->folded.reset();
    screen->GetTree()->SelectItem(screen->GetKindItem(kKindSafari));
    screen->GetTree()->SelectItem(screen->GetKindItem(kKindNotes));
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

// The milliseconds of each keystroke of kTyped, the field empty at the start; with
// `untilRows`, also the time from the first keystroke to the narrowed rows (the field
// typed at once after the kind opened). The rows shown at the end go to `rows`.
std::vector<double> TypeInto(SkRecoveryKindWindow* screen, int* rows,
                             double* untilRows = nullptr) {
    screen->Show();
    wxTextCtrl* field = screen->GetFilterField();
    field->ChangeValue(wxString());
    field->SetValue(wxString());
    wxTheApp->Yield(true);
    std::vector<double> times;
    const auto first = Clock::now();
    for (const char* c = kTyped; *c != '\0'; ++c) {
        const auto start = Clock::now();
        field->AppendText(wxString(*c));  // as a key does: the text changes, wxEVT_TEXT
        screen->GetCurrentGrid()->Update();
        wxTheApp->Yield(true);
        times.push_back(Ms(start));
    }
    if (untilRows != nullptr) {
        WaitForWorkers();
        screen->GetCurrentGrid()->Update();
        *untilRows = Ms(first);
    }
    *rows = screen->GetCurrentGrid()->GetNumberRows();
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

int main(int argc, char** argv) {
    if (!bench::StartWindowBench(argc, argv)) {
        return 1;
    }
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

    // The kinds' workers end before the first round: every keystroke then filters.
    WaitForWorkers();
    std::vector<double> ours;
    std::vector<double> limit;
    std::vector<double> early;
    std::vector<double> untilRows;
    int bigRows = 0;
    int smallRows = 0;
    int earlyRows = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<double> a;
        std::vector<double> b;
        if (round % 2 == 0) {
            a = TypeInto(bigScreen, &bigRows);
            b = TypeInto(smallScreen, &smallRows);
        } else {
            b = TypeInto(smallScreen, &smallRows);
            a = TypeInto(bigScreen, &bigRows);
        }
        ours.insert(ours.end(), a.begin(), a.end());
        limit.insert(limit.end(), b.begin(), b.end());
        ReopenNotes(bigScreen, big.get());
        double until = 0;
        const std::vector<double> c = TypeInto(bigScreen, &earlyRows, &until);
        early.insert(early.end(), c.begin(), c.end());
        untilRows.push_back(until);
    }
    std::printf("filter: \"%s\" typed into notes of 1 KB, %d items beside %d; %d rounds\n",
                kTyped, kBigItems, kSmallItems, kRounds);
    std::printf("%-30s %10s %10s %10s\n", "per keystroke", "min", "median", "max");
    std::printf("%-30s %8.2fms %8.2fms %8.2fms\n", "ours, cells folded",
                *std::min_element(ours.begin(), ours.end()), Median(ours), Max(ours));
    std::printf("%-30s %8.2fms %8.2fms %8.2fms\n", "ours, typed as the kind opens",
                *std::min_element(early.begin(), early.end()), Median(early), Max(early));
    std::printf("%-30s %8.2fms %8.2fms %8.2fms\n", "limit (10 items)",
                *std::min_element(limit.begin(), limit.end()), Median(limit), Max(limit));
    std::printf("typed as the kind opens: the rows narrowed %.1f ms (median) after the first "
                "keystroke\n",
                Median(untilRows));
    // The titles that hold the text typed ("Note 1234", "Note 12340", ...).
    const auto holding = [](int count) {
        int found = 0;
        for (int i = 0; i < count; ++i) {
            found += wxString::Format("note %d", i).Contains(kTyped) ? 1 : 0;
        }
        return found;
    };
    const bool rowsRight =
        bigRows == holding(kBigItems) && earlyRows == bigRows && smallRows == holding(kSmallItems);
    if (!rowsRight) {
        std::printf("the filter showed %d, %d and %d rows: expected %d, %d and %d\n", bigRows,
                    earlyRows, smallRows, holding(kBigItems), holding(kBigItems),
                    holding(kSmallItems));
    }
    const double slowest = std::max(Max(ours), Max(early));
    bench::Result("filter keystroke, 20k notes, slowest", bench::Format("%.1f ms", slowest),
                  bench::Format("%.1f ms", std::max(Max(limit), 0.01)),
                  slowest / std::max(Max(limit), 0.01), "<= 100 ms",
                  slowest <= 100 && rowsRight);
    bench::Result("filter keystroke, 20k notes, median", bench::Format("%.2f ms", Median(ours)),
                  bench::Format("%.2f ms", Median(limit)), Median(ours) / Median(limit), "-",
                  true);

    // The search across kinds: contacts opened too, so that both lists keep their folds.
    bigScreen->GetTree()->SelectItem(bigScreen->GetKindItem(kKindContacts));
    WaitForWorkers();
    const std::shared_ptr<const harvest::FoldedTexts> notesFolded =
        big->lists[kKindNotes]->folded;
    const std::shared_ptr<const harvest::FoldedTexts> contactsFolded =
        big->lists[kKindContacts]->folded;
    size_t keptHits = 0;
    size_t plainHits = 0;
    const bench::Comparison search = bench::Compare(
        "search across kinds (20k notes + 20k contacts)",
        [&] {
            big->lists[kKindNotes]->folded = notesFolded;
            big->lists[kKindContacts]->folded = contactsFolded;
            keptHits = harvest::SearchKinds(*big, "person 1999", 1000).size();
        },
        [&] {
            big->lists[kKindNotes]->folded.reset();
            big->lists[kKindContacts]->folded.reset();
            plainHits = harvest::SearchKinds(*big, "person 1999", 1000).size();
        },
        kRounds);
    if (keptHits != plainHits || keptHits == 0 || !notesFolded || !contactsFolded) {
        std::printf("the searches found %zu and %zu items\n", keptHits, plainHits);
    }
    bench::ReportRatio("search across kinds, folded cells kept", search, 1.0);
    frame->Destroy();
    wxTheApp->Yield(true);
    wxEntryCleanup();
    return 0;
}
