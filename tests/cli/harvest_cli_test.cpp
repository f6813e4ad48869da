// harvest-cli run as a process on the sample backups: list, show and export with their
// output parsed back by real readers (Python's json and csv, python3-vobject,
// python3-icalendar), encrypted backups with their password, and every kind of bad input
// with its exit status and its one line on the standard error.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "backup_builder.h"
#include "domain/python_reader.h"
#include "sample_backup.h"

namespace {

using testing_support::ReadBack;

// What one run of the program gave.
struct CliRun {
    // The -1 stays when the fork or the wait fails or a signal ends the program. No test expects
    // it, so a crash cannot pass for an exit status.
    int status = -1;
    std::string out;
    std::string err;
};

// How a run is made: extra environment, and a file size limit standing in for a full disk.
struct RunOptions {
    // Set after the defaults of RunCli and overwriting them, so an entry can replace LANG or bring
    // HARVEST_PASSWORD back.
    std::vector<std::pair<std::string, std::string>> environment;
    rlim_t fileSizeLimit = 0;  // 0: none
};

// Runs harvest-cli with `arguments` in a session of its own (no terminal), in English unless
// the options say otherwise, with settings of its own; in `workingFolder` when one is given.
CliRun RunCli(const std::vector<std::string>& arguments, const RunOptions& options = {},
              const std::string& workingFolder = std::string()) {
    // One settings folder serves all runs of the test process, so whatever a run saves there is
    // seen by later runs. The capture folder below is new for each call.
    static fixture::TempDir settings;
    fixture::TempDir capture;
    const std::string outPath = capture.Path() + "out";
    const std::string errPath = capture.Path() + "err";
    // Everything up to execv happens in the child, so the changed environment, working folder and
    // size limit never reach the test process or the next run.
    const pid_t child = fork();
    if (child == 0) {
        // A new session has no controlling terminal. Without this the program could still ask for
        // a password on the terminal the tests were started from, and wait there.
        setsid();
        if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) {
            // _exit ends the child without running the exit handlers or flushing the stdio buffers
            // it copied from the test process, which would print test output twice.
            _exit(126);
        }
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Reading the standard input gives end of file at once, so a run cannot wait for typing.
        const int none = open("/dev/null", O_RDONLY);
        dup2(none, 0);
        dup2(out, 1);
        dup2(err, 2);
        // LC_ALL and LC_MESSAGES take precedence over LANG, so they must go for LANG to choose the
        // language. A HARVEST_PASSWORD of the person running the tests would spoil the case that
        // expects no password.
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        unsetenv("HARVEST_PASSWORD");
        setenv("LANG", "C.UTF-8", 1);
        setenv("XDG_CONFIG_HOME", settings.Path().c_str(), 1);
        // The machine's own backups stay out of the tests.
        setenv("XDG_DATA_HOME", (settings.Path() + "no-data").c_str(), 1);
        // This comes after the defaults on purpose: in the other order LANG=de_DE.UTF-8 would be
        // overwritten by C.UTF-8.
        for (const auto& variable : options.environment) {
            setenv(variable.first.c_str(), variable.second.c_str(), 1);
        }
        if (options.fileSizeLimit > 0) {
            signal(SIGXFSZ, SIG_IGN);  // kept across exec: writes then fail with EFBIG
            struct rlimit limit {};
            // The present limits are read first so that the hard limit stays as it is and only the
            // soft one is lowered. The limit counts for each file by itself, and it covers the two
            // capture files as well.
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = options.fileSizeLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv;
        // execv takes pointers to non-const characters but does not change the strings. They
        // belong to `arguments`, which outlives the call.
        argv.push_back(const_cast<char*>(HARVEST_CLI));
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        // execv passes on the current environment, so the setenv and unsetenv calls above take
        // effect in the program.
        execv(HARVEST_CLI, argv.data());
        // Reached only when execv fails; the test then sees status 127, which no case expects.
        _exit(127);
    }
    CliRun run;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    // Read after the wait, when the program has ended and its output is complete.
    run.out = fixture::ReadFile(outPath);
    run.err = fixture::ReadFile(errPath);
    return run;
}

// Splits at line feeds. A line feed at the end opens no further line, but blank lines in between
// count: "a\n\nb\n" gives "a", "" and "b", and an empty text gives no lines. The tests rely on
// this when they expect exactly one line on the standard error.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // Without a further line feed `end` is npos, the count becomes very large, and substr cuts
        // it to the rest of the text.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

// Every file below `folder`, relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // With the error code a folder that does not exist gives an empty list and no exception. The
    // test of the wrong password needs this, as its output folder may never have been made.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!entry.is_directory()) {
            files.push_back(std::filesystem::relative(entry.path(), folder).string());
        }
    }
    // The order of a directory walk is not specified, and one test compares the whole list.
    std::sort(files.begin(), files.end());
    return files;
}

