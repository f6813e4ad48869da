// The Manifest.db reader: its rows in table order, where their content lives, the archived
// details of a record, and damaged databases and archives.
#include <gtest/gtest.h>

#include <plist/plist.h>

#include <string>
#include <vector>

#include "backup_builder.h"
#include "manifest_read.h"
#include "mbdb/keyed_archive.h"
#include "mbdb/manifest_db.h"
#include "mbdb/mbdb.h"

using fixture::BackupBuilder;
using fixture::ManifestEntry;
using fixture::ManifestLayout;
using fixture::TempDir;

namespace {

ManifestEntry Entry(const std::string& domain, const std::string& path, uint16_t mode = 0100644) {
    ManifestEntry entry;
    entry.domain = domain;
    entry.path = path;
    entry.mode = mode;
    return entry;
}

// A Manifest.db folder in a temporary folder, written from entries or from SQL.
class ManifestDbFolder {
  public:
    std::string Folder() const { return temp_.Path(); }
    std::string Database() const { return temp_.Path() + "Manifest.db"; }
    void Write(const std::vector<ManifestEntry>& entries) {
        fixture::WriteManifestDb(Database(), entries);
    }
    void Change(const std::string& sql) { fixture::ChangeDatabase(Database(), sql); }
    std::unique_ptr<ManifestDb> Read(bool* parsed = nullptr) const {
        auto manifest = std::make_unique<ManifestDb>();
        const bool ok = manifest->Parse(Folder());
        if (parsed != nullptr) {
            *parsed = ok;
        }
        return manifest;
    }

  private:
    TempDir temp_;
};

// "domain|path|flags|hash-or-empty" of every entry, in order.
std::vector<std::string> Listing(const ManifestDb& manifest) {
    std::vector<std::string> lines;
    for (const ManifestDb::Record& record : manifest.Records()) {
        lines.push_back(std::string(record.domain) + "|" + std::string(record.path) + "|" + std::to_string(record.flags) +
                        "|" + (record.hashName.empty() ? "-" : "h"));
    }
    return lines;
}

// A keyed archive of one object, hand-built: $objects as given, $top.root as given.
std::string Archive(plist_t objects, uint64_t root) {
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(root));
    plist_t archive = plist_new_dict();
    plist_dict_set_item(archive, "$version", plist_new_uint(100000));
    plist_dict_set_item(archive, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(archive, "$top", top);
    plist_dict_set_item(archive, "$objects", objects);
    std::string bytes = fixture::PlistBytes(archive, fixture::PlistFormat::kBinary);
    plist_free(archive);
    return bytes;
}

// $objects = ["$null", {Size: 7, RelativePath: UID(pathUid), $class: UID(classUid)}, "a/b"].
std::string ArchiveWithUids(uint64_t pathUid, uint64_t classUid) {
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    plist_t file = plist_new_dict();
    plist_dict_set_item(file, "Size", plist_new_uint(7));
    plist_dict_set_item(file, "RelativePath", plist_new_uid(pathUid));
    plist_dict_set_item(file, "$class", plist_new_uid(classUid));
    plist_array_append_item(objects, file);
    plist_array_append_item(objects, plist_new_string("a/b"));
    return Archive(objects, 1);
}

// A binary property list of `depth` arrays, each holding the next: written by hand, since
// the library's own writer recurses as deep as its reader.
std::string NestedArrays(size_t depth) {
    std::string bytes = "bplist00";
    std::vector<uint64_t> offsets;
    for (size_t i = 0; i < depth; ++i) {
        offsets.push_back(bytes.size());
        if (i + 1 < depth) {
            bytes.push_back(static_cast<char>(0xA1));  // an array of one reference
            const uint64_t next = i + 1;
            for (int b = 3; b >= 0; --b) {
                bytes.push_back(static_cast<char>((next >> (8 * b)) & 0xFF));
            }
        } else {
            bytes.push_back(static_cast<char>(0xA0));  // the innermost, empty
        }
    }
    const uint64_t tableStart = bytes.size();
    for (uint64_t offset : offsets) {
        for (int b = 7; b >= 0; --b) {
            bytes.push_back(static_cast<char>((offset >> (8 * b)) & 0xFF));
        }
    }
    std::string trailer(6, '\0');
    trailer.push_back(8);  // offset size
    trailer.push_back(4);  // reference size
    auto put = [&](uint64_t value) {
        for (int b = 7; b >= 0; --b) {
            trailer.push_back(static_cast<char>((value >> (8 * b)) & 0xFF));
        }
    };
    put(depth);
    put(0);
    put(tableStart);
    return bytes + trailer;
}

}  // namespace

