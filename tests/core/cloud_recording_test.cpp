// Voice memos of the newer cloud recordings database: names from label, title or file,
// the file its row names in the memo folder, and which source wins.
#include <gtest/gtest.h>

#include <string>

#include "backup_builder.h"
#include "kind/recording/recording.h"
#include "manifest_read.h"
#include "media_fixture.h"
#include "newer_fixture.h"

using fixture::CloudMemo;

namespace {

CloudMemo Memo(fixture::SqlValue label, fixture::SqlValue title, fixture::SqlValue path,
               std::optional<std::string> bytes = std::nullopt) {
    CloudMemo memo;
    memo.date = 600000000.4;  // 2020-01-06 10:40:00 UTC
    memo.duration = 75.6;
    memo.label = std::move(label);
    memo.encryptedTitle = std::move(title);
    memo.path = std::move(path);
    memo.bytes = std::move(bytes);
    return memo;
}

class CloudRecordingTest : public testing::Test {
  protected:
    std::string Stored(const std::string& name) const {
        return backup_.StoredPath(fixture::kCloudRecordingsDomain, "Recordings/" + name);
    }
    // `file` is the memo's file in the recordings folder, when the backup holds it.
    std::string MemoText(const std::string& name, const std::string& path, uint64_t size,
                         const std::string& file = "") const {
        return "{\"date\":\"2020-01-06 10:40:00\",\"duration\":\"00:01:15\",\"name\":\"" + name +
               "\",\"path\":\"" + path + "\",\"size\":u" + std::to_string(size) +
               (path.empty() ? std::string()
                             : ",\"domain\":\"" + std::string(fixture::kCloudRecordingsDomain) +
                                   "\",\"query_path\":\"Recordings/" + file +
                                   "\",\"modified\":u1370000000") +
               "}";
    }

    fixture::ScopedTimeZone zone_{"UTC0"};
    fixture::TempDir dir_;
    fixture::BackupBuilder backup_{dir_.Path(), "backup"};
    Recording kind_;
};

}  // namespace

struct NameCase {
    const char* name;
    CloudMemo memo;
    const char* expectedName;
    bool hasFile;
};

class CloudMemoNames : public CloudRecordingTest, public testing::WithParamInterface<NameCase> {};

TEST_P(CloudMemoNames, ComeFromLabelTitleOrFile) {
    fixture::AddCloudRecordings(backup_, {GetParam().memo});
    auto manifest = fixture::WriteAndRead(backup_);
    const std::string file = "20200106 104000-5F3A.m4a";
    EXPECT_EQ(fixture::QueryText(kind_, manifest.get()),
              "[" +
                  MemoText(GetParam().expectedName, GetParam().hasFile ? Stored(file) : "",
                           GetParam().hasFile ? 4 : 0, file) +
                  "]");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CloudMemoNames,
    testing::Values(
        NameCase{"Label", Memo("Lecture", "Home 3", "20200106 104000-5F3A.m4a", "aaaa"),
                 "Lecture", true},
        NameCase{"EmptyLabelTakesTheTitle", Memo("", "Home 3", "20200106 104000-5F3A.m4a", "aaaa"),
                 "Home 3", true},
        NameCase{"NoLabelNoTitleTakesTheFile",
                 Memo(nullptr, "", "20200106 104000-5F3A.m4a", "aaaa"),
                 "20200106 104000-5F3A.m4a", true},
        NameCase{"FileNotInTheBackup", Memo("Lost", nullptr, "20200106 104000-5F3A.m4a"), "Lost",
                 false},
        // A path only ever selects a record of the memo folder by its last part.
        NameCase{"PathWithFolders",
                 Memo("Up", nullptr, "../../../Library/SMS/20200106 104000-5F3A.m4a"), "Up",
                 false}),
    [](const testing::TestParamInfo<NameCase>& row) { return row.param.name; });

TEST_F(CloudRecordingTest, TheCloudDatabaseWinsOverTheOldOne) {
    fixture::VoiceMemo old;
    old.date = 0;
    old.duration = 1.0;
    old.path = "/var/mobile/Media/Recordings/old.m4a";
    old.bytes = "old";
    fixture::AddVoiceMemos(backup_, {old});
    fixture::AddCloudRecordings(backup_, {Memo("New", nullptr, "new.m4a", "newer")});
    auto manifest = fixture::WriteAndRead(backup_);
    EXPECT_EQ(fixture::QueryText(kind_, manifest.get()),
              "[" + MemoText("New", Stored("new.m4a"), 5, "new.m4a") + "]");
}

TEST_F(CloudRecordingTest, AFileOfAnotherDomainIsNotTheMemos) {
    fixture::AddCloudRecordings(backup_, {Memo("Memo", nullptr, "m.m4a")});
    backup_.AddFile("AppDomain-com.example.recorder", "Recordings/m.m4a", "other");
    auto manifest = fixture::WriteAndRead(backup_);
    EXPECT_EQ(fixture::QueryText(kind_, manifest.get()), "[" + MemoText("Memo", "", 0) + "]");
}
