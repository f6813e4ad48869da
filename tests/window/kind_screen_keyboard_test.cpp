// The kind screen by keyboard and screen reader, on real windows with real key input: the
// accessible names of its controls, Tab through every control, Enter and Space on its
// buttons, the shortcuts (Ctrl+A, Ctrl+R, Alt+Left, Backspace, Ctrl+F), the line naming the
// open backup and the text of an empty kind.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "atk_tree.h"
#include "backup_builder.h"
#include "common/image_util.h"
#include "common/language.h"
#include "common/paths.h"
#include "common/skin.h"
#include "domain/kind_obj.h"
#include "sms_fixture.h"
#include "screen_test_util.h"
#include "window/base/accessible_name.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_tree_ctrl.h"
#include "window/base/sk_word_button.h"
#include "window/content/item_search_dialog.h"
#include "window/content/sk_kind_message_window.h"
#include "window/content/sk_recovery_kind_window.h"

namespace {

using harvest::Device;
using harvest::Note;
using harvest::RecordList;
using screen_test::Pump;
using screen_test::PumpUntil;

// The kind screen with the folder of a recovery given by the test.
class KeyKindWindow : public SkRecoveryKindWindow {
  public:
    wxString nextFolder;
    int folderQuestions = 0;

  protected:
    bool AskOutputFolder(wxString* folder) override {
        ++folderQuestions;
        *folder = nextFolder;
        return !nextFolder.empty();
    }
    void OpenFolder(const wxString&) override {}
};

class KindKeysTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LoadSkin(GetSkinFilePath()); }

    void SetUp() override {
        screen_ = new KeyKindWindow;
        frame_ = screen_test::NewKindScreenFrame(screen_, "kind keys", 0);
        ASSERT_NE(frame_, nullptr) << "the skin of the build tree holds the kind screen";
        screen_->Attach(&back_);
        frame_->Show();
        frame_->Raise();
        Pump();
    }

    void TearDown() override {
        PumpUntil([&] { return screen_->GetBusyCount() == 0; });
        frame_->Destroy();
        Pump(20);
    }

    // A device read before (every list in memory) named `name`, with `notes` notes whose
    // titles are "Note 0", "Note 1", …; the screen opens it.
    void OpenNotes(int notes, const wxString& name = "Test iPhone") {
        device_ = std::make_unique<Device>();
        device_->deviceName = name;
        device_->lastBackupDate = "2013-06-01 10:00:00";
        for (uint32_t kind = 0; kind < kKindCount; ++kind) {
            device_->lists[kind] = std::make_shared<RecordList>();
        }
        for (int i = 0; i < notes; ++i) {
            Note* note = device_->lists[kKindNotes]->AppendNew<Note>();
            note->createDate = "2013-05-01 09:56:14";
            note->title = wxString::Format("Note %d", i);
            note->body = i % 2 == 0 ? "even" : "odd";
        }
        screen_->Update(nullptr, reinterpret_cast<intptr_t>(device_.get()));
        Pump(30);
        screen_->GetTree()->SelectItem(screen_->GetKindItem(kKindNotes));
        Pump(30);
    }

    // Notes in a backup on the disk, read by the reader: a recovery can write them.
    void OpenBackupNotes(int count) {
        fixture::BackupBuilder backup = root_.Backup("0-test");
        backup.DeviceName("Test iPhone").SerialNumber("F2LT0000TEST").LastBackupDate(1370000000);
        fixture::NotesScript notes;
        for (int i = 0; i < count; ++i) {
            const std::string title = "Note " + std::to_string(i);
            notes.AddNote(390000000 + i * 3600, 390000000 + i * 3600, title.c_str(),
                          ("Body of " + title).c_str());
        }
        fixture::AddNotesDatabase(backup, notes);
        backup.Write();
        backup_device_ = root_.List().at(0).get();
        screen_->Update(nullptr, reinterpret_cast<intptr_t>(backup_device_));
        ASSERT_TRUE(PumpUntil([&] { return screen_->GetBusyCount() == 0; }));
        screen_->GetTree()->SelectItem(screen_->GetKindItem(kKindNotes));
        Pump(30);
    }

    // A real key press with its modifiers, then the events it makes.
    void Key(int key, int modifiers = wxMOD_NONE) {
        wxUIActionSimulator input;
        input.Char(key, modifiers);
        Pump(60);
    }

    void Focus(wxWindow* window) {
        window->SetFocus();
        Pump(40);
        ASSERT_EQ(Focused(), window) << Describe(Focused());
    }

    std::vector<int32_t> Ticked() {
        std::vector<int32_t> ticked;
        screen_->CollectChecked(&ticked);
        return ticked;
    }

    // A window as a failure names it: its class and name.
    static std::string Describe(wxWindow* window) {
        if (window == nullptr) {
            return "none";
        }
        return wxString(window->GetClassInfo()->GetClassName()).utf8_string() + " " +
               window->GetName().utf8_string();
    }
    wxWindow* Items() { return screen_->GetCurrentGrid()->GetGridWindow(); }
    // The window with the keyboard focus, a grid's cells counting as the grid's.
    static wxWindow* Focused() {
        wxWindow* focus = wxWindow::FindFocus();
        if (auto* grid = dynamic_cast<PelGrid*>(focus)) {
            return grid->GetGridWindow();
        }
        return focus;
    }

    screen_test::BackupRoot root_;
    screen_test::DialogRecorder dialogs_;
    screen_test::NotifyRecorder back_;
    wxFrame* frame_ = nullptr;
    KeyKindWindow* screen_ = nullptr;
    std::unique_ptr<Device> device_;
    Device* backup_device_ = nullptr;
};

