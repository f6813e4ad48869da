// The kind screen on real fixture backups read by the reader's workers: the busy counter
// and the gauge while the kinds arrive, the tree labels, a second opening from memory,
// thumbnail rows, check marks and their collection, the thread hand-off to the
// conversation view, the language change, and recovery runs.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <cstdio>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/gauge.h>

#include "common/paths.h"
#include "common/language.h"
#include "common/skin.h"
#include "backup_builder.h"
#include "common/events.h"
#include "common/image_util.h"
#include "domain/kind_obj.h"
#include "domain/kind_texts.h"
#include "common/task_thread.h"
#include "../domain/test_support.h"
#include "device_schemas.h"
#include "media_fixture.h"
#include "screen_test_util.h"
#include "sample_backup.h"
#include "sms_fixture.h"
#include "window/base/sk_photo_check_cell_render.h"
#include "window/base/sk_tree_ctrl.h"
#include "window/base/sk_word_button.h"
#include "window/content/sk_kind_message_window.h"
#include "window/content/sk_recovery_kind_window.h"
#include "window/content/thumbnail_view.h"
#include "window/frame/main_frame.h"

#include <filesystem>
#include <functional>

using screen_test::ClickAt;
using screen_test::ClickCell;
using screen_test::DialogRecorder;
using screen_test::NotifyRecorder;
using screen_test::Pump;
using screen_test::PumpUntil;

namespace {

using harvest::Device;
using harvest::Photo;
using harvest::RecordList;
using harvest::Sms;
using harvest::VoiceMemos;

// The kind screen with the folder dialog answered by the test.
class TestKindWindow : public SkRecoveryKindWindow {
  public:
    // The folder the next recovery gets; empty stands for a cancelled dialog.
    wxString nextFolder;
    int folderQuestions = 0;
    // The folders the end-of-run message was asked to open.
    std::vector<wxString> openedFolders;

  protected:
    void OpenFolder(const wxString& folder) override { openedFolders.push_back(folder); }
    bool AskOutputFolder(wxString* folder) override {
        ++folderQuestions;
        *folder = nextFolder;
        return !nextFolder.empty();
    }
};

// What a fixture backup holds.
struct Content {
    int calls = 2;
    int notes = 3;
    int bookmarks = 0;
    int cameraRoll = 0;
    bool messages = false;
};

// A picture of the camera roll; sizes differ so that thumbnails differ.
std::string Picture(int i) {
    return fixture::PngBytes(40 + i % 5 * 10, 30 + i % 3 * 10,
                             fixture::Rgba{static_cast<uint8_t>(i * 10), 120, 200, 255});
}

void WriteBackup(fixture::BackupBuilder& backup, const Content& content) {
    backup.DeviceName("Test iPhone").SerialNumber("F2LT0000TEST").LastBackupDate(1370000000);
    std::string calls = std::string(fixture::kCallHistorySchema) + "BEGIN;";
    for (int i = 0; i < content.calls; ++i) {
        calls += "INSERT INTO call (address, date, duration, flags, name) VALUES ('41555501" +
                 std::to_string(10 + i) + "'," + std::to_string(1370000000 + i * 60) + ",30,5," +
                 "NULL);";
    }
    calls += "COMMIT;";
    backup.AddDatabase("WirelessDomain", "Library/CallHistory/call_history.db", calls);
    fixture::NotesScript notes;
    for (int i = 0; i < content.notes; ++i) {
        const std::string title = "Note " + std::to_string(i + 1);
        notes.AddNote(390000000 + i * 3600, 390000000 + i * 3600, title.c_str(),
                      ("Body of " + title).c_str());
    }
    fixture::AddNotesDatabase(backup, notes);
    if (content.bookmarks > 0) {
        std::vector<fixture::Bookmark> bookmarks;
        for (int i = 0; i < content.bookmarks; ++i) {
            bookmarks.push_back({("Site " + std::to_string(i)).c_str(),
                                 ("https://example.com/" + std::to_string(i)).c_str()});
        }
        fixture::AddSafariBookmarks(backup, bookmarks);
    }
    if (content.messages) {
        fixture::AddMessagesDatabase(backup);
        fixture::AddMessagesAddressBook(backup);
    }
    if (content.cameraRoll > 0) {
        std::vector<fixture::PhotoAsset> assets;
        for (int i = 0; i < content.cameraRoll; ++i) {
            fixture::PhotoAsset asset;
            asset.directory = "DCIM/100APPLE";
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.PNG", i + 1);
            asset.fileName = name;
            asset.bytes = Picture(i);
            assets.push_back(asset);
        }
        fixture::AddPhotoLibrary(backup, assets);
    }
    backup.Write();
}

class KindScreenTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LoadSkin(GetSkinFilePath()); }

    void SetUp() override {
        screen_ = new TestKindWindow;
        frame_ = screen_test::NewKindScreenFrame(screen_, "kind screen");
        ASSERT_NE(frame_, nullptr) << "the skin of the build tree holds the kind screen";
        screen_->Attach(&back_);
        frame_->Show();
        Pump();
    }

    void TearDown() override {
        if (frame_ == nullptr) {
            return;  // the test closed it
        }
        PumpUntil([&] { return screen_->GetBusyCount() == 0; });
        frame_->Destroy();
        Pump(20);
    }

    // Writes one backup and opens it; the scan has ended when this returns.
    Device* Open(const Content& content) {
        fixture::BackupBuilder backup = root_.Backup("0-test");
        WriteBackup(backup, content);
        Device* device = root_.List().at(0).get();
        screen_->Update(nullptr, reinterpret_cast<intptr_t>(device));
        EXPECT_TRUE(WaitIdle());
        return device;
    }

    bool WaitIdle() {
        return PumpUntil([&] { return screen_->GetBusyCount() == 0; });
    }

    wxString Label(uint32_t kind) const {
        return screen_->GetTree()->GetItemText(screen_->GetKindItem(kind));
    }

    void Select(uint32_t kind) {
        screen_->GetTree()->SelectItem(screen_->GetKindItem(kind));
        Pump(30);
    }

    std::vector<int32_t> Checked() {
        std::vector<int32_t> indices;
        screen_->CollectChecked(&indices);
        return indices;
    }

    void Press(SkWordButton* button) {
        ASSERT_TRUE(button->IsEnabled());
        ClickAt(button,
                wxPoint(button->GetSize().GetWidth() / 2, button->GetSize().GetHeight() / 2));
    }

    void ClickCheckAll() {
        wxCheckBox* box = screen_->GetCheckAll();
        ClickAt(box, wxPoint(8, box->GetSize().GetHeight() / 2));
    }

    screen_test::BackupRoot root_;
    // Answers any message box, so that none can stop a run.
    DialogRecorder dialogs_;
    wxFrame* frame_ = nullptr;
    TestKindWindow* screen_ = nullptr;
    NotifyRecorder back_;
};

