// The window's answer during the long work of a phone of ROWS rows (200,000 by default): a
// probe pings through the event queue every 25 ms and keeps the longest wait of a ping, while
// the backup list lists a backup of ROWS manifest entries (launch), the kind screen scans a
// backup of ROWS / 2 calls and ROWS / 2 notes (Start Scan), opens a kind of ROWS notes, makes
// the thumbnails of ROWS / 100 photos and recovers ROWS notes of 1 KB. The limit measured
// beside it: the same probe on the idle window. Goal: no wait over 100 ms (judged on the
// longest wait of all rounds). Needs a display (xvfb-run -a build/bin/responsiveness_bench).
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/mstream.h>
#include <wx/panel.h>

#include "backup_builder.h"
#include "bench_util.h"
#include "window_bench.h"
#include "common/image_util.h"
#include "common/paths.h"
#include "common/skin.h"
#include "device_schemas.h"
#include "domain/domain_ib.h"
#include "domain/kind_obj.h"
#include "event_probe.h"
#include "large_backups.h"
#include "photo_fixture.h"
#include "notes_device.h"
#include "photo_jpeg.h"
#include "sms_fixture.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_tree_ctrl.h"
#include "window/content/sk_recovery_kind_window.h"
#include "window/content/sk_recovery_list_window.h"

namespace {

namespace fs = std::filesystem;

using harvest::Device;
using harvest::Note;
using harvest::RecordList;

constexpr double kGoalMs = 100;

// Answers every message box at once (the end of a recovery shows one).
class Answering : public wxModalDialogHook {
  public:
    Answering() { Register(); }
    ~Answering() override { Unregister(); }

  protected:
    int Enter(wxDialog*) override { return wxID_OK; }
    void Exit(wxDialog*) override {}
};

class BenchKindWindow : public SkRecoveryKindWindow {
  public:
    wxString nextFolder;