TEST_F(KindKeysTest, EveryControlCarriesItsLabelAsItsAccessibleNameInTheLanguage) {
    OpenNotes(3);
    std::vector<std::string> tree = atk_tree::Of(frame_);
    for (const char* line :
         {"push button:Back", "push button:Recover", "check box:Check All", "tree:Kinds of data",
          "table:Notes", "table:Camera Roll", "table:Photos", "table:Messages",
          "document text:Conversation"}) {
        EXPECT_TRUE(atk_tree::Holds(tree, line)) << line << "\n" << atk_tree::Text(tree);
    }
    EXPECT_EQ(GetAccessibleName(screen_->GetFilterField()), "Filter this kind");
    EXPECT_EQ(GetAccessibleDescription(screen_->GetTree()), "Notes (3)")
        << "the selected kind with its count";
    EXPECT_EQ(GetAccessibleDescription(screen_->GetRecoverButton()),
              "Write the ticked items into a folder (Ctrl+R)");
    // The list of rows carries the kind it shows.
    screen_->GetTree()->SelectItem(screen_->GetKindItem(kKindCallHistory));
    Pump(30);
    EXPECT_EQ(GetAccessibleName(screen_->GetListGrid()->GetGridWindow()), "Call History");
    EXPECT_EQ(GetAccessibleDescription(screen_->GetTree()), "Call History (0)");

    std::unique_ptr<wxLocale> german(CreateLocale(89));
    screen_->UpdateLanguage();
    tree = atk_tree::Of(frame_);
    EXPECT_TRUE(atk_tree::Holds(tree, "push button:" + wxGetTranslation("Recover").utf8_string()));
    EXPECT_TRUE(
        atk_tree::Holds(tree, "tree:" + wxGetTranslation("Kinds of data").utf8_string()));
    EXPECT_FALSE(atk_tree::Holds(tree, "push button:Recover")) << "relabelled";
    EXPECT_FALSE(atk_tree::Holds(tree, "tree:Kinds of data")) << "relabelled";
    german.reset();
    std::unique_ptr<wxLocale> english(CreateLocale(58));
    screen_->UpdateLanguage();
}

// Tab goes through every control of the screen and round again, Shift+Tab the other way;
// Back is left out while it cannot be pressed. Enter or Space presses the focused button.
TEST_F(KindKeysTest, TabReachesEveryControlAndEnterOrSpacePressesTheFocusedButton) {
    OpenNotes(4);
    ASSERT_EQ(wxWindow::FindFocus(), screen_->GetTree()) << "the keyboard starts on the kinds";
    const std::vector<wxWindow*> order{screen_->GetTree(),      screen_->GetFilterField(),
                                       Items(),                 screen_->GetCheckAll(),
                                       screen_->GetBackButton(), screen_->GetRecoverButton(),
                                       screen_->GetTree()};
    for (size_t i = 1; i < order.size(); ++i) {
        Key(WXK_TAB);
        EXPECT_EQ(Focused(), order[i]) << "Tab number " << i << ": " << Describe(Focused());
    }
    for (size_t i = order.size() - 1; i-- > 0;) {
        Key(WXK_TAB, wxMOD_SHIFT);
        EXPECT_EQ(Focused(), order[i]) << "Shift+Tab to " << i << ": " << Describe(Focused());
    }
    // Into the items the cursor starts on the first, where Space ticks.
    EXPECT_EQ(screen_->GetCurrentGrid()->GetGridCursorRow(), 0);

    // The messages kind: the filter (of the threads), the thread list, the conversation
    // beside it; the pictures of a thumbnail kind have no filter.
    screen_->GetTree()->SelectItem(screen_->GetKindItem(kKindMessages));
    Pump(30);
    Focus(screen_->GetCheckAll());
    for (wxWindow* previous :
         {static_cast<wxWindow*>(screen_->GetMessageView()), Items(),
          static_cast<wxWindow*>(screen_->GetFilterField()),
          static_cast<wxWindow*>(screen_->GetTree())}) {
        Key(WXK_TAB, wxMOD_SHIFT);
        EXPECT_EQ(Focused(), previous) << Describe(Focused()) << " want " << Describe(previous);
    }
    screen_->GetTree()->SelectItem(screen_->GetKindItem(kKindCameraRoll));
    Pump(30);
    Focus(screen_->GetCheckAll());
    Key(WXK_TAB, wxMOD_SHIFT);
    EXPECT_EQ(Focused(), Items());
    Key(WXK_TAB, wxMOD_SHIFT);
    EXPECT_EQ(Focused(), screen_->GetTree());

    // While Back is disabled Tab passes over it.
    harvest::ItemViewHost* host = screen_;
    host->BeginViewJob();
    Focus(screen_->GetCheckAll());
    Key(WXK_TAB);
    EXPECT_EQ(wxWindow::FindFocus(), screen_->GetRecoverButton());
    host->EndViewJob();

    // Enter on Recover with nothing ticked says so; Space on Back goes back.
    Focus(screen_->GetRecoverButton());
    Key(WXK_RETURN);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0], "No item selected!");
    Focus(screen_->GetBackButton());
    Key(WXK_SPACE);
    EXPECT_EQ(back_.values, (std::vector<intptr_t>{0}));
    EXPECT_FALSE(screen_->IsShown());
}