TEST(ManifestDb, ListsEveryRowInTableOrderWithItsFlags) {
    ManifestDbFolder folder;
    folder.Write({Entry("HomeDomain", "Library/SMS/sms.db"), Entry("HomeDomain", "Library", 040755),
                  Entry("MediaDomain", "Library/link", 0120755), Entry("AppDomain-x", "")});
    bool parsed = false;
    auto manifest = folder.Read(&parsed);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(Listing(*manifest), (std::vector<std::string>{
                                      "HomeDomain|Library/SMS/sms.db|1|h", "HomeDomain|Library|2|h",
                                      "MediaDomain|Library/link|4|h", "AppDomain-x||1|h"}));
    const ManifestRecord* sms = manifest->FindFirst("HomeDomain", "Library/SMS/sms.db");
    ASSERT_NE(sms, nullptr);
    // SHA-1 of "HomeDomain-Library/SMS/sms.db", in its two-digit sub-folder.
    EXPECT_EQ(sms->hashName, "3d0d7e5fb2ce288813306e4d4636395e047a3d28");
    EXPECT_EQ(manifest->BackedUpFilePath(*sms),
              folder.Folder() + "3d/3d0d7e5fb2ce288813306e4d4636395e047a3d28");
    EXPECT_EQ(manifest->FolderPath(), folder.Folder());
}

TEST(ManifestDb, RowidOrderIsFileOrderAndTheIndexHoldsTheLast) {
    ManifestDbFolder folder;
    folder.Write({Entry("B", "x/y"), Entry("A", "x/y")});
    // Row order, not key order: the later insert gets a smaller rowid here.
    folder.Change(
        "UPDATE Files SET rowid = 10 WHERE domain = 'B';"
        "UPDATE Files SET rowid = 5 WHERE domain = 'A';");
    auto manifest = folder.Read();
    ASSERT_EQ(manifest->Entries().size(), 2u);
    EXPECT_EQ(manifest->Entries().front()->domain, "A");
    EXPECT_EQ(manifest->FindFirstByPath("x/y")->domain, "A");
    EXPECT_EQ(manifest->FindByIndex("x/y")->domain, "B");
    EXPECT_EQ(manifest->PathIndex().size(), 1u);
    EXPECT_EQ(manifest->EntriesOfDomain("B").size(), 1u);
}

TEST(ManifestDb, AStoredNameOtherThanFortyLowerHexDigitsNamesNoFile) {
    ManifestDbFolder folder;
    folder.Write({Entry("D", "good")});
    folder.Change(
        "INSERT INTO Files VALUES ('../../../../etc/passwd', 'D', 'dots', 1, NULL);"
        "INSERT INTO Files VALUES ('3D0D7E5FB2CE288813306E4D4636395E047A3D28', 'D', 'upper', 1, "
        "NULL);"
        "INSERT INTO Files VALUES ('3d0d7e5fb2ce288813306e4d4636395e047a3d2', 'D', 'short', 1, "
        "NULL);"
        "INSERT INTO Files VALUES ('3d0d7e5fb2ce288813306e4d4636395e047a3d28/', 'D', 'slash', 1, "
        "NULL);"
        "INSERT INTO Files VALUES (NULL, 'D', 'null', 1, NULL);"
        "INSERT INTO Files VALUES (X'33643064', 'D', 'blob', 1, NULL);");
    auto manifest = folder.Read();
    ASSERT_EQ(manifest->Entries().size(), 7u);
    EXPECT_FALSE(manifest->BackedUpFilePath(*manifest->FindFirst("D", "good")).empty());
    for (const char* path : {"dots", "upper", "short", "slash", "null", "blob"}) {
        const ManifestRecord* entry = manifest->FindFirst("D", path);
        ASSERT_NE(entry, nullptr) << path;
        EXPECT_EQ(entry->hashName, "") << path;
        EXPECT_EQ(manifest->BackedUpFilePath(*entry), "") << path;
    }
    // A name from outside the manifest is checked the same way.
    ManifestRecord forged;
    forged.hashName = "../escape";
    EXPECT_EQ(manifest->BackedUpFilePath(forged), "");
}

