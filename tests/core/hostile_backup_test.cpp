// Hostile backups through the library's C interface: each row builds a backup that was
// tampered with (or damaged), scans it, queries it, and checks the sound behaviour: no crash,
// no hang, no file from outside the backup, no planted data, no made-up value, damage said.
// Every backup stays byte-identical. The rows run in both manifest layouts unless a row
// fixes one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "backup_builder.h"
#include "tree_text.h"
#include "backupcore.h"
#include "kind/kind.h"
#include "mbdb/plist_limits.h"
#include "newer_fixture.h"
#include "recording_fixture.h"
#include "photo_fixture.h"
#include "safari_fixture.h"
#include "sms_fixture.h"

namespace fs = std::filesystem;
using fixture::BackupBuilder;

namespace {

// A property list of `depth` nested arrays in XML.
std::string DeepXmlPlist(size_t depth) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    text.reserve(depth * 15 + 100);
    for (size_t i = 0; i < depth; ++i) {
        text += "<array>";
    }
    for (size_t i = 0; i < depth; ++i) {
        text += "</array>";
    }
    return text + "</plist>\n";
}

void PutBigEndian(std::string* out, uint64_t value, size_t width) {
    for (size_t i = width; i-- > 0;) {
        out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A binary property list of `depth` nested one-element arrays, written from the format's
// description: header, objects, offset table, trailer.
std::string DeepBinaryPlist(size_t depth) {
    std::string bytes = "bplist00";
    const size_t objects = depth + 1;
    for (size_t i = 0; i < depth; ++i) {
        bytes.push_back(static_cast<char>(0xA1));
        PutBigEndian(&bytes, i + 1, 4);
    }
    bytes.push_back(static_cast<char>(0xA0));  // the innermost, empty array
    const size_t table = bytes.size();
    for (size_t i = 0; i < objects; ++i) {
        PutBigEndian(&bytes, 8 + i * 5, 4);
    }
    bytes.append(6, '\0');
    bytes.push_back(4);  // offset width
    bytes.push_back(4);  // reference width
    PutBigEndian(&bytes, objects, 8);
    PutBigEndian(&bytes, 0, 8);
    PutBigEndian(&bytes, table, 8);
    return bytes;
}

// Info.plist with a "Last Backup Date" as written (XML date text), in either form.
std::string InfoWithDate(const char* date, fixture::PlistFormat format) {
    const std::string xml =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>Device Name</key><string>Phone</string>"
                    "<key>Last Backup Date</key><date>") +
        date + "</date></dict></plist>\n";
    if (format == fixture::PlistFormat::kXml) {
        return xml;
    }
    plist_t tree = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &tree);
    const std::string bytes = fixture::PlistBytes(tree, fixture::PlistFormat::kBinary);
    plist_free(tree);
    return bytes;
}

void Replace(const std::string& path, const std::function<void(const std::string&)>& make) {
    fs::remove_all(path);
    make(path);
}

void MakeFifo(const std::string& path) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
}

void MakeLink(const std::string& target, const std::string& path) {
    fs::create_symlink(target, path);
}

std::string ManifestName(const BackupBuilder& b) {
    return b.GetLayout() == fixture::ManifestLayout::kDatabase ? "Manifest.db" : "Manifest.mbdb";
}

// The texts of every message of every conversation.
std::string MessageTexts(plist_t tree) {
    std::string all;
    for (uint32_t i = 0; tree != nullptr && i < plist_array_get_size(tree); ++i) {
        plist_t messages = plist_dict_get_item(plist_array_get_item(tree, i), "message");
        for (uint32_t j = 0; messages != nullptr && j < plist_array_get_size(messages); ++j) {
            all += DictString(plist_array_get_item(messages, j), "text") + ";";
        }
    }
    return all;
}

// One scan of the backup root, freed at the end.
class Scan {
  public:
    Scan() : service_(CreateDataRecoveryService()), list_(service_->ScanBackups()) {}
    ~Scan() {
        service_->FreeBackupList(list_);
        FreeiDeviceBackupService(service_);
    }
    BackupRecord* First() const { return list_; }
    PlistPtr Query(uint32_t code) const { return PlistPtr(service_->QueryKind(list_, code)); }
    int32_t Status(uint32_t code, int32_t* rows) const { return KindStatus(list_, code, rows); }
    std::string Reason() const {
        const char* reason = nullptr;
        BackupStatus(list_, &reason);
        return reason == nullptr ? "" : reason;
    }

