// The window keeps answering while the long work of the kind screen runs: a scan of a large
// backup, opening a kind of 200,000 rows, the thumbnails of a camera roll and a recovery of
// many notes. Each piece of work is sized to take well over a second were it done on the
// window thread; a probe pings through the event queue every 25 ms and no ping may wait
// longer than 400 ms (generous: the test machine is shared and slow).
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/panel.h>

#include "backup_builder.h"
#include "device_schemas.h"
#include "common/image_util.h"
#include "common/paths.h"
#include "common/skin.h"
#include "domain/kind_obj.h"
#include "event_probe.h"
#include "photo_fixture.h"
#include "notes_device.h"
#include "photo_jpeg.h"
#include "screen_test_util.h"
#include "sms_fixture.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_tree_ctrl.h"
#include "window/content/sk_recovery_kind_window.h"

using screen_test::DialogRecorder;
using screen_test::Pump;
using screen_test::PumpUntil;

namespace {

using harvest::Device;
using harvest::Note;
using harvest::RecordList;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kLongestWait(400);

class TestKindWindow : public SkRecoveryKindWindow {
  public:
    wxString nextFolder;

  protected:
    void OpenFolder(const wxString&) override {}
    bool AskOutputFolder(wxString* folder) override {
        *folder = nextFolder;
        return !nextFolder.empty();
    }
};

class Responsiveness : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LoadSkin(GetSkinFilePath()); }

    void SetUp() override {
        screen_ = new TestKindWindow;
        frame_ = screen_test::NewKindScreenFrame(screen_, "responsiveness");
        ASSERT_NE(frame_, nullptr) << "the skin of the build tree holds the kind screen";
        frame_->Show();
        Pump();
    }

    void TearDown() override {
        PumpUntil([&] { return screen_->GetBusyCount() == 0; });
        frame_->Destroy();
        Pump(20);
    }

    void Select(uint32_t kind) { screen_->GetTree()->SelectItem(screen_->GetKindItem(kind)); }

    // Runs the loop until the screen has no work left; how long that took.
    Clock::duration UntilIdle(double seconds = 120) {
        const Clock::time_point start = Clock::now();
        EXPECT_TRUE(PumpUntil([&] { return screen_->GetBusyCount() == 0; }, seconds));
        return Clock::now() - start;
    }

    static long Ms(Clock::duration duration) {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
    }

    screen_test::BackupRoot root_;
    DialogRecorder dialogs_;
    wxFrame* frame_ = nullptr;
    TestKindWindow* screen_ = nullptr;
};

// The probe itself: work done on the window thread is seen, as long as it lasts.
TEST_F(Responsiveness, ProbeSeesTheWindowThreadAway) {
    event_probe::EventProbe probe;
    Pump(100);
    EXPECT_GT(probe.Answered(), 1);
    EXPECT_LT(probe.Longest(), kLongestWait);
    probe.Restart();
    frame_->CallAfter([] { std::this_thread::sleep_for(std::chrono::milliseconds(600)); });
    Pump(200);
    EXPECT_GE(probe.Longest(), std::chrono::milliseconds(550));
}

TEST_F(Responsiveness, ScanOfALargeBackupLeavesTheWindowAnswering) {
    fixture::BackupBuilder backup = root_.Backup("0-large");
    backup.DeviceName("Large").SerialNumber("F2LT0000LARG");
    std::string calls = std::string(fixture::kCallHistorySchema) + "BEGIN;";
    for (int i = 0; i < 100000; ++i) {
        calls += "INSERT INTO call (address, date, duration, flags, name) VALUES ('4155550" +
                 std::to_string(100000 + i) + "'," + std::to_string(1370000000 + i) +
                 ",30,5,NULL);";
    }
    backup.AddDatabase("WirelessDomain", "Library/CallHistory/call_history.db", calls + "COMMIT;");
    fixture::NotesScript notes;
    const std::string body(1000, 'n');
    for (int i = 0; i < 50000; ++i) {
        notes.AddNote(390000000 + i, 390000000 + i, ("Note " + std::to_string(i)).c_str(),
                      body.c_str());
    }
    fixture::AddNotesDatabase(backup, notes);
    backup.Write();
    Device* device = root_.List().at(0).get();

    event_probe::EventProbe probe;
    Pump(50);
    probe.Restart();
    screen_->Update(nullptr, reinterpret_cast<intptr_t>(device));
    const Clock::duration took = UntilIdle();
    EXPECT_EQ(device->lists[kKindCallHistory]->Size(), 100000u);
    EXPECT_EQ(device->lists[kKindNotes]->Size(), 50000u);
    EXPECT_GT(probe.Answered(), 3) << "the scan took " << Ms(took) << " ms";
    EXPECT_LT(probe.Longest(), kLongestWait) << "the scan took " << Ms(took) << " ms";
}

