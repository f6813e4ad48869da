// The call log: row conversions, names from the address book, caching and bad databases.
#include <gtest/gtest.h>

#include <cstdio>

#include "backup_builder.h"
#include "device_schemas.h"
#include "kind/call/call_history.h"
#include "kind/contact/contact.h"
#include "manifest_read.h"
#include "tree_text.h"

using fixture::BackupBuilder;
using fixture::Sql;
using fixture::Str;
using fixture::TempDir;
using fixture::Tree;

namespace {

const char kDomain[] = "WirelessDomain";
const char kBookDomain[] = "HomeDomain";
const char kCallPath[] = "Library/CallHistory/call_history.db";
const char kBookPath[] = "Library/AddressBook/AddressBook.sqlitedb";

std::string CallRow(const char* name, const char* address, const char* date, const char* flags,
                    const char* duration) {
    return "INSERT INTO call (name, address, date, flags, duration, country_code, network_code) "
           "VALUES (" +
           Sql(name) + "," + Sql(address) + "," + (date ? date : "NULL") + "," +
           (flags ? flags : "NULL") + "," + (duration ? duration : "NULL") + ",'310','410');";
}

class Calls : public testing::Test {
  protected:
    void Build(const std::string& calls, bool withBook = true) {
        BackupBuilder builder(temp_.Path(), "backup");
        builder.AddDatabase(kDomain, kCallPath, std::string(fixture::kCallHistorySchema) + calls);
        if (withBook) {
            builder.AddDatabase(
                kBookDomain, kBookPath,
                std::string(fixture::kAddressBookSchema) +
                    "INSERT INTO ABPerson (ROWID, First, Last) VALUES (1, 'Anna', 'Berg');"
                    "INSERT INTO ABMultiValueLabel (value) VALUES ('_$!<Mobile>!$_');"
                    "INSERT INTO ABMultiValue (record_id, label, value) VALUES (1, 1, "
                    "'555-123-4567');");
        }
        builder.Write();
        ASSERT_TRUE(manifest_.Parse(builder.Folder()));
        calls_.SetContactKind(&contacts_);
    }

    TempDir temp_;
    fixture::ScopedTimeZone zone_{"UTC0"};
    fixture::AnyLayoutManifest manifest_;
    Contact contacts_;
    CallHistory calls_;
};

}  // namespace

TEST_F(Calls, RowsBecomeDictionariesInRowOrder) {
    Build(CallRow("Bob", "5559998888", "1370095200", "4", "75") +
          CallRow(nullptr, "5551234567", "0", "5", "3725") +
          CallRow(nullptr, "555-123-4567", "0", "0", "0") +
          CallRow("Stored", "5551234567", "0", "1", "0") +
          CallRow(nullptr, "+15551234567", "0", "8", "0") +
          CallRow(nullptr, nullptr, nullptr, nullptr, nullptr));
    Tree tree(calls_.Query(&manifest_, 0));
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(plist_array_get_size(tree.get()), 6u);
    plist_t bob = plist_array_get_item(tree.get(), 0);
    EXPECT_EQ(Str(bob, "name"), "Bob");
    EXPECT_EQ(Str(bob, "address"), "5559998888");
    EXPECT_EQ(Str(bob, "date"), "2013-06-01 14:00:00");
    EXPECT_EQ(Str(bob, "type"), "Incoming");
    EXPECT_EQ(Str(bob, "duration"), "00:01:15");
    EXPECT_EQ(Str(bob, "country_code"), "310");
    EXPECT_EQ(Str(bob, "network_code"), "410");

    struct Expected {
        const char* name;
        const char* type;
        const char* duration;
    } rows[] = {{"Anna Berg", "Outgoing", "01:02:05"},  // the address book's digits
                {"", "Unknown", "00:00:00"},            // written differently: no match
                {"Stored", "Unknown", "00:00:00"},      // a stored name stays
                {"", "Unknown", "00:00:00"},
                {"", "Unknown", ""}};  // no duration stored: none made up
    for (uint32_t i = 0; i < 5; ++i) {
        plist_t call = plist_array_get_item(tree.get(), i + 1);
        EXPECT_EQ(Str(call, "name"), rows[i].name) << i;
        EXPECT_EQ(Str(call, "type"), rows[i].type) << i;
        EXPECT_EQ(Str(call, "duration"), rows[i].duration) << i;
    }
    plist_t empty = plist_array_get_item(tree.get(), 5);
    EXPECT_EQ(Str(empty, "address"), "");
    EXPECT_EQ(Str(empty, "date"), "");  // no date stored: no made-up 1970
}

TEST_F(Calls, SecondQueryGivesAnEqualTreeFromTheCache) {
    Build(CallRow(nullptr, "5551234567", "1370095200", "5", "10"));
    Tree first(calls_.Query(&manifest_, 0));
    Tree second(calls_.Query(&manifest_, 0));
    EXPECT_EQ(fixture::Xml(first.get()), fixture::Xml(second.get()));
    EXPECT_NE(first.get(), second.get());
}

