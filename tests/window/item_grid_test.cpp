// The item lists of the kind screen as the user meets them: a big kind opens without
// stopping the window, column titles sort and resize, the filter narrows the rows, cut
// texts end in "…" with the whole text as tooltip, ticks stay with their items, the
// search across kinds opens an item, a filter typed before the kind's texts are folded
// narrows the rows when they are, and the contacts show their number, e-mail address and
// labels in the interface language; all through real input on real windows.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include "backup_builder.h"
#include "common/image_util.h"
#include "common/language.h"
#include "common/task_thread.h"
#include "common/paths.h"
#include "common/skin.h"
#include "domain/kind_obj.h"
#include "gui_test_util.h"
#include "screen_test_util.h"
#include "sms_fixture.h"
#include "window/content/item_cells.h"
#include "window/content/item_search_dialog.h"
#include "domain/kind_texts.h"
#include "window/content/item_table.h"
#include "window/content/list_view.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_tree_ctrl.h"
#include "window/content/sk_recovery_kind_window.h"

namespace {

using harvest::Contact;
using harvest::Device;
using harvest::LabeledValue;
using harvest::Note;
using harvest::RecordList;
using screen_test::ClickAt;
using screen_test::Pump;
using screen_test::PumpUntil;

// The kind screen with the folder of a recovery given by the test.
class FolderKindWindow : public SkRecoveryKindWindow {
  public:
    wxString nextFolder;

  protected:
    bool AskOutputFolder(wxString* folder) override {
        *folder = nextFolder;
        return !nextFolder.empty();
    }
    void OpenFolder(const wxString&) override {}
};

class ItemGridTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LoadSkin(GetSkinFilePath()); }

    void SetUp() override {
        screen_ = new FolderKindWindow;
        frame_ = screen_test::NewKindScreenFrame(screen_, "items", 0);
        ASSERT_NE(frame_, nullptr) << "the skin of the build tree holds the kind screen";
        frame_->Show();
        Pump();
    }

    void TearDown() override {
        PumpUntil([&] { return screen_->GetBusyCount() == 0; });
        frame_->Destroy();
        Pump(20);
    }

    // A device read before (every list in memory) with `notes` notes of `length`
    // characters, shown on the screen.
    void OpenNotes(int notes, size_t length) {
        device_ = std::make_unique<Device>();
        device_->deviceName = "Test iPhone";
        for (uint32_t kind = 0; kind < kKindCount; ++kind) {
            device_->lists[kind] = std::make_shared<RecordList>();
        }
        const wxString body(wxUniChar('w'), length);
        for (int i = 0; i < notes; ++i) {
            Note* note = device_->lists[kKindNotes]->AppendNew<Note>();
            note->createDate = wxString::Format("2013-05-%02d 09:56:14", 1 + i % 28);
            note->title = wxString::Format("Note %d", i);
            note->body = body;
        }
        screen_->Update(nullptr, reinterpret_cast<intptr_t>(device_.get()));
        Pump(30);
    }

    // A device read before with the records of one kind, made by `add`.
    template <typename Add>
    void OpenKind(uint32_t kind, int count, Add add) {
        device_ = std::make_unique<Device>();
        device_->deviceName = "Test iPhone";
        device_->lastBackupDate = "2013-06-01 10:00:00";
        for (uint32_t k = 0; k < kKindCount; ++k) {
            device_->lists[k] = std::make_shared<RecordList>();
        }
        for (int i = 0; i < count; ++i) {
            add(*device_->lists[kind], i);
        }
        screen_->Update(nullptr, reinterpret_cast<intptr_t>(device_.get()));
        Pump(30);
        Select(kind);
    }

    // The notes' titles, as a backup on the disk read by the reader.
    void OpenBackupNotes(const std::vector<std::string>& titles) {
        fixture::BackupBuilder backup = root_.Backup("0-test");
        backup.DeviceName("Test iPhone").SerialNumber("F2LT0000TEST").LastBackupDate(1370000000);
        fixture::NotesScript notes;
        for (size_t i = 0; i < titles.size(); ++i) {
            const int when = 390000000 + static_cast<int>(i) * 3600;
            notes.AddNote(when, when, titles[i].c_str(), ("Body of " + titles[i]).c_str());
        }
        fixture::AddNotesDatabase(backup, notes);
        backup.Write();
        backup_device_ = root_.List().at(0).get();
        screen_->Update(nullptr, reinterpret_cast<intptr_t>(backup_device_));
        ASSERT_TRUE(PumpUntil([&] { return screen_->GetBusyCount() == 0; }));
        Select(kKindNotes);
    }

    // The texts of a column, top to bottom.
    std::vector<wxString> Column(int col) {
        PelGrid* grid = screen_->GetCurrentGrid();
        std::vector<wxString> texts;
        for (int row = 0; row < grid->GetNumberRows(); ++row) {
            texts.push_back(grid->GetCellValue(row, col));
        }
        return texts;
    }

    // A real click on a column's title.
    void ClickTitle(int col) {
        PelGrid* grid = screen_->GetCurrentGrid();
        // A column beyond the right edge is scrolled into sight first, as the user would.
        grid->MakeCellVisible(0, col);
        Pump(20);
        int x = 0;
        int y = 0;
        grid->CalcScrolledPosition(grid->CellToRect(0, col).GetX() + grid->GetColSize(col) / 2,
                                   0, &x, &y);
        ClickAt(grid->GetGridColLabelWindow(), wxPoint(x, grid->GetColLabelSize() / 2));
        Pump(50);
    }

    // Types into the filter field with real keys.
    void TypeFilter(const std::string& text) {
        wxTextCtrl* field = screen_->GetFilterField();
        if (wxWindow::FindFocus() != field) {
            ClickAt(field, wxPoint(20, field->GetSize().GetHeight() / 2));
        }
        // The caret at the end, where typing goes on.
        field->SetInsertionPointEnd();
        wxUIActionSimulator input;
        input.Text(text.c_str());
        Pump(80);
    }

    std::vector<int32_t> Ticked() {
        std::vector<int32_t> ticked;
        screen_->CollectChecked(&ticked);
        return ticked;
    }

    void Select(uint32_t kind) {
        screen_->GetTree()->SelectItem(screen_->GetKindItem(kind));
        Pump(30);
    }

    screen_test::BackupRoot root_;
    // Answers the end-of-run message of a recovery.
    screen_test::DialogRecorder dialogs_;
    wxFrame* frame_ = nullptr;
    FolderKindWindow* screen_ = nullptr;
    std::unique_ptr<Device> device_;
    Device* backup_device_ = nullptr;
};