  protected:
    void OpenFolder(const wxString&) override {}
    bool AskOutputFolder(wxString* folder) override {
        *folder = nextFolder;
        return !nextFolder.empty();
    }
};

bool PumpUntil(const std::function<bool()>& done, double seconds = 600) {
    const auto start = bench::Clock::now();
    while (!done()) {
        if (bench::MillisecondsSince(start) > seconds * 1000) {
            return false;
        }
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void Pump(int ms) {
    const auto start = bench::Clock::now();
    PumpUntil([&] { return bench::MillisecondsSince(start) > ms; });
}

// One piece of work watched over the rounds: the longest wait of each round, and how long
// the work took.
struct Watch {
    bench::Times waits;
    bench::Times took;
};

// Runs `start` (which sets the work going) and then the loop until `done`, with the probe.
void Watched(Watch* watch, event_probe::EventProbe& probe, const std::function<void()>& start,
             const std::function<bool()>& done) {
    Pump(30);
    probe.Restart();
    const auto begin = bench::Clock::now();
    start();
    if (!PumpUntil(done)) {
        std::printf("the work did not end\n");
    }
    watch->took.values.push_back(bench::MillisecondsSince(begin));
    watch->waits.values.push_back(static_cast<double>(probe.Longest().count()));
}

void Report(const std::string& work, const Watch& watch, const bench::Times& idle) {
    const double longest = *std::max_element(watch.waits.values.begin(), watch.waits.values.end());
    std::printf(
        "%-44s longest wait min %6.0f ms median %6.0f ms max %6.0f ms | work median "
        "%8.1f ms | idle window %4.0f ms\n",
        work.c_str(), watch.waits.Min(), watch.waits.Median(), longest, watch.took.Median(),
        idle.Median());
    bench::Result("window answer: " + work, bench::Format("%.0f ms longest", longest),
                  bench::Format("idle %.0f ms", idle.Median()), longest / kGoalMs,
                  bench::Format("<= %.0f ms", kGoalMs), longest <= kGoalMs);
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = bench::Rows(argc, argv);
    const int rounds = bench::Rounds();
    if (!bench::StartWindowBench(argc, argv)) {
        return 1;
    }
    const SkinEntry* listPlace = GetSkinEntry("/face/listwindow");
    const SkinEntry* kindPlace = GetSkinEntry("/face/kindwindow");
    if (listPlace == nullptr || kindPlace == nullptr) {
        std::fprintf(stderr, "no skin description under %s\n",
                     static_cast<const char*>(GetSkinFilePath().utf8_str()));
        return 1;
    }
    auto answering = std::make_unique<Answering>();
    fixture::TempDir folder;
    fixture::ScopedDataHome home(folder.Path() + "home");
    const std::string root = home.BackupRoot();
    harvest::DomainIB::CreateService();

    auto owned = std::make_unique<event_probe::EventProbe>();
    event_probe::EventProbe& probe = *owned;
    std::printf("the window's answer: %d rows, %d rounds, a ping every 25 ms\n", rows, rounds);

    // The idle window: what the loop and the machine give without work.
    bench::Times idle;
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "idle", wxPoint(0, 0), wxSize(400, 300));
        frame->Show();
        for (int round = 0; round < rounds; ++round) {
            probe.Restart();
            Pump(1000);
            idle.values.push_back(static_cast<double>(probe.Longest().count()));
        }
        frame->Destroy();
        Pump(20);
    }

    // HARVEST_BENCH_PHASE ("launch", "scan", "open", "thumbnails") picks one piece of work;
    // "open" includes the recovery.
    const char* only = std::getenv("HARVEST_BENCH_PHASE");
    const auto picked = [only](const char* name) {
        return only == nullptr || std::strcmp(only, name) == 0;
    };
    std::vector<std::vector<std::unique_ptr<Device>>> listings;

    // Launch: the list screen lists a backup of ROWS manifest entries.
    if (picked("launch")) {
        large_backups::Write(root, 1, rows);
        Watch launch;
        for (int round = 0; round < rounds; ++round) {
            auto* frame = new wxFrame(nullptr, wxID_ANY, "list", wxPoint(0, 0),
                                      wxSize(listPlace->width + 20, listPlace->height + 20));
            auto* screen = new SkRecoveryListWindow;
            screen->Create(new wxBitmap(listPlace->width, listPlace->height), new wxPanel(frame), 0,
                           wxPoint(0, 0), wxSize(listPlace->width, listPlace->height));
            Watched(
                &launch, probe, [&] { frame->Show(); },
                [&] { return !screen->IsListing() && screen->GetGrid()->GetNumberRows() == 1; });
            frame->Destroy();
            Pump(20);
        }
        fs::remove_all(root + "0-large");
        Report("launch, a backup of " + std::to_string(rows / 1000) + "k entries listed", launch,
               idle);
    }

    auto* frame = new wxFrame(nullptr, wxID_ANY, "kind screen", wxPoint(0, 0),
                              wxSize(kindPlace->width + 20, kindPlace->height + 20));
    auto* screen = new BenchKindWindow;
    screen->Create(new wxBitmap(kindPlace->width, kindPlace->height), new wxPanel(frame), 1,
                   wxPoint(0, 0), wxSize(kindPlace->width, kindPlace->height));
    frame->Show();
    Pump(100);
    const auto idleScreen = [&] { return screen->GetBusyCount() == 0; };
    const auto select = [&](uint32_t kind) {
        screen->GetTree()->SelectItem(screen->GetKindItem(kind));
    };

    // Start Scan of a backup of ROWS / 2 calls and ROWS / 2 notes.
    if (picked("scan")) {
        {
            fixture::BackupBuilder backup(root, "1-phone");
            backup.DeviceName("Phone").SerialNumber("F2LT0000PHON");
            std::string calls = std::string(fixture::kCallHistorySchema) + "BEGIN;";
            for (int i = 0; i < rows / 2; ++i) {
                calls += "INSERT INTO call (address, date, duration, flags, name) VALUES ('4155" +
                         std::to_string(1000000 + i) + "'," + std::to_string(1370000000 + i) +
                         ",30,5,NULL);";
            }
            backup.AddDatabase("WirelessDomain", "Library/CallHistory/call_history.db",
                               calls + "COMMIT;");
            fixture::NotesScript notes;
            const std::string body(1000, 'n');
            for (int i = 0; i < rows / 2; ++i) {
                notes.AddNote(390000000 + i, 390000000 + i, ("Note " + std::to_string(i)).c_str(),
                              body.c_str());
            }
            fixture::AddNotesDatabase(backup, notes);
            backup.Write();
        }
        Watch scan;
        // The listings of all rounds are kept until the end: freeing a round's records belongs to
        // no scan (the program keeps what it read until the backups are listed again).
        for (int round = 0; round < rounds; ++round) {
            // A fresh listing each round: nothing of the last scan is kept.
            listings.push_back(harvest::DomainIB::ListDevices());
            Device* device = listings.back().at(0).get();
            Watched(
                &scan, probe, [&] { screen->Update(nullptr, reinterpret_cast<intptr_t>(device)); },
                idleScreen);
            wxCommandEvent back(wxEVT_BUTTON, SkRecoveryKindWindow::kBackButtonId);
            screen->ProcessWindowEvent(back);
            Pump(20);
        }
        fs::remove_all(root + "1-phone");
        Report("Start Scan, " + std::to_string(rows / 2000) + "k calls + " +
                   std::to_string(rows / 2000) + "k notes",
               scan, idle);
    }

    // Opening a kind of ROWS notes, from another kind.
    if (picked("open")) {
        const std::unique_ptr<Device> device = notes_device::NotesDevice(rows);
        screen->Update(nullptr, reinterpret_cast<intptr_t>(device.get()));
        PumpUntil(idleScreen);
        Watch open;
        for (int round = 0; round < rounds; ++round) {
            select(kKindContacts);
            Pump(50);
            Watched(
                &open, probe, [&] { select(kKindNotes); },
                [&] {
                    return screen->GetListGrid()->GetNumberRows() == rows &&
                           screen->GetBusyCount() == 0;
                });
        }
        Report("opening a kind of " + std::to_string(rows / 1000) + "k notes", open, idle);

        // A recovery of ROWS notes of 1 KB.
        select(kKindNotes);
        Pump(50);
        screen->GetCheckAll()->SetValue(true);
        wxCommandEvent checkAll(wxEVT_CHECKBOX, SkRecoveryKindWindow::kCheckAllId);
        checkAll.SetInt(1);
        checkAll.SetEventObject(screen->GetCheckAll());
        screen->GetCheckAll()->GetEventHandler()->ProcessEvent(checkAll);
        Watch recovery;
        for (int round = 0; round < rounds; ++round) {
            const std::string out = folder.Path() + "recovered" + std::to_string(round);
            fs::create_directory(out);
            screen->nextFolder = wxString::FromUTF8(out);
            wxCommandEvent recover(wxEVT_BUTTON, SkRecoveryKindWindow::kRecoverButtonId);
            Watched(
                &recovery, probe, [&] { screen->ProcessWindowEvent(recover); }, idleScreen);
            Pump(50);
            fs::remove_all(out);
        }
        Report("recovery of " + std::to_string(rows / 1000) + "k notes of 1 KB", recovery, idle);
        wxCommandEvent back(wxEVT_BUTTON, SkRecoveryKindWindow::kBackButtonId);
        screen->ProcessWindowEvent(back);
        Pump(20);
    }

    // The thumbnails of a camera roll of ROWS / 100 photos.
    if (picked("thumbnails")) {
        const int count = std::max(10, rows / 100);
        fixture::BackupBuilder backup(root, "2-roll");
        backup.DeviceName("Roll").SerialNumber("F2LT0000ROLL");
        const std::string picture = photo_jpeg::PhotoJpeg(1600, 1200, 777);
        std::vector<fixture::PhotoAsset> assets;
        for (int i = 0; i < count; ++i) {
            fixture::PhotoAsset asset;
            asset.directory = "DCIM/100APPLE";
            asset.fileName = "IMG_" + std::to_string(10000 + i) + ".JPG";
            asset.bytes = picture;
            assets.push_back(asset);
        }
        fixture::AddPhotoLibrary(backup, assets);
        backup.Write();
        Watch thumbnails;
        for (int round = 0; round < rounds; ++round) {
            listings.push_back(harvest::DomainIB::ListDevices());
            Device* device = listings.back().at(0).get();
            screen->Update(nullptr, reinterpret_cast<intptr_t>(device));
            PumpUntil(idleScreen);
            Watched(
                &thumbnails, probe, [&] { select(kKindCameraRoll); }, idleScreen);
            wxCommandEvent back(wxEVT_BUTTON, SkRecoveryKindWindow::kBackButtonId);
            screen->ProcessWindowEvent(back);
            Pump(20);
        }
        Report("thumbnails of " + std::to_string(count) + " photos of 1600 x 1200", thumbnails,
               idle);
    }
    frame->Destroy();
    Pump(20);
    owned.reset();
    answering.reset();
    wxEntryCleanup();
    return 0;
}
