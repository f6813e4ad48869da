// The export: each text kind's page rows and JSON, the page writer, the completion event
// with its count of items not written, and media copies with clashing and hostile names.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/intl.h>
#include <wx/translation.h>

#include "backup_builder.h"
#include "common/events.h"
#include "common/language.h"
#include "common/task_thread.h"
#include "domain/domain_export.h"
#include "test_support.h"

namespace fs = std::filesystem;
using fixture::ReadFile;
using fixture::TempDir;
using fixture::WriteFile;
using testing_support::EventCollector;
using testing_support::MediaBackup;
using testing_support::PumpUntil;
using testing_support::RunHere;
using testing_support::Shared;
using testing_support::WaitForTasks;

namespace {

using harvest::Calendar;
using harvest::CallHistory;
using harvest::Contact;
using harvest::DomainExport;
using harvest::ExportResult;
using harvest::ExportTable;
using harvest::ExportTask;
using harvest::Message;
using harvest::Note;
using harvest::Photo;
using harvest::RecordList;
using harvest::SafariHistory;
using harvest::Sms;
using harvest::VoiceMemos;

// The two markers the page writer has to find: the empty title element, and the empty array in the
// data line followed by a newline and the show call. DataOf cuts at the same text, so a change
// here has to be made there too.
const char kTemplate[] =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title></title></head>\n"
    "<body><script>var data = [];\nshow(data);</script></body></html>\n";

// Literals with Cyrillic text go through FromUTF8 because building a wxString from a plain char
// pointer decodes by the current locale, which would make the results depend on the machine.
wxString W(const char* utf8) {
    return wxString::FromUTF8(utf8);
}

// The JSON of the page's data line.
std::string DataOf(const std::string& page) {
    // The bare template gives "[]". The end marker starts with a real newline, which cannot occur
    // inside the JSON, because line breaks in texts are written there as a backslash and an n.
    const std::string start = "var data = ";
    const size_t from = page.find(start);
    const size_t to = page.find(";\nshow(data)");
    // Without this check the arithmetic below would wrap around on npos and cut out an unrelated
    // piece of the page. The text returned is not JSON, so the comparison in the test fails with a
    // readable message.
    if (from == std::string::npos || to == std::string::npos) {
        return "(no data line)";
    }
    // The start marker is 11 characters long, so the cut begins 11 past its position and ends just
    // before the semicolon.
    return page.substr(from + start.size(), to - from - start.size());
}

// Gives each test a temporary folder with the template in it and an empty output folder beside the
// template. As the template lies outside the output folder, tests can count or list what is in
// there and see only what the export left.
class ExportTest : public testing::Test {
  protected:
    // The names are appended to the folder's path without a separator, so that path has to end
    // with a slash. The output path has none at its end, which is why Page and the tests add one.
    void SetUp() override {
        templatePath_ = folder_.Path() + "template.html";
        WriteFile(templatePath_, kTemplate);
        output_ = folder_.Path() + "out";
        fs::create_directory(output_);
    }

    // Fills the task by hand and sets no column titles, yet the pages are expected to carry the
    // English ones. The route that sets translated titles is NewTask, used by the translation test
    // below. The indices are zero-based positions in the record list, and failures are counted
    // against them.
    ExportTask Task(uint32_t kind, const RecordList& records, std::vector<int32_t> indices) {
        ExportTask task;
        task.records = Shared(records);
        task.outputFolder = W(output_.c_str());
        task.kind = kind;
        task.indices = std::move(indices);
        task.templatePath = templatePath_;
        return task;
    }

    std::string Page(const char* name) { return ReadFile(output_ + "/" + name); }

    TempDir folder_;
    std::string templatePath_;
    std::string output_;
};

// One row of headings comes first, then one row for each chosen call, in the order of the indices.
TEST_F(ExportTest, CallHistoryPage) {
    RecordList calls;
    for (const char* name : {"Ben", "Анна"}) {
        CallHistory* call = calls.AppendNew<CallHistory>();
        call->name = W(name);
        call->address = "5550100";
        call->date = "2013-05-31 11:33:20";
        call->type = "Incoming";
        call->duration = "00:01:15";
    }
    EXPECT_EQ(DomainExport::Export(Task(kKindCallHistory, calls, {0, 1})).failed, 0);
    const std::string page = Page("Call History.html");
    EXPECT_EQ(DataOf(page),
              "[[\"Name\",\"Phone Number\",\"Date Time\",\"Type\",\"Duration\"],"
              "[\"Ben\",\"5550100\",\"2013-05-31 11:33:20\",\"Incoming\",\"00:01:15\"],"
              "[\"Анна\",\"5550100\",\"2013-05-31 11:33:20\",\"Incoming\",\"00:01:15\"]]");
    EXPECT_NE(page.find("<title>Call History</title>"), std::string::npos);
    // Together with the check above, this shows that the title is filled into the existing element
    // and not added as a second one.
    EXPECT_EQ(page.find("<title></title>"), std::string::npos);
}

TEST_F(ExportTest, ContactsTakeOneRowWithEveryValueInItsCell) {
    RecordList contacts;
    // Seven contacts are made but only positions 2 and 6 are exported, so that a mix-up of
    // position and row would show: position 6 is "Person 7", and the others must be absent.
    for (int i = 1; i <= 7; ++i) {
        Contact* contact = contacts.AppendNew<Contact>();
        contact->name = wxString::Format("Person %d", i);
    }
    Contact* third = contacts.Get<Contact>(2);
    third->name = W("Анна Петрова");
    third->organization = "Velmora";
    third->department = "Dept";
    third->note = "n";
    third->birthday = "1990-01-01";
    third->jobTitle = "Chef";
    third->nickName = "Ann";
    third->creationDate = "2013-01-01 00:00:00";
    // The two Mobile values belong in the phone cell, the e-mail and street address in the next
    // one. The street address starts with a digit and must still not count as a phone number.
    // Within a cell the entries keep their order, each as label, colon and value.
    third->properties = {{"Mobile", "5551234"},
                         {"Mobile", "+1 (555) 987-6"},
                         {"Home", "anna@example.org"},
                         {"Work", "1 Main St, Springfield"}};

    EXPECT_EQ(DomainExport::Export(Task(kKindContacts, contacts, {2, 6})).failed, 0);
    // The line breaks between the values of a cell appear as the JSON escape, a backslash and an
    // n. A contact with nothing but a name still gets all ten cells, nine of them empty, so that
    // the columns stay aligned.
    EXPECT_EQ(DataOf(Page("Contacts.html")),
              "[[\"Name\",\"Phone Numbers\",\"E-mail and Addresses\",\"Organization\","
              "\"Department\",\"Job Title\",\"Nick Name\",\"Birthday\",\"Note\",\"Create Date\"],"
              "[\"Анна Петрова\",\"Mobile: 5551234\\nMobile: +1 (555) 987-6\","
              "\"Home: anna@example.org\\nWork: 1 Main St, Springfield\",\"Velmora\",\"Dept\","
              "\"Chef\",\"Ann\",\"1990-01-01\",\"n\",\"2013-01-01 00:00:00\"],"
              "[\"Person 7\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"]]");
}