// The window keeps answering its events while a kind of 20,000 notes of 1 KB opens.
TEST_F(ItemGridTest, OpeningABigKindNeverStopsTheWindow) {
    OpenNotes(20000, 1024);
    gui_test::Heartbeat heartbeat;
    Pump(50);
    Select(kKindNotes);
    PelGrid* grid = screen_->GetListGrid();
    grid->Refresh();
    Pump(200);
    EXPECT_EQ(grid->GetNumberRows(), 20000);
    EXPECT_GT(heartbeat.ticks, 10);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(heartbeat.longest).count(),
              100);
}

// A click on a title sorts by it: texts by collation, whatever their case and accents,
// sizes and durations by value; a second click reverses, and the title shows the mark.
TEST_F(ItemGridTest, TitlesSortByValueAndReverseOnTheSecondClick) {
    const char* const names[] = {"zebra", "Äpfel", "apple", "Birne", "banana"};
    const char* const sizes[] = {"10 KB", "564 B", "1.5 MB", "2 KB", "900 B"};
    const char* const durations[] = {"00:10:00", "00:00:09", "01:00:00", "00:01:30", "00:00:50"};
    OpenKind(kKindVoiceMemos, 5, [&](RecordList& list, int i) {
        auto* memo = list.AppendNew<harvest::VoiceMemos>();
        memo->name = wxString::FromUTF8(names[i]);
        memo->sizeText = sizes[i];
        memo->duration = durations[i];
        memo->date = wxString::Format("2013-0%d-01 10:00:00", 5 - i);
    });
    PelGrid* grid = screen_->GetListGrid();
    ASSERT_EQ(grid->GetNumberRows(), 5);

    ClickTitle(0);
    EXPECT_TRUE(grid->IsSortingBy(0));
    EXPECT_TRUE(grid->IsSortOrderAscending());
    const wxString apfel = wxString::FromUTF8("Äpfel");
    EXPECT_EQ(Column(0), (std::vector<wxString>{apfel, "apple", "banana", "Birne", "zebra"}));
    ClickTitle(0);
    EXPECT_FALSE(grid->IsSortOrderAscending());
    EXPECT_EQ(Column(0), (std::vector<wxString>{"zebra", "Birne", "banana", "apple", apfel}));

    ClickTitle(3);
    EXPECT_TRUE(grid->IsSortingBy(3));
    EXPECT_EQ(Column(3), (std::vector<wxString>{"564 B", "900 B", "2 KB", "10 KB", "1.5 MB"}));
    ClickTitle(2);
    EXPECT_EQ(Column(2), (std::vector<wxString>{"00:00:09", "00:00:50", "00:01:30", "00:10:00",
                                                "01:00:00"}));
    ClickTitle(1);
    EXPECT_EQ(Column(0).front(), "banana") << "the earliest date first";
}

