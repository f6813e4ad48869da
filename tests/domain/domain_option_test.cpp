// The options file and the update check, the latter against a small HTTP server that the
// test runs on 127.0.0.1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <wx/url.h>

#include "common/paths.h"
#include "backup_builder.h"
#include "common/events.h"
#include "common/task_thread.h"
#include "domain/domain_option.h"
#include "http_test_server.h"
#include "test_support.h"

using fixture::TempDir;
using http_test::HttpServer;
using http_test::SilentServer;
using testing_support::PumpUntil;

namespace {

std::string Ok(const std::string& body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Collects the EVT_UPDATE_RESULT events queued to it.
class UpdateReceiver : public wxEvtHandler {
  public:
    UpdateReceiver() {
        Bind(EVT_UPDATE_RESULT, [this](wxCommandEvent& event) {
            ids.push_back(event.GetId());
            results.push_back(event.GetString().ToStdString(wxConvUTF8));
        });
    }
    std::vector<int> ids;
    std::vector<std::string> results;
    TaskTarget target{this};
};

// An options file whose fifth value is `base`.
std::string WriteOptions(const TempDir& folder, const std::string& base) {
    const std::string path = folder.Path() + "option.cfg";
    fixture::WriteFile(path, "<option><address><a>help</a><b/><c>support</c><d/><e>" + base +
                                 "</e><f>home</f><g/></address></option>");
    return path;
}

TEST(DomainOptionFile, SevenValuesByPosition) {
    TempDir folder;
    const std::string path = folder.Path() + "option.cfg";
    fixture::WriteFile(path,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n <list>\n"
                       "  <v1>A</v1>\n  <v2>B</v2>\n  <v3>C</v3>\n  <v4>D</v4>\n"
                       "  <v5>E</v5>\n  <v6>F</v6>\n  <v7>G</v7>\n </list>\n</r>\n");
    DomainOption option(wxString::FromUTF8(path));
    EXPECT_TRUE(option.Load());
    EXPECT_EQ(option.GetHelpPage(), "A");
    EXPECT_EQ(option.GetSupportPage(), "C");
    EXPECT_EQ(option.GetUpdateAddress(), "E-update.xml");
    EXPECT_EQ(option.GetHomePage(), "F");
}

TEST(DomainOptionFile, FourValuesLoadWhatIsThere) {
    TempDir folder;
    const std::string path = folder.Path() + "option.cfg";
    fixture::WriteFile(path, "<r><list><a>A</a><b>B</b><c>C</c><d>D</d></list></r>");
    DomainOption option(wxString::FromUTF8(path));
    EXPECT_FALSE(option.Load());
    EXPECT_EQ(option.GetHelpPage(), "A");
    EXPECT_EQ(option.GetSupportPage(), "C");
    EXPECT_TRUE(option.GetUpdateAddress().empty());
    EXPECT_TRUE(option.GetHomePage().empty());
}

TEST(DomainOptionFile, MissingOrDamagedFileLeavesEverythingEmpty) {
    TempDir folder;
    const std::string damaged = folder.Path() + "damaged.cfg";
    fixture::WriteFile(damaged, "<r><list><a>A</a></list>");
    for (const std::string& path : {folder.Path() + "missing.cfg", damaged}) {
        DomainOption option(wxString::FromUTF8(path));
        EXPECT_FALSE(option.Open()) << path;
        EXPECT_FALSE(option.Load()) << path;
        EXPECT_TRUE(option.GetHelpPage().empty());
        EXPECT_TRUE(option.GetUpdateAddress().empty());
    }
}

TEST(DomainOptionFile, ShippedFileHoldsSevenAddresses) {
    DomainOption option(HARVEST_SOURCE_DIR "/data/option.cfg");
    ASSERT_TRUE(option.Load());
    for (const wxString& address :
         {option.GetHelpPage(), option.GetSupportPage(), option.GetHomePage()}) {
        EXPECT_TRUE(address.StartsWith("https://")) << address;
    }
    // The update check speaks plain HTTP only.
    EXPECT_TRUE(option.GetUpdateAddress().StartsWith("http://")) << option.GetUpdateAddress();
    EXPECT_TRUE(option.GetUpdateAddress().EndsWith("-update.xml"));
    wxURL update(option.GetUpdateAddress());
    EXPECT_EQ(update.GetError(), wxURL_NOERR) << option.GetUpdateAddress();
}

struct UpdateCase {
    const char* name;
    std::string response;
    std::string expected;
};

void PrintTo(const UpdateCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kTitle = "Velmora Backup Harvest";

class UpdateCheckTest : public testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateCheckTest, ReportsTheVersionFromTheServer) {
    HttpServer server(GetParam().response);
    TempDir folder;
    DomainOption option(wxString::FromUTF8(WriteOptions(folder, server.Url("/update/harvest"))));
    ASSERT_TRUE(option.Load());
    UpdateReceiver frame;
    option.CheckForUpdate(frame.target.Weak());
    ASSERT_TRUE(PumpUntil([&] { return frame.results.size() == 1; }));
    EXPECT_EQ(frame.results[0], GetParam().expected);
    EXPECT_EQ(frame.ids[0], 0);
    ASSERT_EQ(server.RequestLines().size(), 1u);
    EXPECT_EQ(server.RequestLines()[0].rfind("GET /update/harvest-update.xml ", 0), 0u)
        << server.RequestLines()[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateCheckTest,
    testing::Values(
        UpdateCase{"last_of_two_entries",
                   Ok("<products><product name=\"" + kTitle +
                      "\" version=\"2.1.18\"/><product name=\"Other\" version=\"9.9\"/>"
                      "<product name=\"" +
                      kTitle + "\" version=\"2.1.20\"/></products>"),
                   "2.1.20"},
        UpdateCase{"attribute_names_ignored",
                   Ok("<x><y p=\"1\" q=\"" + kTitle + "\" r=\"3.0.0\" s=\"4\"/></x>"), "3.0.0"},
        UpdateCase{"title_as_last_attribute", Ok("<x><y v=\"3.0.0\" t=\"" + kTitle + "\"/></x>"),
                   ""},
        UpdateCase{"other_letter_case", Ok("<x><y t=\"velmora backup harvest\" v=\"3.0.0\"/></x>"),
                   ""},
        UpdateCase{"malformed_xml", Ok("<x><y t=\"" + kTitle + "\" v=\"3.0.0\"></x>"), ""},
        UpdateCase{"not_found",
                   "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", ""}),
    [](const testing::TestParamInfo<UpdateCase>& row) { return row.param.name; });

TEST(UpdateCheck, UnreachableServerReportsAnEmptyVersion) {
    std::string url;
    {
        HttpServer closed(Ok(""));
        url = closed.Url("/update/harvest");
    }  // the port is closed again
    TempDir folder;
    DomainOption option(wxString::FromUTF8(WriteOptions(folder, url)));
    ASSERT_TRUE(option.Load());
    UpdateReceiver frame;
    option.CheckForUpdate(frame.target.Weak());
    ASSERT_TRUE(PumpUntil([&] { return frame.results.size() == 1; }));
    EXPECT_EQ(frame.results[0], "");
}

TEST(UpdateCheck, ServerThatNeverAnswersFailsAtTheTimeLimit) {
    SilentServer server;
    TempDir folder;
    DomainOption option(wxString::FromUTF8(WriteOptions(folder, server.Url("/update/harvest"))));
    ASSERT_TRUE(option.Load());
    UpdateReceiver frame;
    UpdateLimits limits;
    limits.total = std::chrono::milliseconds(300);
    TaskHandle check = option.CheckForUpdate(frame.target.Weak(), limits);
    ASSERT_TRUE(PumpUntil([&] { return frame.results.size() == 1; }));
    EXPECT_EQ(frame.results[0], "") << "a check that reached its limit failed";
    EXPECT_EQ(server.accepted, 1);
    EXPECT_TRUE(TaskRegistry::Program().WaitAll(std::chrono::seconds(20)));
}

TEST(UpdateCheck, CancelledCheckEndsAndSendsNothing) {
    SilentServer server;
    TempDir folder;
    DomainOption option(wxString::FromUTF8(WriteOptions(folder, server.Url("/update/harvest"))));
    ASSERT_TRUE(option.Load());
    UpdateReceiver frame;
    TaskHandle check = option.CheckForUpdate(frame.target.Weak());  // limits of 10 s and 10 s
    ASSERT_TRUE(PumpUntil([&] { return server.accepted == 1; }));
    EXPECT_TRUE(check.IsRunning());
    check.Cancel();
    EXPECT_TRUE(TaskRegistry::Program().WaitAll(std::chrono::seconds(5)))
        << "a cancel is seen while the check waits for the answer";
    EXPECT_FALSE(PumpUntil([&] { return !frame.results.empty(); }, 0.2));
}

// While a check runs, another request starts nothing (the server sees one connection);
// once it has ended, the next request checks again.
TEST(UpdateCheck, OneCheckAtATime) {
    SilentServer server;
    TempDir folder;
    DomainOption option(wxString::FromUTF8(WriteOptions(folder, server.Url("/update/harvest"))));
    ASSERT_TRUE(option.Load());
    UpdateReceiver frame;
    TaskHandle first = option.CheckForUpdate(frame.target.Weak());
    ASSERT_TRUE(PumpUntil([&] { return server.accepted == 1; }));
    for (int i = 0; i < 3; ++i) {
        TaskHandle again = option.CheckForUpdate(frame.target.Weak());
        EXPECT_TRUE(again.IsRunning()) << "the running check's handle";
    }
    EXPECT_EQ(TaskRegistry::Program().RunningCount(), 1u);
    PumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(server.accepted, 1);
    first.Cancel();
    ASSERT_TRUE(TaskRegistry::Program().WaitAll(std::chrono::seconds(5)));
    TaskHandle next = option.CheckForUpdate(frame.target.Weak());
    ASSERT_TRUE(PumpUntil([&] { return server.accepted == 2; })) << "a new check once it ended";
    next.Cancel();
    EXPECT_TRUE(TaskRegistry::Program().WaitAll(std::chrono::seconds(5)));
}

// An answer larger than 64 KB (a server that streams without end) fails with the default
// limits, without reading on.
TEST(UpdateCheck, DefaultLimitsRefuseMoreThan64KB) {
    EXPECT_EQ(UpdateLimits().maxBytes, 64u * 1024);
    EXPECT_EQ(UpdateLimits().total, std::chrono::seconds(10));
    // The server's writes meet a closed connection once the check has given up.
    void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
    {
        HttpServer huge(Ok(std::string(200 * 1024, 'x')));
        EXPECT_EQ(DomainOption::FetchHttp(huge.Url("/a"), UpdateLimits()), "");
    }
    std::signal(SIGPIPE, previous);
    const std::string fits(60 * 1024, 'y');
    HttpServer large(Ok(fits));
    EXPECT_EQ(DomainOption::FetchHttp(large.Url("/a"), UpdateLimits()), fits);
}

TEST(UpdateCheck, OversizedOrChunkedAnswers) {
    const std::string big(2000, 'x');
    HttpServer oversized(Ok(big));
    UpdateLimits small;
    small.maxBytes = 1000;
    EXPECT_EQ(DomainOption::FetchHttp(oversized.Url("/a"), small), "") << "more than the limit";
    EXPECT_EQ(DomainOption::FetchHttp(oversized.Url("/a"), UpdateLimits()), big);

    HttpServer chunked(
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n<a/>\r\n3\r\n<b>\r\n0\r\n\r\n");
    EXPECT_EQ(DomainOption::FetchHttp(chunked.Url("/c?x=1"), UpdateLimits()), "<a/><b>");
    EXPECT_EQ(chunked.RequestLines().at(0).rfind("GET /c?x=1 HTTP/1.0", 0), 0u);
    EXPECT_EQ(DomainOption::FetchHttp("https://127.0.0.1/", UpdateLimits()), "")
        << "plain HTTP only";
}

TEST(UpdateCheck, AddressThatIsNoUrlSendsNothing) {
    TempDir folder;
    DomainOption empty(wxString::FromUTF8(folder.Path() + "missing.cfg"));
    empty.Load();
    UpdateReceiver frame;
    EXPECT_FALSE(empty.CheckForUpdate(frame.target.Weak()).IsRunning());
    DomainOption malformed(wxString::FromUTF8(WriteOptions(folder, "::not a url")));
    ASSERT_TRUE(malformed.Load());
    EXPECT_FALSE(malformed.CheckForUpdate(frame.target.Weak()).IsRunning());
    EXPECT_FALSE(PumpUntil([&] { return !frame.results.empty(); }, 0.2));
}

TEST(UpdateCheck, ReadLatestVersionOfAStream) {
    const std::string xml =
        "<p><e a=\"" + GetApplicationTitle().ToStdString() + "\" b=\"2.1.18\"/></p>";
    wxMemoryInputStream stream(xml.data(), xml.size());
    EXPECT_EQ(DomainOption::ReadLatestVersion(stream), "2.1.18");
    wxMemoryInputStream empty("", 0);
    EXPECT_EQ(DomainOption::ReadLatestVersion(empty), "");
}

struct VersionCase {
    const char* name;
    const char* a;
    const char* b;
    int order;  // -1, 0 or 1
};

void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

class CompareVersionsTest : public testing::TestWithParam<VersionCase> {};

TEST_P(CompareVersionsTest, ComparesDottedPartsAsNumbers) {
    const VersionCase& c = GetParam();
    const int order = DomainOption::CompareVersions(c.a, c.b);
    EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " vs " << c.b;
    const int reverse = DomainOption::CompareVersions(c.b, c.a);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.order);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareVersionsTest,
    testing::Values(VersionCase{"shorter_number_is_older", "2.1.9", "2.1.17", -1},
                    VersionCase{"equal", "2.1.17", "2.1.17", 0},
                    VersionCase{"newer_patch", "2.1.20", "2.1.17", 1},
                    VersionCase{"newer_major", "10.0", "9.9.9", 1},
                    VersionCase{"missing_part_is_zero", "2.1", "2.1.0", 0},
                    VersionCase{"extra_part_is_newer", "2.1.17.1", "2.1.17", 1},
                    VersionCase{"leading_zeros", "2.01.017", "2.1.17", 0},
                    VersionCase{"long_numbers", "2.1.100000000000000000001",
                                "2.1.99999999999999999999", 1},
                    VersionCase{"surrounding_blanks", " 2.1.17 ", "2.1.17", 0}),
    [](const testing::TestParamInfo<VersionCase>& row) { return row.param.name; });

}  // namespace