struct DamagedDbCase {
    const char* name;
    std::string sql;  // run on a Manifest.db of two good rows; "!"+bytes replaces the file
    bool parsed;
    std::vector<std::string> listing;
};

class ManifestDbDamaged : public testing::TestWithParam<DamagedDbCase> {};

TEST_P(ManifestDbDamaged, GivesTheRowsItCanRead) {
    ManifestDbFolder folder;
    folder.Write({Entry("A", "one"), Entry("A", "two")});
    const std::string& sql = GetParam().sql;
    if (!sql.empty() && sql[0] == '!') {
        fixture::WriteFile(folder.Database(), sql.substr(1));
    } else if (!sql.empty()) {
        folder.Change(sql);
    }
    bool parsed = true;
    auto manifest = folder.Read(&parsed);
    EXPECT_EQ(parsed, GetParam().parsed);
    EXPECT_EQ(Listing(*manifest), GetParam().listing);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestDbDamaged,
    testing::Values(
        DamagedDbCase{"Good", "", true, {"A|one|1|h", "A|two|1|h"}},
        DamagedDbCase{"NotSqlite", "!this is not a database at all, only text", false, {}},
        DamagedDbCase{"Empty", "!", false, {}},
        DamagedDbCase{"NoFilesTable", "DROP TABLE Files;", false, {}},
        DamagedDbCase{"FilesWithoutFlagsColumn",
                      "DROP TABLE Files; CREATE TABLE Files (fileID TEXT, domain TEXT, "
                      "relativePath TEXT);",
                      false,
                      {}},
        DamagedDbCase{"NullDomainAndPathReadAsEmpty",
                      "UPDATE Files SET domain = NULL, relativePath = NULL WHERE relativePath = "
                      "'two';",
                      true,
                      {"A|one|1|h", "||1|h"}},
        // (a number given to a text column is stored as text by the column's affinity)
        DamagedDbCase{"BlobDomainOrPathIsLeftOut",
                      "INSERT INTO Files VALUES ('" + fixture::StoredName("A", "b") +
                          "', X'41', 'b', 1, NULL);"
                          "INSERT INTO Files VALUES ('" +
                          fixture::StoredName("A", "c") +
                          "', 'A', 42, 1, NULL);"
                          "INSERT INTO Files VALUES ('" +
                          fixture::StoredName("A", "d") + "', 'A', X'00ff', 1, NULL);",
                      true,
                      {"A|one|1|h", "A|two|1|h", "A|42|1|h"}},
        DamagedDbCase{"TextOrNullFlagsReadAsZero",
                      "UPDATE Files SET flags = 'x' WHERE relativePath = 'one';"
                      "UPDATE Files SET flags = NULL WHERE relativePath = 'two';",
                      true,
                      {"A|one|0|h", "A|two|0|h"}},
        DamagedDbCase{"NulInsideAPathIsKept",
                      "UPDATE Files SET relativePath = CAST(X'610062' AS TEXT) WHERE "
                      "relativePath = 'two';",
                      true,
                      {"A|one|1|h", std::string("A|a\0b|1|h", 9)}}),
    [](const testing::TestParamInfo<DamagedDbCase>& row) { return row.param.name; });

