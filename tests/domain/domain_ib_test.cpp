// The backup service binding against backups written by the fixture builder and read by
// the real backupcore: the device list, the scan worker's eleven events, the conversion of
// every kind's tree, and the thumbnail worker's batches.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <wx/filefn.h>

#include "backup_builder.h"
#include "common/events.h"
#include "common/task_thread.h"
#include "device_schemas.h"
#include "domain/domain_ib.h"
#include "domain/kind_table.h"
#include "sms_fixture.h"
#include "test_support.h"

using fixture::BackupBuilder;
using fixture::ScopedDataHome;
using fixture::ScopedTimeZone;
using fixture::TempDir;
using testing_support::EventCollector;
using testing_support::PumpUntil;
using testing_support::RunHere;
using testing_support::WaitForTasks;

namespace {

using harvest::Calendar;
using harvest::CallHistory;
using harvest::Contact;
using harvest::Device;
using harvest::DomainIB;
using harvest::Note;
using harvest::Photo;
using harvest::RecordList;
using harvest::SafariHistory;
using harvest::Sms;
using harvest::VoiceMemos;

class DomainIBTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { DomainIB::CreateService(); }
    static void TearDownTestSuite() { DomainIB::FreeService(); }
};

plist_t FromXml(const std::string& body) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + body + "</plist>";
    plist_t tree = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &tree);
    EXPECT_NE(tree, nullptr) << body;
    return tree;
}

std::shared_ptr<RecordList> Convert(uint32_t code, const std::string& body) {
    plist_t tree = FromXml(body);
    std::shared_ptr<RecordList> list = DomainIB::ConvertTree(code, tree);
    plist_free(tree);
    return list;
}

TEST_F(DomainIBTest, ListDevicesMakesOneDevicePerBackupInOrder) {
    ScopedTimeZone utc("UTC");
    TempDir home;
    ScopedDataHome dataHome(home.Path());
    BackupBuilder first(dataHome.BackupRoot(), "a1");
    first.DeviceName("Телефон Анны").SerialNumber("F2LX1234").LastBackupDate(1370000000);
    first.Encrypted(true);
    first.Write();
    BackupBuilder second(dataHome.BackupRoot(), "b2");
    second.SerialNumber("C39Y").Write();  // no "Device Name"

    std::vector<std::unique_ptr<Device>> devices = DomainIB::ListDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]->deviceName, wxString::FromUTF8("Телефон Анны"));
    EXPECT_EQ(devices[0]->serialNumber, "F2LX1234");
    EXPECT_EQ(devices[0]->lastBackupDate, "2013-05-31 11:33:20");
    EXPECT_EQ(devices[0]->isEncrypted, 1);
    EXPECT_NE(devices[0]->backup, nullptr);
    EXPECT_TRUE(devices[1]->deviceName.empty());
    EXPECT_EQ(devices[1]->serialNumber, "C39Y");
    EXPECT_EQ(devices[1]->isEncrypted, 0);
    for (const auto& device : devices) {
        for (const auto& list : device->lists) {
            EXPECT_EQ(list, nullptr) << "no kind is loaded yet";
        }
    }
}

TEST_F(DomainIBTest, ListDevicesWithoutBackupsIsEmpty) {
    TempDir home;
    ScopedDataHome dataHome(home.Path());
    EXPECT_TRUE(DomainIB::ListDevices().empty());
}

// A backup with a call log and an address book, nothing else.
void WriteCallsAndContacts(BackupBuilder& backup) {
    backup.DeviceName("Phone");
    backup.AddDatabase("WirelessDomain", "Library/CallHistory/call_history.db",
                       std::string(fixture::kCallHistorySchema) +
                           "INSERT INTO call (address, date, duration, flags, name) VALUES "
                           "('5550100', 1370000000, 75, 4, 'Ben'),"
                           "('5551234', 1370000100, 5, 5, NULL);");
    backup.AddDatabase(
        "HomeDomain", "Library/AddressBook/AddressBook.sqlitedb",
        std::string(fixture::kAddressBookSchema) +
            "INSERT INTO ABPerson (ROWID, First, Last, Organization) VALUES "
            "(1, 'Анна', 'Петрова', 'Velmora'), (2, 'Solo', NULL, NULL);"
            "INSERT INTO ABMultiValueLabel (rowid, value) VALUES (1, '_$!<Mobile>!$_'),"
            "(2, 'work mail');"
            "INSERT INTO ABMultiValue (record_id, property, label, value) VALUES "
            "(1, 3, 1, '555-1234'), (1, 3, 1, '555-9876'), (1, 3, NULL, 'no label'),"
            "(1, 4, 2, 'anna@example.org');");
    backup.Write();
}

