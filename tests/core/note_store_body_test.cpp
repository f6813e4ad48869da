// The note store's body: gzip inflating with its size cap, the protocol-buffer field walk
// and the path to the note's text, on good and on damaged bytes.
#include <gtest/gtest.h>

#include <string>

#include "encoded_bytes.h"
#include "kind/note/note_store_body.h"

using fixture::GzipBytes;
using fixture::ProtobufMessage;

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// The note data around a note message: field 2 (document) holding field 3 (note).
std::string Wrapped(const ProtobufMessage& note) {
    ProtobufMessage document;
    document.Varint(2, 0).Message(3, note);
    ProtobufMessage root;
    root.Varint(1, 0).Message(2, document);
    return root.Encoded();
}

}  // namespace

// The wire format's own published examples: field 1 holding the varint 150 is 08 96 01, and
// field 2 holding the string "testing" is 12 07 74 65 73 74 69 6e 67.
TEST(Protobuf, WriterAndReaderAgreeWithThePublishedEncodings) {
    EXPECT_EQ(ProtobufMessage().Varint(1, 150).Encoded(), Bytes({0x08, 0x96, 0x01}));
    const std::string testing =
        Bytes({0x12, 0x07, 0x74, 0x65, 0x73, 0x74, 0x69, 0x6e, 0x67});
    EXPECT_EQ(ProtobufMessage().Bytes(2, "testing").Encoded(), testing);
    std::string field;
    ASSERT_TRUE(ProtobufField(Bytes({0x08, 0x96, 0x01}) + testing, 2, &field));
    EXPECT_EQ(field, "testing");
}

struct FieldCase {
    const char* name;
    std::string message;
    bool found;
    std::string field2;
};

class ProtobufFields : public testing::TestWithParam<FieldCase> {};