// The edge of a title drags to widen its column; a cut text ends in "…" and shows whole
// as the cell's tooltip, a text that fits has none.
TEST_F(ItemGridTest, TitleEdgesResizeAndCutTextsShowWholeAsTooltip) {
    const wxString longTitle = "A title far too long for its column, " + wxString('x', 300);
    OpenKind(kKindNotes, 2, [&](RecordList& list, int i) {
        Note* note = list.AppendNew<Note>();
        note->createDate = "2013-05-01 09:56:14";
        note->title = i == 0 ? longTitle : wxString("Short");
        note->body = "Body";
    });
    PelGrid* grid = screen_->GetListGrid();
    const int before = grid->GetColSize(1);
    wxWindow* titles = grid->GetGridColLabelWindow();
    const wxPoint edge(grid->CellToRect(0, 1).GetRight(), grid->GetColLabelSize() / 2);
    wxUIActionSimulator input;
    input.MouseMove(titles->ClientToScreen(edge));
    Pump(60);
    input.MouseDown();
    Pump(40);
    for (int step = 1; step <= 6; ++step) {
        input.MouseMove(titles->ClientToScreen(edge + wxPoint(step * 10, 0)));
        Pump(30);
    }
    input.MouseUp();
    Pump(80);
    EXPECT_NEAR(grid->GetColSize(1), before + 60, 6);

    wxWindow* cells = grid->GetGridWindow();
    const auto hover = [&](int row) {
        const wxRect cell = grid->CellToRect(row, 1);
        input.MouseMove(cells->ClientToScreen(cell.GetPosition() + wxPoint(30, cell.height / 2)));
        Pump(80);
        wxToolTip* tip = cells->GetToolTip();
        return tip != nullptr ? tip->GetTip() : wxString();
    };
    EXPECT_EQ(hover(0), longTitle);
    EXPECT_EQ(hover(1), wxString());

    wxClientDC dc(cells);
    dc.SetFont(grid->GetDefaultCellFont());
    bool cut = false;
    const wxString shown = harvest::FitText(dc, longTitle, 120, &cut);
    EXPECT_TRUE(cut);
    EXPECT_TRUE(shown.EndsWith(wxString::FromUTF8("\xE2\x80\xA6"))) << shown;
    EXPECT_LE(dc.GetTextExtent(shown).x, 120);
    EXPECT_EQ(harvest::FitText(dc, "Short", 120, &cut), "Short");
    EXPECT_FALSE(cut);
}