// In German the address book's own labels on the page are German, written by a worker; a
// label the user made stays, and a value saved without a label shows alone.
TEST_F(ExportTest, ContactLabelsOnThePageSpeakTheInterfaceLanguage) {
    std::unique_ptr<wxLocale> german(
        CreateLocale(89, wxString::FromUTF8(HARVEST_BUILD_DIR) + "/Language"));
    RecordList contacts;
    Contact* anna = contacts.AppendNew<Contact>();
    anna->name = "Anna";
    anna->properties = {{"Mobile", "5551234", harvest::kPropertyPhone},
                        {"HomeFAX", "5551235", harvest::kPropertyPhone},
                        {"TextNow", "5551236", harvest::kPropertyPhone},
                        {"Home", "anna@example.org", harvest::kPropertyEmail},
                        {"", "bare@example.org", harvest::kPropertyEmail},
                        {"HomePage", "http://example.org", harvest::kPropertyUrl}};
    ExportTask task = DomainExport::NewTask(Shared(contacts), W(output_.c_str()), kKindContacts,
                                            {0});
    task.templatePath = templatePath_;
    int failed = -1;
    std::thread worker([&] { failed = DomainExport::Export(task).failed; });
    worker.join();
    german.reset();
    ASSERT_EQ(failed, 0);
    const std::string data = DataOf(Page("Contacts.html"));
    EXPECT_NE(data.find("[\"Anna\",\"Mobil: 5551234\\nFax privat: 5551235\\nTextNow: 5551236\","
                        "\"Privat: anna@example.org\\nbare@example.org\\nHomepage: "
                        "http://example.org\","),
              std::string::npos)
        << data;
}

// A thread is one item of the list but gives one row for each message. The thread's name and
// number are repeated in every row, since the page is a flat table.
TEST_F(ExportTest, MessagesPage) {
    RecordList threads;
    Sms* talk = threads.AppendNew<Sms>();
    talk->phone = "5550100";
    talk->another = "Ben";
    // Type 1 is shown as Sent and type 0 as Received. The rows are expected in the order in which
    // the messages were added.
    for (uint64_t type : {1u, 0u}) {
        auto message = std::make_unique<Message>();
        message->date = type ? "2013-05-31 11:33:20" : "2013-05-31 11:34:00";
        message->text = type ? W("Привет") : W("hi");
        message->type = type;
        talk->messages.push_back(std::move(message));
    }
    // A thread without messages adds no row, and it does not count as failed either.
    Sms* silent = threads.AppendNew<Sms>();
    silent->phone = "5550111";

    EXPECT_EQ(DomainExport::Export(Task(kKindMessages, threads, {0, 1})).failed, 0);
    EXPECT_EQ(DataOf(Page("Messages.html")),
              "[[\"Name\",\"Phone Number\",\"Date Time\",\"Type\",\"Sender\",\"Text\"],"
              "[\"Ben\",\"5550100\",\"2013-05-31 11:33:20\",\"Sent\",\"\",\"Привет\"],"
              "[\"Ben\",\"5550100\",\"2013-05-31 11:34:00\",\"Received\",\"\",\"hi\"]]");
}

TEST_F(ExportTest, NotesEscapeTheirTexts) {
    RecordList notes;
    Note* note = notes.AppendNew<Note>();
    note->createDate = "d";
    note->title = W("Заметка");
    // Holds each character that needs care: quote, backslash, tab, newline, a control character
    // and a closing script tag. The slash in "and/or" stays as it is, and of the tag only the "<"
    // is escaped, which is enough to keep the HTML parser from seeing it.
    note->body = W("say \"hi\"\\ \tnow\nand/or \x01 </script><img src=x onerror=alert(1)>");
    // A note with no texts at all still gives a row, made of three empty cells.
    Note* empty = notes.AppendNew<Note>();
    (void)empty;

    EXPECT_EQ(DomainExport::Export(Task(kKindNotes, notes, {0, 1})).failed, 0);
    const std::string page = Page("Notes.html");
    EXPECT_EQ(DataOf(page),
              "[[\"Date Time\",\"Title\",\"Contents\"],"
              "[\"d\",\"Заметка\",\"say \\\"hi\\\"\\\\ \\tnow\\nand/or \\u0001 "
              "\\u003c/script>\\u003cimg src=x onerror=alert(1)>\"],"
              "[\"\",\"\",\"\"]]");
    // The data stands inside a script element, which the HTML parser ends at the first raw closing
    // tag, even within a string. An unescaped one would turn the rest of the note into live
    // markup.
    EXPECT_EQ(page.find("</script><img"), std::string::npos);
    EXPECT_NE(page.find("<title>Notes</title>"), std::string::npos);
}