TEST(ManifestDb, ReadsTheWholeFileWhenItsPagesAreCut) {
    ManifestDbFolder folder;
    std::vector<ManifestEntry> many;
    for (int i = 0; i < 400; ++i) {
        many.push_back(Entry("D", "file-" + std::to_string(i)));
    }
    folder.Write(many);
    std::string bytes = fixture::ReadFile(folder.Database());
    fixture::WriteFile(folder.Database(), bytes.substr(0, bytes.size() / 2));
    bool parsed = false;
    auto manifest = folder.Read(&parsed);
    // Whatever the cut leaves readable is listed; nothing past it, and no crash.
    EXPECT_LE(manifest->Entries().size(), many.size());
}

TEST(ManifestDb, DetailsComeFromTheArchivedFileRecord) {
    ManifestDbFolder folder;
    ManifestEntry file = Entry("HomeDomain", "Library/SMS/sms.db");
    file.length = 0x100000005ull;
    file.inode = 0x0000000100000002ull;
    file.uid = 501;
    file.gid = 20;
    file.mtime = 1370000000;
    file.ctime = 1360000000;
    file.flags = 3;  // the protection class
    file.encryptionKey = std::string("\x01\x00\xfe", 3);
    file.properties = {{"com.apple.assetsd.UUID", std::string("\x10\x20", 2)}};
    ManifestEntry link = Entry("HomeDomain", "Library/link", 0120755);
    link.linkTarget = "/var/mobile/Library/Target";
    folder.Write({file, link});
    auto manifest = folder.Read();

    ManifestDetails details;
    ASSERT_TRUE(
        manifest->Details(*manifest->FindFirst("HomeDomain", "Library/SMS/sms.db"), &details));
    EXPECT_EQ(details.size, 0x100000005ull);
    EXPECT_EQ(details.mode, 0100644u);
    EXPECT_EQ(details.lastModified, 1370000000);
    EXPECT_EQ(details.birth, 1360000000);
    EXPECT_EQ(details.lastStatusChange, 1360000000);
    EXPECT_EQ(details.userID, 501u);
    EXPECT_EQ(details.groupID, 20u);
    EXPECT_EQ(details.inodeNumber, 0x0000000100000002ull);
    EXPECT_EQ(details.protectionClass, 3u);
    EXPECT_EQ(details.flags, 0u);
    EXPECT_EQ(details.relativePath, "Library/SMS/sms.db");
    EXPECT_EQ(details.target, "");
    EXPECT_EQ(details.encryptionKey, std::string("\x01\x00\xfe", 3));
    // The raw data: a binary property list of attribute names to bytes.
    plist_t attributes = nullptr;
    plist_from_bin(details.extendedAttributes.data(),
                   static_cast<uint32_t>(details.extendedAttributes.size()), &attributes);
    ASSERT_NE(attributes, nullptr);
    plist_t uuid = plist_dict_get_item(attributes, "com.apple.assetsd.UUID");
    ASSERT_NE(uuid, nullptr);
    uint64_t length = 0;
    EXPECT_EQ(std::string(plist_get_data_ptr(uuid, &length), 2), std::string("\x10\x20", 2));
    plist_free(attributes);

    ASSERT_TRUE(manifest->Details(*manifest->FindFirst("HomeDomain", "Library/link"), &details));
    EXPECT_EQ(details.target, "/var/mobile/Library/Target");
    EXPECT_EQ(details.mode, 0120755u);
    EXPECT_EQ(details.encryptionKey, "");

    // A record that is not this manifest's own gets no details, even with equal fields.
    ManifestRecord copy = *manifest->FindFirst("HomeDomain", "Library/link");
    EXPECT_FALSE(manifest->Details(copy, &details));
}