TEST_F(DomainIBTest, ScanWorkerQueuesElevenListsInOrder) {
    ScopedTimeZone utc("UTC");
    TempDir home;
    ScopedDataHome dataHome(home.Path());
    BackupBuilder backup(dataHome.BackupRoot(), "phone");
    WriteCallsAndContacts(backup);
    std::vector<std::unique_ptr<Device>> devices = DomainIB::ListDevices();
    ASSERT_EQ(devices.size(), 1u);

    EventCollector screen;
    TaskTarget target(&screen);
    BackupRecord* record = devices[0]->backup;
    StartTask(target.Weak(), [record](TaskControl& task) {
        DomainIB::LoadKinds(task, record, harvest::LoadOrder());
    });
    ASSERT_TRUE(PumpUntil([&] { return screen.events.size() == 11; }));

    EXPECT_EQ(screen.Ids(), (std::vector<int>{0, 4, 5, 6, 7, 1, 2, 3, 8, 9, 10}));
    std::vector<std::shared_ptr<RecordList>> lists(kKindCount);
    for (const auto& event : screen.events) {
        lists[event->GetId()] = TakePayload<RecordList>(*event);
        ASSERT_NE(lists[event->GetId()], nullptr) << "kind " << event->GetId();
    }

    const RecordList& calls = *lists[kKindCallHistory];
    ASSERT_EQ(calls.Size(), 2u);
    const CallHistory* call = calls.Get<CallHistory>(0);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->name, "Ben");
    EXPECT_EQ(call->address, "5550100");
    EXPECT_EQ(call->date, "2013-05-31 11:33:20");
    EXPECT_EQ(call->type, "Incoming");
    EXPECT_EQ(call->duration, "00:01:15");
    EXPECT_EQ(calls.Get<CallHistory>(1)->name, wxString::FromUTF8("Анна Петрова"));
    EXPECT_EQ(calls.Get<CallHistory>(1)->type, "Outgoing");

    const RecordList& contacts = *lists[kKindContacts];
    ASSERT_EQ(contacts.Size(), 2u);
    const Contact* anna = contacts.Get<Contact>(0);
    ASSERT_NE(anna, nullptr);
    EXPECT_EQ(anna->name, wxString::FromUTF8("Анна Петрова"));
    EXPECT_EQ(anna->organization, "Velmora");
    // Both mobile numbers stay, and so does the value without a label; each says what
    // the address book calls it.
    ASSERT_EQ(anna->properties.size(), 4u);
    EXPECT_EQ(anna->properties[0].label, "Mobile");
    EXPECT_EQ(anna->properties[0].value, "5551234");
    EXPECT_EQ(anna->properties[0].property, harvest::kPropertyPhone);
    EXPECT_EQ(anna->properties[1].label, "Mobile");
    EXPECT_EQ(anna->properties[1].value, "5559876");
    EXPECT_EQ(anna->properties[2].label, "");
    EXPECT_EQ(anna->properties[2].value, "no label");
    EXPECT_EQ(anna->properties[2].property, harvest::kPropertyPhone);
    EXPECT_EQ(anna->properties[3].label, "work mail");
    EXPECT_EQ(anna->properties[3].value, "anna@example.org");
    EXPECT_EQ(anna->properties[3].property, harvest::kPropertyEmail);
    EXPECT_TRUE(contacts.Get<Contact>(1)->properties.empty());

    // Kinds the backup does not hold still arrive, as empty lists.
    for (uint32_t code : {kKindMessages, kKindNotes, kKindVoiceMemos, kKindPhotos}) {
        EXPECT_TRUE(lists[code]->Empty()) << "kind " << code;
    }
}