// Typing into the filter narrows the rows as the user types, case and accents aside, with
// the count beside; ticks stay with their notes through sorting and filtering, and Recover
// writes the ticked notes whatever the view.
TEST_F(ItemGridTest, FilterAndSortKeepTicksWithTheirItemsIntoTheRecovery) {
    OpenBackupNotes({"Été à Paris", "Winter plans", "ete notes", "Shopping", "Paris again"});
    PelGrid* grid = screen_->GetListGrid();
    ASSERT_EQ(grid->GetNumberRows(), 5);
    EXPECT_EQ(screen_->GetBackupLabel()->GetLabel().Find("Test iPhone"), 0)
        << screen_->GetBackupLabel()->GetLabel();

    TypeFilter("ETE");
    ASSERT_EQ(grid->GetNumberRows(), 2) << screen_->GetFilterField()->GetValue() << " "
                                        << grid->GetCellValue(0, 1) << Column(1).size();
    EXPECT_EQ(screen_->GetFilterCount()->GetLabel(), "2 of 5");
    // Tick the second of the rows shown, whichever note it is.
    const wxString tickedTitle = grid->GetCellValue(1, 1);
    screen_test::ClickCell(grid, 1, 0);
    TypeFilter(" n");  // "ETE N" is only in "ete notes"
    ASSERT_EQ(grid->GetNumberRows(), 1);

    // Clear the field: every note again, the tick on the same note.
    wxTextCtrl* field = screen_->GetFilterField();
    field->SetFocus();
    wxUIActionSimulator input;
    for (int i = 0; i < 5; ++i) {
        input.Char(WXK_BACK);
        Pump(20);
    }
    Pump(60);
    ASSERT_EQ(grid->GetNumberRows(), 5);
    EXPECT_EQ(screen_->GetFilterCount()->GetLabel(), "");
    ClickTitle(1);
    ClickTitle(1);
    std::vector<wxString> ticked;
    for (int row = 0; row < grid->GetNumberRows(); ++row) {
        auto* table = dynamic_cast<harvest::ItemTable*>(grid->GetTable());
        if (table->IsTicked(row)) {
            ticked.push_back(grid->GetCellValue(row, 1));
        }
    }
    EXPECT_EQ(ticked, (std::vector<wxString>{tickedTitle}));

    // A second tick in the sorted view, then a filter that hides both: Recover writes both.
    const wxString secondTitle = grid->GetCellValue(0, 1);
    screen_test::ClickCell(grid, 0, 0);
    TypeFilter("shopping");
    EXPECT_EQ(Ticked().size(), 2u);
    fixture::TempDir out;
    screen_->nextFolder = wxString::FromUTF8(out.Path());
    wxCommandEvent recover(wxEVT_BUTTON, SkRecoveryKindWindow::kRecoverButtonId);
    screen_->ProcessWindowEvent(recover);
    ASSERT_TRUE(PumpUntil([&] { return screen_->GetBusyCount() == 0; }));
    Pump(50);
    const std::string page = fixture::ReadFile(out.Path() + "Notes/Notes.html");
    ASSERT_FALSE(page.empty());
    for (const char* title : {"Été à Paris", "Winter plans", "ete notes", "Shopping",
                              "Paris again"}) {
        const bool wanted = wxString::FromUTF8(title) == tickedTitle ||
                            wxString::FromUTF8(title) == secondTitle;
        EXPECT_EQ(page.find(title) != std::string::npos, wanted) << title;
    }
}

// Ctrl+F searches every kind of the backup; Enter on an item found opens it on the screen.
TEST_F(ItemGridTest, CtrlFFindsInEveryKindAndOpensTheItem) {
    OpenKind(kKindNotes, 30, [&](RecordList& list, int i) {
        Note* note = list.AppendNew<Note>();
        note->createDate = "2013-05-01 09:56:14";
        note->title = wxString::Format("Note %d", i);
        note->body = i == 17 ? wxString::FromUTF8("Meet Zoë at the café") : wxString("Body");
    });
    auto* call = device_->lists[kKindCallHistory]->AppendNew<harvest::CallHistory>();
    call->name = "Cafe Central";
    PelGrid* grid = screen_->GetListGrid();
    screen_test::ClickCell(grid, 0, 1);
    wxUIActionSimulator input;
    input.Char('f', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] {
        return screen_->GetSearchDialog() != nullptr && screen_->GetSearchDialog()->IsShown();
    }, 5));
    ItemSearchDialog* search = screen_->GetSearchDialog();
    Pump(100);
    input.Text("CAFE");
    ASSERT_TRUE(PumpUntil([&] { return search->GetResults()->GetItemCount() == 2; }, 5));
    EXPECT_EQ(search->GetHits()[0].kind, static_cast<uint32_t>(kKindCallHistory));
    EXPECT_EQ(search->GetHits()[1].kind, static_cast<uint32_t>(kKindNotes));
    EXPECT_EQ(search->GetResults()->GetItemText(1, 0), "Notes");
    // Down to the note, Enter opens it.
    search->GetResults()->SetFocus();
    Pump(50);
    search->GetResults()->SetItemState(1, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    Pump(30);
    input.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !search->IsShown(); }, 5));
    EXPECT_EQ(screen_->GetCurrentKind(), static_cast<uint32_t>(kKindNotes));
    ASSERT_EQ(grid->GetSelectedRows().size(), 1u);
    EXPECT_EQ(grid->GetSelectedRows()[0], 17);

    // Escape closes the search again, as does its Close button (there may be no title bar).
    input.Char('f', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return search->IsShown(); }, 5));
    Pump(100);
    input.Char(WXK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return !search->IsShown(); }, 5)) << "Escape left it open";
    input.Char('f', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return search->IsShown(); }, 5));
    Pump(100);
    wxWindow* close = search->GetCloseButton();
    screen_test::ClickAt(close, wxPoint(close->GetSize().GetWidth() / 2, close->GetSize().GetHeight() / 2));
    EXPECT_TRUE(PumpUntil([&] { return !search->IsShown(); }, 5)) << "Close left it open";
}