TEST_F(Calls, WithoutAnAddressBookNamesStayAsStored) {
    Build(CallRow(nullptr, "5551234567", "0", "4", "1"), false);
    Tree tree(calls_.Query(&manifest_, 0));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(Str(plist_array_get_item(tree.get(), 0), "name"), "");
}

TEST_F(Calls, ModernDatesBeyond32BitsAreNoFault) {
    Build(CallRow(nullptr, "1", "99999999999999999999", "4", "99999999999"));
    Tree tree(calls_.Query(&manifest_, 0));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(plist_array_get_size(tree.get()), 1u);
}

struct BrokenLog {
    const char* name;
    std::string script;  // empty: no call log in the backup; "-": not SQLite
};

class CallsBroken : public testing::TestWithParam<BrokenLog> {};

TEST_P(CallsBroken, GiveNullAndLookAgainNextTime) {
    TempDir temp;
    BackupBuilder builder(temp.Path(), "backup");
    if (GetParam().script == "-") {
        builder.AddFile(kDomain, kCallPath, std::string(4096, '\x01'));
    } else if (!GetParam().script.empty()) {
        builder.AddDatabase(kDomain, kCallPath, GetParam().script);
    } else {
        fixture::ManifestEntry entry;  // listed, but its file is not in the backup
        entry.domain = kDomain;
        entry.path = kCallPath;
        builder.AddEntry(entry);
    }
    builder.Write();
    fixture::AnyLayoutManifest manifest;
    ASSERT_TRUE(manifest.Parse(builder.Folder()));
    CallHistory calls;
    EXPECT_EQ(calls.Query(&manifest, 0), nullptr);
    EXPECT_EQ(calls.Query(&manifest, 0), nullptr);
    // Nothing was kept from the failed looks: once the log is readable, the next query has it.
    const std::string stored = builder.StoredPath(kDomain, kCallPath);
    std::remove(stored.c_str());
    fixture::WriteDatabase(stored, std::string(fixture::kCallHistorySchema) +
                                       CallRow("Later", "1", "0", "4", "1"));
    Tree tree(calls.Query(&manifest, 0));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(Str(plist_array_get_item(tree.get(), 0), "name"), "Later");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallsBroken,
    testing::Values(BrokenLog{"NotSqlite", "-"},
                    BrokenLog{"NoTable", "CREATE TABLE other (a);"},
                    BrokenLog{"ListedButNotHeld", ""},
                    BrokenLog{"MissingColumn",
                              "CREATE TABLE call (name, address, date, flags, duration); "
                              "INSERT INTO call VALUES ('a','1',0,4,1);"},
                    BrokenLog{"EmptyTable", fixture::kCallHistorySchema}),
    [](const testing::TestParamInfo<BrokenLog>& row) { return row.param.name; });

// A log whose last pages are garbage keeps the calls read before them, and they keep their
// stored names: the numbers of a log read in part are not looked up, though the book has them.
TEST_F(Calls, ALogReadInPartKeepsItsCallsUnnamed) {
    for (const bool damaged : {false, true}) {
        TempDir temp;
        BackupBuilder builder(temp.Path(), "backup");
        std::string calls = std::string(fixture::kCallHistorySchema) + "BEGIN;";
        const std::string padding(700, 'x');
        for (int i = 0; i < 400; ++i) {
            calls += "INSERT INTO call (address, date, flags, duration, country_code) VALUES "
                     "('5551234567', 1370095200, 5, 10, '" + padding + "');";
        }
        const std::string stored = builder.AddDatabase(kDomain, kCallPath, calls + "COMMIT;");
        builder.AddDatabase(kBookDomain, kBookPath,
                            std::string(fixture::kAddressBookSchema) +
                                "INSERT INTO ABPerson (ROWID, First, Last) VALUES (1, 'Anna', "
                                "'Berg');"
                                "INSERT INTO ABMultiValue (record_id, value) VALUES (1, "
                                "'555-123-4567');");
        builder.Write();
        if (damaged) {
            std::string bytes = fixture::ReadFile(stored);
            ASSERT_GT(bytes.size(), 80u * 1024);
            for (size_t i = bytes.size() - 40 * 1024; i < bytes.size(); ++i) {
                bytes[i] = static_cast<char>(0xA5);
            }
            fixture::WriteFile(stored, bytes);
        }
        fixture::AnyLayoutManifest manifest;
        ASSERT_TRUE(manifest.Parse(builder.Folder()));
        Contact contacts;
        CallHistory history;
        history.SetContactKind(&contacts);
        Tree tree(history.Query(&manifest, 0));
        ASSERT_NE(tree, nullptr) << damaged;
        const uint32_t size = plist_array_get_size(tree.get());
        EXPECT_EQ(size < 400u, damaged);
        ASSERT_GT(size, 0u);
        for (uint32_t i = 0; i < size; ++i) {
            ASSERT_EQ(Str(plist_array_get_item(tree.get(), i), "name"),
                      damaged ? "" : "Anna Berg")
                << i;
        }
        EXPECT_EQ(history.CountItems(&manifest, 0), static_cast<int32_t>(size));
    }
}