TEST_F(DomainIBTest, ScanWorkerReadsMessagesAttachmentsAndNotes) {
    ScopedTimeZone utc("UTC");
    TempDir home;
    ScopedDataHome dataHome(home.Path());
    BackupBuilder backup(dataHome.BackupRoot(), "phone");
    fixture::AddMessagesDatabase(backup);
    fixture::AddMessagesAddressBook(backup);
    fixture::AddSampleAttachmentFiles(backup);
    fixture::AddNotesDatabase(backup);
    backup.Write();
    std::vector<std::unique_ptr<Device>> devices = DomainIB::ListDevices();
    ASSERT_EQ(devices.size(), 1u);

    EventCollector screen;
    TaskTarget target(&screen);
    BackupRecord* record = devices[0]->backup;
    StartTask(target.Weak(), [record](TaskControl& task) {
        DomainIB::LoadKinds(task, record, harvest::LoadOrder());
    });
    ASSERT_TRUE(PumpUntil([&] { return screen.events.size() == 11; }));
    std::vector<std::shared_ptr<RecordList>> lists(kKindCount);
    for (const auto& event : screen.events) {
        lists[event->GetId()] = TakePayload<RecordList>(*event);
    }

    const RecordList& threads = *lists[kKindMessages];
    ASSERT_EQ(threads.Size(), 4u);
    const Sms* anna = threads.Get<Sms>(0);
    EXPECT_EQ(anna->phone, "4155550101");
    EXPECT_EQ(anna->another, "Anna Berg");
    ASSERT_EQ(anna->messages.size(), 3u);
    EXPECT_EQ(anna->messages[0]->text, "Are we still on for lunch?");
    EXPECT_EQ(anna->messages[0]->date, "2013-05-11 21:20:00");
    EXPECT_EQ(anna->messages[0]->type, 0u);
    EXPECT_EQ(anna->messages[1]->type, 1u);
    EXPECT_EQ(anna->messages[0]->service, "SMS");
    EXPECT_TRUE(threads.Get<Sms>(3)->messages.empty()) << "a thread without messages";

    const RecordList& attachments = *lists[kKindAttachments];
    ASSERT_EQ(attachments.Size(), 2u);
    for (size_t i = 0; i < attachments.Size(); ++i) {
        const Photo* photo = attachments.Get<Photo>(i);
        EXPECT_TRUE(photo->fileName.StartsWith("IMG_")) << photo->fileName;
        EXPECT_TRUE(wxFileExists(photo->path)) << photo->path;
        EXPECT_NE(photo->sizeText, "0 B");
    }

    const RecordList& notes = *lists[kKindNotes];
    ASSERT_EQ(notes.Size(), 2u);
    EXPECT_EQ(notes.Get<Note>(0)->title, "Shopping");
    EXPECT_EQ(notes.Get<Note>(1)->title, "Ideas");
}

TEST_F(DomainIBTest, ScanWorkerOfAnEmptyBackupStillSendsElevenEvents) {
    TempDir home;
    ScopedDataHome dataHome(home.Path());
    BackupBuilder(dataHome.BackupRoot(), "empty").Write();
    std::vector<std::unique_ptr<Device>> devices = DomainIB::ListDevices();
    ASSERT_EQ(devices.size(), 1u);

    EventCollector screen;
    TaskTarget target(&screen);
    RunHere(target.Weak(), [&](TaskControl& task) {
        DomainIB::LoadKinds(task, devices[0]->backup, harvest::LoadOrder());
    });
    ASSERT_TRUE(PumpUntil([&] { return screen.events.size() == 11; }));
    for (const auto& event : screen.events) {
        std::shared_ptr<RecordList> list = TakePayload<RecordList>(*event);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->Empty());
    }
}

