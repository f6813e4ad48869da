// The text of archived attributed strings: streams from a real messages database, the
// fixture's writer pinned to them, and streams cut short or damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "encoded_bytes.h"
#include "kind/sms/typedstream.h"

using fixture::AttributedStringStream;

namespace {

// The (text, attributedBody) pairs of the real messages database; empty when it is absent.
std::vector<std::pair<std::string, std::string>> RealBodies() {
    std::vector<std::pair<std::string, std::string>> rows;
    const std::string path = std::string(REALDATA_DIR) + "/messages/chat.db";
    if (!std::filesystem::exists(path)) {
        return rows;
    }
    sqlite3* db = nullptr;
    const std::string uri = "file:" + path + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db,
                           "select text, attributedBody from message where attributedBody is "
                           "not null order by ROWID",
                           -1, &statement, nullptr);
        while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            const auto* body = static_cast<const char*>(sqlite3_column_blob(statement, 1));
            rows.emplace_back(text == nullptr ? "" : text,
                              std::string(body, static_cast<size_t>(sqlite3_column_bytes(statement, 1))));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

}  // namespace

// Real streams, written by a device, pin both sides: the reader's text of each, written again
// by the fixture's writer (built from the format's description, not from the reader), gives
// the device's bytes up to the end of the string: header, class chains, references, length
// prefix and text. (The published file's text column was edited in some rows after the
// streams were written, so the stream is compared with itself, not with that column.)
TEST(TypedStream, RealStreamsAndTheFixtureWriterAgreeByteForByte) {
    const auto rows = RealBodies();
    if (rows.empty()) {
        GTEST_SKIP() << "real device files not found at " << REALDATA_DIR;
    }
    int sameAsColumn = 0;
    for (const auto& row : rows) {
        const std::string text = TypedStreamText(row.second);
        ASSERT_FALSE(text.empty());
        const std::string written = AttributedStringStream(text);
        const size_t end = written.find(text) + text.size();
        ASSERT_LE(end, row.second.size());
        EXPECT_EQ(written.substr(0, end), row.second.substr(0, end));
        sameAsColumn += text == row.first ? 1 : 0;
    }
    EXPECT_GE(sameAsColumn, 1);
}

TEST(TypedStream, WrittenStreamsReadBack) {
    for (const std::string& text :
         {std::string("Hi"), std::string(""), std::string("Grüße aus Köln 🎉"),
          std::string(127, 'a'), std::string(128, 'b'), std::string(40000, 'c'),
          std::string("\x84\x85\x86\x92", 4)}) {
        EXPECT_EQ(TypedStreamText(AttributedStringStream(text)), text) << text.size();
    }
}

// Cut anywhere before the end of its string, a stream gives no text.
TEST(TypedStream, AStreamCutShortGivesNothing) {
    const std::string text = "Are we still on for lunch? " + std::string(200, 'x');
    const std::string whole = AttributedStringStream(text);
    const size_t end = whole.find(text) + text.size();
    for (size_t cut = 0; cut < end; ++cut) {
        EXPECT_EQ(TypedStreamText(whole.substr(0, cut)), "") << cut;
    }
    EXPECT_EQ(TypedStreamText(whole.substr(0, end)), text);
}

namespace {

std::string Patched(std::string bytes, size_t at, char value) {
    bytes[at] = value;
    return bytes;
}

}  // namespace

struct DamagedStream {
    const char* name;
    std::string bytes;
};

class TypedStreamDamaged : public testing::TestWithParam<DamagedStream> {};

TEST_P(TypedStreamDamaged, GivesNothing) {
    EXPECT_EQ(TypedStreamText(GetParam().bytes), "");
}

const std::string kGood = AttributedStringStream("hello");

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedStreamDamaged,
    testing::Values(
        DamagedStream{"Empty", ""}, DamagedStream{"NotAStream", "bplist00 something else"},
        DamagedStream{"BigEndianSignature",
                      "\x04\x0btypedstream" + kGood.substr(13)},
        DamagedStream{"OtherVersion", Patched(kGood, 0, 9)},
        // The string's length claims more bytes than the stream holds.
        DamagedStream{"LengthPastTheEnd", Patched(kGood, kGood.find("hello") - 1, 0x7f)},
        DamagedStream{"NegativeLength", Patched(kGood, kGood.find("hello") - 1, '\xf0')},
        // A reference to a shared string that was never written.
        DamagedStream{"ReferenceOutOfRange", Patched(kGood, 16, '\xa0')},
        // The root's first value is a string class's "+" type replaced by one unknown.
        DamagedStream{"UnknownType", Patched(kGood, kGood.find("hello") - 2, '{')},
        DamagedStream{"NilRoot", std::string("\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@\x85", 18)}),
    [](const testing::TestParamInfo<DamagedStream>& row) { return row.param.name; });

// A stream of nested objects deeper than any attributed string ends without a fault.
TEST(TypedStream, DeepNestingEndsTheReading) {
    std::string stream("\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@", 17);
    for (int i = 0; i < 100000; ++i) {
        stream += "\x84\x84\x84\x01X\x00\x85\x92";  // an object of class X holding an object
        stream[stream.size() - 3] = '\0';
    }
    EXPECT_EQ(TypedStreamText(stream), "");
}