TEST_F(KindScreenTest, ScanCountsTheKindsIntoTheTreeWhileTheGaugeClimbs) {
    fixture::BackupBuilder backup = root_.Backup("0-test");
    WriteBackup(backup, Content{});
    Device* device = root_.List().at(0).get();

    // Seen at the start of each kind's event, before the screen handles it.
    struct Seen {
        int id;
        int gauge;
        bool backEnabled;
        bool callsSelected;
        wxString callLabel;
        wxString notesLabel;
    };
    std::vector<Seen> seen;
    screen_->Bind(wxEVT_THREAD, [&](wxThreadEvent& event) {
        if (event.GetId() <= kKindPhotos) {
            seen.push_back({event.GetId(), screen_->GetGauge()->GetValue(),
                            screen_->GetBackButton()->IsEnabled(),
                            screen_->GetTree()->IsSelected(screen_->GetKindItem(kKindCallHistory)),
                            Label(kKindCallHistory), Label(kKindNotes)});
        }
        event.Skip();
    });

    screen_->Update(nullptr, reinterpret_cast<intptr_t>(device));
    EXPECT_TRUE(screen_->IsShown());
    EXPECT_EQ(screen_->GetBusyCount(), 11);
    EXPECT_TRUE(screen_->GetBackButton()->IsEnabled()) << "Back cancels the scan";
    ASSERT_TRUE(WaitIdle());

    ASSERT_EQ(seen.size(), 11u);
    std::vector<int> ids;
    std::vector<int> gauges;
    for (const Seen& s : seen) {
        ids.push_back(s.id);
        gauges.push_back(s.gauge);
        EXPECT_TRUE(s.backEnabled) << "Back stays usable while the kinds arrive";
    }
    EXPECT_EQ(ids, (std::vector<int>{0, 4, 5, 6, 7, 1, 2, 3, 8, 9, 10}));
    // The value after each event is the one seen at the next.
    gauges.erase(gauges.begin());
    gauges.push_back(screen_->GetGauge()->GetValue());
    EXPECT_EQ(gauges, (std::vector<int>{9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 100}));

    // As soon as the call history is in, it is selected and shown; the others still say 0.
    EXPECT_TRUE(seen[1].callsSelected);
    EXPECT_EQ(seen[1].callLabel, "Call History (2)");
    EXPECT_EQ(seen[1].notesLabel, "Notes (0)");

    EXPECT_TRUE(screen_->GetBackButton()->IsEnabled());
    EXPECT_EQ(Label(kKindNotes), "Notes (3)");
    EXPECT_EQ(Label(kKindContacts), "Contacts (0)") << "a kind the backup lacks counts 0";
    EXPECT_EQ(Label(kKindCallHistory), "Call History (2)");
    EXPECT_EQ(screen_->GetCurrentKind(), static_cast<uint32_t>(kKindCallHistory));
    EXPECT_EQ(screen_->GetListGrid()->GetNumberRows(), 2);
    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        EXPECT_NE(device->lists[kind], nullptr) << "every kind arrives, kind " << kind;
    }
}

TEST_F(KindScreenTest, SecondOpeningShowsTheListsFromMemory) {
    Content content;
    content.cameraRoll = 7;
    Device* device = Open(content);
    Select(kKindCameraRoll);
    ASSERT_TRUE(WaitIdle());
    PelGrid* pictures = screen_->GetThumbnailGrid(kKindCameraRoll);
    ASSERT_EQ(pictures->GetNumberRows(), 2);

    Press(screen_->GetBackButton());
    EXPECT_FALSE(screen_->IsShown());
    EXPECT_EQ(back_.values, (std::vector<intptr_t>{0}));
    EXPECT_EQ(Label(kKindNotes), "Notes (0)");
    EXPECT_EQ(pictures->GetNumberRows(), 0);
    EXPECT_EQ(screen_->GetListGrid()->GetNumberRows(), 0);
    EXPECT_FALSE(pictures->IsShown());

    int events = 0;
    screen_->Bind(wxEVT_THREAD, [&](wxThreadEvent& event) {
        ++events;
        event.Skip();
    });
    screen_->Update(nullptr, reinterpret_cast<intptr_t>(device));
    EXPECT_EQ(screen_->GetBusyCount(), 0) << "no scan";
    EXPECT_TRUE(screen_->GetBackButton()->IsEnabled());
    EXPECT_EQ(Label(kKindNotes), "Notes (3)");
    EXPECT_EQ(Label(kKindCameraRoll), "Camera Roll (7)");
    EXPECT_TRUE(screen_->GetTree()->IsSelected(screen_->GetKindItem(kKindCallHistory)));
    EXPECT_EQ(screen_->GetListGrid()->GetNumberRows(), 2);

    // The thumbnails are in the records: the grid fills at once, without a worker.
    Select(kKindCameraRoll);
    EXPECT_EQ(screen_->GetBusyCount(), 0);
    EXPECT_EQ(pictures->GetNumberRows(), 2);
    Pump(200);
    EXPECT_EQ(events, 0) << "nothing was read again";
}

struct ThumbnailCase {
    const char* name;
    int pictures;
    std::vector<std::string> batches;
    std::vector<int> rowLengths;
};

