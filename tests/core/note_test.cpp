// Notes: dates, titles and bodies in row order, and damaged databases.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "backup_builder.h"
#include "kind/note/note.h"
#include "manifest_read.h"
#include "sms_fixture.h"

using fixture::MessageTreeText;
using fixture::NotesScript;

namespace {

class Backup {
  public:
    Backup() : builder_(dir_.Path(), "1e2d3c4b5a69788796a5b4c3d2e1f00112233445") {}

    fixture::BackupBuilder& Builder() { return builder_; }
    void Finish() {
        builder_.Write();
        manifest_.Parse(builder_.Folder());
    }
    std::string QueryText() {
        PlistPtr tree(notes_.Query(&manifest_, 0));
        return MessageTreeText(tree.get());
    }

  private:
    fixture::TempDir dir_;
    fixture::BackupBuilder builder_;
    fixture::AnyLayoutManifest manifest_;
    Note notes_;
};

std::string NoteText(const char* created, const char* modified, const char* title,
                     const char* body) {
    return std::string("{create_date:\"") + created + "\",modify_date:\"" + modified +
           "\",title:\"" + title + "\",body:\"" + body + "\"}";
}

}  // namespace

TEST(Note, SampleNotes) {
    fixture::ScopedTimeZone utc("UTC");
    Backup backup;
    const std::string stored = fixture::AddNotesDatabase(backup.Builder());
    backup.Finish();
    // Stored dates are reals; their whole seconds count.
    const std::string expected =
        "[" +
        NoteText("2013-05-11 21:20:00", "2013-05-12 21:20:00", "Shopping",
                 "<div>Shopping</div><div>Milk &amp; bread</div><div><br></div>") +
        "," +
        NoteText("2013-05-23 11:06:40", "2013-05-23 11:06:40", "Ideas",
                 "Ideas<div>A trip to the coast</div>") +
        "]";
    EXPECT_EQ(backup.QueryText(), expected);
    // Nothing is kept: a changed database shows in the next query.
    NotesScript changed;
    changed.AddNote(0, 0, "Changed", "after the first query");
    fixture::WriteDatabase(stored + ".new", changed.Script());
    std::rename((stored + ".new").c_str(), stored.c_str());
    EXPECT_EQ(backup.QueryText(), "[" +
                                      NoteText("2001-01-01 00:00:00", "2001-01-01 00:00:00",
                                               "Changed", "after the first query") +
                                      "]");
}

struct NoteCase {
    const char* name;
    std::string sql;  // rows added to an empty notes database, or a whole script
    bool wholeScript;
    std::string expected;
};

void PrintTo(const NoteCase& c, std::ostream* out) {
    *out << c.name;
}

class NoteEdge : public testing::TestWithParam<NoteCase> {};

TEST_P(NoteEdge, GivesTheDefinedArray) {
    fixture::ScopedTimeZone utc("UTC");
    Backup backup;
    if (GetParam().wholeScript) {
        backup.Builder().AddDatabase(fixture::kNotesDomain, fixture::kNotesPath, GetParam().sql);
    } else {
        NotesScript script;
        script.AddSql(GetParam().sql);
        fixture::AddNotesDatabase(backup.Builder(), script);
    }
    backup.Finish();
    EXPECT_EQ(backup.QueryText(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NoteEdge,
    testing::Values(
        NoteCase{"NullColumns",
                 "INSERT INTO ZNOTE (Z_PK,ZBODY) VALUES (1,1);"
                 "INSERT INTO ZNOTEBODY (Z_PK) VALUES (1);",
                 false, "[" + NoteText("", "", "", "") + "]"},
        NoteCase{"TextInDateColumns",
                 "INSERT INTO ZNOTE (Z_PK,ZBODY,ZCREATIONDATE,ZMODIFICATIONDATE,ZTITLE) VALUES "
                 "(1,1,'yesterday','60 seconds','t');"
                 "INSERT INTO ZNOTEBODY (Z_PK,ZCONTENT) VALUES (1,'b');",
                 false,
                 "[" + NoteText("", "", "t", "b") + "]"},
        NoteCase{"NegativeAndHugeDates",
                 "INSERT INTO ZNOTE (Z_PK,ZBODY,ZCREATIONDATE,ZMODIFICATIONDATE) VALUES "
                 "(1,1,-86400.5,5000000000.0);"
                 "INSERT INTO ZNOTEBODY (Z_PK,ZCONTENT) VALUES (1,'b');",
                 false,
                 "[" + NoteText("2000-12-31 00:00:00", "2159-06-12 08:53:20", "", "b") + "]"},
        NoteCase{"NoteWithoutBodyIsLeftOut",
                 "INSERT INTO ZNOTE (Z_PK,ZBODY,ZTITLE) VALUES (1,7,'lost'),(2,2,'kept');"
                 "INSERT INTO ZNOTEBODY (Z_PK,ZCONTENT) VALUES (2,'body');",
                 false, "[" + NoteText("", "", "kept", "body") + "]"},
        NoteCase{"NoBodyTable",
                 "CREATE TABLE ZNOTE (Z_PK INTEGER PRIMARY KEY, ZBODY INTEGER, ZCREATIONDATE, "
                 "ZMODIFICATIONDATE, ZTITLE); INSERT INTO ZNOTE VALUES (1,1,0,0,'t');",
                 true, "[]"},
        NoteCase{"NoTitleColumn",
                 "CREATE TABLE ZNOTE (Z_PK INTEGER PRIMARY KEY, ZBODY INTEGER, ZCREATIONDATE, "
                 "ZMODIFICATIONDATE); CREATE TABLE ZNOTEBODY (Z_PK INTEGER PRIMARY KEY, ZCONTENT);"
                 "INSERT INTO ZNOTE VALUES (1,1,0,0); INSERT INTO ZNOTEBODY VALUES (1,'b');",
                 true, "[]"}),
    [](const testing::TestParamInfo<NoteCase>& row) { return std::string(row.param.name); });

TEST(Note, NotSqliteOrMissingGivesAnEmptyArray) {
    {
        Backup backup;
        backup.Builder().AddFile(fixture::kNotesDomain, fixture::kNotesPath,
                                 std::string(4096, '\x07'));
        backup.Finish();
        EXPECT_EQ(backup.QueryText(), "[]");
    }
    Backup backup;
    fixture::AddMessagesDatabase(backup.Builder());
    backup.Finish();
    EXPECT_EQ(backup.QueryText(), "[]");
    Note alone;
    PlistPtr tree(alone.Query(nullptr, 0));
    EXPECT_EQ(MessageTreeText(tree.get()), "[]");
}

TEST(Note, ReadingLeavesTheBackupUnchanged) {
    Backup backup;
    fixture::AddNotesDatabase(backup.Builder());
    backup.Finish();
    const std::string before = fixture::TreeDigest(backup.Builder().Folder());
    backup.QueryText();
    EXPECT_EQ(fixture::TreeDigest(backup.Builder().Folder()), before);
}