  private:
    DataRecoveryService* service_;
    BackupRecord* list_;
};

struct Paths {
    std::string outside;  // a folder beside the backup root, for files links point to
};

struct HostileCase {
    const char* name;
    // Builds the backup (Write already called by the row, unless it writes itself).
    std::function<void(BackupBuilder& b, const Paths& paths)> build;
    std::function<void(const Scan& scan)> check;
    bool flatOnly = false;
};

void PrintTo(const HostileCase& row, std::ostream* out) {
    *out << row.name;
}

class HostileBackup : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileBackup, GivesTheSoundBehaviourAndLeavesTheBackupAlone) {
    fixture::ScopedTimeZone zone("UTC");
    fixture::TempDir temp;
    fixture::ScopedDataHome home(temp.Path() + "data");
    Paths paths{temp.Path() + "outside/"};
    fs::create_directories(paths.outside);
    BackupBuilder builder(home.BackupRoot(), "backup");
    if (GetParam().flatOnly) {
        builder.Layout(fixture::ManifestLayout::kFlat);
    }
    builder.DeviceName("Phone");
    GetParam().build(builder, paths);
    const std::string before = fixture::TreeDigest(home.BackupRoot());
    {
        Scan scan;
        ASSERT_NE(scan.First(), nullptr) << "the backup is listed";
        GetParam().check(scan);
        // Every kind answers without a crash or a hang.
        for (uint32_t code = 0; code < kKindCount; ++code) {
            int32_t rows = -1;
            const int32_t status = scan.Status(code, &rows);
            EXPECT_TRUE(status == kKindSourceAbsent || status == kKindSourceWhole ||
                        status == kKindSourceDamaged);
            EXPECT_GE(rows, 0);
        }
    }
    EXPECT_EQ(fixture::TreeDigest(home.BackupRoot()), before);
}

void AddRealMessages(BackupBuilder& b) {
    fixture::MessagesScript script;
    const int64_t h = script.AddHandle("+15550001", "5550001");
    const int64_t chat = script.AddChat("+15550001", {h});
    script.AddMessage(chat, h, "real", 390000000, false);
    fixture::AddMessagesDatabase(b, script);
}

void ExpectUnreadable(const Scan& scan, const std::string& reasonPart) {
    const char* reason = nullptr;
    EXPECT_EQ(BackupStatus(scan.First(), &reason), kBackupUnreadable);
    ASSERT_NE(reason, nullptr);
    EXPECT_NE(std::string(reason).find(reasonPart), std::string::npos) << reason;
    int32_t rows = -1;
    EXPECT_EQ(scan.Status(kKindMessages, &rows), kKindSourceAbsent);
    EXPECT_EQ(rows, 0);
}