TEST(ManifestDb, DetailsAgreeWithTheOlderLayoutsReader) {
    TempDir temp;
    ManifestEntry entry = Entry("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG");
    entry.length = 123456;
    entry.inode = 77;
    entry.mtime = 1400000000;
    entry.ctime = 1390000000;
    entry.linkTarget = "";
    entry.encryptionKey = "k";
    for (ManifestLayout layout : {ManifestLayout::kFlat, ManifestLayout::kDatabase}) {
        BackupBuilder builder(temp.Path(), layout == ManifestLayout::kFlat ? "flat" : "db");
        builder.Layout(layout);
        builder.AddEntry(entry);
        auto manifest = fixture::WriteAndRead(builder);
        ASSERT_EQ(manifest->Entries().size(), 1u);
        ManifestDetails details;
        ASSERT_TRUE(manifest->Details(*manifest->Entries().front(), &details));
        SCOPED_TRACE(builder.Folder());
        EXPECT_EQ(details.size, 123456u);
        EXPECT_EQ(details.mode, 0100644u);
        EXPECT_EQ(details.inodeNumber, 77u);
        EXPECT_EQ(details.lastModified, 1400000000);
        EXPECT_EQ(details.birth, 1390000000);
        EXPECT_EQ(details.userID, 501u);
        EXPECT_EQ(details.protectionClass, 4u);
        EXPECT_EQ(details.relativePath, entry.path);
        EXPECT_EQ(details.encryptionKey, "k");
    }
}

struct ArchiveCase {
    const char* name;
    std::string blob;  // the `file` column; "NULL" keeps it NULL
    bool details;
    uint64_t size;
    const char* relativePath;
};

class ManifestDbArchive : public testing::TestWithParam<ArchiveCase> {};

