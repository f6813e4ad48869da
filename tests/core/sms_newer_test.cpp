// Messages of newer and of the oldest device software: texts kept only in archived
// attributed strings, nanosecond dates, the service of the owner's group messages, the
// conversation's own name, and the oldest layout with threads in message groups.
#include <gtest/gtest.h>

#include <string>

#include "backup_builder.h"
#include "device_schemas.h"
#include "encoded_bytes.h"
#include "kind/contact/contact.h"
#include "kind/sms/sms.h"
#include "manifest_read.h"
#include "newer_fixture.h"
#include "sms_fixture.h"

using fixture::AttributedStringStream;
using fixture::BlobLiteral;
using fixture::MessagesScript;
using fixture::MessageTreeText;

namespace {

// Holds one backup that each test fills before it calls Query(). gtest builds a new object for
// every test, so no database, contact or message carries over.
class NewerMessages : public testing::Test {
  protected:
    std::string Query() {
        // The backup is written and its manifest read only here, so whatever a test adds has to be
        // added before this call. The contact kind is set before the query because it supplies the
        // names under "another".
        auto manifest = fixture::WriteAndRead(backup_);
        messages_.SetContactKind(&contacts_);
        PlistPtr tree(messages_.Query(manifest.get(), 0));
        // FirstKeysText leaves out keys that the tree also has, such as the members of a thread,
        // so the expected texts name only the ones it prints.
        return fixture::FirstKeysText(tree.get());
    }

    // Dates come out in local time, and the expected ones are in UTC. dir_ has to stand before
    // backup_, whose initialiser takes its path, and contacts_ before messages_, which is given
    // its address and is destroyed first.
    fixture::ScopedTimeZone zone_{"UTC0"};
    fixture::TempDir dir_;
    fixture::BackupBuilder backup_{dir_.Path(), "backup"};
    Contact contacts_;
    Sms messages_;
};

// Gives the expected text of one message. The text goes in without escaping, so it must not hold a
// quote.
std::string Message(const char* country, const char* service, const std::string& text,
                    const char* date, int type) {
    return std::string("{country:\"") + country + "\",service:\"" + service + "\",text:\"" + text +
           "\",date:\"" + date + "\",type:" + std::to_string(type) + "}";
}

// Moves message `row`'s text into an attributed string and leaves `text` in its column.
std::string KeepTextIn(int64_t row, const char* text, const std::string& body) {
    // The row has to exist when this statement runs, so `row` is a number that AddMessage returned
    // earlier. A null `text` stands for NULL in the column.
    return "UPDATE message SET text=" + fixture::Sql(text) + ", attributedBody=" +
           BlobLiteral(body) + " WHERE ROWID=" + std::to_string(row) + ";";
}

}  // namespace

// A thread of 2023: nanosecond dates, texts only in attributed strings, a group whose own
// message has no handle, and a group name standing in for no contact name.
TEST_F(NewerMessages, AThreadOfTodayFillsTheSameTree) {
    MessagesScript script;
    const int64_t anna = script.AddHandle("+14155550101", "4155550101", "us", "iMessage");
    const int64_t carl = script.AddHandle("carl@example.com", nullptr, "us", "iMessage");
    const int64_t dora = script.AddHandle("+14155550177", nullptr, "us", "iMessage");
    const int64_t direct = script.AddChat("+14155550101", {anna});
    const int64_t group = script.AddChat("chat77", {carl, dora});
    // Divided by 10^9 this is 700000000 s with the rest cut off. m3 shows that nothing is rounded:
    // 700000120999999999 gives 700000120 s and so 20:28:40, not 20:28:41.
    const int64_t m1 = script.AddMessage(direct, anna, nullptr, 700000000123456789, false);
    const int64_t m2 = script.AddMessage(group, carl, nullptr, 700000060000000000, false);
    // Handle 0 means no handle, so the expected country is empty, and the service can only come
    // from the message's own column, which is set below.
    const int64_t m3 = script.AddMessage(group, 0, nullptr, 700000120999999999, true);
    script.AddSql(KeepTextIn(m1, nullptr, AttributedStringStream("Lunch at 12? 🍜")));
    script.AddSql(KeepTextIn(m2, "", AttributedStringStream("Who brings the cake?")));
    script.AddSql(KeepTextIn(m3, nullptr, AttributedStringStream("I will.")));
    script.AddSql("UPDATE message SET service='iMessage' WHERE ROWID=" + std::to_string(m3) + ";");
    // Both conversations get a name, but only the group shows it. The direct thread keeps "Anna
    // Berg" from the address book, so a contact's name goes before the conversation's own.
    script.AddSql("UPDATE chat SET display_name='Cake crew' WHERE ROWID=" + std::to_string(group) +
                  "; UPDATE chat SET display_name='Anna (work)' WHERE ROWID=" +
                  std::to_string(direct) + ";");
    fixture::AddMessagesDatabase(backup_, script);
    fixture::AddMessagesAddressBook(backup_);
    // 700000000 s after 2001 is Unix 1678307200: 2023-03-08 20:26:40 UTC.
    EXPECT_EQ(Query(),
              "[{id:1,phone:\"4155550101\",another:\"Anna Berg\",message:[" +
                  Message("us", "iMessage", "Lunch at 12? 🍜", "2023-03-08 20:26:40", 0) +
                  "]},{id:2,phone:\"carl@example.com\",another:\"Cake crew\",message:[" +
                  Message("us", "iMessage", "Who brings the cake?", "2023-03-08 20:27:40", 0) +
                  "," + Message("", "iMessage", "I will.", "2023-03-08 20:28:40", 1) + "]}]");
}