// Conversion of each kind's tree into records.
TEST(ConvertTree, Calls) {
    auto list = Convert(kKindCallHistory,
                        "<array><dict><key>name</key><string>Ben</string>"
                        "<key>address</key><string>+7 900</string><key>date</key>"
                        "<string>2013-05-31 11:33:20</string><key>type</key><string>Unknown"
                        "</string><key>duration</key><string>00:00:05</string>"
                        "<key>country_code</key><string>250</string></dict></array>");
    ASSERT_EQ(list->Size(), 1u);
    const CallHistory* call = list->Get<CallHistory>(0);
    EXPECT_EQ(call->address, "+7 900");
    EXPECT_EQ(call->type, "Unknown");
    EXPECT_EQ(call->duration, "00:00:05");
}

TEST(ConvertTree, ContactsTakeEveryLabelledPairInOrder) {
    auto list = Convert(kKindContacts,
                        "<array><dict><key>name</key><string>Ann</string>"
                        "<key>jobTitle</key><string>Chef</string>"
                        "<key>nickName</key><string>A</string>"
                        "<key>creationDate</key><string>2013-01-01 00:00:00</string>"
                        "<key>properties</key><dict><key>mobile</key><string>2</string></dict>"
                        "<key>values</key><array>"
                        "<dict><key>label</key><string>mobile</string><key>value</key>"
                        "<string>1</string></dict>"
                        "<dict><key>label</key><string></string><key>value</key>"
                        "<string>x</string><key>property</key><integer>4</integer></dict>"
                        "<dict><key>label</key><string></string><key>value</key>"
                        "<string></string></dict>"
                        "<dict><key>label</key><string>mobile</string><key>value</key>"
                        "<string>2</string></dict></array></dict>"
                        "<dict><key>name</key><string>Bo</string>"
                        "<key>birthday</key><string>-599616000</string></dict></array>");
    ASSERT_EQ(list->Size(), 2u);
    // A birthday as the address book keeps it (seconds since 2001) shows as its date.
    EXPECT_EQ(list->Get<Contact>(1)->birthday, "1982-01-01");
    const Contact* ann = list->Get<Contact>(0);
    EXPECT_EQ(ann->jobTitle, "Chef");
    EXPECT_EQ(ann->nickName, "A");
    EXPECT_EQ(ann->creationDate, "2013-01-01 00:00:00");
    // The unlabelled value stays with what it is; a pair of nothing is left out, and a
    // tree without the property number leaves it unknown.
    ASSERT_EQ(ann->properties.size(), 3u);
    EXPECT_EQ(ann->properties[0].value, "1");
    EXPECT_EQ(ann->properties[0].property, harvest::kPropertyUnknown);
    EXPECT_EQ(ann->properties[1].value, "x");
    EXPECT_EQ(ann->properties[1].label, "");
    EXPECT_EQ(ann->properties[1].property, harvest::kPropertyEmail);
    EXPECT_EQ(ann->properties[2].value, "2");
    EXPECT_TRUE(list->Get<Contact>(1)->properties.empty());
}

TEST(ConvertTree, ContactsWithoutValuesFallBackToProperties) {
    auto list = Convert(kKindContacts,
                        "<array><dict><key>name</key><string>Ann</string>"
                        "<key>properties</key><dict><key>home</key><string>1</string>"
                        "<key></key><string>dropped</string><key>work</key><string>2</string>"
                        "</dict></dict></array>");
    const Contact* ann = list->Get<Contact>(0);
    ASSERT_EQ(ann->properties.size(), 2u);
    EXPECT_EQ(ann->properties[0].label, "home");
    EXPECT_EQ(ann->properties[1].label, "work");
}