// Covers the kinds whose stored values are reworded for display: "bookmark" becomes "Bookmark" and
// "NO" becomes "No". An address keeps its "&" unescaped, because the data is script text and not
// HTML text.
TEST_F(ExportTest, SafariCalendarAndRemindersPages) {
    RecordList safari;
    SafariHistory* item = safari.AppendNew<SafariHistory>();
    item->title = "Example";
    item->type = "bookmark";
    item->url = "https://example.org/a?b=1&c=2";
    // This one list serves both the calendar and the reminders export. The kind in the task alone
    // selects the columns: Reminders shows the status and leaves out the URL, the end date and the
    // all-day value, while Calendar leaves out the status.
    RecordList calendar;
    Calendar* event = calendar.AppendNew<Calendar>();
    event->title = "Dentist";
    event->location = "Main St";
    event->description = "check-up";
    event->url = "u";
    event->startDate = "s";
    event->endDate = "e";
    event->area = "Europe/Berlin";
    event->allDay = "NO";
    event->status = "Completed";

    EXPECT_EQ(DomainExport::Export(Task(kKindSafari, safari, {0})).failed, 0);
    EXPECT_EQ(DomainExport::Export(Task(kKindCalendar, calendar, {0})).failed, 0);
    EXPECT_EQ(DomainExport::Export(Task(kKindReminders, calendar, {0})).failed, 0);
    EXPECT_EQ(DataOf(Page("Safari.html")),
              "[[\"Title\",\"Type\",\"URL\",\"Visit Date\",\"Visit Count\"],"
              "[\"Example\",\"Bookmark\",\"https://example.org/a?b=1&c=2\",\"\",\"\"]]");
    EXPECT_EQ(DataOf(Page("Calendar.html")),
              "[[\"Title\",\"Location\",\"Description\",\"URL\",\"Start Date Time\","
              "\"End Date Time\",\"Area\",\"All Day\"],"
              "[\"Dentist\",\"Main St\",\"check-up\",\"u\",\"s\",\"e\",\"Europe/Berlin\","
              "\"No\"]]");
    EXPECT_EQ(DataOf(Page("Reminders.html")),
              "[[\"Title\",\"Location\",\"Description\",\"Status\",\"Start Date Time\","
              "\"Area\"],[\"Dentist\",\"Main St\",\"check-up\",\"Completed\",\"s\","
              "\"Europe/Berlin\"]]");
    EXPECT_NE(Page("Reminders.html").find("<title>Reminders</title>"), std::string::npos);
}

// Undoes the two replacements in the finished page and compares the result with the template, so
// that any other change to it, even in white space, is noticed.
TEST_F(ExportTest, TemplateOutsideTheMarkersIsCopiedUnchanged) {
    RecordList notes;
    notes.AppendNew<Note>()->title = "t";
    ASSERT_EQ(DomainExport::Export(Task(kKindNotes, notes, {0})).failed, 0);
    std::string page = Page("Notes.html");
    const std::string json = DataOf(page);
    page.replace(page.find(json), json.size(), "[]");
    // The filled title element is 20 characters long: 7 for the opening tag, 5 for "Notes" and 8
    // for the closing tag.
    page.replace(page.find("<title>Notes</title>"), 20, "<title></title>");
    EXPECT_EQ(page, kTemplate);
}

// The data is written into the page as it is made, in pieces of every size around the
// writer's buffer of 1 MiB: the page holds them in order between the template's parts, the
// title filled in also when it comes after the data line, and no temporary file is left.
TEST_F(ExportTest, DataWrittenInPiecesFillsThePageInOrder) {
    const std::string before = "<html><body><script>var data = [];";
    const std::string after = "\nshow(data);</script><title></title></body></html>\n";
    WriteFile(templatePath_, before + after);
    std::string expected;
    const auto data = [&expected](harvest::TextSink& out) {
        for (size_t piece : {size_t{3}, size_t{1} << 20, size_t{1}, (size_t{1} << 20) - 5,
                             size_t{3} << 20, size_t{17}}) {
            const std::string text(piece, static_cast<char>('a' + expected.size() % 26));
            out.Append(text);
            out.Put('|');
            expected += text + "|";
        }
    };
    const std::string path =
        DomainExport::WritePage(templatePath_, output_ + "/Big.html", data, "Big &amp; small");
    ASSERT_EQ(path, output_ + "/Big.html");
    EXPECT_EQ(Page("Big.html"), "<html><body><script>var data = " + expected +
                                    ";\nshow(data);</script><title>Big &amp; small</title>"
                                    "</body></html>\n");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(output_)) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, (std::vector<std::string>{"Big.html"}));
}

// A page already there is never replaced: the second export is written beside it.
TEST_F(ExportTest, SecondExportKeepsThePageAndWritesBesideIt) {
    RecordList notes;
    notes.AppendNew<Note>()->title = "first";
    notes.AppendNew<Note>()->title = "second";
    ASSERT_EQ(DomainExport::Export(Task(kKindNotes, notes, {0})).failed, 0);
    ASSERT_EQ(DomainExport::Export(Task(kKindNotes, notes, {1})).failed, 0);
    EXPECT_EQ(DataOf(Page("Notes.html")),
              "[[\"Date Time\",\"Title\",\"Contents\"],[\"\",\"first\",\"\"]]");
    // The number goes before the extension, so the second page still opens as HTML.
    EXPECT_EQ(DataOf(Page("Notes (2).html")),
              "[[\"Date Time\",\"Title\",\"Contents\"],[\"\",\"second\",\"\"]]");
    // The two entries are the two pages; a temporary file left behind would be a third. The
    // listing also counts files whose names the test does not know.
    EXPECT_EQ(std::distance(fs::directory_iterator(output_), fs::directory_iterator()), 2)
        << "no temporary file is left";
}

