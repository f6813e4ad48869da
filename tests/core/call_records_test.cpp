// The call records store of newer device software: its columns into the call tree, the
// three call types, addresses stored as blobs, missing columns, and which source wins.
#include <gtest/gtest.h>

#include "backup_builder.h"
#include "device_schemas.h"
#include "kind/call/call_history.h"
#include "kind/contact/contact.h"
#include "manifest_read.h"
#include "newer_fixture.h"

using fixture::CallRecord;
using fixture::PlistText;
using fixture::SqlValue;

namespace {

// The tree text of one call.
std::string CallText(const std::string& name, const std::string& address, const std::string& date,
                     const std::string& type, const std::string& duration,
                     const std::string& country, const std::string& network = "") {
    return "{\"name\":\"" + name + "\",\"address\":\"" + address + "\",\"date\":\"" + date +
           "\",\"type\":\"" + type + "\",\"duration\":\"" + duration + "\",\"country_code\":\"" +
           country + "\",\"network_code\":\"" + network + "\"}";
}

CallRecord Record(SqlValue address, SqlValue originated, SqlValue answered) {
    CallRecord call;
    call.address = std::move(address);
    call.originated = std::move(originated);
    call.answered = std::move(answered);
    call.date = 600000000.75;  // 2020-01-06 10:40:00.75 UTC
    call.duration = 125.9;
    return call;
}

void AddAddressBook(fixture::BackupBuilder& backup) {
    backup.AddDatabase("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb",
                       std::string(fixture::kAddressBookSchema) +
                           "INSERT INTO ABPerson (ROWID, First, Last) VALUES (1, 'Anna', 'Berg');"
                           "INSERT INTO ABMultiValue (record_id, value) VALUES (1, '+14155550101');");
}

class CallRecordsTest : public testing::Test {
  protected:
    std::string Query() {
        auto manifest = fixture::WriteAndRead(backup_);
        calls_.SetContactKind(&contacts_);
        return fixture::QueryText(calls_, manifest.get());
    }

    fixture::ScopedTimeZone zone_{"UTC0"};
    fixture::TempDir dir_;
    fixture::BackupBuilder backup_{dir_.Path(), "backup"};
    Contact contacts_;
    CallHistory calls_;
};

}  // namespace

struct RecordCase {
    const char* name;
    CallRecord record;
    std::string expected;
};

class CallRecordRows : public CallRecordsTest, public testing::WithParamInterface<RecordCase> {};

TEST_P(CallRecordRows, BecomeTheCallTree) {
    fixture::AddCallRecords(backup_, {GetParam().record});
    AddAddressBook(backup_);
    EXPECT_EQ(Query(), "[" + GetParam().expected + "]");
}

CallRecord Named(CallRecord call, SqlValue name) {
    call.name = std::move(name);
    return call;
}

CallRecord AsBlob(CallRecord call) {
    call.addressAsBlob = true;
    return call;
}

