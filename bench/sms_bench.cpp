// Queries the messages of a backup holding 200,000 messages in 2,000 threads, each party
// named in the address book, and 2,000 attachments of which half are backed up. Prints
// the times and the peak memory; asserts nothing.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "backup_builder.h"
#include "backupcore.h"
#include "device_schemas.h"
#include "sms_fixture.h"

namespace {

constexpr int kThreads = 2000;
constexpr int kMessages = 200000;
constexpr int kAttachments = 2000;

long PeakMegabytes() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Rows made by SQLite itself, so that the script stays small.
std::string MessageRows() {
    const std::string threads = std::to_string(kThreads);
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + threads +
           ") INSERT INTO handle (ROWID,id,country,service,uncanonicalized_id) SELECT i, "
           "'+1415' || (5000000 + i), 'us', 'SMS', '415' || (5000000 + i) FROM n;"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           threads +
           ") INSERT INTO chat (ROWID,guid,style,state,chat_identifier,service_name) SELECT i, "
           "'SMS;-;+1415' || (5000000 + i), 45, 3, '+1415' || (5000000 + i), 'SMS' FROM n;"
           "INSERT INTO chat_handle_join (chat_id,handle_id) SELECT ROWID, ROWID FROM chat;"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(kMessages) +
           ") INSERT INTO message (ROWID,guid,text,handle_id,service,date,is_from_me,is_read) "
           "SELECT i, 'guid-' || i, 'Message number ' || i || ', a line of ordinary length to "
           "stand for a real text.', (i % " +
           threads +
           ") + 1, 'SMS', 390000000 + i * 60, i % 3 = 0, 1 FROM n;"
           "INSERT INTO chat_message_join (chat_id,message_id) SELECT handle_id, ROWID "
           "FROM message;"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(kAttachments) +
           ") INSERT INTO attachment (ROWID,guid,filename,mime_type) SELECT i, 'at-' || i, "
           "'~/Library/SMS/Attachments/' || printf('%02x', i % 256) || '/IMG_' || i || '.JPG', "
           "'image/jpeg' FROM n;";
}

std::string AddressBookScript() {
    return std::string(fixture::kAddressBookSchema) +
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(kThreads) +
           ") INSERT INTO ABPerson (ROWID,First,Last) SELECT i, 'First' || i, 'Last' || i FROM "
           "n;"
           "INSERT INTO ABMultiValueLabel (rowid,value) VALUES (1,'_$!<Mobile>!$_');"
           "INSERT INTO ABMultiValue (record_id,property,label,value) SELECT ROWID, 3, 1, "
           "'415-' || (5000000 + ROWID) FROM ABPerson;";
}

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main() {
    using Clock = std::chrono::steady_clock;
    fixture::TempDir temp;
    fixture::ScopedDataHome home(temp.Path() + "data");
    fixture::BackupBuilder builder(home.BackupRoot(), "messages");
    builder.DeviceName("Chatty iPhone");
    fixture::MessagesScript script;
    script.AddSql(MessageRows());
    const auto built = Clock::now();
    fixture::AddMessagesDatabase(builder, script);
    builder.AddDatabase("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb",
                        AddressBookScript());
    for (int i = 1; i <= kAttachments; i += 2) {
        char name[96];
        std::snprintf(name, sizeof name, "~/Library/SMS/Attachments/%02x/IMG_%d.JPG", i % 256, i);
        fixture::AddAttachmentFile(builder, name, fixture::SampleJpegBytes());
    }
    builder.Write();
    std::printf("fixture written in %.0f ms\n", Milliseconds(Clock::now() - built));

    const long peakBefore = PeakMegabytes();
    DataRecoveryService* service = CreateDataRecoveryService();
    const auto start = Clock::now();
    BackupRecord* list = service->ScanBackups();
    const auto scanned = Clock::now();
    plist_t first = service->QueryKind(list, kKindMessages);
    const auto queried = Clock::now();
    const long peakFirst = PeakMegabytes();
    uint64_t messages = 0;
    uint32_t named = 0;
    const uint32_t threads = first != nullptr ? plist_array_get_size(first) : 0;
    for (uint32_t i = 0; i < threads; ++i) {
        plist_t thread = plist_array_get_item(first, i);
        plist_t items = plist_dict_get_item(thread, "message");
        messages += items != nullptr ? plist_array_get_size(items) : 0;
        char* another = nullptr;
        plist_get_string_val(plist_dict_get_item(thread, "another"), &another);
        named += another != nullptr && *another != '\0' ? 1 : 0;
        std::free(another);
    }
    // The program frees each tree once it has turned it into records.
    plist_free(first);
    const auto again = Clock::now();
    plist_free(service->QueryKind(list, kKindMessages));
    const auto requeried = Clock::now();
    plist_t attachments = service->QueryKind(list, kKindAttachments);
    const auto attached = Clock::now();
    const uint32_t listed = attachments != nullptr ? plist_array_get_size(attachments) : 0;
    if (attachments != nullptr) {
        plist_free(attachments);
    }
    std::printf(
        "%u threads (%u named), %llu messages: scan %.0f ms, first messages query %.0f ms, "
        "second %.0f ms; %u of %d attachments listed in %.0f ms; peak RSS %ld MB (%ld MB "
        "before the scan, %ld MB after the first query)\n",
        threads, named, static_cast<unsigned long long>(messages), Milliseconds(scanned - start),
        Milliseconds(queried - scanned), Milliseconds(requeried - again), listed, kAttachments,
        Milliseconds(attached - requeried), PeakMegabytes(), peakBefore, peakFirst);
    service->FreeBackupList(list);
    FreeiDeviceBackupService(service);
    return threads == kThreads && messages == kMessages ? 0 : 1;
}