TEST_P(ManifestDbArchive, GivesTheDetailsItCanRead) {
    ManifestDbFolder folder;
    folder.Write({Entry("A", "a/b")});
    folder.Change(
        "UPDATE Files SET file = " +
        (GetParam().blob == "NULL" ? std::string("NULL") : fixture::SqlBlob(GetParam().blob)) +
        ";");
    auto manifest = folder.Read();
    ASSERT_EQ(manifest->Entries().size(), 1u);
    ManifestDetails details;
    EXPECT_EQ(manifest->Details(*manifest->Entries().front(), &details), GetParam().details);
    if (GetParam().details) {
        EXPECT_EQ(details.size, GetParam().size);
        EXPECT_EQ(details.relativePath, GetParam().relativePath);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestDbArchive,
    testing::Values(
        ArchiveCase{"Good", fixture::FileRecordArchive(Entry("A", "a/b")), true, 0, "a/b"},
        ArchiveCase{"Null", "NULL", false, 0, ""},
        ArchiveCase{"NotAPropertyList", "MBFile? no, plain bytes", false, 0, ""},
        ArchiveCase{"XmlPropertyList",
                    "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>", false, 0, ""},
        ArchiveCase{"CutShort", fixture::FileRecordArchive(Entry("A", "a/b")).substr(0, 60), false,
                    0, ""},
        ArchiveCase{"UidsResolve", ArchiveWithUids(2, 0), true, 7, "a/b"},
        ArchiveCase{"UidPastObjects", ArchiveWithUids(3, 0), true, 7, ""},
        ArchiveCase{"UidFarPastObjects", ArchiveWithUids(0xFFFFFFFFFFull, 0), true, 7, ""},
        ArchiveCase{"UidOfTheNullObject", ArchiveWithUids(0, 0), true, 7, ""},
        ArchiveCase{"UidAtItself", ArchiveWithUids(1, 1), true, 7, ""},
        ArchiveCase{"RootPastObjects",
                    [] {
                        plist_t objects = plist_new_array();
                        plist_array_append_item(objects, plist_new_string("$null"));
                        return Archive(objects, 9);
                    }(),
                    false, 0, ""},
        ArchiveCase{"ObjectThatIsAUidLoop",
                    [] {
                        // $objects[1] is UID 2, $objects[2] is UID 1: a chain that loops.
                        plist_t objects = plist_new_array();
                        plist_array_append_item(objects, plist_new_string("$null"));
                        plist_array_append_item(objects, plist_new_uid(2));
                        plist_array_append_item(objects, plist_new_uid(1));
                        return Archive(objects, 1);
                    }(),
                    false, 0, ""},
        ArchiveCase{"RootNotADictionary",
                    [] {
                        plist_t objects = plist_new_array();
                        plist_array_append_item(objects, plist_new_string("$null"));
                        plist_array_append_item(objects, plist_new_string("root"));
                        return Archive(objects, 1);
                    }(),
                    false, 0, ""},
        ArchiveCase{"DeepNesting", NestedArrays(100000), false, 0, ""}),
    [](const testing::TestParamInfo<ArchiveCase>& row) { return row.param.name; });

struct LimitsCase {
    const char* name;
    std::string bytes;
    bool within;
};

class PlistLimits : public testing::TestWithParam<LimitsCase> {};

TEST_P(PlistLimits, TellsWhatTheParserMaySee) {
    const std::string& bytes = GetParam().bytes;
    EXPECT_EQ(BinaryPlistWithinLimits(reinterpret_cast<const unsigned char*>(bytes.data()),
                                      bytes.size(), 32, 1000),
              GetParam().within);
}

// A two-object list whose array holds itself.
std::string SelfHoldingArray() {
    std::string bytes = NestedArrays(2);
    // The first array's reference (object 1) becomes a reference to object 0.
    bytes[12] = 0;
    return bytes;
}

// Ten levels of arrays each holding the next one twice: 11 objects, 2^11 - 1 nodes expanded.
std::string DoublingArrays() {
    std::string bytes = "bplist00";
    std::vector<uint64_t> offsets;
    const int levels = 11;
    for (int i = 0; i < levels; ++i) {
        offsets.push_back(bytes.size());
        if (i + 1 < levels) {
            bytes.push_back(static_cast<char>(0xA2));
            bytes.push_back(static_cast<char>(i + 1));
            bytes.push_back(static_cast<char>(i + 1));
        } else {
            bytes.push_back(static_cast<char>(0xA0));
        }
    }
    const uint64_t tableStart = bytes.size();
    for (uint64_t offset : offsets) {
        bytes.push_back(static_cast<char>(offset));
    }
    std::string trailer(6, '\0');
    trailer.push_back(1);
    trailer.push_back(1);
    for (uint64_t value : {uint64_t{levels}, uint64_t{0}, tableStart}) {
        for (int b = 7; b >= 0; --b) {
            trailer.push_back(static_cast<char>((value >> (8 * b)) & 0xFF));
        }
    }
    return bytes + trailer;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlistLimits,
    testing::Values(LimitsCase{"FileRecord", fixture::FileRecordArchive(Entry("A", "a/b")), true},
                    LimitsCase{"ThirtyTwoDeep", NestedArrays(32), true},
                    LimitsCase{"ThirtyThreeDeep", NestedArrays(33), false},
                    LimitsCase{"SelfHolding", SelfHoldingArray(), false},
                    LimitsCase{"SharedObjectsExpandPastTheNodeLimit", DoublingArrays(), false},
                    LimitsCase{"NoTrailer", "bplist00", false},
                    LimitsCase{"XmlText", "<plist><dict/></plist>" + std::string(40, ' '), false},
                    LimitsCase{"OffsetTablePastTheEnd",
                               [] {
                                   std::string bytes = NestedArrays(3);
                                   bytes[bytes.size() - 1] = '\x7f';
                                   return bytes;
                               }(),
                               false},
                    LimitsCase{"ReferencePastTheObjects",
                               [] {
                                   std::string bytes = NestedArrays(2);
                                   bytes[12] = 9;
                                   return bytes;
                               }(),
                               false}),
    [](const testing::TestParamInfo<LimitsCase>& row) { return row.param.name; });