CallRecord Dated(CallRecord call, SqlValue date, SqlValue duration) {
    call.date = std::move(date);
    call.duration = std::move(duration);
    return call;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallRecordRows,
    testing::Values(
        RecordCase{"Outgoing", Record("5551234", 1, 1),
                   CallText("", "5551234", "2020-01-06 10:40:00", "Outgoing", "00:02:05", "us")},
        RecordCase{"OutgoingUnanswered", Record("5551234", 1, 0),
                   CallText("", "5551234", "2020-01-06 10:40:00", "Outgoing", "00:02:05", "us")},
        RecordCase{"Incoming", Record("5551234", 0, 1),
                   CallText("", "5551234", "2020-01-06 10:40:00", "Incoming", "00:02:05", "us")},
        RecordCase{"Missed", Record("5551234", 0, 0),
                   CallText("", "5551234", "2020-01-06 10:40:00", "Missed", "00:02:05", "us")},
        RecordCase{"NullFlagsAreIncoming", Record("5551234", nullptr, nullptr),
                   CallText("", "5551234", "2020-01-06 10:40:00", "Incoming", "00:02:05", "us")},
        RecordCase{"StoredNameWins", Named(Record("+14155550101", 0, 1), "Dr. Berg"),
                   CallText("Dr. Berg", "+14155550101", "2020-01-06 10:40:00", "Incoming",
                            "00:02:05", "us")},
        RecordCase{"NameFromTheAddressBook", Record("+14155550101", 0, 1),
                   CallText("Anna Berg", "+14155550101", "2020-01-06 10:40:00", "Incoming",
                            "00:02:05", "us")},
        RecordCase{"AddressAsBlob", AsBlob(Record("+14155550101", 1, 1)),
                   CallText("Anna Berg", "+14155550101", "2020-01-06 10:40:00", "Outgoing",
                            "00:02:05", "us")},
        RecordCase{"NullDateAndDuration", Dated(Record("1", 1, 1), nullptr, nullptr),
                   CallText("", "1", "", "Outgoing", "", "us")},
        // Whole seconds are cut toward zero: -0.5 s is the reference moment itself.
        RecordCase{"NegativeDuration", Dated(Record("1", 1, 1), -0.5, -30.0),
                   CallText("", "1", "2001-01-01 00:00:00", "Outgoing", "", "us")},
        RecordCase{"LongCall", Dated(Record("1", 1, 1), 0, 90061.2),
                   CallText("", "1", "2001-01-01 00:00:00", "Outgoing", "25:01:01", "us")}),
    [](const testing::TestParamInfo<RecordCase>& row) { return row.param.name; });

TEST_F(CallRecordsTest, TheNewerStoreWinsOverTheOldLog) {
    backup_.AddDatabase("WirelessDomain", "Library/CallHistory/call_history.db",
                        std::string(fixture::kCallHistorySchema) +
                            "INSERT INTO call (address, date, flags, duration) VALUES "
                            "('old', 1370095200, 5, 60);");
    fixture::AddCallRecords(backup_, {Record("new", 1, 1)});
    EXPECT_EQ(Query(),
              "[" + CallText("", "new", "2020-01-06 10:40:00", "Outgoing", "00:02:05", "us") + "]");
}

TEST_F(CallRecordsTest, SourcesOfAnotherDomainAreNotTheDevicesCallLog) {
    backup_.AddDatabase("AppDomain-com.example.dialer", fixture::kCallRecordsPath,
                        fixture::CallRecordsScript({Record("app", 1, 1)}));
    backup_.AddDatabase("HomeDomain", "Library/CallHistory/call_history.db",
                        std::string(fixture::kCallHistorySchema) +
                            "INSERT INTO call (address, date, flags, duration) VALUES "
                            "('home', 1370095200, 5, 60);");
    EXPECT_EQ(Query(), "null");
}

TEST_F(CallRecordsTest, MissingColumnsGiveEmptyValues) {
    backup_.AddDatabase(fixture::kCallRecordsDomain, fixture::kCallRecordsPath,
                        "CREATE TABLE ZCALLRECORD (Z_PK INTEGER PRIMARY KEY, ZADDRESS VARCHAR);"
                        "INSERT INTO ZCALLRECORD VALUES (1, '5550000');");
    EXPECT_EQ(Query(), "[" + CallText("", "5550000", "", "Incoming", "", "") + "]");
}

// Many calls with no address book: one look for the address book, not one per call.
TEST_F(CallRecordsTest, WithoutAnAddressBookTheBookIsLookedForOnce) {
    std::vector<CallRecord> calls;
    for (int i = 0; i < 50; ++i) {
        calls.push_back(Record(SqlValue("555" + std::to_string(i)), 0, 1));
    }
    fixture::AddCallRecords(backup_, calls);
    auto manifest = fixture::WriteAndRead(backup_);
    calls_.SetContactKind(&contacts_);
    PlistPtr first(calls_.Query(manifest.get(), 0));
    ASSERT_EQ(plist_array_get_size(first.get()), 50u);
    // An address book that appears after the first look is not read: the look is not repeated.
    AddAddressBook(backup_);
    auto later = fixture::WriteAndRead(backup_);
    EXPECT_EQ(contacts_.FindNameByValue(later.get(), "+14155550101"), nullptr);
}