class ThumbnailRows : public KindScreenTest, public ::testing::WithParamInterface<ThumbnailCase> {};

TEST_P(ThumbnailRows, BatchesFillRowsOfFive) {
    const ThumbnailCase& c = GetParam();
    Content content;
    content.cameraRoll = c.pictures;
    Open(content);
    std::vector<std::string> batches;
    screen_->Bind(wxEVT_THREAD, [&](wxThreadEvent& event) {
        if (event.GetId() == kEventThumbnailBatch) {
            batches.push_back(event.GetString().ToStdString());
        }
        event.Skip();
    });
    screen_->GetTree()->SelectItem(screen_->GetKindItem(kKindCameraRoll));
    EXPECT_EQ(screen_->GetBusyCount(), 1) << "the thumbnail worker counts as a job";
    EXPECT_FALSE(screen_->GetBackButton()->IsEnabled());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(screen_->GetBackButton()->IsEnabled());
    EXPECT_EQ(screen_->GetGauge()->GetValue(), 100);
    EXPECT_EQ(batches, c.batches);

    PelGrid* grid = screen_->GetThumbnailGrid(kKindCameraRoll);
    EXPECT_TRUE(grid->IsShown());
    EXPECT_FALSE(screen_->GetListGrid()->IsShown());
    ASSERT_EQ(grid->GetNumberRows(), static_cast<int>(c.rowLengths.size()));
    for (int row = 0; row < grid->GetNumberRows(); ++row) {
        for (int col = 0; col < 5; ++col) {
            const bool item = col < c.rowLengths[row];
            EXPECT_EQ(
                dynamic_cast<SkPhotoCheckCellRender*>(grid->PeekCellRenderer(row, col)) != nullptr,
                item)
                << "row " << row << " col " << col;
        }
    }

    // A click on an empty cell of the last row checks nothing; one on an item checks it.
    const int lastRow = grid->GetNumberRows() - 1;
    ClickCell(grid, lastRow, 4);
    EXPECT_TRUE(Checked().empty());
    ClickCell(grid, lastRow, 0);
    EXPECT_EQ(Checked(), (std::vector<int32_t>{static_cast<int32_t>(lastRow * 5)}));

    // Check All ticks exactly the cells that hold items, in position order.
    ClickCheckAll();
    std::vector<int32_t> all(c.pictures);
    for (int i = 0; i < c.pictures; ++i) {
        all[i] = i;
    }
    EXPECT_EQ(Checked(), all);
    ClickCheckAll();
    EXPECT_TRUE(Checked().empty());

    // Ticks live for the visit: another kind and back keeps them (and those of the other
    // kind), and loads nothing anew.
    ClickCell(grid, 0, 1);
    Select(kKindNotes);
    ClickCell(screen_->GetListGrid(), 1, 0);
    EXPECT_EQ(Checked(), (std::vector<int32_t>{1}));
    Select(kKindCameraRoll);
    EXPECT_EQ(screen_->GetBusyCount(), 0);
    EXPECT_EQ(Checked(), (std::vector<int32_t>{1}));
    EXPECT_EQ(grid->GetNumberRows(), static_cast<int>(c.rowLengths.size()));
    Select(kKindNotes);
    EXPECT_EQ(Checked(), (std::vector<int32_t>{1}));
    const auto ticked = screen_->TickedItems();
    EXPECT_EQ(ticked[kKindCameraRoll], (std::vector<int32_t>{1}));
    EXPECT_EQ(ticked[kKindNotes], (std::vector<int32_t>{1}));
    EXPECT_TRUE(ticked[kKindCallHistory].empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ThumbnailRows,
    ::testing::Values(ThumbnailCase{"Seven", 7, {"0:6"}, {5, 2}},
                      ThumbnailCase{"TwentyThree", 23, {"0:19", "20:22"}, {5, 5, 5, 5, 3}}),
    [](const ::testing::TestParamInfo<ThumbnailCase>& row) { return row.param.name; });

// Back while the kinds arrive cancels the scan: the screen goes back at once, nothing of
// the scan arrives later, and the next opening reads only the kinds not read yet.
TEST_F(KindScreenTest, BackDuringTheScanCancelsItAndTheNextOpeningReadsTheRest) {
    fixture::BackupBuilder backup = root_.Backup("0-test");
    WriteBackup(backup, Content{});
    Device* device = root_.List().at(0).get();
    // Back is pressed as the second kind arrives: the first is in, the second is dropped.
    int kinds = 0;
    bool pressed = false;
    screen_->Bind(wxEVT_THREAD, [&](wxThreadEvent& event) {
        if (event.GetId() <= kKindPhotos) {
            ++kinds;
            if (kinds == 2 && !pressed) {
                pressed = true;
                wxCommandEvent press(wxEVT_BUTTON, SkRecoveryKindWindow::kBackButtonId);
                screen_->ProcessWindowEvent(press);
            }
        }
        event.Skip();
    });

    screen_->Update(nullptr, reinterpret_cast<intptr_t>(device));
    ASSERT_TRUE(PumpUntil([&] { return pressed; }));
    EXPECT_FALSE(screen_->IsShown());
    EXPECT_EQ(back_.values, (std::vector<intptr_t>{0}));
    EXPECT_EQ(screen_->GetBusyCount(), 0);
    EXPECT_EQ(screen_->GetGauge()->GetValue(), 100);
    Pump(300);
    EXPECT_EQ(kinds, 2) << "nothing of the cancelled scan arrives";
    EXPECT_EQ(Label(kKindCallHistory), "Call History (0)");
    int unread = 0;
    for (const auto& list : device->lists) {
        unread += list ? 0 : 1;
    }
    EXPECT_EQ(unread, 10) << "only the call history was taken in";

    kinds = 0;
    screen_->Update(nullptr, reinterpret_cast<intptr_t>(device));
    EXPECT_EQ(screen_->GetBusyCount(), unread);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(kinds, unread) << "the kinds read before are not read again";
    EXPECT_EQ(Label(kKindNotes), "Notes (3)");
    EXPECT_EQ(Label(kKindCallHistory), "Call History (2)");
    EXPECT_TRUE(screen_->GetTree()->IsSelected(screen_->GetKindItem(kKindCallHistory)));
    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        EXPECT_NE(device->lists[kind], nullptr) << kind;
    }
}