TEST_P(ProtobufFields, FindTheFirstLengthDelimitedFieldOrFail) {
    std::string field = "stale";
    EXPECT_EQ(ProtobufField(GetParam().message, 2, &field), GetParam().found);
    EXPECT_EQ(field, GetParam().field2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProtobufFields,
    testing::Values(
        FieldCase{"Empty", "", false, ""},
        FieldCase{"FirstOfTwo", ProtobufMessage().Bytes(2, "a").Bytes(2, "b").Encoded(), true, "a"},
        FieldCase{"AfterOtherFields",
                  ProtobufMessage().Varint(1, 300).Bytes(3, "x").Bytes(2, "y").Encoded(), true, "y"},
        FieldCase{"EmptyText", ProtobufMessage().Bytes(2, "").Encoded(), true, ""},
        FieldCase{"VarintOfTheNumberIsNoText", ProtobufMessage().Varint(2, 5).Encoded(), false, ""},
        FieldCase{"LengthPastTheEnd", Bytes({0x12, 0x05, 'a', 'b'}), false, ""},
        FieldCase{"HugeLength", Bytes({0x12, 0xff, 0xff, 0xff, 0xff, 0x0f, 'a'}), false, ""},
        FieldCase{"LengthOverTenBytes",
                  Bytes({0x12, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}),
                  false, ""},
        FieldCase{"KeyCutShort", Bytes({0x80}), false, ""},
        FieldCase{"VarintCutShort", Bytes({0x08, 0x96}), false, ""},
        FieldCase{"Fixed64WireType", Bytes({0x09, 1, 2, 3, 4, 5, 6, 7, 8, 0x12, 0x01, 'z'}), false,
                  ""},
        FieldCase{"GroupWireType", Bytes({0x0b, 0x12, 0x01, 'z'}), false, ""}),
    [](const testing::TestParamInfo<FieldCase>& row) { return row.param.name; });

TEST(Gzip, InflatesWhatZlibCompressed) {
    const std::string text(100000, 'n');
    std::string out;
    ASSERT_TRUE(GunzipBytes(GzipBytes(text), kMaxInflatedNoteSize, &out));
    EXPECT_EQ(out, text);
}

struct GzipCase {
    const char* name;
    std::string bytes;
};

class GzipDamaged : public testing::TestWithParam<GzipCase> {};

TEST_P(GzipDamaged, GivesNothing) {
    std::string out = "stale";
    EXPECT_FALSE(GunzipBytes(GetParam().bytes, kMaxInflatedNoteSize, &out));
    EXPECT_EQ(out, "");
}

std::string CutGzip() {
    const std::string whole = GzipBytes("a note that is cut short before its trailer");
    return whole.substr(0, whole.size() - 6);
}

std::string CorruptGzip() {
    std::string whole = GzipBytes(std::string(2000, 'q') + "tail");
    whole[whole.size() / 2] = static_cast<char>(whole[whole.size() / 2] ^ 0x5a);
    whole[whole.size() / 2 + 1] = static_cast<char>(whole[whole.size() / 2 + 1] ^ 0xa5);
    return whole;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GzipDamaged,
    testing::Values(GzipCase{"Empty", ""}, GzipCase{"PlainText", "not compressed at all"},
                    GzipCase{"MagicOnly", Bytes({0x1f, 0x8b})},
                    GzipCase{"ZlibWrapperIsNotGzip", Bytes({0x78, 0x9c, 0x03, 0x00, 0x00, 0x00,
                                                            0x00, 0x01})},
                    GzipCase{"CutShort", CutGzip()}, GzipCase{"Corrupt", CorruptGzip()}),
    [](const testing::TestParamInfo<GzipCase>& row) { return row.param.name; });

// A small stream that inflates far beyond the cap stops at the cap: its memory never grows
// past it, and it gives nothing.
TEST(Gzip, ABombStopsAtTheCap) {
    const std::string bomb = GzipBytes(std::string(64u * 1024 * 1024, '\0'));
    ASSERT_LT(bomb.size(), 200000u);
    std::string out;
    EXPECT_FALSE(GunzipBytes(bomb, kMaxInflatedNoteSize, &out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(GunzipBytes(bomb, 64u * 1024 * 1024, &out));
    EXPECT_EQ(out.size(), 64u * 1024 * 1024);
}

struct BodyCase {
    const char* name;
    std::string data;
    std::string text;
};

class NoteBody : public testing::TestWithParam<BodyCase> {};

TEST_P(NoteBody, FollowsFieldTwoThreeTwo) {
    EXPECT_EQ(NoteStoreBodyText(GetParam().data), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoteBody,
    testing::Values(
        BodyCase{"DeviceShape", fixture::NoteStoreData("Shopping\nMilk, bread"),
                 "Shopping\nMilk, bread"},
        BodyCase{"Unicode", fixture::NoteStoreData("Einkauf: Käse 🧀"), "Einkauf: Käse 🧀"},
        BodyCase{"EmptyText", fixture::NoteStoreData(""), ""},
        BodyCase{"NotGzip", Wrapped(ProtobufMessage().Bytes(2, "raw")), ""},
        BodyCase{"NoDocument", GzipBytes(ProtobufMessage().Varint(1, 1).Encoded()), ""},
        BodyCase{"NoNote", GzipBytes(ProtobufMessage()
                                         .Message(2, ProtobufMessage().Varint(2, 0))
                                         .Encoded()),
                 ""},
        BodyCase{"NoteWithoutText",
                 GzipBytes(Wrapped(ProtobufMessage().Message(5, ProtobufMessage().Varint(1, 3)))),
                 ""},
        BodyCase{"TextLengthPastTheEnd",
                 GzipBytes(ProtobufMessage()
                               .Message(2, ProtobufMessage().Message(
                                               3, ProtobufMessage().Raw(Bytes({0x12, 0x40, 'h'}))))
                               .Encoded()),
                 ""}),
    [](const testing::TestParamInfo<BodyCase>& row) { return row.param.name; });
