// Manifest reading: the format's fields, its empty-value forms and damaged files.
#include <gtest/gtest.h>

#include "backup_builder.h"
#include "mbdb/mbdb.h"

using fixture::EncodeEntry;
using fixture::EncodeManifest;
using fixture::ManifestEntry;

namespace {

ManifestEntry Entry(const std::string& domain, const std::string& path) {
    ManifestEntry entry;
    entry.domain = domain;
    entry.path = path;
    return entry;
}

std::unique_ptr<Mbdb> ParseBytes(const std::string& bytes, bool* ok = nullptr) {
    auto mbdb = std::make_unique<Mbdb>();
    const bool result =
        mbdb->ParseBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (ok != nullptr) {
        *ok = result;
    }
    return mbdb;
}

}  // namespace

TEST(Mbdb, ReadsEveryFieldOfAnEntry) {
    ManifestEntry entry = Entry("HomeDomain", "Library/SMS/sms.db");
    entry.dataHash = std::string("\x01\xab\x00\xff", 4);
    entry.encryptionKey = "plain key";
    entry.mode = 0100644;
    entry.inode = 0x0000000100000002ull;
    entry.uid = 501;
    entry.gid = 20;
    entry.mtime = 1370000000;
    entry.length = 0x100000005ull;
    entry.flags = 4;
    entry.properties = {{"com.apple.assetsd.UUID", std::string("\x10\x20", 2)}, {"name", "v"}};
    bool ok = false;
    auto mbdb = ParseBytes(EncodeManifest({entry}), &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(mbdb->Records().size(), 1u);
    const Mbdb::MBFileRecord& record = mbdb->Records().front();
    EXPECT_EQ(record.domain, "HomeDomain");
    EXPECT_EQ(record.path, "Library/SMS/sms.db");
    // SHA-1 of the 29 bytes "HomeDomain-Library/SMS/sms.db".
    EXPECT_EQ(record.hashName, "3d0d7e5fb2ce288813306e4d4636395e047a3d28");
    EXPECT_EQ(record.LinkTarget(), "");
    EXPECT_EQ(record.DataHash(), "01AB00FF");
    EXPECT_EQ(record.EncryptionKey(), "plain key");
    EXPECT_EQ(record.Mode(), 0100644);
    EXPECT_EQ(record.Inode(), 0x0000000100000002ull);
    EXPECT_EQ(record.UserID(), 501u);
    EXPECT_EQ(record.GroupID(), 20u);
    EXPECT_EQ(record.ModifiedTime(), 1370000000u);  // 2013-05-31 11:33:20 UTC
    EXPECT_EQ(record.Length(), 0x100000005ull);
    EXPECT_EQ(record.Flags(), 4);
    const std::vector<Mbdb::MBFileRecord::Property> properties = record.Properties();
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties[0].name, "com.apple.assetsd.UUID");
    EXPECT_EQ(properties[0].value, "1020");
    EXPECT_EQ(properties[1].name, "name");
    EXPECT_EQ(properties[1].value, "v");
    ManifestDetails details;
    ASSERT_TRUE(mbdb->Details(record, &details));
    EXPECT_EQ(details.size, 0x100000005ull);
    EXPECT_EQ(details.lastModified, 1370000000);
    EXPECT_EQ(details.encryptionKey, "plain key");
    // A copy of a record is not one of the manifest's own.
    const Mbdb::MBFileRecord copy = record;
    EXPECT_FALSE(mbdb->Details(copy, &details));
}

TEST(Mbdb, TwentyBinaryHashBytesBecomeUpperHex) {
    ManifestEntry entry = Entry("D", "p");
    entry.dataHash = std::string(20, '\xa5');
    auto mbdb = ParseBytes(EncodeManifest({entry}));
    ASSERT_EQ(mbdb->Records().size(), 1u);
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        expected += "A5";
    }
    EXPECT_EQ(mbdb->Records().front().DataHash(), expected);
}

TEST(Mbdb, EmptyLengthsOf0xFFFFAndZeroBothReadAsEmpty) {
    // Hand-made so that the link target is 0xFFFF and the data hash is length 0.
    std::string bytes("mbdb\x05\x00", 6);
    bytes += fixture::EncodeString("D");
    bytes += fixture::EncodeString("p");
    bytes += std::string("\xff\xff", 2);  // link target
    bytes += std::string("\x00\x00", 2);  // data hash
    bytes += std::string("\xff\xff", 2);  // encryption key
    bytes += std::string(40, '\0');
    bytes += EncodeEntry(Entry("D", "second"));
    auto mbdb = ParseBytes(bytes);
    ASSERT_EQ(mbdb->Records().size(), 2u);
    EXPECT_EQ(mbdb->Records().front().LinkTarget(), "");
    EXPECT_EQ(mbdb->Records().front().DataHash(), "");
    EXPECT_EQ(mbdb->Records().back().path, "second");
}

TEST(Mbdb, SamePathInTwoDomainsKeepsBothAndIndexesTheLater) {
    auto mbdb = ParseBytes(EncodeManifest({Entry("A", "x/y"), Entry("B", "x/y")}));
    ASSERT_EQ(mbdb->Records().size(), 2u);
    EXPECT_EQ(mbdb->Records().front().domain, "A");
    EXPECT_EQ(mbdb->FindFirstByPath("x/y")->domain, "A");
    EXPECT_EQ(mbdb->PathIndex().at("x/y")->domain, "B");
    EXPECT_EQ(mbdb->FindByIndex("x/y")->domain, "B");
    EXPECT_EQ(mbdb->FindFirstByPath("X/Y"), nullptr);
}

struct DamagedCase {
    const char* name;
    std::string bytes;
    bool parsed;
    size_t records;
};

class MbdbDamaged : public testing::TestWithParam<DamagedCase> {};

TEST_P(MbdbDamaged, GivesTheDocumentedResult) {
    bool ok = false;
    auto mbdb = ParseBytes(GetParam().bytes, &ok);
    EXPECT_EQ(ok, GetParam().parsed);
    EXPECT_EQ(mbdb->Records().size(), GetParam().records);
}

const std::string kGood = EncodeManifest({Entry("A", "one"), Entry("A", "two")});
const std::string kFirst = EncodeManifest({Entry("A", "one")});

INSTANTIATE_TEST_SUITE_P(
    Cases, MbdbDamaged,
    testing::Values(
        DamagedCase{"Complete", kGood, true, 2},
        DamagedCase{"OnlyHeader", std::string("mbdb\x05\x00", 6), true, 0},
        DamagedCase{"Empty", "", false, 0},
        DamagedCase{"WrongMagic", "mbdx" + kGood.substr(4), false, 0},
        DamagedCase{"SixthByteOne", std::string("mbdb\x05\x01", 6) + kGood.substr(6), false, 0},
        DamagedCase{"CutInFixedBlock", kGood.substr(0, kGood.size() - 10), true, 1},
        DamagedCase{"CutInLengthByte", kFirst + "\x00", true, 1},
        DamagedCase{"LengthPastEnd", kFirst + std::string("\x7f\xff", 2) + "abc", true, 1},
        DamagedCase{"PropertyCut",
                    [] {
                        ManifestEntry e = Entry("A", "p");
                        e.properties = {{"k", "v"}};
                        std::string b = EncodeManifest({Entry("A", "one"), e});
                        return b.substr(0, b.size() - 2);
                    }(),
                    true, 1}),
    [](const testing::TestParamInfo<DamagedCase>& row) { return row.param.name; });