// All items of a text kind share one page, so when the page cannot be written, the failed count is
// the number of chosen items and not 1.
TEST_F(ExportTest, PagesThatCannotBeWrittenCountEveryItem) {
    RecordList notes;
    notes.AppendNew<Note>()->title = "kept";
    notes.AppendNew<Note>()->title = "new";
    ASSERT_EQ(DomainExport::Export(Task(kKindNotes, notes, {0})).failed, 0);
    // Kept to show after each failure that the earlier page is still there, byte for byte.
    const std::string earlier = Page("Notes.html");

    ExportTask missingTemplate = Task(kKindNotes, notes, {0, 1});
    missingTemplate.templatePath = folder_.Path() + "missing.html";
    EXPECT_EQ(DomainExport::Export(missingTemplate).failed, 2);
    EXPECT_EQ(Page("Notes.html"), earlier) << "a missing template leaves the page alone";

    // This template has the title marker but no data line. The export must refuse it instead of
    // writing a page without the records.
    WriteFile(folder_.Path() + "plain.html", "<html><title></title></html>");
    ExportTask noDataLine = Task(kKindNotes, notes, {1});
    noDataLine.templatePath = folder_.Path() + "plain.html";
    EXPECT_EQ(DomainExport::Export(noDataLine).failed, 1);
    EXPECT_EQ(Page("Notes.html"), earlier);

    // A missing output folder is an error and is not created on the way; the count of one entry
    // below would notice a new folder too.
    ExportTask noFolder = Task(kKindNotes, notes, {0, 1});
    noFolder.outputFolder = W((output_ + "/missing").c_str());
    EXPECT_EQ(DomainExport::Export(noFolder).failed, 2);

    EXPECT_EQ(std::distance(fs::directory_iterator(output_), fs::directory_iterator()), 1)
        << "failed pages leave no temporary file";

    // A position outside the list is not written; the others are.
    EXPECT_EQ(DomainExport::Export(Task(kKindNotes, notes, {1, 5, -1})).failed, 2);
    EXPECT_EQ(Page("Notes.html"), earlier);
    // The list has two notes, so of the positions 1, 5 and -1 only the first exists. It is
    // written, and the other two make up the failed count of 2.
    EXPECT_EQ(DataOf(Page("Notes (2).html")),
              "[[\"Date Time\",\"Title\",\"Contents\"],[\"\",\"new\",\"\"]]");
}

// Run reports its result as an event to the screen, while Export, used by the other tests, returns
// it. An event has to come for every run, even one with nothing to do or with a failure, or the
// screen would go on waiting.
TEST_F(ExportTest, RunQueuesTheCompletionEventAndWritesNothingForNoItems) {
    RecordList notes;
    notes.AppendNew<Note>();
    EventCollector screen;
    TaskTarget target(&screen);
    // A text kind, a media kind and a number that is no known kind, each with no items: all three
    // must finish with a failed count of 0.
    for (uint32_t kind : {uint32_t{kKindNotes}, uint32_t{kKindPhotos}, uint32_t{42}}) {
        const ExportTask work = Task(kind, notes, {});
        RunHere(target.Weak(), [&](TaskControl& task) { DomainExport::Run(task, work); });
    }
    // The list holds a note and has no backup record set, so there is no voice memo to copy and
    // the one chosen item counts as failed.
    const ExportTask failing = Task(kKindVoiceMemos, notes, {0});
    RunHere(target.Weak(), [&](TaskControl& task) { DomainExport::Run(task, failing); });
    // The events are queued and reach the collector only while the event loop runs, so the test
    // has to pump before it looks at them.
    ASSERT_TRUE(PumpUntil([&] { return screen.events.size() == 4; }));
    // All runs report under the same event id, whatever their kind and outcome; only the payload
    // tells them apart.
    EXPECT_EQ(screen.Ids(), (std::vector<int>{14, 14, 14, 14}));
    std::vector<int> failed;
    for (const auto& event : screen.events) {
        std::shared_ptr<ExportResult> result = TakePayload<ExportResult>(*event);
        ASSERT_NE(result, nullptr);
        failed.push_back(result->failed);
    }
    // The counts come in the order of the runs, so the last one belongs to the voice memo task.
    EXPECT_EQ(failed, (std::vector<int>{0, 0, 0, 1}));
    // With no items not even a page with headings alone is written.
    EXPECT_TRUE(fs::is_empty(output_));
}

TEST(ExportTable, AddRowAndJsonOfAnEmptyTable) {
    ExportTable table;
    EXPECT_EQ(DomainExport::TableToJson(table), "[]");
    // A row without cells is dropped and leaves the table empty, whereas a row with an empty cell,
    // as below, is kept.
    DomainExport::AddRow(table, {});
    EXPECT_TRUE(table.empty());
    DomainExport::AddRow(table, {"a", ""});
    EXPECT_EQ(DomainExport::TableToJson(table), "[[\"a\",\"\"]]");
    DomainExport::AddRow(table, {std::string("n\0ul\x1f\b\f\r", 8)});
    EXPECT_EQ(DomainExport::TableToJson(table), "[[\"a\",\"\"],[\"n\\u0000ul\\u001F\\b\\f\\r\"]]");
}