TEST(ConvertTree, MessagesWithAndWithoutMessages) {
    auto list = Convert(kKindMessages,
                        "<array><dict><key>id</key><integer>1</integer>"
                        "<key>phone</key><string>5550100</string>"
                        "<key>another</key><string>Ben</string><key>message</key><array>"
                        "<dict><key>country</key><string>ru</string><key>service</key>"
                        "<string>SMS</string><key>text</key><string>Привет</string>"
                        "<key>date</key><string>2013-05-31 11:33:20</string>"
                        "<key>type</key><integer>1</integer></dict>"
                        "<dict><key>text</key><string>hi</string>"
                        "<key>type</key><integer>0</integer></dict></array></dict>"
                        "<dict><key>phone</key><string>5550111</string></dict></array>");
    ASSERT_EQ(list->Size(), 2u);
    const Sms* thread = list->Get<Sms>(0);
    EXPECT_EQ(thread->another, "Ben");
    ASSERT_EQ(thread->messages.size(), 2u);
    EXPECT_EQ(thread->messages[0]->country, "ru");
    EXPECT_EQ(thread->messages[0]->service, "SMS");
    EXPECT_EQ(thread->messages[0]->text, wxString::FromUTF8("Привет"));
    EXPECT_EQ(thread->messages[0]->date, "2013-05-31 11:33:20");
    EXPECT_EQ(thread->messages[0]->type, 1u);
    EXPECT_EQ(thread->messages[1]->type, 0u);
    EXPECT_TRUE(list->Get<Sms>(1)->another.empty());
    EXPECT_TRUE(list->Get<Sms>(1)->messages.empty());
}

TEST(ConvertTree, NotesSafariCalendarAndReminders) {
    auto notes = Convert(kKindNotes,
                         "<array><dict><key>create_date</key><string>d</string>"
                         "<key>modify_date</key><string>m</string><key>title</key>"
                         "<string>t</string><key>body</key><string>b</string></dict></array>");
    EXPECT_EQ(notes->Get<Note>(0)->createDate, "d");
    EXPECT_EQ(notes->Get<Note>(0)->title, "t");
    EXPECT_EQ(notes->Get<Note>(0)->body, "b");

    auto safari = Convert(kKindSafari,
                          "<array><dict><key>url</key><string>https://example.org/</string>"
                          "<key>type</key><string>history</string><key>title</key>"
                          "<string>Example</string><key>visitCount</key><integer>3</integer>"
                          "</dict></array>");
    EXPECT_EQ(safari->Get<SafariHistory>(0)->url, "https://example.org/");
    EXPECT_EQ(safari->Get<SafariHistory>(0)->type, "history");
    EXPECT_EQ(safari->Get<SafariHistory>(0)->title, "Example");

    const std::string item =
        "<array><dict><key>title</key><string>Dentist</string><key>type</key>"
        "<integer>1</integer><key>location</key><string>Main St</string>"
        "<key>description</key><string>check-up</string><key>url</key><string>u</string>"
        "<key>start_date</key><string>s</string><key>end_date</key><string>e</string>"
        "<key>area</key><string>Europe/Berlin</string><key>all_day</key><string>NO</string>"
        "<key>status</key><string>Completed</string></dict></array>";
    for (uint32_t code : {kKindCalendar, kKindReminders}) {
        auto list = Convert(code, item);
        const Calendar* entry = list->Get<Calendar>(0);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->title, "Dentist");
        EXPECT_EQ(entry->location, "Main St");
        EXPECT_EQ(entry->description, "check-up");
        EXPECT_EQ(entry->url, "u");
        EXPECT_EQ(entry->startDate, "s");
        EXPECT_EQ(entry->endDate, "e");
        EXPECT_EQ(entry->area, "Europe/Berlin");
        EXPECT_EQ(entry->allDay, "NO");
        EXPECT_EQ(entry->status, "Completed");
    }
}