// Holds every folding worker at its start until released (or the test ends).
class FoldGate {
  public:
    FoldGate() {
        harvest::ListView::SetFoldStartHook([this] {
            std::unique_lock<std::mutex> hold(lock_);
            ++started_;
            changed_.notify_all();
            changed_.wait(hold, [this] { return open_; });
        });
    }
    ~FoldGate() {
        Open();
        harvest::ListView::SetFoldStartHook(nullptr);
    }
    void Open() {
        std::lock_guard<std::mutex> hold(lock_);
        open_ = true;
        changed_.notify_all();
    }
    int Started() {
        std::lock_guard<std::mutex> hold(lock_);
        return started_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
    int started_ = 0;
};

// A filter typed while the kind's cells are still being folded leaves the window free and
// the rows as they are; when the folds come the rows and the count follow what was typed,
// sorting keeps the filter, and the next opening of the kind needs no worker.
TEST_F(ItemGridTest, FilterTypedBeforeTheFoldsAreReadyGivesTheRightRows) {
    auto gate = std::make_unique<FoldGate>();
    OpenKind(kKindNotes, 300, [&](RecordList& list, int i) {
        Note* note = list.AppendNew<Note>();
        note->createDate = wxString::Format("2013-05-%02d 09:56:14", 1 + i % 28);
        note->title = wxString::Format("Note %d", i);
        note->body = i % 100 == 7 ? wxString::FromUTF8("Grüße aus Köln") : wxString("Body");
    });
    PelGrid* grid = screen_->GetListGrid();
    ASSERT_EQ(grid->GetNumberRows(), 300);
    ASSERT_TRUE(PumpUntil([&] { return gate->Started() >= 1; }, 5));
    TypeFilter("KOLN");
    EXPECT_EQ(screen_->GetFilterField()->GetValue(), "KOLN");
    EXPECT_EQ(grid->GetNumberRows(), 300) << "the rows wait for the folds";
    gate->Open();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 3; }, 5));
    EXPECT_EQ(Column(1), (std::vector<wxString>{"Note 7", "Note 107", "Note 207"}));
    EXPECT_EQ(screen_->GetFilterCount()->GetLabel(), "3 of 300");
    ClickTitle(1);
    ClickTitle(1);
    EXPECT_EQ(Column(1), (std::vector<wxString>{"Note 7", "Note 207", "Note 107"}));

    // Another kind and back: the folds kept with the notes serve at once.
    gate = std::make_unique<FoldGate>();
    Select(kKindSafari);
    Select(kKindNotes);
    TypeFilter("grusse");
    EXPECT_EQ(grid->GetNumberRows(), 3);
    EXPECT_EQ(gate->Started(), 0) << "no second worker for the same notes";
    gate.reset();
}

// Back while the cells are folded cancels the worker; nothing of it reaches the screen.
TEST_F(ItemGridTest, BackCancelsTheFoldingWorker) {
    auto gate = std::make_unique<FoldGate>();
    OpenNotes(2000, 64);
    Select(kKindNotes);
    ASSERT_TRUE(PumpUntil([&] { return gate->Started() >= 1; }, 5));
    TypeFilter("note 12");
    wxCommandEvent back(wxEVT_BUTTON, SkRecoveryKindWindow::kBackButtonId);
    screen_->ProcessWindowEvent(back);
    gate->Open();
    ASSERT_TRUE(PumpUntil([&] { return TaskRegistry::Program().RunningCount() == 0; }, 10));
    Pump(30);
    EXPECT_FALSE(device_->lists[kKindNotes]->folded) << "the cancelled folds are not kept";
    EXPECT_EQ(screen_->GetListGrid()->GetNumberRows(), 0);
    gate.reset();
}