// Closing the frame while a recovery copies a file cancels the copy and waits for it: no
// crash, no task left running, and no partial file left to pass for a whole one. The
// memo's stored file is a sparse file of 2 GB, so that the close comes while the copy runs.
TEST_F(KindScreenTest, ClosingTheFrameDuringARecoveryLeavesNoPartialFile) {
    fixture::TempDir out;
    fixture::ScopedDataHome home(out.Path() + "home");
    fixture::BackupBuilder backup(home.BackupRoot(), "phone");
    const std::string big = backup.AddFile("MediaDomain", "Media/Recordings/memo.m4a", "");
    backup.Write();
    BackupRecord* record = testing_support::ListedBackup(backup.Folder());
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(truncate(big.c_str(), off_t{2} * 1024 * 1024 * 1024), 0);
    const std::string folder = out.Path() + "recovered";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    auto device = std::make_unique<Device>();
    for (auto& list : device->lists) {
        list = std::make_shared<RecordList>();
        list->backup = record;
    }
    VoiceMemos* memo = device->lists[kKindVoiceMemos]->AppendNew<VoiceMemos>();
    memo->name = "Memo.m4a";
    memo->path = wxString::FromUTF8(big);

    const SkinEntry* place = GetSkinEntry("/face/kindwindow");
    auto* frame = new MainFrame;
    ASSERT_TRUE(frame->Create(wxID_ANY, "closing", wxSize(place->width, place->height)));
    auto* screen = new TestKindWindow;
    ASSERT_TRUE(screen->Create(new wxBitmap(place->width, place->height), new wxPanel(frame), 1,
                               wxPoint(0, 0), wxSize(place->width, place->height)));
    frame->Show();
    Pump();
    screen->Update(nullptr, reinterpret_cast<intptr_t>(device.get()));
    screen->GetTree()->SelectItem(screen->GetKindItem(kKindVoiceMemos));
    Pump(30);
    ClickCell(screen->GetListGrid(), 0, 0);
    std::vector<int32_t> checked;
    screen->CollectChecked(&checked);
    ASSERT_EQ(checked, (std::vector<int32_t>{0}));
    screen->nextFolder = wxString::FromUTF8(folder);
    wxCommandEvent click(wxEVT_BUTTON, SkRecoveryKindWindow::kRecoverButtonId);
    screen->ProcessWindowEvent(click);
    ASSERT_EQ(screen->GetBusyCount(), 1);

    const std::string copy = folder + "/Voice Memos/Memo.m4a";
    const bool started = PumpUntil([&] {
        struct stat info {};
        return stat(copy.c_str(), &info) == 0 && info.st_size >= 64 * 1024;
    });
    EXPECT_TRUE(started) << "the copy has started";

    frame->Close(true);
    EXPECT_EQ(TaskRegistry::Program().RunningCount(), 0u) << "the close waited for the copy";
    struct stat info {};
    EXPECT_NE(stat(copy.c_str(), &info), 0) << "the partial copy is removed";
    EXPECT_NE(stat((folder + "/index.html").c_str(), &info), 0) << "nothing was written";
    Pump(50);
}

// Eight notes of 1 MB: the list's cells hold a bounded prefix, cut with "…", so that a
// paint measures little; the records keep the whole text.
TEST_F(KindScreenTest, MegabyteNotesShowABoundedPrefixInTheirCells) {
    auto device = std::make_unique<Device>();
    for (auto& list : device->lists) {
        list = std::make_shared<RecordList>();
    }
    for (int i = 0; i < 8; ++i) {
        harvest::Note* note = device->lists[kKindNotes]->AppendNew<harvest::Note>();
        note->title = wxString(static_cast<wxChar>('a' + i), 1 << 20);
        note->body = wxString('\n', 1 << 19) + wxString('b', 1 << 19);
    }
    screen_->Update(nullptr, reinterpret_cast<intptr_t>(device.get()));
    ASSERT_TRUE(WaitIdle());
    Select(kKindNotes);
    PelGrid* grid = screen_->GetListGrid();
    ASSERT_EQ(grid->GetNumberRows(), 8);
    for (int row = 0; row < 8; ++row) {
        for (int col = 1; col < grid->GetNumberCols(); ++col) {
            EXPECT_LE(grid->GetCellValue(row, col).length(), 4001u) << row << ":" << col;
        }
    }
    EXPECT_TRUE(grid->GetCellValue(0, 2).EndsWith(wxString::FromUTF8("\xE2\x80\xA6")))
        << grid->GetCellValue(0, 2).Left(20);
    EXPECT_EQ(device->lists[kKindNotes]->Get<harvest::Note>(0)->title.length(), 1u << 20);
    grid->Refresh();
    grid->Update();  // a paint of the bounded cells
    Press(screen_->GetBackButton());
    Pump(20);
}