// One pair of text column and archived body with the text that must come out. The body is a
// std::string because its bytes may include zeros.
struct TextCase {
    const char* name;
    const char* column;  // the text column
    std::string body;    // the attributedBody bytes; empty stores NULL
    std::string expected;
};

// NewerMessages already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class MessageTexts : public NewerMessages, public testing::WithParamInterface<TextCase> {};

TEST_P(MessageTexts, ComeFromTheColumnOrTheArchivedString) {
    MessagesScript script;
    const int64_t h = script.AddHandle("+15550001", "5550001");
    const int64_t chat = script.AddChat("+15550001", {h});
    // The "x" is replaced in every case, so if it showed in a result, the update below would not
    // have reached the row.
    const int64_t m = script.AddMessage(chat, h, "x", 0, false);
    // An empty body leaves attributedBody alone and sets just the text. That statement needs no
    // WHERE, as the table has a single message.
    script.AddSql(GetParam().body.empty()
                      ? "UPDATE message SET text=" + fixture::Sql(GetParam().column) + ";"
                      : KeepTextIn(m, GetParam().column, GetParam().body));
    fixture::AddMessagesDatabase(backup_, script);
    EXPECT_EQ(Query(), "[{id:1,phone:\"5550001\",another:\"\",message:[" +
                           Message("us", "SMS", GetParam().expected, "2001-01-01 00:00:00", 0) +
                           "]}]");
}

std::string CutStream() {
    const std::string whole = AttributedStringStream("cut before the end of the string");
    // The archive ends at the first "string" in lower case, which is at the latest the last word
    // of the text. The case expects an empty text, not the part that is still there.
    return whole.substr(0, whole.find("string"));
}

// A column with text wins, and NULL and "" both fall back to the body. The 300 letters need a
// length that does not fit in one byte. The garbage bytes are given with their count, 9, because
// they begin with a zero, at which a plain C string would end.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageTexts,
    testing::Values(
        TextCase{"ColumnOnly", "plain", "", "plain"},
        TextCase{"ColumnWinsOverTheBody", "column", AttributedStringStream("body"), "column"},
        TextCase{"NullColumnTakesTheBody", nullptr, AttributedStringStream("body"), "body"},
        TextCase{"EmptyColumnTakesTheBody", "", AttributedStringStream("body"), "body"},
        TextCase{"LongBody", nullptr, AttributedStringStream(std::string(300, 'w')),
                 std::string(300, 'w')},
        TextCase{"BodyCutShort", nullptr, CutStream(), ""},
        TextCase{"BodyNotAStream", nullptr, std::string("\x00\x01garbage", 9), ""},
        TextCase{"NeitherColumnNorBody", nullptr, "", ""}),
    [](const testing::TestParamInfo<TextCase>& row) { return row.param.name; });

// The oldest layout (device software until 2011): threads of message groups, each message
// with its own address, Unix date and flags (2 received, 3 sent).
TEST_F(NewerMessages, TheOldestLayoutGivesItsThreads) {
    fixture::OldestMessagesScript script;
    const int64_t anna = script.AddGroup({"4155550101"});
    const int64_t bob = script.AddGroup({"bob@example.com"});
    // A group without an address still gives a thread: number 3, with an empty phone and no
    // message key.
    script.AddGroup({});
    script.AddMessage(anna, "4155550101", "Are we still on?", 1300000000, fixture::kOldestReceived);
    script.AddMessage(anna, "4155550101", "Yes!", 1300000060, fixture::kOldestSent);
    script.AddMessage(bob, "bob@example.com", "Photo", 1300003600, fixture::kOldestReceived, "gb");
    // No group has the number 0, so this message must not show in any thread nor make a new one.
    script.AddMessage(0, "999", "filed under no thread", 1300003700, fixture::kOldestReceived);
    backup_.AddDatabase(fixture::kMessagesDomain, fixture::kMessagesPath, script.Script());
    fixture::AddMessagesAddressBook(backup_);
    // Unix 1300000000 is 2011-03-13 07:06:40 UTC.
    EXPECT_EQ(Query(),
              "[{id:1,phone:\"4155550101\",another:\"Anna Berg\",message:[" +
                  Message("us", "SMS", "Are we still on?", "2011-03-13 07:06:40", 0) + "," +
                  Message("us", "SMS", "Yes!", "2011-03-13 07:07:40", 1) +
                  "]},{id:2,phone:\"bob@example.com\",another:\"Bob Stone\",message:[" +
                  Message("gb", "SMS", "Photo", "2011-03-13 08:06:40", 0) +
                  "]},{id:3,phone:\"\",another:\"\"}]");
}

TEST_F(NewerMessages, AMessagesDatabaseOfAnotherDomainIsNotTheDevices) {
    // The path is the same as that of the device's own database and only the domain differs, so a
    // lookup by path alone would find it and return its threads.
    backup_.AddDatabase("AppDomain-com.example.chat", fixture::kMessagesPath,
                        fixture::SampleMessagesScript().Script());
    EXPECT_EQ(Query(), "[]");
}
