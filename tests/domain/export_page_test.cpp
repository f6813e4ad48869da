// From backup to page: a fixture backup read by the real backupcore through the scan
// worker, its contacts and calls written by the export worker with the shipped template,
// and the pages opened in headless Chromium.
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/paths.h"
#include "backup_builder.h"
#include "chromium_page.h"
#include "common/events.h"
#include "common/task_thread.h"
#include "device_schemas.h"
#include "domain/domain_export.h"
#include "domain/domain_ib.h"
#include "domain/kind_table.h"
#include "domain/recovery_run.h"
#include "test_support.h"

namespace fs = std::filesystem;
using fixture::BackupBuilder;
using testing_support::EventCollector;
using testing_support::PumpUntil;

namespace {

using harvest::Device;
using harvest::DomainExport;
using harvest::DomainIB;
using harvest::ExportResult;
using harvest::RecordList;
using harvest::RecoveryRun;

const char kHostile[] = "</script><img src=x onerror=alert(1)>";
const char kMarking[] =
    "</script><img src=x onerror=\"document.documentElement.setAttribute('data-ran','1')\">";

// The cells of the rows of the page's table body, as the browser holds them (HTML text).
std::vector<std::vector<std::string>> BodyRows(const std::string& dom) {
    std::vector<std::vector<std::string>> rows;
    const size_t begin = dom.find("<tbody id=\"rows\">");
    const size_t end = dom.find("</tbody>", begin);
    if (begin == std::string::npos || end == std::string::npos) {
        return rows;
    }
    const std::string body = dom.substr(begin, end - begin);
    for (size_t row = body.find("<tr"); row != std::string::npos; row = body.find("<tr", row + 1)) {
        const size_t rowEnd = body.find("</tr>", row);
        std::vector<std::string> cells;
        for (size_t cell = body.find("<td", row); cell != std::string::npos && cell < rowEnd;
             cell = body.find("<td", cell + 1)) {
            const size_t start = body.find('>', cell) + 1;
            cells.push_back(body.substr(start, body.find("</td>", start) - start));
        }
        rows.push_back(cells);
    }
    return rows;
}

class ExportPageTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { DomainIB::CreateService(); }
    static void TearDownTestSuite() { DomainIB::FreeService(); }

    void SetUp() override {
        if (chromium_page::FindChromium().empty()) {
            GTEST_SKIP() << "chromium is not installed";
        }
        ASSERT_TRUE(wxFileExists(GetTemplateFilePath())) << "the build tree holds the template";
    }
};

TEST_F(ExportPageTest, PagesOfABackupShowTheirRowsAsText) {
    fixture::ScopedTimeZone utc("UTC");
    fixture::TempDir home;
    fixture::ScopedDataHome dataHome(home.Path());
    BackupBuilder backup(dataHome.BackupRoot(), "phone");
    backup.AddDatabase("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb",
                       std::string(fixture::kAddressBookSchema) +
                           "INSERT INTO ABPerson (ROWID, First, Last, Organization, Note) VALUES "
                           "(1, 'Анна', 'Петрова', " +
                           fixture::Sql(kHostile) + ", " + fixture::Sql(kMarking) +
                           "), (2, 'Ben', 'Stone', 'Velmora', NULL);"
                           "INSERT INTO ABMultiValueLabel (rowid, value) VALUES "
                           "(1, '_$!<Mobile>!$_');"
                           "INSERT INTO ABMultiValue (record_id, property, label, value) VALUES "
                           "(1, 3, 1, '555-1234'), (1, 3, 1, '555-9876');");
    backup.AddDatabase("WirelessDomain", "Library/CallHistory/call_history.db",
                       std::string(fixture::kCallHistorySchema) +
                           "INSERT INTO call (address, date, duration, flags, name) VALUES "
                           "('5551234', 1370000000, 75, 4, NULL);");
    backup.Write();
    std::vector<std::unique_ptr<Device>> devices = DomainIB::ListDevices();
    ASSERT_EQ(devices.size(), 1u);
    Device& device = *devices[0];

    // As the kind screen does: the scan worker's lists go into the device.
    EventCollector screen;
    TaskTarget target(&screen);
    BackupRecord* record = device.backup;
    StartTask(target.Weak(), [record](TaskControl& task) {
        DomainIB::LoadKinds(task, record, harvest::LoadOrder());
    });
    ASSERT_TRUE(PumpUntil([&] { return screen.events.size() == 11; }));
    for (const auto& event : screen.events) {
        device.lists[event->GetId()] = TakePayload<RecordList>(*event);
    }
    screen.events.clear();

    fixture::TempDir output;
    const wxString folder = wxString::FromUTF8(output.Path().substr(0, output.Path().size() - 1));
    std::array<std::vector<int32_t>, kKindCount> ticked;
    ticked[kKindContacts] = {0, 1};
    ticked[kKindCallHistory] = {0, 1};
    const harvest::RecoveryResult result =
        RecoveryRun::Execute(RecoveryRun::NewTask(device, ticked, folder));
    EXPECT_EQ(result.written, 3);
    // The call list holds one call, so its second position is not written.
    EXPECT_EQ(result.FailedTotal(), 1);

    const std::string contacts = output.Path() + "Contacts/Contacts.html";
    std::optional<std::string> dom = chromium_page::DumpDom(chromium_page::FileUrl(contacts));
    ASSERT_TRUE(dom.has_value());
    const auto rows = BodyRows(*dom);
    // One row per contact, every number in its cell.
    ASSERT_EQ(rows.size(), 2u) << *dom;
    ASSERT_EQ(rows[0].size(), 10u);
    EXPECT_EQ(rows[0][0], "Анна Петрова");
    EXPECT_EQ(rows[0][1], "Mobile: 5551234\nMobile: 5559876");
    EXPECT_EQ(rows[0][3], "&lt;/script&gt;&lt;img src=x onerror=alert(1)&gt;");
    EXPECT_EQ(rows[0][8].rfind("&lt;/script&gt;&lt;img src=x onerror=", 0), 0u) << rows[0][8];
    EXPECT_EQ(rows[1][0], "Ben Stone");
    EXPECT_EQ(dom->find("<img"), std::string::npos) << "no element came from a cell";
    EXPECT_EQ(dom->find("data-ran=\""), std::string::npos) << "no handler of a cell ran";
    EXPECT_NE(dom->find("<title>Contacts</title>"), std::string::npos);

    dom = chromium_page::DumpDom(
        chromium_page::FileUrl(output.Path() + "Call History/Call History.html"));
    ASSERT_TRUE(dom.has_value());
    const auto calls = BodyRows(*dom);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"Анна Петрова", "5551234", "2013-05-31 11:33:20",
                                                  "Incoming", "00:01:15"}));
}

}  // namespace