TEST_F(KindScreenTest, ListChecksAreCollectedInRowOrderAndDroppedWithTheRows) {
    Content content;
    content.bookmarks = 6;
    Open(content);
    Select(kKindSafari);
    PelGrid* grid = screen_->GetListGrid();
    ASSERT_EQ(grid->GetNumberRows(), 6);
    ClickCell(grid, 5, 0);
    ClickCell(grid, 2, 0);
    EXPECT_EQ(Checked(), (std::vector<int32_t>{2, 5}));
    // Two quick clicks on one box (a double click) toggle it twice, as a check box does.
    ClickCell(grid, 4, 0);
    ClickCell(grid, 4, 0);
    EXPECT_EQ(Checked(), (std::vector<int32_t>{2, 5}));
    // A click in another column only selects the row.
    ClickAt(grid->GetGridWindow(),
            wxPoint(grid->CellToRect(3, 1).GetX() + 20, grid->CellToRect(3, 1).GetY() + 10));
    EXPECT_EQ(Checked(), (std::vector<int32_t>{2, 5}));
    ClickCell(grid, 5, 0);
    EXPECT_EQ(Checked(), (std::vector<int32_t>{2}));

    ClickCheckAll();
    EXPECT_EQ(Checked(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(screen_->GetCheckAll()->GetValue());

    Select(kKindNotes);
    EXPECT_FALSE(screen_->GetCheckAll()->GetValue()) << "another kind unchecks Check All";
    EXPECT_TRUE(Checked().empty()) << "refilled rows carry no checks";
    EXPECT_EQ(grid->GetNumberRows(), 3);
}

TEST_F(KindScreenTest, ColumnsFollowTheKind) {
    Open(Content{});
    PelGrid* grid = screen_->GetListGrid();
    // The columns that fill the grid leave room for its vertical scroll bar.
    const int width = GetSkinEntry("/face/kindwindow/grid")->width -
                      wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, grid);
    Select(kKindContacts);
    EXPECT_EQ(grid->GetColLabelValue(2), "E-mail");
    EXPECT_EQ(grid->GetColLabelValue(9), "Note");
    for (int col = 0; col < 10; ++col) {
        EXPECT_GT(grid->GetColSize(col), 0) << col;
    }
    Select(kKindNotes);
    EXPECT_EQ(grid->GetColLabelValue(0), harvest::ColumnTitle("Date Time"));
    EXPECT_EQ(grid->GetColLabelValue(2), "Contents");
    EXPECT_EQ(grid->GetColSize(2), width - 344);
    for (int col = 3; col < grid->GetNumberCols(); ++col) {
        EXPECT_EQ(grid->GetColSize(col), 0) << col;
    }
    Select(kKindVoiceMemos);
    EXPECT_EQ(grid->GetColLabelValue(3), "Size");
    EXPECT_EQ(grid->GetColSize(0), width - 380);
    Select(kKindMessages);
    PelGrid* threads = screen_->GetCurrentGrid();
    EXPECT_EQ(threads->GetColSize(0) + threads->GetColSize(1),
              280 - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, threads));
}

TEST_F(KindScreenTest, SelectedThreadGoesToTheConversationView) {
    Content content;
    content.messages = true;
    Device* device = Open(content);
    const RecordList& threads = *device->lists[kKindMessages];
    ASSERT_EQ(threads.Size(), 4u);
    SkKindMessageWindow* view = screen_->GetMessageView();

    Select(kKindMessages);
    PelGrid* grid = screen_->GetCurrentGrid();
    EXPECT_TRUE(view->IsShown());
    EXPECT_EQ(grid->GetSize().GetWidth(), 280);
    ASSERT_EQ(grid->GetNumberRows(), 4);

    ClickCell(grid, 1, 1);
    EXPECT_EQ(view->GetBubbles().size(), threads.Get<Sms>(1)->messages.size());
    const MessageShow* first = view->GetBubbles().at(0).get();
    ClickCell(grid, 1, 1);
    EXPECT_EQ(view->GetBubbles().at(0).get(), first) << "the same row is not laid out again";
    ClickCell(grid, 0, 1);
    EXPECT_EQ(view->GetBubbles().size(), threads.Get<Sms>(0)->messages.size());
    ClickCell(grid, 3, 1);
    EXPECT_TRUE(view->GetBubbles().empty()) << "a thread without messages";

    Select(kKindNotes);
    EXPECT_FALSE(view->IsShown());
    EXPECT_FALSE(grid->IsShown());
    EXPECT_TRUE(screen_->GetListGrid()->IsShown());
    EXPECT_EQ(screen_->GetListGrid()->GetSize().GetWidth(),
              GetSkinEntry("/face/kindwindow/grid")->width);
}

TEST_F(KindScreenTest, LanguageChangeRelabelsAndKeepsCounts) {
    Open(Content{});
    Select(kKindNotes);
    std::unique_ptr<wxLocale> german(CreateLocale(89));
    screen_->UpdateLanguage();
    EXPECT_EQ(Label(kKindNotes), wxString::FromUTF8("Notizen (3)"));
    EXPECT_EQ(Label(kKindCallHistory), wxGetTranslation("Call History") + " (2)");
    EXPECT_NE(wxGetTranslation("Call History"), "Call History") << "the German catalog is read";
    EXPECT_EQ(screen_->GetListGrid()->GetColLabelValue(1), wxGetTranslation("Title"));
    EXPECT_EQ(screen_->GetBackButton()->GetText(), wxGetTranslation("Back"));
    EXPECT_EQ(screen_->GetCheckAll()->GetLabel(), wxGetTranslation("Check All"));
    EXPECT_EQ(
        wxGetTranslation("%d of the checked items could not be written to the output folder."),
        wxString::FromUTF8("%d der markierten Elemente konnten nicht in den Zielordner geschrieben "
                           "werden."));  // The buttons stay right-aligned whatever the length of
                                         // their labels.
    const int right = screen_->GetSize().GetWidth() - 10;
    EXPECT_EQ(screen_->GetRecoverButton()->GetRect().GetRight() + 1, right);
    EXPECT_EQ(screen_->GetBackButton()->GetRect().GetRight() + 1 + 10,
              screen_->GetRecoverButton()->GetPosition().x);
    german.reset();
    std::unique_ptr<wxLocale> english(CreateLocale(58));
    screen_->UpdateLanguage();
    EXPECT_EQ(Label(kKindNotes), "Notes (3)");
}