TEST(ConvertTree, MediaKindsCarryTheirSizeText) {
    auto memos = Convert(kKindVoiceMemos,
                         "<array><dict><key>date</key><string>d</string><key>duration</key>"
                         "<string>00:00:42</string><key>name</key><string>Memo.m4a</string>"
                         "<key>path</key><string>/b/ab12</string><key>size</key>"
                         "<integer>1536</integer></dict></array>");
    const VoiceMemos* memo = memos->Get<VoiceMemos>(0);
    EXPECT_EQ(memo->name, "Memo.m4a");
    EXPECT_EQ(memo->duration, "00:00:42");
    EXPECT_EQ(memo->path, "/b/ab12");
    EXPECT_EQ(memo->sizeText, "1.5 KB");

    for (uint32_t code : {kKindAttachments, kKindCameraRoll, kKindPhotos}) {
        auto photos = Convert(code,
                              "<array><dict><key>file_name</key><string>IMG_1.JPG</string>"
                              "<key>path</key><string>/b/cd34</string><key>size</key>"
                              "<integer>1048576</integer><key>type</key><integer>0</integer>"
                              "</dict></array>");
        const Photo* photo = photos->Get<Photo>(0);
        ASSERT_NE(photo, nullptr) << "kind " << code;
        EXPECT_EQ(photo->fileName, "IMG_1.JPG");
        EXPECT_EQ(photo->path, "/b/cd34");
        EXPECT_EQ(photo->sizeText, "1.0 MB");
    }
}

TEST(ConvertTree, UnexpectedNodesGiveEmptyFields) {
    auto list = Convert(kKindMessages,
                        "<array><string>not a dict</string>"
                        "<dict><key>phone</key><integer>5</integer><key>another</key>"
                        "<true/><key>message</key><string>x</string></dict></array>");
    ASSERT_EQ(list->Size(), 1u);
    EXPECT_TRUE(list->Get<Sms>(0)->phone.empty());
    EXPECT_TRUE(list->Get<Sms>(0)->another.empty());
    EXPECT_TRUE(list->Get<Sms>(0)->messages.empty());

    auto memos = Convert(kKindVoiceMemos,
                         "<array><dict><key>size</key><string>12</string>"
                         "</dict></array>");
    EXPECT_EQ(memos->Get<VoiceMemos>(0)->sizeText, "0 B");

    EXPECT_TRUE(DomainIB::ConvertTree(kKindNotes, nullptr)->Empty());
    plist_t notArray = FromXml("<dict><key>title</key><string>t</string></dict>");
    EXPECT_TRUE(DomainIB::ConvertTree(kKindNotes, notArray)->Empty());
    plist_free(notArray);
    auto unknown = Convert(11, "<array><dict/></array>");
    EXPECT_TRUE(unknown->Empty());
}

// A receiver that cancels its task as the first event is queued to it, on the worker's
// thread: the scan must stop before it reads the next kind.
class CancelledOnFirstEvent : public EventCollector {
  public:
    std::shared_ptr<task_detail::TaskState> state = std::make_shared<task_detail::TaskState>();

    void QueueEvent(wxEvent* event) override {
        state->cancelled = true;
        EventCollector::QueueEvent(event);
    }
};

// A scan that is cancelled (Back on the kind screen) stops between two kinds; a scan of
// some kinds reads only those, in the order given.
TEST_F(DomainIBTest, CancelledScanStopsAndPartialScanReadsOnlyItsKinds) {
    TempDir home;
    ScopedDataHome dataHome(home.Path());
    BackupBuilder backup(dataHome.BackupRoot(), "phone");
    WriteCallsAndContacts(backup);
    std::vector<std::unique_ptr<Device>> devices = DomainIB::ListDevices();
    ASSERT_EQ(devices.size(), 1u);

    CancelledOnFirstEvent screen;
    TaskTarget target(&screen);
    TaskControl control(target.Weak(), screen.state);
    DomainIB::LoadKinds(control, devices[0]->backup, harvest::LoadOrder());
    PumpUntil([] { return false; }, 0.05);
    EXPECT_EQ(screen.Ids(), (std::vector<int>{kKindCallHistory}));

    EventCollector again;
    TaskTarget rest(&again);
    RunHere(rest.Weak(), [&](TaskControl& task) {
        DomainIB::LoadKinds(task, devices[0]->backup, {kKindNotes, kKindContacts});
    });
    ASSERT_TRUE(PumpUntil([&] { return again.events.size() == 2; }));
    EXPECT_EQ(again.Ids(), (std::vector<int>{kKindNotes, kKindContacts}));
    EXPECT_EQ(TakePayload<RecordList>(*again.events[1])->Size(), 2u) << "the two contacts";
}

}  // namespace