TEST_F(Responsiveness, OpeningAKindOf200000RowsLeavesTheWindowAnswering) {
    const std::unique_ptr<Device> device = notes_device::NotesDevice(200000);
    screen_->Update(nullptr, reinterpret_cast<intptr_t>(device.get()));
    UntilIdle();
    Select(kKindContacts);
    Pump(50);

    event_probe::EventProbe probe;
    Pump(50);
    probe.Restart();
    Select(kKindNotes);
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(PumpUntil([&] { return screen_->GetListGrid()->GetNumberRows() == 200000; }));
    UntilIdle();
    const long took = Ms(Clock::now() - start);
    Pump(100);
    EXPECT_GT(probe.Answered(), 3);
    EXPECT_LT(probe.Longest(), kLongestWait) << "the rows took " << took << " ms";
}

TEST_F(Responsiveness, ThumbnailsOfACameraRollLeaveTheWindowAnswering) {
    fixture::BackupBuilder backup = root_.Backup("0-roll");
    backup.DeviceName("Roll").SerialNumber("F2LT0000ROLL");
    const std::string picture = photo_jpeg::PhotoJpeg(1600, 1200, 12345);
    std::vector<fixture::PhotoAsset> assets;
    for (int i = 0; i < 300; ++i) {
        fixture::PhotoAsset asset;
        asset.directory = "DCIM/100APPLE";
        asset.fileName = "IMG_" + std::to_string(1000 + i) + ".JPG";
        asset.bytes = picture;
        assets.push_back(asset);
    }
    fixture::AddPhotoLibrary(backup, assets);
    backup.Write();
    Device* device = root_.List().at(0).get();
    screen_->Update(nullptr, reinterpret_cast<intptr_t>(device));
    UntilIdle();
    ASSERT_EQ(device->lists[kKindCameraRoll]->Size(), 300u);

    event_probe::EventProbe probe;
    Pump(50);
    probe.Restart();
    Select(kKindCameraRoll);
    const Clock::duration took = UntilIdle();
    // A few pings more, so that one is answered however quickly the pool was done.
    Pump(100);
    EXPECT_EQ(screen_->GetThumbnailGrid(kKindCameraRoll)->GetNumberRows(), 60) << "rows of five";
    // The pool decodes on every core: the work is over quickly, but it is over a second of
    // decoding on one core.
    EXPECT_GT(probe.Answered(), 0) << "the thumbnails took " << Ms(took) << " ms";
    EXPECT_LT(probe.Longest(), kLongestWait) << "the thumbnails took " << Ms(took) << " ms";
}

TEST_F(Responsiveness, RecoveryOfManyNotesLeavesTheWindowAnswering) {
    const std::unique_ptr<Device> device = notes_device::NotesDevice(40000);
    screen_->Update(nullptr, reinterpret_cast<intptr_t>(device.get()));
    UntilIdle();
    Select(kKindNotes);
    Pump(50);
    screen_->GetCheckAll()->SetValue(true);
    wxCommandEvent checkAll(wxEVT_CHECKBOX, SkRecoveryKindWindow::kCheckAllId);
    checkAll.SetInt(1);
    checkAll.SetEventObject(screen_->GetCheckAll());
    screen_->GetCheckAll()->GetEventHandler()->ProcessEvent(checkAll);
    ASSERT_EQ(screen_->TickedItems()[kKindNotes].size(), 40000u);
    fixture::TempDir out;
    screen_->nextFolder = wxString::FromUTF8(out.Path() + "recovered");
    ASSERT_EQ(mkdir((out.Path() + "recovered").c_str(), 0777), 0);

    event_probe::EventProbe probe;
    Pump(50);
    probe.Restart();
    wxCommandEvent recover(wxEVT_BUTTON, SkRecoveryKindWindow::kRecoverButtonId);
    screen_->ProcessWindowEvent(recover);
    ASSERT_EQ(screen_->GetBusyCount(), 1);
    const Clock::duration took = UntilIdle();
    Pump(100);
    struct stat info {};
    ASSERT_EQ(stat((out.Path() + "recovered/Notes/Notes.html").c_str(), &info), 0);
    EXPECT_GT(info.st_size, 40000 * 500) << "every note is on the page";
    ASSERT_FALSE(dialogs_.messages.empty());
    EXPECT_EQ(dialogs_.messages.back().BeforeFirst('\n'), "Items written to the folder: 40000");
    EXPECT_GT(probe.Answered(), 3) << "the recovery took " << Ms(took) << " ms";
    EXPECT_LT(probe.Longest(), kLongestWait) << "the recovery took " << Ms(took) << " ms";
}

}  // namespace