// Ctrl+A ticks every item the filter shows (and is the field's own select-all while typing
// there); Space ticks the item with the cursor; Ctrl+R writes the ticked items.
TEST_F(KindKeysTest, CtrlATicksTheItemsShownAndCtrlRRecoversThem) {
    OpenBackupNotes(5);
    wxTextCtrl* filter = screen_->GetFilterField();
    Focus(filter);
    wxUIActionSimulator input;
    input.Text("e 3");
    Pump(80);
    ASSERT_EQ(screen_->GetCurrentGrid()->GetNumberRows(), 1);
    Key('A', wxMOD_CONTROL);
    EXPECT_TRUE(Ticked().empty()) << "Ctrl+A in the field selects its text";
    EXPECT_EQ(filter->GetValue(), "e 3");
    Key(WXK_TAB);
    ASSERT_EQ(Focused(), Items());
    Key('A', wxMOD_CONTROL);
    EXPECT_EQ(Ticked(), (std::vector<int32_t>{3})) << "only the note shown";
    EXPECT_TRUE(screen_->GetCheckAll()->GetValue());

    // Every note again; Space on the first row ticks it too.
    filter->Clear();
    Pump(50);
    ASSERT_EQ(screen_->GetCurrentGrid()->GetNumberRows(), 5);
    Focus(Items());
    screen_->GetCurrentGrid()->SetGridCursor(0, 0);
    Key(WXK_SPACE);
    EXPECT_EQ(Ticked(), (std::vector<int32_t>{0, 3}));

    fixture::TempDir out;
    screen_->nextFolder = wxString::FromUTF8(out.Path());
    Key('R', wxMOD_CONTROL);
    EXPECT_EQ(screen_->folderQuestions, 1);
    ASSERT_TRUE(PumpUntil([&] { return screen_->GetBusyCount() == 0; }));
    Pump(50);
    const std::string page = fixture::ReadFile(out.Path() + "Notes/Notes.html");
    ASSERT_FALSE(page.empty());
    for (int i = 0; i < 5; ++i) {
        const std::string title = "Note " + std::to_string(i);
        EXPECT_EQ(page.find(">" + title + "<") != std::string::npos ||
                      page.find("\"" + title + "\"") != std::string::npos,
                  i == 0 || i == 3)
            << title;
    }
}

// Alt+Left and Backspace go back to the list; Backspace typed into the filter or into the
// search across kinds deletes a character instead. Ctrl+F opens the search from anywhere.
TEST_F(KindKeysTest, AltLeftAndBackspaceGoBackButNotWhileTyping) {
    OpenNotes(3);
    Focus(Items());
    Key(WXK_LEFT, wxMOD_ALT);
    EXPECT_EQ(back_.values, (std::vector<intptr_t>{0}));
    EXPECT_FALSE(screen_->IsShown());

    OpenNotes(3);
    wxTextCtrl* filter = screen_->GetFilterField();
    Focus(filter);
    wxUIActionSimulator input;
    input.Text("ab");
    Pump(60);
    Key(WXK_BACK);
    EXPECT_EQ(filter->GetValue(), "a");
    EXPECT_TRUE(screen_->IsShown()) << "Backspace in the field is typing";

    // Ctrl+F from the field opens the search; Backspace there stays in it.
    Key('F', wxMOD_CONTROL);
    ItemSearchDialog* search = screen_->GetSearchDialog();
    ASSERT_TRUE(PumpUntil([&] { return search != nullptr || (search = screen_->GetSearchDialog()); },
                          5));
    ASSERT_TRUE(PumpUntil([&] { return search->IsShown(); }, 5));
    Pump(100);
    input.Text("xy");
    Pump(60);
    Key(WXK_BACK);
    EXPECT_EQ(search->GetField()->GetValue(), "x");
    EXPECT_TRUE(screen_->IsShown()) << "Backspace in the search is typing";
    search->Hide();
    Pump(50);

    Focus(screen_->GetTree());
    Key(WXK_BACK);
    EXPECT_EQ(back_.values, (std::vector<intptr_t>{0, 0}));
    EXPECT_FALSE(screen_->IsShown());
}