TEST_F(KindScreenTest, OneRecoveryWritesTheTicksOfEveryKindAndTellsTheOutcome) {
    Content content;
    content.cameraRoll = 3;
    Device* device = Open(content);
    DialogRecorder& dialogs = dialogs_;
    fixture::TempDir out;

    // Nothing ticked: the message, no folder question.
    Select(kKindNotes);
    Press(screen_->GetRecoverButton());
    EXPECT_EQ(dialogs.messages, (std::vector<wxString>{"No item selected!"}));
    EXPECT_EQ(dialogs.captions.at(0), GetApplicationTitle());
    EXPECT_EQ(screen_->folderQuestions, 0);

    // Ticks in two kinds, with a switch between them; a cancelled folder dialog changes
    // nothing.
    ClickCell(screen_->GetListGrid(), 0, 0);
    ClickCell(screen_->GetListGrid(), 2, 0);
    Select(kKindCameraRoll);
    ASSERT_TRUE(WaitIdle());
    ClickCheckAll();
    Select(kKindCallHistory);
    Press(screen_->GetRecoverButton());
    EXPECT_EQ(screen_->folderQuestions, 1);
    EXPECT_EQ(screen_->GetBusyCount(), 0);
    EXPECT_TRUE(screen_->GetBackButton()->IsEnabled());

    // One run writes both kinds into their sub-folders: a busy job until it ends.
    screen_->nextFolder = wxString::FromUTF8(out.Path() + "chosen");
    ASSERT_EQ(mkdir((out.Path() + "chosen").c_str(), 0777), 0);
    wxCommandEvent click(wxEVT_BUTTON, SkRecoveryKindWindow::kRecoverButtonId);
    screen_->ProcessWindowEvent(click);
    EXPECT_EQ(screen_->GetBusyCount(), 1);
    EXPECT_FALSE(screen_->GetBackButton()->IsEnabled());
    ASSERT_TRUE(WaitIdle());
    Pump(50);
    EXPECT_EQ(screen_->GetGauge()->GetValue(), 100);
    EXPECT_TRUE(screen_->GetBackButton()->IsEnabled());
    const std::string chosen = out.Path() + "chosen/";
    const std::string page = fixture::ReadFile(chosen + "Notes/Notes.html");
    EXPECT_NE(page.find("Note 1"), std::string::npos);
    EXPECT_EQ(page.find("Note 2"), std::string::npos);
    EXPECT_NE(page.find("Note 3"), std::string::npos);
    for (int i = 0; i < 3; ++i) {
        const Photo* photo = device->lists[kKindCameraRoll]->Get<Photo>(i);
        EXPECT_EQ(fixture::ReadFile(chosen + "Camera Roll/" + photo->fileName.ToStdString()),
                  fixture::ReadFile(photo->path.ToStdString()))
            << photo->fileName;
    }
    EXPECT_NE(fixture::ReadFile(chosen + "index.html").find("href=\"Camera%20Roll/\""),
              std::string::npos);
    EXPECT_NE(fixture::ReadFile(chosen + "recovery.json").find("\"sha256\""), std::string::npos);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].BeforeFirst('\n'), "Items written to the folder: 5");
    EXPECT_EQ(screen_->openedFolders.size(), 0u) << "the box was closed, not asked to open";

    // The same folder again: nothing is replaced, the second run takes numbered names.
    screen_->ProcessWindowEvent(click);
    ASSERT_TRUE(WaitIdle());
    Pump(50);
    EXPECT_EQ(fixture::ReadFile(chosen + "Notes/Notes.html"), page);
    EXPECT_NE(fixture::ReadFile(chosen + "Notes (2)/Notes.html").find("Note 3"), std::string::npos);
    EXPECT_FALSE(fixture::ReadFile(chosen + "index (2).html").empty());
    EXPECT_FALSE(fixture::ReadFile(chosen + "recovery (2).json").empty());

    // A folder that does not exist: nothing can be written, and the message says why.
    screen_->nextFolder = wxString::FromUTF8(out.Path() + "missing/folder");
    screen_->ProcessWindowEvent(click);
    ASSERT_TRUE(WaitIdle());
    Pump(50);
    ASSERT_EQ(dialogs.messages.size(), 4u);
    EXPECT_EQ(dialogs.messages[3],
              "Items written to the folder: 0\n\nItems not written: 5\n"
              "5: the folder is not writable");

    // Back ends the visit: the next one starts without ticks.
    Press(screen_->GetBackButton());
    screen_->Update(nullptr, reinterpret_cast<intptr_t>(device));
    ASSERT_TRUE(WaitIdle());
    for (const auto& ticks : screen_->TickedItems()) {
        EXPECT_TRUE(ticks.empty());
    }
}

// Check All while the thumbnails still arrive ticks every picture of the kind, also those
// whose rows come later, and Recover at once writes every one of them.
TEST_F(KindScreenTest, CheckAllWhileThumbnailsArriveRecoversEveryItem) {
    Content content;
    content.cameraRoll = 64;
    Device* device = Open(content);
    fixture::TempDir out;
    // The selection starts the worker; no event is handled before Check All and Recover.
    screen_->GetTree()->SelectItem(screen_->GetKindItem(kKindCameraRoll));
    PelGrid* pictures = screen_->GetThumbnailGrid(kKindCameraRoll);
    ASSERT_LT(pictures->GetNumberRows() * harvest::ThumbnailView::kPerRow, 64)
        << "the thumbnails are still arriving";
    wxCheckBox* box = screen_->GetCheckAll();
    box->SetValue(true);
    wxCommandEvent check(wxEVT_CHECKBOX, SkRecoveryKindWindow::kCheckAllId);
    check.SetEventObject(box);
    check.SetInt(1);
    screen_->ProcessWindowEvent(check);
    screen_->nextFolder = wxString::FromUTF8(out.Path());
    wxCommandEvent click(wxEVT_BUTTON, SkRecoveryKindWindow::kRecoverButtonId);
    screen_->ProcessWindowEvent(click);
    ASSERT_TRUE(WaitIdle());
    Pump(50);

    EXPECT_EQ(pictures->GetNumberRows(), 13) << "every thumbnail arrived";
    std::vector<int32_t> all(64);
    for (int32_t i = 0; i < 64; ++i) {
        all[static_cast<size_t>(i)] = i;
    }
    EXPECT_EQ(Checked(), all) << "rows that came after Check All are checked too";
    for (size_t i = 0; i < 64; ++i) {
        const Photo* photo = device->lists[kKindCameraRoll]->Get<Photo>(i);
        ASSERT_NE(photo, nullptr);
        EXPECT_EQ(fixture::ReadFile(out.Path() + "Camera Roll/" + photo->fileName.ToStdString()),
                  fixture::ReadFile(photo->path.ToStdString()))
            << photo->fileName;
    }
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].BeforeFirst('\n'), "Items written to the folder: 64");
}

