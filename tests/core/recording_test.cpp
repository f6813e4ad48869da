// Voice memos: the memo tree, date and duration conversions, matching memos to audio files
// by name, hostile paths, caching and damaged databases.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "backup_builder.h"
#include "backupcore.h"
#include "kind/recording/recording.h"
#include "manifest_read.h"
#include "media_fixture.h"
#include "mbdb/mbdb.h"

using fixture::BackupBuilder;
using fixture::PlistText;
using fixture::QueryText;
using fixture::SqlValue;
using fixture::VoiceMemo;
using fixture::WriteAndRead;

namespace {

VoiceMemo Memo(SqlValue path, std::optional<std::string> bytes = std::nullopt) {
    VoiceMemo memo;
    memo.date = 390000000;
    memo.duration = 65.25;
    memo.path = path;
    memo.bytes = std::move(bytes);
    return memo;
}

// The tree of one memo dated 390000000 lasting 65.25 seconds.
std::string MemoText(const std::string& name, const std::string& path, uint64_t size) {
    return "{\"date\":\"2013-05-11 21:20:00\",\"duration\":\"00:01:05\",\"name\":\"" + name +
           "\",\"path\":\"" + path + "\",\"size\":u" + std::to_string(size) +
           // A memo with its file tells where it was and when its record last changed.
           (path.empty() ? std::string()
                         : ",\"domain\":\"MediaDomain\",\"query_path\":\"Media/Recordings/" +
                               name + "\",\"modified\":u1370000000") +
           "}";
}

const char kDomain[] = "MediaDomain";

class RecordingTest : public ::testing::Test {
  protected:
    std::string Stored(const std::string& path) const { return backup_.StoredPath(kDomain, path); }

    fixture::ScopedTimeZone zone_{"UTC"};
    fixture::TempDir dir_;
    BackupBuilder backup_{dir_.Path(), "backup"};
    Recording kind_;
};

}  // namespace

TEST_F(RecordingTest, ListsEveryMemoWithTheFileItsNameMatches) {
    const std::string audio = fixture::M4aBytes();
    fixture::AddVoiceMemos(
        backup_, {Memo("/var/mobile/Media/Recordings/20130511 232000.m4a", audio),
                  Memo("/var/mobile/Media/Recordings/20130512 080000.m4a"),  // not backed up
                  Memo(nullptr), Memo("memo.m4a"), Memo("/var/mobile/Media/Recordings/")});
    auto manifest = WriteAndRead(backup_);
    EXPECT_EQ(QueryText(kind_, manifest.get()),
              "[" +
                  MemoText("20130511 232000.m4a", Stored("Media/Recordings/20130511 232000.m4a"),
                           audio.size()) +
                  "," + MemoText("20130512 080000.m4a", "", 0) + "," + MemoText("", "", 0) + "," +
                  MemoText("", "", 0) + "," + MemoText("", "", 0) + "]");
}

struct MemoValueCase {
    const char* name;
    SqlValue date;
    SqlValue duration;
    const char* dateText;
    const char* durationText;
};

class RecordingValueTest : public RecordingTest,
                           public ::testing::WithParamInterface<MemoValueCase> {};

TEST_P(RecordingValueTest, ConvertsDateAndDuration) {
    VoiceMemo memo = Memo("/x/a.m4a");
    memo.date = GetParam().date;
    memo.duration = GetParam().duration;
    fixture::AddVoiceMemos(backup_, {memo});
    auto manifest = WriteAndRead(backup_);
    PlistPtr tree(kind_.Query(manifest.get(), 0));
    ASSERT_EQ(plist_array_get_size(tree.get()), 1u);
    plist_t item = plist_array_get_item(tree.get(), 0);
    EXPECT_EQ(DictString(item, "date"), GetParam().dateText);
    EXPECT_EQ(DictString(item, "duration"), GetParam().durationText);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RecordingValueTest,
    ::testing::Values(
        MemoValueCase{"FractionOfASecond", 390000000, 12.7, "2013-05-11 21:20:00", "00:00:12"},
        MemoValueCase{"HoursAndMinutes", 390000000.9, 3725, "2013-05-11 21:20:00", "01:02:05"},
        MemoValueCase{"HundredHours", 0, 360000, "2001-01-01 00:00:00", "100:00:00"},
        MemoValueCase{"DateBeyond32Bits", 5000000000LL, 1, "2159-06-12 08:53:20", "00:00:01"},
        MemoValueCase{"DateBefore2001", -31622400, 1, "2000-01-01 00:00:00", "00:00:01"},
        // No number, no value: never a made-up 2001-01-01 or 00:00:00.
        MemoValueCase{"NullDateAndDuration", nullptr, nullptr, "", ""},
        MemoValueCase{"TextInNumberColumns", "soon", "long", "", ""},
        MemoValueCase{"HugeDateText", "99999999999999999999 s", 1, "", "00:00:01"},
        MemoValueCase{"NegativeDuration", 0, -5, "2001-01-01 00:00:00", ""},
        MemoValueCase{"DurationBeyond32Bits", 0, 5000000000LL, "2001-01-01 00:00:00", ""}),
    [](const ::testing::TestParamInfo<MemoValueCase>& row) { return row.param.name; });