// A catalog with German titles, compiled by msgfmt into a temporary lookup folder.
class TranslatedTitlesTest : public ExportTest {
  protected:
    // The base SetUp runs first because the tests here also need the template and the output
    // folder. Each later step needs the one before it: the catalog is compiled, its folder is made
    // known to the loader, the language is set, and only then is the catalog loaded.
    void SetUp() override {
        ExportTest::SetUp();
        const std::string catalogs = folder_.Path() + "Language";
        fs::create_directories(catalogs + "/de");
        WriteFile(catalogs + "/de/language.po",
                  "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                  "msgid \"Date Time\"\nmsgstr \"Datum und Zeit\"\n\n"
                  "msgid \"Title\"\nmsgstr \"Titel\"\n\nmsgid \"Contents\"\nmsgstr \"Inhalt\"\n");
        // Calls the msgfmt program through the shell, so it has to be installed where the tests
        // run. The paths are quoted for the shell.
        const std::string command =
            "msgfmt -o '" + catalogs + "/de/language.mo' '" + catalogs + "/de/language.po'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString::FromUTF8(catalogs));
        // Set takes ownership of the object and deletes the one installed before, so it must not
        // be deleted here.
        auto* translations = new wxTranslations;
        wxTranslations::Set(translations);
        translations->SetLanguage("de");
        ASSERT_TRUE(translations->AddCatalog("language"));
    }
    // The translations are global to the process. Without this reset the tests that follow would
    // get German titles where they expect English ones.
    void TearDown() override { wxTranslations::Set(nullptr); }
};

// The titles are looked up once, in NewTask, and travel with the task. Export uses those strings
// and does not ask the global translations, which another thread may replace while the export runs
// on a worker.
TEST_F(TranslatedTitlesTest, TitlesAreTranslatedWhenTheTaskIsMade) {
    RecordList notes;
    notes.AppendNew<Note>()->title = "t";
    ExportTask task = DomainExport::NewTask(Shared(notes), W(output_.c_str()), kKindNotes, {0});
    EXPECT_EQ(task.columnTitles, (std::vector<std::string>{"Datum und Zeit", "Titel", "Inhalt"}));
    // A language change after the task was made does not reach the running export.
    wxTranslations::Set(nullptr);
    // NewTask chooses a template path itself; it is replaced so that DataOf finds the markers it
    // knows.
    task.templatePath = templatePath_;
    ASSERT_EQ(DomainExport::Export(task).failed, 0);
    const std::string page = Page("Notes.html");
    EXPECT_EQ(DataOf(page), "[[\"Datum und Zeit\",\"Titel\",\"Inhalt\"],[\"\",\"t\",\"\"]]");
    EXPECT_NE(page.find("<title>Notes</title>"), std::string::npos) << "the page title stays";
}

// Every catalog laid out in the build tree translates every column title of every page.
TEST(ShippedCatalogs, TranslateEveryColumnTitle) {
    // The build directory macro has to expand to a string literal, since it is joined to the
    // folder name by the compiler. The folder must have been laid out by the build before this
    // test runs.
    const std::string catalogs = HARVEST_BUILD_DIR "/Language";
    ASSERT_TRUE(fs::is_directory(catalogs));
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString::FromUTF8(catalogs));
    int languages = 0;
    for (const auto& entry : fs::directory_iterator(catalogs)) {
        const std::string code = entry.path().filename().string();
        if (code == "en") {
            continue;  // the keys are the English texts
        }
        auto* translations = new wxTranslations;
        // Each round replaces the translations of the previous language, and Set deletes the old
        // object, so no catalog can answer for another.
        wxTranslations::Set(translations);
        translations->SetLanguage(code);
        ASSERT_TRUE(translations->AddCatalog("language")) << code;
        // The kinds are numbered from 0 without gaps up to kKindCount, so a new kind is checked
        // here without a change to the test.
        for (uint32_t kind = 0; kind < kKindCount; ++kind) {
            for (const std::string& title : DomainExport::ColumnTitles(kind)) {
                // GetTranslatedString returns null when the catalog has no entry. The usual lookup
                // function would return the English text instead, and a missing title would go
                // unnoticed.
                EXPECT_NE(translations->GetTranslatedString(title, "language"), nullptr)
                    << code << ": " << title;
            }
        }
        ++languages;
    }
    wxTranslations::Set(nullptr);
    // Guards against a loop that passes because it found few folders or none. English is not
    // counted, and a newly shipped language has to raise this number.
    EXPECT_EQ(languages, 6);
}

// Media copies.
struct NameCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the list.
    const char* name;
    const char* input;
    const char* safe;
};

// Googletest finds this overload by the type's namespace and prints the case's name in messages
// instead of the struct's raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class SafeFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(SafeFileNameTest, StaysInsideItsFolder) {
    EXPECT_EQ(DomainExport::SafeFileName(W(GetParam().input)), GetParam().safe);
}

// Each slash, backslash or control character becomes one underscore, so "../../evil.jpg" turns
// into ".._.._evil.jpg", where the dots are harmless without separators. Names that are empty or
// only "." or ".." become "Untitled". In the control character case the literal is split before
// the "c", which the compiler would otherwise read as a further hex digit.
INSTANTIATE_TEST_SUITE_P(
    Names, SafeFileNameTest,
    testing::Values(NameCase{"plain", "IMG_0001.JPG", "IMG_0001.JPG"},
                    NameCase{"cyrillic", "Запись 1.m4a", "Запись 1.m4a"},
                    NameCase{"parent_path", "../../evil.jpg", ".._.._evil.jpg"},
                    NameCase{"absolute", "/etc/passwd", "_etc_passwd"},
                    NameCase{"backslashes", "..\\..\\x.png", ".._.._x.png"},
                    NameCase{"control_characters",
                             "a\nb\x01\x7f"
                             "c",
                             "a_b__c"},
                    NameCase{"dot", ".", "Untitled"}, NameCase{"dot_dot", "..", "Untitled"},
                    NameCase{"empty", "", "Untitled"},
                    NameCase{"hidden_stays", ".hidden", ".hidden"}),
    [](const testing::TestParamInfo<NameCase>& row) { return row.param.name; });