// Hostile backups through the kind screen: each row writes a backup, opens it, acts as a
// user would and checks the sound behaviour.
class HostileBackups;
struct HostileCase {
    const char* name;
    std::function<void(fixture::BackupBuilder&)> build;
    std::function<void(HostileBackups&)> check;
};

class HostileBackups : public KindScreenTest, public ::testing::WithParamInterface<HostileCase> {
  public:
    using KindScreenTest::dialogs_;
    using KindScreenTest::Label;
    using KindScreenTest::screen_;
    using KindScreenTest::Select;
    using KindScreenTest::WaitIdle;
    // Opens the backup written by `build`; the scan has ended when this returns.
    Device* OpenBuilt(const std::function<void(fixture::BackupBuilder&)>& build) {
        fixture::BackupBuilder backup = root_.Backup("0-hostile");
        backup.DeviceName("Hostile iPhone").SerialNumber("F2LT0000HOST").LastBackupDate(1370000000);
        build(backup);
        Device* device = root_.List().at(0).get();
        screen_->Update(nullptr, reinterpret_cast<intptr_t>(device));
        EXPECT_TRUE(WaitIdle());
        return device;
    }
    // Checks every item of the kind and recovers it into `folder`; true when the run ended.
    bool RecoverAll(uint32_t kind, const std::string& folder) {
        Select(kind);
        if (!WaitIdle()) {
            return false;
        }
        ClickCheckAll();
        screen_->nextFolder = wxString::FromUTF8(folder);
        wxCommandEvent click(wxEVT_BUTTON, SkRecoveryKindWindow::kRecoverButtonId);
        screen_->ProcessWindowEvent(click);
        const bool ended = WaitIdle();
        Pump(50);
        return ended;
    }
    Device* device_ = nullptr;
    fixture::TempDir out_;
};

std::vector<fixture::PhotoAsset> TwoPictures() {
    std::vector<fixture::PhotoAsset> assets(2);
    for (size_t i = 0; i < assets.size(); ++i) {
        assets[i].directory = "DCIM/100APPLE";
        assets[i].fileName = "IMG_000" + std::to_string(i + 1) + ".PNG";
        assets[i].bytes = Picture(static_cast<int>(i));
    }
    return assets;
}

void ReplaceWith(const std::string& path, const std::function<void(const std::string&)>& make) {
    std::filesystem::remove_all(path);
    make(path);
}