const HostileCase kCases[] = {
    // 1: nesting that would overflow libplist's recursive parser.
    {"DeepXmlInfoPlist",
     [](BackupBuilder& b, const Paths&) {
         AddRealMessages(b);
         b.Write();
         fixture::WriteFile(b.Folder() + "Info.plist", DeepXmlPlist(200000));
     },
     [](const Scan& scan) {
         EXPECT_EQ(scan.First()->deviceName, nullptr);
         EXPECT_EQ(scan.Reason(), "Info.plist cannot be read");
     }},
    {"DeepBinaryInfoPlist",
     [](BackupBuilder& b, const Paths&) {
         AddRealMessages(b);
         b.Write();
         fixture::WriteFile(b.Folder() + "Info.plist", DeepBinaryPlist(200000));
     },
     [](const Scan& scan) { EXPECT_EQ(scan.Reason(), "Info.plist cannot be read"); }},
    {"DeepHistoryPlist",
     [](BackupBuilder& b, const Paths&) {
         b.AddFile(fixture::kSafariDomain, fixture::kHistoryPath, DeepXmlPlist(200000));
         b.Write();
     },
     [](const Scan& scan) {
         PlistPtr tree = scan.Query(kKindSafari);
         EXPECT_EQ(plist_array_get_size(tree.get()), 0u);
         int32_t rows = -1;
         EXPECT_EQ(scan.Status(kKindSafari, &rows), kKindSourceDamaged);
         EXPECT_EQ(rows, 0);
     }},
    // 2: a FIFO would block every open.
    {"FifoInPlaceOfAnAttachmentCopy",
     [](BackupBuilder& b, const Paths&) {
         fixture::AddMessagesDatabase(b);
         fixture::AddSampleAttachmentFiles(b);
         b.Write();
         Replace(b.StoredPath(fixture::kAttachmentsDomain,
                              std::string(fixture::kSampleJpegFilename).substr(2)),
                 MakeFifo);
     },
     [](const Scan& scan) {
         PlistPtr tree = scan.Query(kKindAttachments);
         ASSERT_EQ(plist_array_get_size(tree.get()), 1u);  // the movie only
         const std::string path = DictString(plist_array_get_item(tree.get(), 0), "path");
         const int fd = OpenBackedUpFile(scan.First()->folderPath, path.c_str());
         EXPECT_GE(fd, 0);
         close(fd);
     }},
    {"FifoInPlaceOfTheMessagesDatabase",
     [](BackupBuilder& b, const Paths&) {
         AddRealMessages(b);
         b.Write();
         Replace(b.StoredPath(fixture::kMessagesDomain, fixture::kMessagesPath), MakeFifo);
     },
     [](const Scan& scan) {
         EXPECT_EQ(plist_array_get_size(scan.Query(kKindMessages).get()), 0u);
         EXPECT_EQ(scan.Status(kKindMessages, nullptr), kKindSourceAbsent);
     }},
    // 3: links never lead out of the backup.
    {"PhotoCopyLinkedToEtcPasswd",
     [](BackupBuilder& b, const Paths&) {
         fixture::AddPhotoLibrary(b, {{"DCIM/100APPLE", "IMG_0001.JPG", std::string("jpeg")}});
         b.Write();
         Replace(b.StoredPath(fixture::kPhotosDomain, "Media/DCIM/100APPLE/IMG_0001.JPG"),
                 [](const std::string& p) { MakeLink("/etc/passwd", p); });
     },
     [](const Scan& scan) {
         // Listed as missing: no path into the backup, nothing of the link's target.
         PlistPtr roll = scan.Query(kKindCameraRoll);
         ASSERT_EQ(plist_array_get_size(roll.get()), 1u);
         EXPECT_EQ(fixture::Str(plist_array_get_item(roll.get(), 0), "path"), "");
         EXPECT_EQ(OpenBackedUpFile(scan.First()->folderPath, "../../../../etc/passwd"), -1);
     }},
    {"NotesDatabaseLinkedElsewhere",
     [](BackupBuilder& b, const Paths& paths) {
         const std::string stored = fixture::AddNotesDatabase(b);
         b.Write();
         fs::rename(stored, paths.outside + "notes.sqlite");
         MakeLink(paths.outside + "notes.sqlite", stored);
     },
     [](const Scan& scan) {
         PlistPtr tree = scan.Query(kKindNotes);
         EXPECT_TRUE(tree == nullptr || plist_array_get_size(tree.get()) == 0);
         EXPECT_EQ(scan.Status(kKindNotes, nullptr), kKindSourceAbsent);
     }},
    {"MemoCopyLinkedToDevZero",
     [](BackupBuilder& b, const Paths&) {
         fixture::AddVoiceMemos(
             b, {{0, 60.0, "/var/mobile/Media/Recordings/a.m4a", std::string("audio")}});
         b.Write();
         Replace(b.StoredPath(fixture::kRecordingsDomain, "Media/Recordings/a.m4a"),
                 [](const std::string& p) { MakeLink("/dev/zero", p); });
     },
     [](const Scan& scan) {
         PlistPtr tree = scan.Query(kKindVoiceMemos);
         ASSERT_EQ(plist_array_get_size(tree.get()), 1u);
         EXPECT_EQ(DictString(plist_array_get_item(tree.get(), 0), "path"), "");
     }},
    {"BackupFolderReachedThroughALinkIsRead",
     [](BackupBuilder& b, const Paths& paths) {
         AddRealMessages(b);
         b.Write();
         const std::string folder = b.Folder().substr(0, b.Folder().size() - 1);
         fs::rename(folder, paths.outside + "backup");
         MakeLink(paths.outside + "backup", folder);
     },
     [](const Scan& scan) {
         EXPECT_EQ(MessageTexts(scan.Query(kKindMessages).get()), "real;");
         EXPECT_EQ(scan.Status(kKindMessages, nullptr), kKindSourceWhole);
     }},
    // 4: a database of the same path in an app's domain is not the device's.
    {"PlantedMessagesDatabaseInAnAppDomain",
     [](BackupBuilder& b, const Paths&) {
         fixture::MessagesScript fake;
         const int64_t h = fake.AddHandle("+15550002", "5550002");
         fake.AddMessage(fake.AddChat("+15550002", {h}), h, "FAKE", 390000000, false);
         b.AddDatabase("AppDomain-com.example.planter", fixture::kMessagesPath, fake.Script());
         b.AddDatabase("AppDomainGroup-group.com.example", fixture::kMessagesPath,
                       fixture::MessagesScript().Script());
         AddRealMessages(b);
         b.Write();
     },
     [](const Scan& scan) {
         EXPECT_EQ(MessageTexts(scan.Query(kKindMessages).get()), "real;");
     }},
    // 5: memos by exact name only.
    {"MemoNamesMatchExactly",
     [](BackupBuilder& b, const Paths&) {
         fixture::AddVoiceMemos(b, {{0, 1.0, "/var/mobile/Media/Recordings/1.m4a", std::nullopt},
                                    {0, 1.0, "/var/mobile/Media/Recordings/.", std::nullopt}});
         b.AddFile(fixture::kRecordingsDomain, "Media/Recordings/11.m4a", "eleven");
         b.AddFile("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb", "book");
         b.Write();
     },
     [](const Scan& scan) {
         PlistPtr tree = scan.Query(kKindVoiceMemos);
         ASSERT_EQ(plist_array_get_size(tree.get()), 2u);
         for (uint32_t i = 0; i < 2; ++i) {
             EXPECT_EQ(DictString(plist_array_get_item(tree.get(), i), "path"), "") << i;
         }
     }},
    // 10: values that cannot be what their column means give empty texts.
    {"CallValuesThatAreNoDateOrDuration",
     [](BackupBuilder& b, const Paths&) {
         b.AddDatabase(fixture::kCallRecordsDomain, fixture::kCallRecordsPath,
                       "CREATE TABLE ZCALLRECORD (Z_PK INTEGER PRIMARY KEY, ZADDRESS VARCHAR, "
                       "ZDATE TIMESTAMP, ZDURATION FLOAT, ZORIGINATED INTEGER);"
                       "INSERT INTO ZCALLRECORD VALUES (1,'1','abc',-5,1),(2,'2',1e300,60,1),"
                       "(3,'3',NULL,5000000000,1);");
         b.Write();
     },
     [](const Scan& scan) {
         PlistPtr tree = scan.Query(kKindCallHistory);
         ASSERT_EQ(plist_array_get_size(tree.get()), 3u);
         const char* durations[] = {"", "00:01:00", ""};
         for (uint32_t i = 0; i < 3; ++i) {
             plist_t call = plist_array_get_item(tree.get(), i);
             EXPECT_EQ(DictString(call, "date"), "") << i;
             EXPECT_EQ(DictString(call, "duration"), durations[i]) << i;
         }
     }},
    {"InfoDateBeyond2038InXml",
     [](BackupBuilder& b, const Paths&) {
         AddRealMessages(b);
         b.Write();
         fixture::WriteFile(b.Folder() + "Info.plist",
                            InfoWithDate("9999-12-31T00:00:00Z", fixture::PlistFormat::kXml));
     },
     [](const Scan& scan) {
         ASSERT_NE(scan.First()->deviceName, nullptr);
         EXPECT_STREQ(scan.First()->deviceName, "Phone");
         EXPECT_EQ(scan.First()->lastBackupDate, nullptr);  // never 1932
         EXPECT_EQ(scan.Reason(), "");
     }},
    {"InfoDateBefore1901InBinary",
     [](BackupBuilder& b, const Paths&) {
         AddRealMessages(b);
         b.Write();
         fixture::WriteFile(b.Folder() + "Info.plist",
                            InfoWithDate("1800-01-01T00:00:00Z", fixture::PlistFormat::kBinary));
     },
     [](const Scan& scan) { EXPECT_EQ(scan.First()->lastBackupDate, nullptr); }},
    {"InfoDateWithinRange",
     [](BackupBuilder& b, const Paths&) {
         AddRealMessages(b);
         b.Write();
         fixture::WriteFile(b.Folder() + "Info.plist",
                            InfoWithDate("2013-06-01T12:00:00Z", fixture::PlistFormat::kBinary));
     },
     [](const Scan& scan) {
         ASSERT_NE(scan.First()->lastBackupDate, nullptr);
         EXPECT_STREQ(scan.First()->lastBackupDate, "2013-06-01 12:00:00");
     }},
    // 11: damage is said, and what was read before it is kept.
    {"EmptyManifest",
     [](BackupBuilder& b, const Paths&) {
         AddRealMessages(b);
         b.Write();
         fixture::WriteFile(b.Folder() + ManifestName(b), "");
     },
     [](const Scan& scan) { ExpectUnreadable(scan, "empty"); }},
    {"HeaderOnlyManifest",
     [](BackupBuilder& b, const Paths&) {
         AddRealMessages(b);
         b.Write();
         fixture::WriteFile(b.Folder() + "Manifest.mbdb", std::string("mbdb\x05\x00", 6));
     },
     [](const Scan& scan) { ExpectUnreadable(scan, "only its header"); }, true},
    {"ManifestOfAnUnknownVersion",
     [](BackupBuilder& b, const Paths&) {
         AddRealMessages(b);
         b.Write();
         fixture::WriteFile(b.Folder() + "Manifest.mbdb", std::string("mbdb\x06\x00", 6));
     },
     [](const Scan& scan) { ExpectUnreadable(scan, "unknown version"); }, true},
    {"ManifestDatabaseThatIsNoDatabase",
     [](BackupBuilder& b, const Paths&) {
         b.Layout(fixture::ManifestLayout::kDatabase);
         AddRealMessages(b);
         b.Write();
         fixture::WriteFile(b.Folder() + "Manifest.db", "not a database at all");
     },
     [](const Scan& scan) { ExpectUnreadable(scan, "manifest"); }},
    {"ManifestIsAFolder",
     [](BackupBuilder& b, const Paths&) {
         AddRealMessages(b);
         b.Write();
         Replace(b.Folder() + ManifestName(b),
                 [](const std::string& p) { fs::create_directory(p); });
     },
     [](const Scan& scan) { ExpectUnreadable(scan, "not a regular file"); }},
    {"ManifestIsAFifo",
     [](BackupBuilder& b, const Paths&) {
         AddRealMessages(b);
         b.Write();
         Replace(b.Folder() + ManifestName(b), MakeFifo);
     },
     [](const Scan& scan) { ExpectUnreadable(scan, "not a regular file"); }},
    {"InfoPlistIsAFolder",
     [](BackupBuilder& b, const Paths&) {
         AddRealMessages(b);
         b.Write();
         Replace(b.Folder() + "Info.plist", [](const std::string& p) { fs::create_directory(p); });
     },
     [](const Scan& scan) { EXPECT_EQ(scan.Reason(), "Info.plist is not a regular file"); }},
    {"ManifestPlistIsAFifo",
     [](BackupBuilder& b, const Paths&) {
         AddRealMessages(b);
         b.Write();
         Replace(b.Folder() + "Manifest.plist", MakeFifo);
     },
     [](const Scan& scan) { EXPECT_EQ(scan.Reason(), "Manifest.plist is not a regular file"); }},
    {"DamagedMessagesDatabaseKeepsItsTwelveConversations",
     [](BackupBuilder& b, const Paths&) {
         fixture::MessagesScript script;
         for (int i = 0; i < 12; ++i) {
             const std::string id = "+1555000" + std::to_string(10 + i);
             const int64_t h = script.AddHandle(id, id.c_str() + 2);
             script.AddChat(id, {h});
         }
         const std::string text(700, 'x');
         for (int i = 0; i < 400; ++i) {
             script.AddMessage(1 + i % 12, 1 + i % 12, text.c_str(), 390000000 + i, false);
         }
         const std::string stored = fixture::AddMessagesDatabase(b, script);
         b.Write();
         // The last pages of the file, message pages, become garbage.
         std::string bytes = fixture::ReadFile(stored);
         for (size_t i = bytes.size() - 40 * 1024; i < bytes.size(); ++i) {
             bytes[i] = static_cast<char>(0xA5);
         }
         fixture::WriteFile(stored, bytes);
     },
     [](const Scan& scan) {
         int32_t rows = -1;
         EXPECT_EQ(scan.Status(kKindMessages, &rows), kKindSourceDamaged);
         EXPECT_EQ(rows, 12);
     }},
    // 12: zeros are not a manifest of a million files.
    {"SixtyFourMegabytesOfZerosAfterTheHeader",
     [](BackupBuilder& b, const Paths&) {
         AddRealMessages(b);
         b.Write();
         const std::string path = b.Folder() + "Manifest.mbdb";
         fixture::WriteFile(path, std::string("mbdb\x05\x00", 6));
         ASSERT_EQ(truncate(path.c_str(), 6 + (64 << 20)), 0);
     },
     [](const Scan& scan) {
         EXPECT_EQ(BackupStatus(scan.First(), nullptr), kBackupDamaged);
         EXPECT_EQ(scan.Status(kKindMessages, nullptr), kKindSourceAbsent);
     },
     true},
    {"SixtyFourMegabytesOfZeros",
     [](BackupBuilder& b, const Paths&) {
         AddRealMessages(b);
         b.Write();
         const std::string path = b.Folder() + "Manifest.mbdb";
         fixture::WriteFile(path, "");
         ASSERT_EQ(truncate(path.c_str(), 64 << 20), 0);
     },
     [](const Scan& scan) { ExpectUnreadable(scan, "not a manifest"); }, true},
};