TEST_F(ExportTest, MediaCopiesNeverReplaceAFile) {
    MediaBackup backup(folder_.Path());
    RecordList photos;
    // Each pair is the wanted file name and the content. The contents all differ, so the checks
    // below can tell which item ended up under which name.
    const std::vector<std::pair<const char*, const char*>> items = {
        {"IMG_1.JPG", "one"},      {"IMG_1.JPG", "two"}, {"IMG_1.JPG", "three"},
        {"../escape.jpg", "four"}, {"", "five"},         {"noext", "six"},
        {"noext", "seven"},        {"kept.png", "eight"}};
    std::vector<std::string> sources;
    for (size_t i = 0; i < items.size(); ++i) {
        sources.push_back(backup.Add("IMG_000" + std::to_string(i) + ".JPG", items[i].second));
        Photo* photo = photos.AppendNew<Photo>();
        photo->fileName = W(items[i].first);
        photo->path = W(sources.back().c_str());
    }
    photos.backup = backup.Record();
    // The only item of the ten that has to fail: its path lies in the backup folder, but no file
    // is there.
    Photo* missing = photos.AppendNew<Photo>();
    missing->fileName = "missing.jpg";
    missing->path = W((photos.backup->folderPath + std::string("nothing")).c_str());
    WriteFile(output_ + "/kept.png", "the user's own file");
    // A link named like a copy must not lead the copy out of the folder.
    const std::string outside = folder_.Path() + "outside.txt";
    WriteFile(outside, "outside");
    // The link leads to a file outside the output folder. Opening the name for writing in the
    // ordinary way would follow it and overwrite that file.
    ASSERT_EQ(symlink(outside.c_str(), (output_ + "/link.jpg").c_str()), 0);
    Photo* linked = photos.AppendNew<Photo>();
    linked->fileName = "link.jpg";
    // Shares its stored file with the first photo, so its copy is expected to read "one".
    linked->path = W(sources[0].c_str());

    std::vector<int32_t> all;
    for (size_t i = 0; i < photos.Size(); ++i) {
        all.push_back(static_cast<int32_t>(i));
    }
    EXPECT_EQ(DomainExport::Export(Task(kKindCameraRoll, photos, all)).failed, 1);

    EXPECT_EQ(Page("IMG_1.JPG"), "one");
    EXPECT_EQ(Page("IMG_1 (2).JPG"), "two");
    EXPECT_EQ(Page("IMG_1 (3).JPG"), "three");
    EXPECT_EQ(Page(".._escape.jpg"), "four");
    EXPECT_EQ(Page("Untitled"), "five");
    EXPECT_EQ(Page("noext"), "six");
    // Without an extension the number goes at the very end.
    EXPECT_EQ(Page("noext (2)"), "seven");
    EXPECT_EQ(Page("kept.png"), "the user's own file");
    EXPECT_EQ(Page("kept (2).png"), "eight");
    EXPECT_EQ(Page("link (2).jpg"), "one");
    EXPECT_EQ(ReadFile(outside), "outside");
    EXPECT_FALSE(fs::exists(folder_.Path() + "escape.jpg"));
    // Nothing but the output folder and what the test made beside it.
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(folder_.Path())) {
        top.push_back(entry.path().filename().string());
    }
    // A directory listing comes in no defined order, so it is sorted before the comparison.
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"home", "out", "outside.txt", "template.html"}));
}

TEST_F(ExportTest, VoiceMemosAreCopiedUnderTheirNames) {
    MediaBackup backup(folder_.Path());
    const std::string source = backup.Add("memo.m4a", "m4a bytes");
    RecordList memos;
    memos.backup = backup.Record();
    VoiceMemos* memo = memos.AppendNew<VoiceMemos>();
    memo->name = W("Запись 1.m4a");
    memo->path = W(source.c_str());
    // Has a name but no path. It counts as the one failure, and no empty file may appear under its
    // name.
    VoiceMemos* fileless = memos.AppendNew<VoiceMemos>();
    fileless->name = "Lost.m4a";  // a memo whose file the backup does not hold
    EXPECT_EQ(DomainExport::Export(Task(kKindVoiceMemos, memos, {0, 1})).failed, 1);
    EXPECT_EQ(Page("Запись 1.m4a"), "m4a bytes");
    EXPECT_FALSE(fs::exists(output_ + "/Lost.m4a"));
}