TEST_F(RecordingTest, EachMemoGetsTheFileOfExactlyItsNameInTheRecordingsFolder) {
    fixture::AddVoiceMemos(backup_, {Memo("/var/mobile/Media/Recordings/a.m4a"),
                                     Memo("/var/mobile/Media/Recordings/b.m4a")});
    // Files whose paths only contain a memo's name are not its file.
    backup_.AddFile("MediaDomain", "Media/Recordings/b.m4a.waveform", "1");
    backup_.AddFile("MediaDomain", "Media/Recordings/b.m4a", "22");
    backup_.AddFile("MediaDomain", "Media/Recordings/xa.m4a", "333");
    backup_.AddFile("MediaDomain", "Media/Recordings/a.m4a", "4444");
    auto manifest = WriteAndRead(backup_);
    EXPECT_EQ(QueryText(kind_, manifest.get()),
              "[" + MemoText("a.m4a", Stored("Media/Recordings/a.m4a"), 4) + "," +
                  MemoText("b.m4a", Stored("Media/Recordings/b.m4a"), 2) + "]");
}

TEST_F(RecordingTest, TwoMemosOfOneNameTakeTheSameFile) {
    fixture::AddVoiceMemos(backup_, {Memo("/a/same.m4a"), Memo("/b/same.m4a", "audio")});
    auto manifest = WriteAndRead(backup_);
    const std::string one = MemoText("same.m4a", Stored("Media/Recordings/same.m4a"), 5);
    EXPECT_EQ(QueryText(kind_, manifest.get()), "[" + one + "," + one + "]");
}

TEST_F(RecordingTest, AManifestEntryWithoutItsFileLeavesTheMemoWithoutACopy) {
    fixture::AddVoiceMemos(backup_, {Memo("/var/mobile/Media/Recordings/a.m4a")});
    fixture::ManifestEntry entry;
    entry.domain = kDomain;
    entry.path = "Media/Recordings/a.m4a";
    entry.length = 4096;
    backup_.AddEntry(entry);
    // A file of the same path in another domain is not the memo's.
    backup_.AddFile("AppDomain-com.apple.VoiceMemos", "Media/Recordings/a.m4a", "later");
    auto manifest = WriteAndRead(backup_);
    EXPECT_EQ(QueryText(kind_, manifest.get()), "[" + MemoText("a.m4a", "", 0) + "]");
}

TEST_F(RecordingTest, HostilePathsOnlyEverSelectAManifestRecord) {
    fixture::AddVoiceMemos(backup_, {Memo("/var/mobile/Media/Recordings/../../../../etc/passwd"),
                                     Memo("/var/mobile/Media/Recordings/\xff\xfe \"x\"\n.m4a")});
    backup_.AddFile(kDomain, "Media/Recordings/\xff\xfe \"x\"\n.m4a", "22");
    auto manifest = WriteAndRead(backup_);
    PlistPtr tree(kind_.Query(manifest.get(), 0));
    ASSERT_EQ(plist_array_get_size(tree.get()), 2u);
    plist_t first = plist_array_get_item(tree.get(), 0);
    EXPECT_EQ(DictString(first, "name"), "passwd");
    EXPECT_EQ(DictString(first, "path"), "");  // no record holds the name
    plist_t second = plist_array_get_item(tree.get(), 1);
    EXPECT_EQ(DictString(second, "name"), "\xff\xfe \"x\"\n.m4a");
    EXPECT_EQ(DictString(second, "path"), Stored("Media/Recordings/\xff\xfe \"x\"\n.m4a"));
}

TEST_F(RecordingTest, LaterQueriesNeitherReadNorMatchAgain) {
    const std::string stored =
        fixture::AddVoiceMemos(backup_, {Memo("/var/mobile/Media/Recordings/a.m4a", "aa")});
    auto manifest = WriteAndRead(backup_);
    const std::string first = QueryText(kind_, manifest.get());
    EXPECT_EQ(first, "[" + MemoText("a.m4a", Stored("Media/Recordings/a.m4a"), 2) + "]");
    std::remove(stored.c_str());
    EXPECT_EQ(QueryText(kind_, manifest.get()), first);
}