// lstat does not follow links, so a link with no target counts as existing too.
bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The sample backups, written once for all tests.
class HarvestCli : public ::testing::Test {
  protected:
    // Googletest calls this once, before the first test of the suite. The tests share the folder,
    // so none may change anything below Root(); a test that needs a damaged backup works on a
    // copy.
    static void SetUpTestSuite() {
        root_ = new fixture::TempDir;
        counts_ = fixture::WriteSampleBackups(root_->Path());
        // The fourth backup comes after counts_ is filled and is not counted there, which is why
        // the reminders case below gives no number of rows.
        fixture::WriteTodaysPhone(root_->Path());
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    // The path ends with a slash: the tests append folder names to it directly.
    static std::string Root() { return root_->Path(); }
    // Appends --root at the end, behind whatever the case passes. Even the case with no arguments
    // at all therefore hands the program two.
    static CliRun Cli(std::vector<std::string> arguments, const RunOptions& options = {}) {
        arguments.push_back("--root");
        arguments.push_back(Root());
        return RunCli(arguments, options);
    }

    static fixture::TempDir* root_;
    static fixture::SampleCounts counts_;
    // Googletest makes a new fixture object for each test, so each test gets an output folder of
    // its own, unlike the shared root_.
    fixture::TempDir out_;
};

fixture::TempDir* HarvestCli::root_ = nullptr;
fixture::SampleCounts HarvestCli::counts_;

// Python parses the JSON and prints it again, so a text that Python's parser rejects fails here
// even if rapidjson would take it. dumps escapes characters outside ASCII, so the text sent back
// is plain ASCII.
const char kJsonEcho[] = R"(import json, sys
print(json.dumps(json.load(open(sys.argv[1], encoding='utf-8'))))
)";

// A CSV file as {"header": [...], "rows": [[...], ...]}, read the way RFC 4180 files are.
const char kCsvReader[] = R"(import csv, json, sys
raw = open(sys.argv[1], 'rb').read()
assert not raw.startswith(b'\xef\xbb\xbf'), 'byte order mark'
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    records = list(csv.reader(f, strict=True))
print(json.dumps({'header': records[0], 'rows': records[1:]}))
)";

// Gives the name and the phone numbers of each card; a card without a number gives an empty list.
// newline='' keeps the line ends as they are in the file, so the reader judges the real bytes.
const char kVCardReader[] = R"(import json, sys, vobject
text = open(sys.argv[1], encoding='utf-8', newline='').read()
print(json.dumps([{'fn': c.fn.value, 'tel': [t.value for t in c.contents.get('tel', [])]}
                  for c in vobject.readComponents(text)]))
)";

// walk() also visits the calendar itself and nested components, so only events and to-dos are kept
// and the length of the result can be compared with the sample counts. A missing summary or status
// becomes an empty string.
const char kICalendarReader[] = R"(import json, sys, icalendar
calendar = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
items = []
for component in calendar.walk():
    if component.name in ('VEVENT', 'VTODO'):
        items.append({'kind': component.name, 'uid': str(component.get('UID')),
                      'summary': str(component.get('SUMMARY', '')),
                      'status': str(component.get('STATUS', ''))})