// A copy of several pieces, from a plain and from an encrypted backup: the same bytes, an
// existing file kept, a missing file copying nothing. A locked encrypted backup copies
// nothing and leaves no file.
TEST_F(ExportTest, CopyIntoFolderCopiesEveryBlockAndKeepsAnExistingFile) {
    // The five bytes beyond 3 MB keep the length off any round block size, so the last piece is a
    // short one. The letters set every 4099 bytes (a at 0, r at 4099, i at 8198) fall at shifting
    // places within the blocks, so that a lost, repeated or swapped block changes the content.
    std::string big(3 * 1024 * 1024 + 5, 'x');
    for (size_t i = 0; i < big.size(); i += 4099) {
        big[i] = static_cast<char>('a' + i % 26);
    }
    // An empty password makes a plain backup, any other an encrypted one; the expectations are the
    // same for both.
    for (const char* password : {"", "secret"}) {
        SCOPED_TRACE(*password == 0 ? "plain" : "encrypted");
        TempDir folder;
        const std::string out = folder.Path() + "out";
        fs::create_directory(out);
        MediaBackup backup(folder.Path(), password);
        const std::string source = backup.Add("IMG_0001.MOV", big);
        BackupRecord* record = backup.Record();
        ASSERT_NE(record, nullptr);
        // The return value is the full path of the copy under the name it really got, or an empty
        // string when nothing was copied. Callers have to use it, as the name may have received a
        // number.
        EXPECT_EQ(DomainExport::CopyIntoFolder(record, source, out, "copy"), out + "/copy");
        EXPECT_EQ(ReadFile(out + "/copy"), big);
        WriteFile(out + "/other", "other");
        EXPECT_EQ(DomainExport::CopyIntoFolder(record, source, out, "other"), out + "/other (2)");
        EXPECT_EQ(ReadFile(out + "/other"), "other");
        EXPECT_EQ(ReadFile(out + "/other (2)"), big);
        EXPECT_EQ(DomainExport::CopyIntoFolder(record, record->folderPath + std::string("none"),
                                               out, "none"),
                  "");
        // A failed copy must not leave an empty file behind, and the next call reuses the name to
        // show the same for a null record.
        EXPECT_FALSE(fs::exists(out + "/none"));
        EXPECT_EQ(DomainExport::CopyIntoFolder(nullptr, source, out, "none"), "");
        EXPECT_FALSE(fs::exists(out + "/none"));
    }

    TempDir folder;
    MediaBackup locked(folder.Path(), "secret");
    const std::string source = locked.Add("IMG_0002.JPG", "picture");
    // Passing false leaves the encrypted backup locked: there is a record, but its files cannot be
    // decrypted. Copying the encrypted bytes as they are would be wrong, so nothing may be
    // written.
    BackupRecord* still = locked.Record(false);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(DomainExport::CopyIntoFolder(still, source, output_, "locked.jpg"), "");
    EXPECT_FALSE(fs::exists(output_ + "/locked.jpg"));
}

TEST_F(ExportTest, MediaCopiesReadOnlyRegularFilesInsideTheBackup) {
    MediaBackup backup(folder_.Path());
    // The first name is the one the file is stored under in the backup, the second the one it is
    // exported under.
    const std::vector<std::pair<const char*, const char*>> items = {{"fifo", "FIFO.MOV"},
                                                                    {"passwd", "IMG_0001.JPG"},
                                                                    {"zero", "IMG_0002.JPG"},
                                                                    {"photo", "IMG_0003.JPG"}};
    std::vector<std::string> stored;
    for (const auto& item : items) {
        stored.push_back(backup.Add(
            item.first, item.first == std::string("photo") ? "photo bytes" : "replaced below"));
    }
    RecordList photos;
    photos.backup = backup.Record();
    // The stored file has to go first, because mkfifo and symlink fail when the path already
    // exists.
    ASSERT_EQ(unlink(stored[0].c_str()), 0);
    // Opening a FIFO for reading waits until someone opens it for writing. A copier that did so
    // without checking would hang here for good.
    ASSERT_EQ(mkfifo(stored[0].c_str(), 0600), 0);
    ASSERT_EQ(unlink(stored[1].c_str()), 0);
    ASSERT_EQ(symlink("/etc/passwd", stored[1].c_str()), 0);
    ASSERT_EQ(unlink(stored[2].c_str()), 0);
    // Reading this device never comes to an end, so a copier that followed the link would write
    // until the disk is full.
    ASSERT_EQ(symlink("/dev/zero", stored[2].c_str()), 0);
    for (size_t i = 0; i < items.size(); ++i) {
        Photo* photo = photos.AppendNew<Photo>();
        photo->path = W(stored[i].c_str());
        photo->fileName = W(items[i].second);
    }
    // A regular, readable file, but its path lies outside the backup folder, and that alone must
    // be reason enough to refuse it.
    Photo* outside = photos.AppendNew<Photo>();
    outside->path = "/etc/passwd";
    outside->fileName = "IMG_0004.JPG";
    // Of the five items only the photo is copied. The other four are counted one by one and do not
    // stop the export.
    EXPECT_EQ(DomainExport::Export(Task(kKindCameraRoll, photos, {0, 1, 2, 3, 4})).failed, 4);
    EXPECT_EQ(Page("IMG_0003.JPG"), "photo bytes");
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(output_)) {
        written.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(written, (std::vector<std::string>{"IMG_0003.JPG"}));
}

// A name longer than the file system takes is shortened, keeping its extension and
// whole UTF-8 characters; its numbered twin fits too.
TEST_F(ExportTest, LongNamesAreShortenedToFitKeepingTheExtension) {
    MediaBackup backup(folder_.Path());
    const std::string source = backup.Add("IMG_0001.JPG", "bytes");
    BackupRecord* record = backup.Record();
    std::string longName;
    // Fills the name up to 296 bytes with characters of more than one byte, so that a cut at a
    // fixed byte count could fall inside one. The extension brings it to 300.
    while (longName.size() < 296) {
        longName += "Ã©";  // é, two bytes
    }
    longName += ".JPG";
    ASSERT_EQ(longName.size(), 300u);
    // The second round finds the shortened name taken. Its number needs four more bytes, so the
    // stem has to be cut further to stay within the limit.
    for (int copy = 0; copy < 2; ++copy) {
        const std::string path =
            DomainExport::CopyIntoFolder(record, source, output_, W(longName.c_str()));
        ASSERT_FALSE(path.empty()) << "copy " << copy;
        const std::string name = fs::path(path).filename().string();
        // Common Linux file systems limit a name to 255 bytes, not characters.
        EXPECT_LE(name.size(), 255u);
        EXPECT_EQ(name.substr(name.size() - (copy == 0 ? 4 : 8)), copy == 0 ? ".JPG" : " (2).JPG")
            << name;
        // FromUTF8 gives an empty string for malformed input, so a length above zero shows that no
        // character was cut in half.
        EXPECT_TRUE(wxString::FromUTF8(name).length() > 0) << "valid UTF-8";
        EXPECT_EQ(ReadFile(path), "bytes");
    }
}