TEST_F(RecordingTest, AQueryThatFoundNoMemoReadsAgain) {
    fixture::ManifestEntry entry;
    entry.domain = kDomain;
    entry.path = fixture::kRecordingsPath;
    backup_.AddEntry(entry);
    backup_.AddFile(kDomain, "Media/Recordings/a.m4a", "aa");
    auto manifest = WriteAndRead(backup_);
    EXPECT_EQ(QueryText(kind_, manifest.get()), "null");
    fixture::WriteDatabase(Stored(fixture::kRecordingsPath),
                           fixture::RecordingsDatabaseScript({Memo("/x/a.m4a")}));
    EXPECT_EQ(QueryText(kind_, manifest.get()),
              "[" + MemoText("a.m4a", Stored("Media/Recordings/a.m4a"), 2) + "]");
}

struct DamagedRecordingsCase {
    const char* name;
    void (*store)(BackupBuilder*);
    const char* expected;
};

class DamagedRecordingsTest : public RecordingTest,
                              public ::testing::WithParamInterface<DamagedRecordingsCase> {};

TEST_P(DamagedRecordingsTest, GivesTheDefinedAnswer) {
    GetParam().store(&backup_);
    auto manifest = WriteAndRead(backup_);
    EXPECT_EQ(QueryText(kind_, manifest.get()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, DamagedRecordingsTest,
    ::testing::Values(
        DamagedRecordingsCase{"NoDatabase", [](BackupBuilder*) {}, "null"},
        DamagedRecordingsCase{"NotSqlite",
                              [](BackupBuilder* b) {
                                  b->AddFile(kDomain, fixture::kRecordingsPath,
                                             "SQLite format 3 but not really");
                              },
                              "null"},
        DamagedRecordingsCase{"NoRecordingTable",
                              [](BackupBuilder* b) {
                                  b->AddDatabase(kDomain, fixture::kRecordingsPath,
                                                 "CREATE TABLE ZMEMO (ZDATE, ZDURATION, ZPATH);"
                                                 "INSERT INTO ZMEMO VALUES (1, 2, '/a/b.m4a');");
                              },
                              "null"},
        DamagedRecordingsCase{"NoPathColumn",
                              [](BackupBuilder* b) {
                                  b->AddDatabase(
                                      kDomain, fixture::kRecordingsPath,
                                      fixture::RecordingsDatabaseScript({Memo("/a/b.m4a")}) +
                                          "ALTER TABLE ZRECORDING DROP COLUMN ZPATH;");
                              },
                              "null"},
        DamagedRecordingsCase{"NoMemos",
                              [](BackupBuilder* b) {
                                  b->AddDatabase(kDomain, fixture::kRecordingsPath,
                                                 fixture::RecordingsDatabaseScript({}));
                              },
                              "null"},
        DamagedRecordingsCase{
            "EveryColumnNull",
            [](BackupBuilder* b) {
                b->AddDatabase(kDomain, fixture::kRecordingsPath,
                               fixture::RecordingsDatabaseScript({}) +
                                   "INSERT INTO ZRECORDING (Z_PK) VALUES (1);");
            },
            "[{\"date\":\"\",\"duration\":\"\",\"name\":\"\","
            "\"path\":\"\",\"size\":u0}]"}),
    [](const ::testing::TestParamInfo<DamagedRecordingsCase>& row) { return row.param.name; });

TEST(RecordingService, CodeEightAnswersTheMemosAndLeavesTheBackupAlone) {
    fixture::ScopedTimeZone zone("UTC");
    fixture::TempDir home;
    fixture::ScopedDataHome data(home.Path());
    BackupBuilder backup(data.BackupRoot(), "0123456789abcdef0123456789abcdef01234567");
    const std::string audio = fixture::M4aBytes();
    fixture::AddVoiceMemos(backup, {Memo("/var/mobile/Media/Recordings/a.m4a", audio)});
    backup.Write();
    const std::string before = fixture::TreeDigest(backup.Folder());

    DataRecoveryService* service = CreateDataRecoveryService();
    BackupRecord* list = service->ScanBackups();
    ASSERT_NE(list, nullptr);
    for (int round = 0; round < 2; ++round) {
        PlistPtr tree(service->QueryKind(list, kKindVoiceMemos));
        EXPECT_EQ(PlistText(tree.get()),
                  "[" +
                      MemoText("a.m4a", backup.StoredPath(kDomain, "Media/Recordings/a.m4a"),
                               audio.size()) +
                      "]");
    }
    service->FreeBackupList(list);
    FreeiDeviceBackupService(service);
    EXPECT_EQ(fixture::TreeDigest(backup.Folder()), before);
}
