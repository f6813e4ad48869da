// Notes of the newer note store: titles, dates from the first present column, bodies from
// the compressed protocol-buffer data, locked notes, missing columns and which source wins.
#include <gtest/gtest.h>

#include <string>

#include "backup_builder.h"
#include "encoded_bytes.h"
#include "kind/note/note.h"
#include "manifest_read.h"
#include "newer_fixture.h"
#include "sms_fixture.h"

using fixture::NoteStoreData;
using fixture::StoreNote;

namespace {

std::string NoteText(const std::string& created, const std::string& modified,
                     const std::string& title, const std::string& body) {
    return "{create_date:\"" + created + "\",modify_date:\"" + modified + "\",title:\"" + title +
           "\",body:\"" + body + "\"}";
}

StoreNote Stored(const char* title, std::optional<std::string> data) {
    StoreNote note;
    note.title = title;
    note.creationDate3 = 650000000.5;  // 2021-08-07 03:33:20 UTC
    note.modificationDate1 = 650086400.0;
    note.data = std::move(data);
    return note;
}

class NoteStoreTest : public testing::Test {
  protected:
    std::string Query() {
        auto manifest = fixture::WriteAndRead(backup_);
        PlistPtr tree(notes_.Query(manifest.get(), 0));
        return fixture::MessageTreeText(tree.get());
    }

    fixture::ScopedTimeZone zone_{"UTC0"};
    fixture::TempDir dir_;
    fixture::BackupBuilder backup_{dir_.Path(), "backup"};
    Note notes_;
};

}  // namespace

struct StoreCase {
    const char* name;
    StoreNote note;
    std::string expected;
};

class NoteStoreRows : public NoteStoreTest, public testing::WithParamInterface<StoreCase> {};

TEST_P(NoteStoreRows, BecomeTheNoteTree) {
    fixture::AddNoteStore(backup_, {GetParam().note});
    EXPECT_EQ(Query(), "[" + GetParam().expected + "]");
}

StoreNote Locked(StoreNote note) {
    note.passwordProtected = 1;
    return note;
}

StoreNote OlderDates(StoreNote note) {
    note.creationDate3 = nullptr;
    note.creationDate1 = 500000000.0;  // 2016-11-05 00:53:20
    note.creationDate = 400000000.0;
    note.modificationDate1 = nullptr;
    note.modificationDate = 500003600.0;
    return note;
}

StoreNote NoDates(StoreNote note) {
    note.creationDate3 = nullptr;
    note.modificationDate1 = nullptr;
    return note;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoteStoreRows,
    testing::Values(
        StoreCase{"TextOfTheData", Stored("Shopping", NoteStoreData("Shopping\nMilk")),
                  NoteText("2021-08-07 03:33:20", "2021-08-08 03:33:20", "Shopping",
                           "Shopping\nMilk")},
        StoreCase{"FirstPresentDates", OlderDates(Stored("Old", NoteStoreData("o"))),
                  NoteText("2016-11-05 00:53:20", "2016-11-05 01:53:20", "Old", "o")},
        StoreCase{"NoDates", NoDates(Stored("x", NoteStoreData("y"))), NoteText("", "", "x", "y")},
        StoreCase{"LockedNoteKeepsOnlyItsTitle", Locked(Stored("Diary", NoteStoreData("secret"))),
                  NoteText("2021-08-07 03:33:20", "2021-08-08 03:33:20", "Diary", "")},
        StoreCase{"NullData", Stored("Empty", std::nullopt),
                  NoteText("2021-08-07 03:33:20", "2021-08-08 03:33:20", "Empty", "")},
        StoreCase{"DataNotGzip", Stored("Raw", std::string("plain text, not compressed")),
                  NoteText("2021-08-07 03:33:20", "2021-08-08 03:33:20", "Raw", "")},
        StoreCase{"DataInflatingPastTheCap",
                  Stored("Bomb", fixture::GzipBytes(std::string(20u * 1024 * 1024, 'b'))),
                  NoteText("2021-08-07 03:33:20", "2021-08-08 03:33:20", "Bomb", "")},
        StoreCase{"NullTitle", Stored(nullptr, NoteStoreData("t")),
                  NoteText("2021-08-07 03:33:20", "2021-08-08 03:33:20", "", "t")}),
    [](const testing::TestParamInfo<StoreCase>& row) { return row.param.name; });

TEST_F(NoteStoreTest, OnlyRowsWithNoteDataAreNotesInRowOrder) {
    fixture::AddNoteStore(backup_, {Stored("First", NoteStoreData("1")),
                                    Stored("Second", NoteStoreData("2"))});
    // The store's account and folder rows (no note data) are left out.
    EXPECT_EQ(Query(), "[" +
                           NoteText("2021-08-07 03:33:20", "2021-08-08 03:33:20", "First", "1") +
                           "," +
                           NoteText("2021-08-07 03:33:20", "2021-08-08 03:33:20", "Second", "2") +
                           "]");
}

TEST_F(NoteStoreTest, TheStoreWinsOverTheOldNotesDatabase) {
    fixture::AddNotesDatabase(backup_);
    fixture::AddNoteStore(backup_, {Stored("New", NoteStoreData("n"))});
    EXPECT_EQ(Query(),
              "[" + NoteText("2021-08-07 03:33:20", "2021-08-08 03:33:20", "New", "n") + "]");
}

TEST_F(NoteStoreTest, AStoreOfAnotherDomainIsNotTheDevices) {
    backup_.AddDatabase("AppDomain-com.example.notes", fixture::kNoteStorePath,
                        fixture::NoteStoreScript({Stored("App", NoteStoreData("a"))}));
    EXPECT_EQ(Query(), "[]");
}

TEST_F(NoteStoreTest, MissingColumnsGiveEmptyValues) {
    backup_.AddDatabase(fixture::kNoteStoreDomain, fixture::kNoteStorePath,
                        "CREATE TABLE ZICCLOUDSYNCINGOBJECT (Z_PK INTEGER PRIMARY KEY, ZNOTEDATA "
                        "INTEGER);"
                        "INSERT INTO ZICCLOUDSYNCINGOBJECT VALUES (1, 1);");
    EXPECT_EQ(Query(), "[" + NoteText("", "", "", "") + "]");
}