print(json.dumps(items))
)";

// Passes on the content of the file and not its name, so the script works on what was read here.
rapidjson::Document ReadFileBack(const char* script, const std::string& path) {
    return ReadBack(script, fixture::ReadFile(path));
}

TEST(HarvestCliProgram, AnswersVersionAndHelpAndLinksNoWindowSystem) {
    const CliRun version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    // The leading space keeps a longer number such as 12.1.17 from matching.
    EXPECT_NE(version.out.find(" 2.1.17"), std::string::npos) << version.out;
    const CliRun help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* part :
         {"list [--json]", "show BACKUP KIND", "export BACKUP", "--password-file"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
    // No GTK, no X: the program runs where there is no display.
    FILE* pipe = popen("ldd '" HARVEST_CLI "' | grep -c -e gtk -e libX11", "r");
    // grep -c prints a line with 0 when nothing matches, so fgets has a line to read in the good
    // case too.
    ASSERT_NE(pipe, nullptr);
    char count[16] = "";
    ASSERT_NE(std::fgets(count, sizeof count, pipe), nullptr);
    pclose(pipe);
    EXPECT_EQ(std::atoi(count), 0);
}

TEST_F(HarvestCli, ListsEveryBackupAsLinesAndAsJson) {
    const CliRun text = Cli({"list"});
    ASSERT_EQ(text.status, 0) << text.err;
    const std::vector<std::string> lines = Lines(text.out);
    ASSERT_EQ(lines.size(), 5u) << text.out;  // the titles and four backups
    EXPECT_NE(lines[1].find("Sam's iPhone"), std::string::npos);
    EXPECT_NE(lines[2].find("yes"), std::string::npos) << "the encrypted iPad";

    const CliRun json = Cli({"list", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const rapidjson::Document list = ReadBack(kJsonEcho, json.out);
    ASSERT_TRUE(list.IsArray());
    ASSERT_EQ(list.Size(), 4u);
    // Folder name to whether the backup is encrypted and which manifest file its layout uses.
    const std::map<std::string, std::pair<bool, std::string>> expected = {
        {"0-sample-iphone", {false, "Manifest.mbdb"}},
        {"1-encrypted-ipad", {true, "Manifest.mbdb"}},
        {"2-unnamed", {false, "Manifest.mbdb"}},
        {"3-phone-of-today", {false, "Manifest.db"}},
    };
    for (const auto& backup : list.GetArray()) {
        const std::string name = backup["folder_name"].GetString();
        // An assertion, because at() below would throw for a name that is not in the table.
        ASSERT_EQ(expected.count(name), 1u) << name;
        EXPECT_EQ(backup["encrypted"].GetBool(), expected.at(name).first) << name;
        EXPECT_EQ(backup["layout"].GetString(), expected.at(name).second) << name;
        EXPECT_EQ(backup["folder"].GetString(), Root() + name + "/");
        // Only the type is checked: an empty string passes, null or a missing value does not.
        EXPECT_TRUE(backup["serial_number"].IsString());
    }
    EXPECT_STREQ(list[0]["device_name"].GetString(), "Sam's iPhone");
    // The backup without a device name still has the key, with an empty string.
    EXPECT_STREQ(list[2]["device_name"].GetString(), "");
}

TEST_F(HarvestCli, ShowsKindsByNameOrNumberOfABackupByFolderSerialOrPath) {
    // One run of show. `rows` is the number of table rows expected, or -1 when it is not checked;
    // `seen` is a text that must stand somewhere in the output.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int rows;
        const char* seen;
    };
    // The rows name a backup by folder name, by serial number and by full path, and a kind by name
    // and by number, where 0 is the call history. The messages row counts messages and not
    // threads.
    const std::vector<Case> cases = {
        {"contacts by name",
         {"show", "0-sample-iphone", "contacts"},
         counts_.contacts,
         "Anna Berg"},
        {"calls by number", {"show", "F2LKX0Q9DTWF", "0"}, counts_.calls, "Phone Number"},
        {"messages, a row per message",
         {"show", "0-sample-iphone", "messages"},
         counts_.messages,
         "Can you send me the address again?"},
        {"camera roll by path",
         {"show", Root() + "0-sample-iphone", "camera-roll"},
         counts_.cameraRoll,
         "IMG_0001.JPG"},
        {"voice memos", {"show", "0-sample-iphone", "voice-memos"}, counts_.voiceMemos, "Duration"},
        {"reminders of today's phone", {"show", "3-phone-of-today", "reminders"}, -1, "Status"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = Cli(c.arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.err.empty()) << run.err;
        const std::vector<std::string> lines = Lines(run.out);
        // A heading, a blank line, the titles and a line per row.
        if (c.rows >= 0) {
            // With 5 rows the output must have 5 + 3 = 8 lines, so a cell that breaks its line
            // would be noticed.
            EXPECT_EQ(lines.size(), static_cast<size_t>(c.rows) + 3) << run.out;
        }
        EXPECT_NE(run.out.find(c.seen), std::string::npos) << run.out;
    }

    // A folder name that is no backup of the root, but a folder where the program starts.
    const CliRun relative = RunCli({"show", "2-unnamed", "sms-attachments"}, {}, Root());
    EXPECT_EQ(relative.status, 0) << relative.err;
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // begins with these words. at(0) throws on empty output where an index would read past the
    // end.
    EXPECT_EQ(Lines(relative.out).at(0).rfind("SMS Attachments: ", 0), 0u) << relative.out;

    const CliRun json = Cli({"show", "0-sample-iphone", "notes", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const rapidjson::Document tree = ReadBack(kJsonEcho, json.out);
    // The top level is an array with one object per note, without the heading of the text form.
    ASSERT_TRUE(tree.IsArray());
    EXPECT_EQ(tree.Size(), static_cast<rapidjson::SizeType>(counts_.notes));
    EXPECT_TRUE(tree[0].IsObject());
}

TEST_F(HarvestCli, ExportsEveryFormatThatOtherProgramsReadBack) {
    SKIP_WITHOUT_PYTHON_MODULE("vobject", "python3-vobject");
    SKIP_WITHOUT_PYTHON_MODULE("icalendar", "python3-icalendar");
    const std::string out = out_.Path() + "all";
    // Five formats are asked for at once although not all suit every kind: vcf is read back for
    // the contacts, ics for the calendar and the reminders.
    const CliRun run =
        Cli({"export", "0-sample-iphone", "--format", "html,csv,json,vcf,ics", "--out", out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << "no terminal, no progress bar: " << run.err;
    EXPECT_NE(run.out.find("Items written to the folder: "), std::string::npos) << run.out;

    const rapidjson::Document cards = ReadFileBack(kVCardReader, out + "/Contacts/Contacts.vcf");
    ASSERT_TRUE(cards.IsArray());
    EXPECT_EQ(cards.Size(), static_cast<rapidjson::SizeType>(counts_.contacts));
    // The first card shows that the order of the contacts is kept, which a count alone would not.
    EXPECT_STREQ(cards[0]["fn"].GetString(), "Anna Berg");

    const rapidjson::Document events =
        ReadFileBack(kICalendarReader, out + "/Calendar/Calendar.ics");
    ASSERT_TRUE(events.IsArray());
    EXPECT_EQ(events.Size(), static_cast<rapidjson::SizeType>(counts_.calendar));
    const rapidjson::Document todos =
        ReadFileBack(kICalendarReader, out + "/Reminders/Reminders.ics");
    ASSERT_TRUE(todos.IsArray());
    EXPECT_EQ(todos.Size(), static_cast<rapidjson::SizeType>(counts_.reminders));
    for (const auto& todo : todos.GetArray()) {
        EXPECT_STREQ(todo["kind"].GetString(), "VTODO");
        // The script turns a missing STATUS into an empty string, so a to-do without one fails
        // here.
        EXPECT_TRUE(std::string(todo["status"].GetString()) == "COMPLETED" ||
                    std::string(todo["status"].GetString()) == "NEEDS-ACTION");
    }

    // Messages: one row per message, each with its thread's name and number.
    const rapidjson::Document messages = ReadFileBack(kCsvReader, out + "/Messages/Messages.csv");
    ASSERT_TRUE(messages.IsObject());
    ASSERT_EQ(messages["header"].Size(), 6u);
    EXPECT_STREQ(messages["header"][0].GetString(), "Name");
    EXPECT_STREQ(messages["header"][1].GetString(), "Phone Number");
    EXPECT_EQ(messages["rows"].Size(), static_cast<rapidjson::SizeType>(counts_.messages));
    for (const auto& row : messages["rows"].GetArray()) {
        // Python's csv reader accepts rows of uneven length, so each row is measured against the
        // six titles.
        ASSERT_EQ(row.Size(), 6u);
        EXPECT_GT(row[1].GetStringLength(), 0u) << "every message names its thread's number";
    }
    EXPECT_STREQ(messages["rows"][0][0].GetString(), "Anna Berg");

    // JSON: the page's rows as objects keyed by the column titles.
    const rapidjson::Document calls =
        ReadFileBack(kJsonEcho, out + "/Call History/Call History.json");
    ASSERT_TRUE(calls.IsArray());
    ASSERT_EQ(calls.Size(), static_cast<rapidjson::SizeType>(counts_.calls));
    for (const char* key : {"Name", "Phone Number", "Type", "Duration"}) {
        EXPECT_TRUE(calls[0].HasMember(key)) << key;
    }
    // The date's title names the time zone the dates are given in.
    bool dated = false;
    // The zone in the title is not fixed by the test, so the keys are searched for the part before
    // it, and one match is enough.
    for (const auto& member : calls[0].GetObject()) {
        dated = dated || std::string(member.name.GetString()).rfind("Date Time (", 0) == 0;
    }
    EXPECT_TRUE(dated) << "a \"Date Time (zone)\" key";
    const rapidjson::Document callsCsv =
        ReadFileBack(kCsvReader, out + "/Call History/Call History.csv");
    // Both formats come from the same rows, so their counts must agree.
    EXPECT_EQ(callsCsv["rows"].Size(), calls.Size());

    // The record and the index name every file of a kind.
    const rapidjson::Document record = ReadFileBack(kJsonEcho, out + "/recovery.json");
    ASSERT_TRUE(record.IsObject());
    // A set, so a file recorded twice counts once and the comparison of sizes further down would
    // fail.
    std::set<std::string> recorded;
    for (const auto& file : record["files"].GetArray()) {
        recorded.insert(file["file"].GetString());
    }
    for (const char* file :
         {"Contacts/Contacts.html", "Contacts/Contacts.vcf", "Contacts/Contacts.csv",
          "Contacts/Contacts.json", "Calendar/Calendar.ics", "Reminders/Reminders.ics"}) {
        EXPECT_EQ(recorded.count(file), 1u) << file;
    }
    // Remembers that the entry for the contacts was found. Without it a record with no such entry
    // would skip the comparison in the loop and pass.
    bool contactFormats = false;
    for (const auto& kind : record["kinds"].GetArray()) {
        if (std::string(kind["kind"].GetString()) == "Contacts") {
            std::vector<std::string> formats;
            for (const auto& file : kind["files"].GetArray()) {
                formats.push_back(file["format"].GetString());
            }
            // Four of the five formats: ics was asked for but does not apply to contacts, so the
            // kind does not list it. The run's own list below still has all five.
            EXPECT_EQ(formats, (std::vector<std::string>{"html", "csv", "json", "vcf"}));
            contactFormats = true;
        }
    }
    EXPECT_TRUE(contactFormats);
    EXPECT_EQ(record["run"]["formats"].Size(), 5u);
    const std::string index = fixture::ReadFile(out + "/index.html");
    // The links are relative to the index, so they still work when the whole folder is moved.
    EXPECT_NE(index.find("href=\"Contacts/Contacts.vcf\""), std::string::npos);
    EXPECT_NE(index.find("href=\"Calendar/Calendar.ics\""), std::string::npos);
    // The 2 stands for index.html and recovery.json, which the record does not list: 20 recorded
    // files mean 22 on disk.
    EXPECT_EQ(FilesBelow(out).size(), recorded.size() + 2) << "every file is in the record";

    // The same backup gives the same UIDs on the next run.
    const std::string again = out_.Path() + "again";
    ASSERT_EQ(
        Cli({"export", "0-sample-iphone", "--kinds", "calendar", "--format", "ics", "--out", again})
            .status,
        0);
    const rapidjson::Document second =
        ReadFileBack(kICalendarReader, again + "/Calendar/Calendar.ics");
    ASSERT_EQ(second.Size(), events.Size());
    // Calendar programs know an event by its UID, so a UID that changed between runs would turn a
    // second import into duplicates. The events are compared by position, so their order must be
    // stable as well.
    for (rapidjson::SizeType i = 0; i < events.Size(); ++i) {
        EXPECT_STREQ(second[i]["uid"].GetString(), events[i]["uid"].GetString());
    }
    // The whole list is compared: with one kind and one format no page and no other kind may
    // appear, but the index and the record are still written.
    EXPECT_EQ(FilesBelow(again),
              (std::vector<std::string>{"Calendar/Calendar.ics", "index.html", "recovery.json"}));
}

TEST_F(HarvestCli, ExportsPagesByDefaultAndMediaAsTheyAre) {
    const std::string out = out_.Path() + "pages";
    // No --format is given here, so the notes and contacts must come as HTML pages alone, while
    // the camera roll is copied file by file.
    const CliRun run =
        Cli({"export", "0-sample-iphone", "--kinds", "notes,contacts,camera-roll", "--out", out});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> expected = {"Contacts/Contacts.html", "Notes/Notes.html", "index.html",
                                         "recovery.json"};
    const std::vector<std::string> files = FilesBelow(out);
    int copies = 0;
    for (const std::string& file : files) {
        if (file.rfind("Camera Roll/", 0) == 0) {
            ++copies;
        }
    }
    EXPECT_EQ(copies, counts_.cameraRoll);
    // Together with the search below this leaves no room for anything else: with 3 pictures there
    // must be 4 + 3 = 7 files.
    EXPECT_EQ(files.size(), expected.size() + static_cast<size_t>(copies));
    for (const std::string& file : expected) {
        EXPECT_TRUE(std::find(files.begin(), files.end(), file) != files.end()) << file;
    }
}

TEST_F(HarvestCli, OpensAnEncryptedBackupWithItsPasswordOnly) {
    const std::string out = out_.Path() + "locked";
    // The braces are, from the outside in, the options, the list of variables and one pair. The
    // size limit keeps its default of 0.
    const RunOptions withVariable{{{"HARVEST_PASSWORD", fixture::kSampleEncryptedPassword}}};
    const CliRun fromVariable = Cli({"export", "1-encrypted-ipad", "--out", out}, withVariable);
    EXPECT_EQ(fromVariable.status, 0) << fromVariable.err;
    EXPECT_TRUE(Exists(out + "/Notes/Notes.html"));

    const std::string passwordFile = out_.Path() + "password.txt";
    // The line feed is what a text editor leaves at the end. The run must succeed, so it may not
    // count as part of the password.
    fixture::WriteFile(passwordFile, std::string(fixture::kSampleEncryptedPassword) + "\n");
    // This run names the backup by its serial number and sets no variable, so the password can
    // come only from the file.
    const CliRun fromFile = Cli({"show", "DMPKQ1ABF182", "notes", "--password-file", passwordFile});
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_NE(fromFile.out.find("Notes: "), std::string::npos) << fromFile.out;

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        RunOptions options;
        int status;
        const char* said;
    };
    fixture::WriteFile(out_.Path() + "wrong.txt", "not-the-password\n");
    // Status 3 means a password that was tried and is wrong; 2 means that no password could be
    // had. The last row depends on RunCli, which takes away the terminal, the standard input and
    // the variable.
    const std::vector<Case> cases = {
        {"wrong password in the variable",
         {"show", "1-encrypted-ipad", "notes"},
         {{{"HARVEST_PASSWORD", "not-the-password"}}},
         3,
         "wrong password"},
        {"wrong password in the file",
         {"export", "1-encrypted-ipad", "--password-file", out_.Path() + "wrong.txt", "--out",
          out_.Path() + "wrong"},
         {},
         3,
         "wrong password"},
        {"a password file that cannot be read",
         {"show", "1-encrypted-ipad", "notes", "--password-file", out_.Path() + "absent.txt"},
         {},
         2,
         "absent.txt"},
        {"a folder as password file",
         {"show", "1-encrypted-ipad", "notes", "--password-file", out_.Path()},
         {},
         2,
         "password file"},
        {"no password and no terminal",
         {"show", "1-encrypted-ipad", "notes"},
         {},
         2,
         "HARVEST_PASSWORD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = Cli(c.arguments, c.options);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.out.empty()) << run.out;
        ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.err.rfind("harvest-cli: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("not-the-password"), std::string::npos) << "no password shown";
    }
    // Holds both when the folder was never made and when it was made but stayed empty.
    EXPECT_TRUE(FilesBelow(out_.Path() + "wrong").empty()) << "nothing written without the key";
}

TEST_F(HarvestCli, TellsBadInputInOneLineWithItsStatus) {
    // An ordinary file that the last two cases use where a folder is needed.
    fixture::WriteFile(out_.Path() + "a-file", "x");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* said;
    };
    const std::string out = out_.Path() + "bad";
    // The missing value is written as "--out=" because Cli appends --root, which could otherwise
    // be taken for the value. Call history has neither cards nor calendar entries, so asking for
    // vcf alone is an error and not an empty export. Bad usage gives 2, a folder that cannot be
    // written gives 1.
    const std::vector<Case> cases = {
        {"unknown option", {"list", "--colour"}, 2, "--colour"},
        {"a password on the command line", {"list", "--password=secret"}, 2, "--password"},
        {"unknown command", {"explode"}, 2, "explode"},
        {"no command", {}, 2, "--help"},
        {"option of another command", {"list", "--out", out}, 2, "--out"},
        {"option without its value", {"export", "0-sample-iphone", "--out="}, 2, "--out"},
        {"export without a folder", {"export", "0-sample-iphone"}, 2, "--out"},
        {"show without a kind", {"show", "0-sample-iphone"}, 2, "KIND"},
        {"backup that does not exist", {"show", "no-such-backup", "notes"}, 2, "no-such-backup"},
        {"folder that holds no backup", {"show", out_.Path(), "notes"}, 2, "not a backup folder"},
        {"kind that does not exist", {"show", "0-sample-iphone", "faxes"}, 2, "faxes"},
        {"kind number out of range", {"show", "0-sample-iphone", "11"}, 2, "\"11\""},
        {"kind that does not exist in a list",
         {"export", "0-sample-iphone", "--kinds", "notes,faxes", "--out", out},
         2,
         "faxes"},
        {"unknown format",
         {"export", "0-sample-iphone", "--format", "pdf", "--out", out},
         2,
         "pdf"},
        {"no format asked applies",
         {"export", "0-sample-iphone", "--kinds", "call-history", "--format", "vcf", "--out", out},
         2,
         "call-history"},
        {"output folder is a file",
         {"export", "0-sample-iphone", "--out", out_.Path() + "a-file"},
         1,
         "a-file"},
        {"output folder below a file",
         {"export", "0-sample-iphone", "--out", out_.Path() + "a-file/sub"},
         1,
         "a-file/sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = Cli(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.out.empty()) << run.out;
        ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.err.rfind("harvest-cli: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("secret"), std::string::npos) << "a value after \"=\" is not shown";
    }
    // Checked once after all cases that name this folder. Even an empty folder would fail.
    EXPECT_FALSE(Exists(out)) << "bad usage writes nothing";
}

TEST_F(HarvestCli, AFullDiskLeavesOnlyWholeFilesAndSaysSo) {
    const std::string out = out_.Path() + "full";
    RunOptions full;
    // 24 * 1024 = 24576 bytes for each file, not for all together. Small files, the index and the
    // record still fit, while a larger one fails in the middle of writing, as on a full disk.
    full.fileSizeLimit = 24 * 1024;
    const CliRun run = Cli({"export", "0-sample-iphone", "--kinds", "camera-roll,contacts",
                            "--format", "html,vcf", "--out", out},
                           full);
    EXPECT_EQ(run.status, 1);
    // One line in all, however many files failed.
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find("no space left"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("Items written to the folder: "), std::string::npos) << "the summary";
    // Every file left is whole: the record lists it with its size, and no temporary file stays.
    const rapidjson::Document record = ReadFileBack(kJsonEcho, out + "/recovery.json");
    ASSERT_TRUE(record.IsObject());
    std::map<std::string, uint64_t> sizes;
    for (const auto& file : record["files"].GetArray()) {
        sizes[file["file"].GetString()] = file["size"].GetUint64();
    }
    // Shows that the limit was really hit; otherwise the loop below would prove nothing about
    // failed writes.
    EXPECT_GT(record["run"]["not_written"].GetInt(), 0);
    for (const std::string& file : FilesBelow(out)) {
        // The index and the record are not listed in the record, so they have no size to compare.
        if (file == "index.html" || file == "recovery.json") {
            continue;
        }
        // Must come before sizes[file], which would add an unknown name with size 0. A temporary
        // file left behind is found by FilesBelow and stops here.
        ASSERT_EQ(sizes.count(file), 1u) << file << " is not in the record";
        EXPECT_EQ(std::filesystem::file_size(out + "/" + file), sizes[file]) << file;
    }
}

TEST_F(HarvestCli, ShowsThatAKindsSourceIsDamaged) {
    // The damage is done to a copy, since the other tests read the shared backup.
    fixture::TempDir copy;
    std::filesystem::copy(Root() + "0-sample-iphone", copy.Path() + "0-sample-iphone",
                          std::filesystem::copy_options::recursive);
    const std::string notes = copy.Path() + "0-sample-iphone/" +
                              fixture::StoredName("HomeDomain", "Library/Notes/notes.sqlite");
    // Half of the file stays, with the SQLite header at its start, so it still looks like a
    // database but lacks pages.
    std::filesystem::resize_file(notes, std::filesystem::file_size(notes) / 2);
    // RunCli and not Cli, which would add the shared root as a second --root.
    const CliRun run = RunCli({"show", "0-sample-iphone", "notes", "--root", copy.Path()});
    // Damage is told in the heading and does not change the exit status.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).at(0).rfind("Notes: ", 0), 0u) << run.out;
    EXPECT_NE(Lines(run.out).at(0).find("(damaged)"), std::string::npos) << run.out;
}

TEST_F(HarvestCli, SpeaksTheLanguageOfTheEnvironment) {
    // The variable replaces the C.UTF-8 that RunCli sets. The exit status must not depend on the
    // language; only the words do.
    const CliRun run = Cli({"show", "0-sample-iphone", "faxes"}, {{{"LANG", "de_DE.UTF-8"}}});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("unbekannte Art"), std::string::npos) << run.err;
    const CliRun table = Cli({"show", "0-sample-iphone", "notes"}, {{{"LANG", "de_DE.UTF-8"}}});
    EXPECT_NE(table.out.find("Notizen"), std::string::npos) << table.out;
}

}  // namespace