struct BackupLineCase {
    const char* name;
    const char* serial;
    const char* date;
    const char* line;
};

// The line above the items names the open backup: its device (or serial number when the
// device has no name) and its backup date.
TEST_F(KindKeysTest, BackupLineNamesTheDeviceAndItsBackupDate) {
    const BackupLineCase cases[] = {
        {"Anna's iPhone", "F2LT0001", "2013-06-01 10:00:00",
         "Anna's iPhone, backed up on 2013-06-01 10:00:00"},
        {"", "F2LT0001", "2013-06-01 10:00:00", "F2LT0001, backed up on 2013-06-01 10:00:00"},
        {"Work iPad", "DMPK0002", "", "Work iPad"},
    };
    for (const BackupLineCase& c : cases) {
        Device device;
        device.deviceName = c.name;
        device.serialNumber = c.serial;
        device.lastBackupDate = c.date;
        for (uint32_t kind = 0; kind < kKindCount; ++kind) {
            device.lists[kind] = std::make_shared<RecordList>();
        }
        screen_->Update(nullptr, reinterpret_cast<intptr_t>(&device));
        Pump(30);
        EXPECT_EQ(screen_->GetBackupLabel()->GetLabel(), c.line);
        EXPECT_TRUE(screen_->GetBackupLabel()->IsShownOnScreen());
        screen_->Update(nullptr, 0);
    }

    // A backup on the disk: the name and the date from its Info.plist, as the list shows it.
    OpenBackupNotes(1);
    const wxString line = screen_->GetBackupLabel()->GetLabel();
    EXPECT_TRUE(line.StartsWith("Test iPhone, backed up on 2013-")) << line;
    EXPECT_EQ(line.AfterFirst(' ').AfterFirst(' ').AfterFirst(' ').AfterFirst(' ').AfterFirst(' '),
              backup_device_->lastBackupDate)
        << line;
    std::unique_ptr<wxLocale> french(CreateLocale(80));
    screen_->UpdateLanguage();
    EXPECT_EQ(screen_->GetBackupLabel()->GetLabel(),
              wxString::Format(wxGetTranslation("%s, backed up on %s"), "Test iPhone",
                               backup_device_->lastBackupDate));
    EXPECT_NE(wxGetTranslation("%s, backed up on %s"), "%s, backed up on %s");
    french.reset();
    std::unique_ptr<wxLocale> english(CreateLocale(58));
    screen_->UpdateLanguage();
}

// A kind with nothing in it says so over its items, in every view; a kind with items and
// the next backup do not.
TEST_F(KindKeysTest, EmptyKindSaysSoInEveryView) {
    OpenNotes(2);
    EXPECT_EQ(screen_->GetEmptyText(), nullptr) << "the notes have items";
    for (uint32_t kind : {kKindContacts, kKindCameraRoll, kKindMessages}) {
        screen_->GetTree()->SelectItem(screen_->GetKindItem(kind));
        Pump(30);
        wxStaticText* empty = screen_->GetEmptyText();
        ASSERT_NE(empty, nullptr) << kind;
        EXPECT_EQ(empty->GetLabel(), "No items of this kind in this backup");
        EXPECT_TRUE(empty->IsShownOnScreen()) << kind;
        wxWindow* cells = screen_->GetCurrentGrid()->GetGridWindow();
        EXPECT_EQ(empty->GetParent(), cells) << kind;
        EXPECT_TRUE(wxRect(cells->GetClientSize()).Contains(empty->GetRect())) << kind;
    }
    screen_->GetTree()->SelectItem(screen_->GetKindItem(kKindNotes));
    Pump(30);
    EXPECT_EQ(screen_->GetEmptyText(), nullptr);
    screen_->GetTree()->SelectItem(screen_->GetKindItem(kKindContacts));
    Pump(30);
    ASSERT_NE(screen_->GetEmptyText(), nullptr);
    wxCommandEvent back(wxEVT_BUTTON, SkRecoveryKindWindow::kBackButtonId);
    screen_->ProcessWindowEvent(back);
    EXPECT_EQ(screen_->GetEmptyText(), nullptr) << "gone with the backup";
}

}  // namespace