// The contacts list: name, first phone number and first e-mail address (by what the address
// book says each value is, else by its shape), organisation and the rest; no column of
// placeholders; birthdays and creation dates sort by date, and the filter finds a number.
TEST_F(ItemGridTest, ContactsShowTheirFirstNumberAndMailAndSortDatesByValue) {
    struct Person {
        const char* name;
        std::vector<LabeledValue> values;
        const char* birthday;
        const char* created;
    };
    const std::vector<Person> people = {
        {"Anna Berg",
         {{"HomePage", "http://berg.example", harvest::kPropertyUrl},
          {"Work", "anna@velmora.example", harvest::kPropertyEmail},
          {"Mobile", "+49 171 5550100", harvest::kPropertyPhone},
          {"Home", "030 5550101", harvest::kPropertyPhone}},
         "1982-01-01",
         "2013-05-03 10:00:00"},
        {"Ben Ode",
         {{"TextNow", "(919) 391-2507", harvest::kPropertyUnknown},
          {"", "ben@example.org", harvest::kPropertyUnknown}},
         "1975-12-24",
         "2013-05-01 10:00:00"},
        {"Cleo", {}, "", "2013-05-02 10:00:00"},
    };
    OpenKind(kKindContacts, static_cast<int>(people.size()), [&](RecordList& list, int i) {
        Contact* contact = list.AppendNew<Contact>();
        const Person& person = people[static_cast<size_t>(i)];
        contact->name = person.name;
        contact->organization = i == 0 ? "Velmora" : "";
        contact->birthday = person.birthday;
        contact->creationDate = person.created;
        contact->properties = person.values;
    });
    PelGrid* grid = screen_->GetListGrid();
    ASSERT_EQ(grid->GetNumberRows(), 3);
    std::vector<wxString> titles;
    for (int col = 0; col < 10; ++col) {
        titles.push_back(grid->GetColLabelValue(col));
        EXPECT_GT(grid->GetColSize(col), 0) << col;
    }
    EXPECT_EQ(titles, (std::vector<wxString>{
                          "Name", "Phone Number", "E-mail", "Organization", "Department",
                          "Job Title", "Nick Name", "Birthday",
                          harvest::ColumnTitle("Create Date"), "Note"}));
    EXPECT_EQ(grid->GetColSize(10), 0) << "no eleventh column";
    EXPECT_EQ(Column(1), (std::vector<wxString>{"+49 171 5550100 (Mobile)",
                                                "(919) 391-2507 (TextNow)", ""}));
    EXPECT_EQ(Column(2),
              (std::vector<wxString>{"anna@velmora.example (Work)", "ben@example.org", ""}));
    EXPECT_EQ(Column(3), (std::vector<wxString>{"Velmora", "", ""}));

    ClickTitle(7);
    EXPECT_EQ(Column(0), (std::vector<wxString>{"Cleo", "Ben Ode", "Anna Berg"}));
    ClickTitle(8);
    EXPECT_EQ(Column(0), (std::vector<wxString>{"Ben Ode", "Cleo", "Anna Berg"}));
    ASSERT_TRUE(PumpUntil([&] { return TaskRegistry::Program().RunningCount() == 0; }, 5));
    TypeFilter("391");
    EXPECT_EQ(Column(0), (std::vector<wxString>{"Ben Ode"}));
}

// The address book's labels show in the interface language; after a change of language
// the filter matches the words of the new one (the cells are folded again).
TEST_F(ItemGridTest, ContactLabelsFollowTheLanguageAndTheFilterWithThem) {
    OpenKind(kKindContacts, 2, [&](RecordList& list, int i) {
        Contact* contact = list.AppendNew<Contact>();
        contact->name = i == 0 ? "Anna" : "Ben";
        contact->properties = {
            {i == 0 ? "Home" : "Work", wxString::Format("555010%d", i), harvest::kPropertyPhone},
            {"", wxString::Format("p%d@example.org", i), harvest::kPropertyEmail}};
    });
    PelGrid* grid = screen_->GetListGrid();
    ASSERT_TRUE(PumpUntil([&] { return TaskRegistry::Program().RunningCount() == 0; }, 5));
    EXPECT_EQ(Column(1), (std::vector<wxString>{"5550100 (Home)", "5550101 (Work)"}));
    TypeFilter("privat");
    EXPECT_EQ(grid->GetNumberRows(), 0);

    std::unique_ptr<wxLocale> german(CreateLocale(89));
    screen_->UpdateLanguage();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 1; }, 5));
    EXPECT_EQ(Column(0), (std::vector<wxString>{"Anna"}));
    EXPECT_EQ(Column(1), (std::vector<wxString>{"5550100 (Privat)"}));
    EXPECT_EQ(screen_->GetFilterCount()->GetLabel(), "1 von 2");
    EXPECT_EQ(grid->GetColLabelValue(2), "E-Mail");
    EXPECT_EQ(wxGetTranslation("Home"), "Start") << "the Home button keeps its word";
    german.reset();
    std::unique_ptr<wxLocale> english(CreateLocale(58));
    screen_->UpdateLanguage();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 0; }, 5));
}

}  // namespace