INSTANTIATE_TEST_SUITE_P(Faults, HostileBackup, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace

// The property-list checker refuses what libplist cannot take and passes what it can.
TEST(PlistLimits, NestingAndSizeBoundsInBothForms) {
    const std::string deepXml = DeepXmlPlist(513);
    const std::string fineXml = DeepXmlPlist(512);
    const std::string deepBinary = DeepBinaryPlist(513);
    const std::string fineBinary = DeepBinaryPlist(511);
    EXPECT_FALSE(PlistWithinLimits(deepXml.data(), deepXml.size(), 1 << 20));
    EXPECT_TRUE(PlistWithinLimits(fineXml.data(), fineXml.size(), 1 << 20));
    EXPECT_FALSE(PlistWithinLimits(fineXml.data(), fineXml.size(), fineXml.size() - 1));
    EXPECT_FALSE(PlistWithinLimits(deepBinary.data(), deepBinary.size(), 1 << 20));
    EXPECT_TRUE(PlistWithinLimits(fineBinary.data(), fineBinary.size(), 1 << 20));
    PlistPtr parsed(ParsePlistBytes(fineBinary, 1 << 20));
    EXPECT_NE(parsed.get(), nullptr);
    // Comments, CDATA and self-closed arrays do not count as nesting.
    const std::string tricky =
        "<plist><!-- <array><array> --><array/><![CDATA[<array>]]><dict></dict></plist>";
    EXPECT_TRUE(XmlPlistWithinLimits(tricky.data(), tricky.size(), 1));
    const std::string open = "<plist><!-- never closed";
    EXPECT_FALSE(XmlPlistWithinLimits(open.data(), open.size(), 512));
}