// A Notes.html in the chosen folder that is a link elsewhere is neither followed nor
// replaced: the page is written beside it and the linked file stays as it was.
TEST_F(ExportTest, APageNeverWritesThroughALink) {
    const std::string elsewhere = folder_.Path() + "elsewhere.txt";
    WriteFile(elsewhere, "the user's file");
    ASSERT_EQ(symlink(elsewhere.c_str(), (output_ + "/Notes.html").c_str()), 0);
    // The target of this link does not exist, so a check that follows links would take the name
    // for free, and writing to it would create the target. The link itself has to count as taken,
    // which leaves "Notes (3).html" as the first free name.
    ASSERT_EQ(symlink((folder_.Path() + "dangling").c_str(), (output_ + "/Notes (2).html").c_str()),
              0);
    RecordList notes;
    notes.AppendNew<Note>()->title = "note";
    EXPECT_EQ(DomainExport::Export(Task(kKindNotes, notes, {0})).failed, 0);
    EXPECT_EQ(ReadFile(elsewhere), "the user's file");
    EXPECT_FALSE(fs::exists(folder_.Path() + "dangling"));
    // The link must still be a link: renaming a finished page over it would leave its target alone
    // but destroy the user's link.
    EXPECT_TRUE(fs::is_symlink(output_ + "/Notes.html"));
    EXPECT_EQ(DataOf(Page("Notes (3).html")),
              "[[\"Date Time\",\"Title\",\"Contents\"],[\"\",\"note\",\"\"]]");
}

// A disk that fills while the page is written (a file size limit stands in for it) leaves
// the earlier page whole, no temporary file behind, and counts every item as failed.
TEST_F(ExportTest, AFullDiskLeavesTheEarlierPageAndNoTemporaryFile) {
    RecordList notes;
    notes.AppendNew<Note>()->title = "earlier";
    ASSERT_EQ(DomainExport::Export(Task(kKindNotes, notes, {0})).failed, 0);
    const std::string earlier = Page("Notes.html");
    // A body of 1 MB makes the page far larger than the limit of 64 KB set below, so the write is
    // bound to fail partway.
    notes.AppendNew<Note>()->body = W(std::string(1 << 20, 'x').c_str());

    struct rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write fails with an error instead, as it does on a full disk.
    void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ExportResult result = DomainExport::Export(Task(kKindNotes, notes, {0, 1}));
    // The limit holds for the whole process, so it is lifted before any check runs and writes
    // output of its own.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(result.failed, 2);
    EXPECT_EQ(Page("Notes.html"), earlier);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(output_)) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, (std::vector<std::string>{"Notes.html"}));
}

// A recovery cancelled while it copies (the screen went away) removes the copy it was
// writing and tries no later item, so that no partial file passes for a whole one. The
// stored file is a sparse file of 2 GB, so that the copy is still running when the screen
// goes (a FIFO in its place would be refused: only regular files are copied).
TEST_F(ExportTest, CancelledCopyLeavesNoPartialFile) {
    MediaBackup backup(folder_.Path());
    const std::string big = backup.Add("IMG_0001.MOV", "");
    const std::string later = backup.Add("IMG_0002.JPG", "later");
    RecordList photos;
    photos.backup = backup.Record();
    // Extends the file without storing any data, so it takes hardly any disk space. The type off_t
    // is needed because 2 GB is 2147483648, one more than a 32-bit int can hold.
    ASSERT_EQ(truncate(big.c_str(), off_t{2} * 1024 * 1024 * 1024), 0);
    for (const std::string& path : {big, later}) {
        Photo* photo = photos.AppendNew<Photo>();
        photo->fileName = W(path == big ? "big.mov" : "later.jpg");
        photo->path = W(path.c_str());
    }
    EventCollector screen;
    // Held by pointer so that the test can destroy it while the worker is still copying.
    auto target = std::make_unique<TaskTarget>(&screen);
    const ExportTask work = Task(kKindCameraRoll, photos, {0, 1});
    // The task is captured by value, so the worker has its own copy and does not depend on the
    // local variable.
    StartTask(target->Weak(), [work](TaskControl& task) { DomainExport::Run(task, work); });

    const std::string copy = output_ + "/big.mov";
    ASSERT_TRUE(PumpUntil([&] {
        std::error_code error;
        // On an error, such as the file not being there yet, file_size returns the largest
        // possible number, which would pass the comparison. The error has to be checked as well.
        return fs::file_size(copy, error) >= 64 * 1024 && !error;
    })) << "the copy has started";

    target.reset();  // the screen goes
    // The files may only be looked at once the worker has ended, since until then it may still be
    // writing or removing the copy.
    ASSERT_TRUE(WaitForTasks()) << "the worker ends";
    // The condition never holds, so this just runs the event loop for a short while. An event
    // wrongly queued would be delivered now and caught by the last check.
    PumpUntil([] { return false; }, 0.05);
    // The copy grows under its final name, as the wait above shows, so a part left behind would
    // look like a finished file.
    EXPECT_FALSE(fs::exists(copy)) << "the partial copy is removed";
    EXPECT_FALSE(fs::exists(output_ + "/later.jpg")) << "no later item is tried";
    EXPECT_TRUE(screen.events.empty()) << "no result reaches a screen that is gone";
}

}  // namespace