// Every file name in `folder`, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        return names;  // a kind of which nothing was written leaves no folder
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_P(HostileBackups, GiveTheSoundBehaviour) {
    device_ = OpenBuilt(GetParam().build);
    ASSERT_NE(device_, nullptr);
    GetParam().check(*this);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HostileBackups,
    ::testing::Values(
        // 2: a FIFO in place of an attachment's copy: the thumbnails end, Back is enabled.
        HostileCase{"FifoInPlaceOfAnAttachment",
                    [](fixture::BackupBuilder& b) {
                        fixture::AddMessagesDatabase(b);
                        fixture::AddSampleAttachmentFiles(b);
                        b.Write();
                        ReplaceWith(
                            b.StoredPath(fixture::kAttachmentsDomain,
                                         std::string(fixture::kSampleJpegFilename).substr(2)),
                            [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); });
                    },
                    [](HostileBackups& h) {
                        h.Select(kKindAttachments);
                        ASSERT_TRUE(h.WaitIdle()) << "the thumbnails end";
                        EXPECT_TRUE(h.screen_->GetBackButton()->IsEnabled());
                        ASSERT_TRUE(h.RecoverAll(kKindAttachments, h.out_.Path()));
                        for (const std::string& name : NamesIn(h.out_.Path() + "SMS Attachments")) {
                            EXPECT_EQ(name.find(".JPG"), std::string::npos) << name;
                        }
                    }},
        // 3: a photo whose copy links to /etc/passwd is not recovered.
        HostileCase{"PhotoLinkedToPasswd",
                    [](fixture::BackupBuilder& b) {
                        fixture::AddPhotoLibrary(b, TwoPictures());
                        b.Write();
                        ReplaceWith(b.StoredPath(fixture::kPhotosDomain,
                                                 "Media/DCIM/100APPLE/IMG_0001.PNG"),
                                    [](const std::string& p) {
                                        std::filesystem::create_symlink("/etc/passwd", p);
                                    });
                    },
                    [](HostileBackups& h) {
                        ASSERT_TRUE(h.RecoverAll(kKindCameraRoll, h.out_.Path()));
                        // The photo stays listed, its tile says that the backup lacks it,
                        // and the end of the run counts it as missing.
                        auto* tile = dynamic_cast<SkPhotoCheckCellRender*>(
                            h.screen_->GetThumbnailGrid(kKindCameraRoll)->PeekCellRenderer(0, 0));
                        ASSERT_NE(tile, nullptr);
                        EXPECT_EQ(tile->GetText(), "IMG_0001.PNG (missing)");
                        ASSERT_FALSE(h.dialogs_.messages.empty());
                        EXPECT_NE(h.dialogs_.messages.back().Find("1: missing in the backup"),
                                  wxNOT_FOUND);
                        const std::string passwd = fixture::ReadFile("/etc/passwd");
                        const std::string roll = h.out_.Path() + "Camera Roll/";
                        const std::vector<std::string> names = NamesIn(roll);
                        EXPECT_EQ(names, (std::vector<std::string>{"IMG_0002.PNG"}));
                        for (const std::string& name : names) {
                            EXPECT_NE(fixture::ReadFile(roll + name), passwd) << name;
                        }
                    }},
        // 6: a Notes folder in the chosen folder that links elsewhere is left untouched.
        HostileCase{"NotesPageLinkInTheOutputFolder",
                    [](fixture::BackupBuilder& b) {
                        fixture::NotesScript notes;
                        notes.AddNote(390000000, 390000000, "Note 1", "Body of Note 1");
                        fixture::AddNotesDatabase(b, notes);
                        b.Write();
                    },
                    [](HostileBackups& h) {
                        const std::string folder = h.out_.Path() + "chosen";
                        const std::string elsewhere = h.out_.Path() + "elsewhere.txt";
                        fixture::WriteFile(elsewhere, "the user's file");
                        std::filesystem::create_directory(folder);
                        std::filesystem::create_directory(h.out_.Path() + "other");
                        std::filesystem::create_symlink(h.out_.Path() + "other", folder + "/Notes");
                        ASSERT_TRUE(h.RecoverAll(kKindNotes, folder));
                        EXPECT_EQ(fixture::ReadFile(elsewhere), "the user's file");
                        EXPECT_TRUE(std::filesystem::is_symlink(folder + "/Notes"));
                        EXPECT_TRUE(NamesIn(h.out_.Path() + "other").empty());
                        EXPECT_NE(
                            fixture::ReadFile(folder + "/Notes (2)/Notes.html").find("Note 1"),
                            std::string::npos);
                    }},
        // 7: eight notes of 1 MB show bounded cells.
        HostileCase{
            "MegabyteNotes",
            [](fixture::BackupBuilder& b) {
                fixture::NotesScript notes;
                const std::string body(1 << 20, 'n');
                for (int i = 0; i < 8; ++i) {
                    notes.AddNote(390000000 + i, 390000000 + i, "Long", body.c_str());
                }
                fixture::AddNotesDatabase(b, notes);
                b.Write();
            },
            [](HostileBackups& h) {
                h.Select(kKindNotes);
                PelGrid* grid = h.screen_->GetListGrid();
                ASSERT_EQ(grid->GetNumberRows(), 8);
                for (int row = 0; row < 8; ++row) {
                    EXPECT_LE(grid->GetCellValue(row, 2).length(), 4001u) << row;
                }
                grid->Refresh();
                grid->Update();
                ASSERT_TRUE(h.RecoverAll(kKindNotes, h.out_.Path()));
                EXPECT_GT(fixture::ReadFile(h.out_.Path() + "Notes/Notes.html").size(), 8u << 20)
                    << "the page holds every note whole";
            }},
        // 12: 80 bytes of PCX stored as a photo give the placeholder, and the screen ends.
        HostileCase{"PcxBytesAsAPhoto",
                    [](fixture::BackupBuilder& b) {
                        std::vector<fixture::PhotoAsset> assets = TwoPictures();
                        std::string pcx(80, '\0');
                        pcx[0] = 0x0A;
                        pcx[1] = 0x05;
                        pcx[2] = 0x01;
                        pcx[3] = 0x08;
                        pcx[8] = '\x02';
                        pcx[9] = '\xFC';
                        pcx[11] = '\x13';
                        assets[0].bytes = pcx;
                        fixture::AddPhotoLibrary(b, assets);
                        b.Write();
                    },
                    [](HostileBackups& h) {
                        h.Select(kKindCameraRoll);
                        ASSERT_TRUE(h.WaitIdle());
                        EXPECT_TRUE(h.screen_->GetBackButton()->IsEnabled());
                        EXPECT_EQ(h.screen_->GetThumbnailGrid(kKindCameraRoll)->GetNumberRows(), 1);
                    }},
        // 11: a damaged source is said beside its kind.
        HostileCase{"DeepSafariHistory",
                    [](fixture::BackupBuilder& b) {
                        std::string deep = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
                        for (int i = 0; i < 2000; ++i) {
                            deep += "<array>";
                        }
                        for (int i = 0; i < 2000; ++i) {
                            deep += "</array>";
                        }
                        deep += "</plist>";
                        b.AddFile(fixture::kSafariDomain, fixture::kHistoryPath, deep);
                        b.Write();
                    },
                    [](HostileBackups& h) {
                        EXPECT_EQ(h.Label(kKindSafari), "Safari (0, damaged)");
                        EXPECT_EQ(h.Label(kKindNotes), "Notes (0)");
                    }}),
    [](const ::testing::TestParamInfo<HostileCase>& row) { return row.param.name; });

TEST_F(KindScreenTest, EveryKindOfTheSampleRecoversATickedItem) {
    fixture::WriteSampleBackups(root_.Path());
    Device* device = root_.List().at(0).get();
    screen_->Update(nullptr, reinterpret_cast<intptr_t>(device));
    ASSERT_TRUE(WaitIdle());
    fixture::TempDir out;
    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        SCOPED_TRACE(Label(kind).utf8_string());
        ASSERT_GT(device->lists[kind]->Size(), 0u) << "the sample has every kind";
        Select(kind);
        ASSERT_TRUE(WaitIdle());
        ClickCell(screen_->GetCurrentGrid(), 0, 0);
        ASSERT_EQ(Checked(), (std::vector<int32_t>{0}));
    }
    screen_->nextFolder = wxString::FromUTF8(out.Path());
    wxCommandEvent click(wxEVT_BUTTON, SkRecoveryKindWindow::kRecoverButtonId);
    screen_->ProcessWindowEvent(click);
    ASSERT_TRUE(WaitIdle());
    Pump(50);
    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        const harvest::KindRow* row = harvest::FindKind(kind);
        const std::string folder = out.Path() + row->label + "/";
        std::string name = std::string(row->label) + ".html";
        if (row->page == nullptr) {
            const TavBase* record = device->lists[kind]->At(0);
            const auto* memo = dynamic_cast<const VoiceMemos*>(record);
            const auto* photo = dynamic_cast<const Photo*>(record);
            name = memo != nullptr ? memo->name.utf8_string() : photo->fileName.utf8_string();
        }
        const std::string written = fixture::ReadFile(folder + name);
        EXPECT_FALSE(written.empty()) << folder << name;
        if (row->page != nullptr) {
            EXPECT_NE(written.find("var data = {"), std::string::npos);
        }
    }
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].BeforeFirst('\n'), "Items written to the folder: 11")
        << "every item was written";
}

}  // namespace
