// Message threads: conversations with their messages and the other party's name, on both
// layouts of the messages database, on damaged databases and on a real one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "backup_builder.h"
#include "device_schemas.h"
#include "kind/contact/contact.h"
#include "kind/sms/sms.h"
#include "manifest_read.h"
#include "sms_fixture.h"
#include "tree_text.h"
#include "util/text_convert.h"

using fixture::MessagesScript;
using fixture::MessageTreeText;

namespace {

// One fixture backup with its manifest read, and the kinds that query it.
class Backup {
  public:
    // dir_ is declared before builder_, so its path is ready when the builder takes it.
    Backup() : builder_(dir_.Path(), "4bd2e0a3c1f94b7e8d6a5c3b2a1908f7e6d5c4b3") {}

    fixture::BackupBuilder& Builder() { return builder_; }

    // Writes the backup and reads its manifest.
    void Finish() {
        // Write comes first because Parse reads the folder it fills. Without the contact kind the
        // names under "another" would have no address book to come from.
        builder_.Write();
        manifest_.Parse(builder_.Folder());
        messages_.SetContactKind(&contacts_);
    }

    // Prints the tree with FirstKeysText, so keys such as "members", "sender" and "attachments" do
    // not show here; tests that need them go through Messages() and read the tree itself.
    std::string QueryText() {
        PlistPtr tree(messages_.Query(&manifest_, 0));
        return fixture::FirstKeysText(tree.get());
    }
    Sms& Messages() { return messages_; }
    fixture::AnyLayoutManifest& Manifest() { return manifest_; }

  private:
    fixture::TempDir dir_;
    fixture::BackupBuilder builder_;
    fixture::AnyLayoutManifest manifest_;
    // Declared before messages_, which is given its address in Finish(), so that it is destroyed
    // after it.
    Contact contacts_;
    Sms messages_;
};

// Gives the expected text of one message. The type is an unsigned 64-bit number because one case
// expects UINT64_MAX.
std::string Message(const char* country, const char* service, const char* text, const char* date,
                    uint64_t type) {
    return std::string("{country:\"") + country + "\",service:\"" + service + "\",text:\"" + text +
           "\",date:\"" + date + "\",type:" + std::to_string(type) + "}";
}

}  // namespace

TEST(Sms, SampleThreadsFollowTheJoinTable) {
    // Dates are printed in local time, so the zone is set before any query and holds until the end
    // of the test.
    fixture::ScopedTimeZone utc("UTC");
    Backup backup;
    fixture::AddMessagesDatabase(backup.Builder());
    fixture::AddMessagesAddressBook(backup.Builder());
    backup.Finish();
    // Chat 2 holds the owner's own group message (no handle); chat 3 holds only the message
    // filed under it, although its handle also takes part in chat 2. Addresses of handles
    // without an uncanonicalized form come from handle.id.
    const std::string expected =
        "[{id:1,phone:\"4155550101\",another:\"Anna Berg\",message:[" +
        Message("us", "SMS", "Are we still on for lunch?", "2013-05-11 21:20:00", 0) + "," +
        Message("us", "SMS", "Yes, 12:30 at the usual place.", "2013-05-11 21:21:00", 1) + "," +
        Message("us", "SMS", "See you there", "2013-05-12 00:20:00", 1) +
        "]},"
        "{id:2,phone:\"bob@example.com\",another:\"Bob Stone\",message:[" +
        Message("us", "iMessage", "Who brings the cake?", "2013-05-11 22:20:00", 0) + "," +
        // The owner's message in a group has no handle: its own service column names it.
        Message("", "SMS", "I will.", "2013-05-11 22:21:40", 1) + "," +
        Message("us", "iMessage", "Thanks!", "2013-05-11 23:21:40", 0) +
        "]},"
        "{id:3,phone:\"bob@example.com\",another:\"Bob Stone\",message:[" +
        Message("us", "iMessage", "Photo from Saturday", "2013-05-11 23:20:00", 0) +
        "]},"
        "{id:4,phone:\"\",another:\"\"}]";
    // Chat 4 shows the form of a conversation without messages: the phone is an empty string,
    // while the message key is absent and not an empty array.
    EXPECT_EQ(backup.QueryText(), expected);
    // Every query reads the database again and gives the same tree.
    EXPECT_EQ(backup.QueryText(), expected);
}

// Nothing is kept between queries: a changed database shows in the next one.
TEST(Sms, EveryQueryReadsTheDatabaseAgain) {
    fixture::ScopedTimeZone utc("UTC");
    Backup backup;
    // The returned path is where the database lies inside the backup, which lets the test replace
    // it after the manifest has been read.
    const std::string stored = fixture::AddMessagesDatabase(backup.Builder());
    backup.Finish();
    // Shows that the first query read the old content; otherwise the last check would not prove
    // that anything was read again.
    ASSERT_NE(backup.QueryText().find("Are we still on for lunch?"), std::string::npos);
    MessagesScript changed;
    const int64_t h = changed.AddHandle("+15550002", "5550002");
    // AddChat runs first, as an argument, and its number is the conversation that the message is
    // filed under. Date 0 is the start of 2001.
    changed.AddMessage(changed.AddChat("+15550002", {h}), h, "changed", 0, false);
    // The new database is written beside the old one and then renamed over it. The path leads to a
    // different file afterwards, so a connection still open on the old one would go on giving the
    // old text.
    fixture::WriteDatabase(stored + ".new", changed.Script());
    std::rename((stored + ".new").c_str(), stored.c_str());
    EXPECT_EQ(backup.QueryText(), "[{id:1,phone:\"5550002\",another:\"\",message:[" +
                                      Message("us", "SMS", "changed", "2001-01-01 00:00:00", 0) +
                                      "]}]");
}

TEST(Sms, DatesFollowTheTimeZone) {
    // Berlin is two hours ahead of UTC in May, so the message that the sample test expects at
    // 21:20:00 must read 23:20:00 here.
    fixture::ScopedTimeZone berlin("Europe/Berlin");
    Backup backup;
    fixture::AddMessagesDatabase(backup.Builder());
    backup.Finish();
    PlistPtr tree(backup.Messages().Query(&backup.Manifest(), 0));
    // The first message of the first thread. The items belong to the tree, so they are not freed
    // here and last as long as it does.
    plist_t first = plist_array_get_item(
        plist_dict_get_item(plist_array_get_item(tree.get(), 0), "message"), 0);
    EXPECT_EQ(MessageTreeText(plist_dict_get_item(first, "date")), "\"2013-05-11 23:20:00\"");
}

// Without chat_message_join the database knows a conversation only by its handles: a
// message is filed under every conversation of its handle, and messages without a handle
// are not seen.
TEST(Sms, OlderLayoutFilesMessagesByHandle) {
    fixture::ScopedTimeZone utc("UTC");
    Backup backup;
    // `false` leaves out chat_message_join, so the conversation given to AddMessage below is not
    // recorded with the message.
    MessagesScript script(false);
    const int64_t anna = script.AddHandle("+14155550101", "4155550101");
    const int64_t bob = script.AddHandle("bob@example.com", "bob@example.com", "us", "iMessage");
    const int64_t direct = script.AddChat("+14155550101", {anna});
    // Anna's handle is in both conversations. Her one message therefore appears in both, and the
    // group shows her number as its phone although Bob is a member too.
    const int64_t group = script.AddChat("chat6112", {anna, bob});
    script.AddMessage(direct, anna, "Hello", 390000000, false);
    // Has no handle, and without the join table nothing else links it to the group, so "Mine" must
    // not appear.
    script.AddMessage(group, 0, "Mine", 390000060, true);
    fixture::AddMessagesDatabase(backup.Builder(), script);
    backup.Finish();
    // 390000000 s after the start of 2001 is Unix 1368307200. The same text is expected twice,
    // once for each conversation.
    const std::string hello = Message("us", "SMS", "Hello", "2013-05-11 21:20:00", 0);
    EXPECT_EQ(backup.QueryText(), "[{id:1,phone:\"4155550101\",another:\"\",message:[" + hello +
                                      "]},{id:2,phone:\"4155550101\",another:\"\",message:[" +
                                      hello + "]}]");
}

// The keys the tree gained for the pages: a thread's members, the sender of each received
// message, and the files attached to a message with the names they had on the device.
TEST(Sms, ThreadsNameTheirMembersSendersAndAttachments) {
    fixture::ScopedTimeZone utc("UTC");
    Backup backup;
    fixture::AddMessagesDatabase(backup.Builder());
    // The copies are stored as well as the rows, so that the attachment checked below has a path
    // to give.
    fixture::AddSampleAttachmentFiles(backup.Builder());
    backup.Finish();
    PlistPtr tree(backup.Messages().Query(&backup.Manifest(), 0));
    // Ends the test here if the count is wrong, since the lines below index threads 1 and 2.
    ASSERT_EQ(plist_array_get_size(tree.get()), 4u);
    plist_t group = plist_array_get_item(tree.get(), 1);
    // All members are listed, also those that are not shown as the phone, which for this thread is
    // Bob's address alone.
    EXPECT_EQ(MessageTreeText(plist_dict_get_item(group, "members")),
              "[\"bob@example.com\",\"+14155550199\"]");
    plist_t messages = plist_dict_get_item(group, "message");
    ASSERT_EQ(plist_array_get_size(messages), 3u);
    EXPECT_EQ(fixture::Str(plist_array_get_item(messages, 0), "sender"), "bob@example.com");
    // fixture::Str gives "<missing>" for an absent key, so this checks that the key is left out
    // and not set to an empty string.
    EXPECT_EQ(fixture::Str(plist_array_get_item(messages, 1), "sender"), "<missing>")
        << "the owner's own message has no sender";
    EXPECT_EQ(fixture::Str(plist_array_get_item(messages, 2), "sender"), "+14155550199");

    // The one message of the third thread, "Photo from Saturday", which carries the sample JPEG.
    plist_t photo = plist_array_get_item(
        plist_dict_get_item(plist_array_get_item(tree.get(), 2), "message"), 0);
    plist_t files = plist_dict_get_item(photo, "attachments");
    ASSERT_EQ(plist_array_get_size(files), 1u);
    plist_t file = plist_array_get_item(files, 0);
    // The path in the manifest is the stored name without its leading "~/". query_path must be
    // that same string, while path is where the copy lies in the backup.
    const std::string jpg = std::string(fixture::kSampleJpegFilename).substr(2);
    EXPECT_EQ(fixture::Str(file, "file_name"), "IMG_0412.JPG");
    EXPECT_EQ(fixture::Str(file, "path"), backup.Builder().StoredPath("MediaDomain", jpg));
    EXPECT_EQ(fixture::Str(file, "mime_type"), "image/jpeg");
    EXPECT_EQ(fixture::Str(file, "query_path"), jpg);
    // The same time that the attachment test expects in each of its entries.
    EXPECT_EQ(fixture::Uint(file, "modified"), 1370000000u);
}

// Without chat_message_join a thread whose handle has no uncanonicalized form takes its
// address from handle.id.
TEST(Sms, OlderLayoutTakesHandleIdsWithoutTheirOtherForm) {
    fixture::ScopedTimeZone utc("UTC");
    Backup backup;
    MessagesScript script(false);
    // The null leaves the uncanonicalized form out, so handle.id is the one address this handle
    // has.
    const int64_t dora = script.AddHandle("+14155550177", nullptr, "us", "iMessage");
    const int64_t chat = script.AddChat("+14155550177", {dora});
    script.AddMessage(chat, dora, "Hi", 390000000, false);
    fixture::AddMessagesDatabase(backup.Builder(), script);
    backup.Finish();
    PlistPtr tree(backup.Messages().Query(&backup.Manifest(), 0));
    ASSERT_EQ(plist_array_get_size(tree.get()), 1u);
    EXPECT_EQ(fixture::Str(plist_array_get_item(tree.get(), 0), "phone"), "+14155550177");
}

// One database script and the tree it must give. The script is a function, so it is built inside
// the test that uses it. The name becomes part of the gtest name and has to be unique and made of
// letters and digits.
struct EdgeCase {
    const char* name;
    std::function<std::string()> script;
    std::string expected;
};

// gtest looks this function up through the namespace of EdgeCase, so the two have to stay
// together. It makes a failure show the name of the case instead of the bytes of the struct.
void PrintTo(const EdgeCase& edge, std::ostream* out) {
    *out << edge.name;
}

class SmsEdge : public testing::TestWithParam<EdgeCase> {};

TEST_P(SmsEdge, GivesTheDefinedTree) {
    fixture::ScopedTimeZone utc("UTC");
    Backup backup;
    backup.Builder().AddDatabase(fixture::kMessagesDomain, fixture::kMessagesPath,
                                 GetParam().script());
    backup.Finish();
    // A count on a kind of its own reads as the query does: as many conversations as the
    // tree has, and the same sources found.
    Sms counted;
    SourceReport countSources;
    int32_t count = -1;
    {
        ScopedSourceReport collecting(&countSources);
        count = counted.CountItems(&backup.Manifest(), 0);
    }
    SourceReport querySources;
    PlistPtr tree;
    {
        ScopedSourceReport collecting(&querySources);
        tree.reset(backup.Messages().Query(&backup.Manifest(), 0));
    }
    EXPECT_EQ(fixture::FirstKeysText(tree.get()), GetParam().expected);
    EXPECT_EQ(count, TreeItemCount(tree.get()));
    EXPECT_EQ(countSources.found, querySources.found);
    EXPECT_EQ(countSources.damaged, querySources.damaged);
}

// A database without constraints, for rows that no device writes.
const char kLooseSchema[] =
    "CREATE TABLE chat (ROWID INTEGER PRIMARY KEY, guid TEXT);"
    "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY, id TEXT, country TEXT, service TEXT, "
    "uncanonicalized_id TEXT);"
    "CREATE TABLE message (ROWID INTEGER PRIMARY KEY, guid TEXT, text TEXT, handle_id INTEGER, "
    "date INTEGER, is_from_me INTEGER);"
    "CREATE TABLE chat_message_join (chat_id INTEGER, message_id INTEGER);";

// The scripts use fixed numbers in their SQL: the first handle and the first conversation of a
// script both have ROWID 1. Adding another one before them in a case would change what those rows
// refer to.
INSTANTIATE_TEST_SUITE_P(
    Rows, SmsEdge,
    testing::Values(
        EdgeCase{"MessageOfUnknownConversationIsIgnored",
                 [] {
                     MessagesScript s;
                     const int64_t h = s.AddHandle("+15550001", "5550001");
                     s.AddMessage(s.AddChat("+15550001", {h}), h, "kept", 0, false);
                     // No conversation has the number 99. The row must neither make a thread of
                     // its own nor disturb the one that exists.
                     s.AddMessage(99, h, "lost chat", 0, false);
                     return s.Script();
                 },
                 "[{id:1,phone:\"5550001\",another:\"\",message:[" +
                     Message("us", "SMS", "kept", "2001-01-01 00:00:00", 0) + "]}]"},
        EdgeCase{"FirstMessageRowGivesThePhone",
                 [] {
                     MessagesScript s;
                     const int64_t a = s.AddHandle("+15550001", "5550001");
                     const int64_t b = s.AddHandle("+15550002", "");  // empty: the id counts
                     const int64_t chat = s.AddChat("chat1", {a, b});
                     // Comes first but has no handle and so gives no phone. The next row is from
                     // b, whose address is then shown, although a was named first when the
                     // conversation was made.
                     s.AddMessage(chat, 0, "own first", 0, true);
                     s.AddMessage(chat, b, "from b", 0, false);
                     s.AddMessage(chat, a, "from a", 0, false);
                     return s.Script();
                 },
                 "[{id:1,phone:\"+15550002\",another:\"\",message:[" +
                     Message("", "SMS", "own first", "2001-01-01 00:00:00", 1) + "," +
                     Message("us", "SMS", "from b", "2001-01-01 00:00:00", 0) + "," +
                     Message("us", "SMS", "from a", "2001-01-01 00:00:00", 0) + "]}]"},
        EdgeCase{"MessageNamedTwiceForOneConversationIsFiledOnce",
                 [] {
                     MessagesScript s;
                     const int64_t h = s.AddHandle("+15550001", "5550001");
                     // AddMessage already files the message under conversation 1. The row added
                     // below names the same pair once more, yet the message must appear a single
                     // time.
                     const int64_t m = s.AddMessage(s.AddChat("+15550001", {h}), h, "one", 0, 0);
                     // '1x' reads as conversation 1 too.
                     s.AddSql("INSERT INTO chat_message_join VALUES ('1x'," + std::to_string(m) +
                              ");");
                     return s.Script();
                 },
                 "[{id:1,phone:\"5550001\",another:\"\",message:[" +
                     Message("us", "SMS", "one", "2001-01-01 00:00:00", 0) + "]}]"},
        EdgeCase{"MessageNamedForTwoConversationsIsInBoth",
                 [] {
                     MessagesScript s;
                     const int64_t h = s.AddHandle("a@example.com", nullptr, "us", "iMessage");
                     // This conversation gets number 1 and has no message of its own until the row
                     // below files the other conversation's message here too.
                     s.AddChat("+15550001", {h});
                     // Filed under conversation 2 by AddMessage. Both threads then take their
                     // phone from this message's handle.
                     const int64_t m = s.AddMessage(s.AddChat("a@example.com", {h}), h, "hi", 0, 0);
                     s.AddSql("INSERT INTO chat_message_join VALUES (1," + std::to_string(m) +
                              ");");
                     return s.Script();
                 },
                 "[{id:1,phone:\"a@example.com\",another:\"\",message:[" +
                     Message("us", "iMessage", "hi", "2001-01-01 00:00:00", 0) +
                     "]},{id:2,phone:\"a@example.com\",another:\"\",message:[" +
                     Message("us", "iMessage", "hi", "2001-01-01 00:00:00", 0) + "]}]"},
        EdgeCase{"MessagesInRowOrder",
                 [] {
                     MessagesScript s;
                     const int64_t h = s.AddHandle("+15550001", "5550001");
                     const int64_t chat = s.AddChat("+15550001", {h});
                     // Row 9 is inserted first, joined first and has the earlier date, and still
                     // row 3 must come first: 200 s gives 00:03:20, ahead of 00:01:40. The order
                     // is that of ROWID, not of dates or of join rows.
                     s.AddSql(
                         "INSERT INTO message (ROWID,guid,text,handle_id,date) VALUES "
                         "(9,'g9','later row',1,100),(3,'g3','earlier row',1,200);"
                         "INSERT INTO chat_message_join VALUES (" +
                         std::to_string(chat) + ",9),(" + std::to_string(chat) + ",3);");
                     return s.Script();
                 },
                 "[{id:1,phone:\"5550001\",another:\"\",message:[" +
                     Message("us", "SMS", "earlier row", "2001-01-01 00:03:20", 0) + "," +
                     Message("us", "SMS", "later row", "2001-01-01 00:01:40", 0) + "]}]"},
        EdgeCase{"TextInNumberColumnsGiveNoMadeUpDate",
                 [] {
                     MessagesScript s;
                     const int64_t h = s.AddHandle("+15550001", "5550001");
                     const int64_t chat = s.AddChat("+15550001", {h});
                     // A text counts by the number at its start. 'soon' has none, so the date
                     // stays empty, and 'yes' gives type 0. '390000000.9' is cut to 390000000, '1
                     // of 2' gives 1 and ' 60' gives one minute. The -1 is read as an unsigned
                     // 64-bit number and becomes UINT64_MAX.
                     s.AddSql(
                         "INSERT INTO message (ROWID,guid,text,handle_id,date,is_from_me) VALUES "
                         "(1,'g1','a',1,'soon','yes'),(2,'g2','b',1,'390000000.9','1 of 2'),"
                         "(3,'g3','c',1,' 60',-1);"
                         "INSERT INTO chat_message_join VALUES (" +
                         std::to_string(chat) + ",1),(" + std::to_string(chat) + ",2),(" +
                         std::to_string(chat) + ",3);");
                     return s.Script();
                 },
                 "[{id:1,phone:\"5550001\",another:\"\",message:[" +
                     Message("us", "SMS", "a", "", 0) + "," +
                     Message("us", "SMS", "b", "2013-05-11 21:20:00", 1) + "," +
                     Message("us", "SMS", "c", "2001-01-01 00:01:00", UINT64_MAX) + "]}]"},
        EdgeCase{"DateBeyondThirtyTwoBits",
                 [] {
                     MessagesScript s;
                     const int64_t h = s.AddHandle("+15550001", "5550001");
                     // 5000000000 does not fit in 32 bits, whose largest unsigned value is
                     // 4294967295, so a narrower type on the way would give a wrong year. It is
                     // below 10^11 and so still counts as seconds.
                     s.AddMessage(s.AddChat("+15550001", {h}), h, "far", 5000000000, false);
                     return s.Script();
                 },
                 "[{id:1,phone:\"5550001\",another:\"\",message:[" +
                     Message("us", "SMS", "far", "2159-06-12 08:53:20", 0) + "]}]"},
        EdgeCase{"NullInEveryColumn",
                 [] {
                     // Conversation 0 is a real row, so the join row (NULL,1) must not file
                     // message 1 under it as if NULL were 0. (1,NULL) adds no message either. A
                     // NULL date gives an empty text, unlike a stored 0, which is the start of
                     // 2001.
                     return std::string(kLooseSchema) +
                            "INSERT INTO chat VALUES (0,NULL),(1,NULL);"
                            "INSERT INTO handle VALUES (1,NULL,NULL,NULL,NULL);"
                            "INSERT INTO message VALUES (1,NULL,NULL,1,NULL,NULL),"
                            "(2,NULL,NULL,NULL,NULL,NULL);"
                            "INSERT INTO chat_message_join VALUES (1,1),(1,2),(NULL,1),"
                            "(NULL,NULL),(1,NULL);";
                 },
                 "[{id:0,phone:\"\",another:\"\"},{id:1,phone:\"\",another:\"\",message:[" +
                     Message("", "", "", "", 0) + "," + Message("", "", "", "", 0) + "]}]"},
        EdgeCase{"NoConversationTable",
                 [] {
                     // There is a message but no table of conversations, so there is nothing to
                     // make a thread from, and the result is an empty array.
                     return std::string(kLooseSchema) +
                            "DROP TABLE chat;"
                            "INSERT INTO message VALUES "
                            "(1,'g','t',0,0,0);";
                 },
                 "[]"},
        EdgeCase{"NoHandleTable",
                 [] {
                     // The conversation, its message and their join row are all there, but without
                     // the handle table the whole result is empty, not a thread with a blank
                     // phone.
                     return std::string(kLooseSchema) +
                            "DROP TABLE handle; INSERT INTO chat VALUES (1,'c');"
                            "INSERT INTO message VALUES (1,'g','t',0,0,0);"
                            "INSERT INTO chat_message_join VALUES (1,1);";
                 },
                 "[]"},
        // A column the table lacks reads as empty: the message is still there, as received.
        EdgeCase{"NoFromMeColumn",
                 [] {
                     // The message table lacks is_from_me, so the type reads as 0. The handle
                     // table exists but is empty, and handle_id 0 matches nothing, which leaves
                     // phone, country and service empty.
                     return std::string(
                                "CREATE TABLE chat (ROWID INTEGER PRIMARY KEY, guid TEXT);"
                                "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY, id TEXT, "
                                "country TEXT, service TEXT, uncanonicalized_id TEXT);"
                                "CREATE TABLE message (ROWID INTEGER PRIMARY KEY, text TEXT, "
                                "handle_id INTEGER, date INTEGER);"
                                "CREATE TABLE chat_message_join (chat_id INTEGER, message_id "
                                "INTEGER);") +
                            "INSERT INTO chat VALUES (1,'c'); INSERT INTO message VALUES "
                            "(1,'t',0,0); INSERT INTO chat_message_join VALUES (1,1);";
                 },
                 "[{id:1,phone:\"\",another:\"\",message:[{country:\"\",service:\"\",text:\"t\","
                 "date:\"2001-01-01 00:00:00\",type:0}]}]"}),
    [](const testing::TestParamInfo<EdgeCase>& row) { return std::string(row.param.name); });

TEST(Sms, NotSqliteGivesAnEmptyArray) {
    Backup backup;
    // AddFile stores the text unchanged under the path of the messages database, so the manifest
    // lookup succeeds and it is the reading that fails.
    backup.Builder().AddFile(fixture::kMessagesDomain, fixture::kMessagesPath,
                             "This is not an SQLite database, only some text.\n");
    backup.Finish();
    EXPECT_EQ(backup.QueryText(), "[]");
}

TEST(Sms, NoDatabaseGivesAnEmptyArray) {
    Backup backup;
    // The backup holds some other database, so the manifest has entries but none for the messages.
    fixture::AddNotesDatabase(backup.Builder());
    backup.Finish();
    EXPECT_EQ(backup.QueryText(), "[]");
    // Neither SetContactKind nor a manifest is needed for a defined result. It is an empty array,
    // where SmsAttachment gives null for a null manifest.
    Sms alone;  // without an address book and without a manifest
    PlistPtr tree(alone.Query(nullptr, 0));
    EXPECT_EQ(MessageTreeText(tree.get()), "[]");
}

// Device software since 2017 stores nanoseconds since 2001: a stored value of magnitude
// 10^11 or more is cut to whole seconds, a smaller one is seconds. Texts worked out by hand
// (590000000 s after 2001 is Unix 1568307200).
TEST(Sms, NanosecondDatesAreCutToWholeSeconds) {
    fixture::ScopedTimeZone utc("UTC");
    Backup backup;
    MessagesScript script;
    const int64_t h = script.AddHandle("+15550001", "5550001");
    const int64_t chat = script.AddChat("+15550001", {h});
    // 590000000123456789 divided by 10^9 is 590000000 s, and the rest is dropped. AddMessage uses
    // up ROWID 1, so the rows below begin at 2.
    script.AddMessage(chat, h, "new", 590000000123456789, false);
    // The two ends of the 64-bit range come first. The next literal is too large for an integer,
    // so SQLite stores it as a real number. The last two lie on either side of the limit:
    // 99999999999 is still seconds, and 100000000000 is nanoseconds and gives 100 s.
    script.AddSql(
        "INSERT INTO message (ROWID,guid,text,handle_id,date) VALUES "
        "(2,'gmax','max',1,9223372036854775807),(3,'gmin','min',1,-9223372036854775808),"
        "(4,'gbig','big',1,99999999999999999999999),(5,'gsec','sec',1,99999999999),"
        "(6,'gns','ns',1,100000000000);"
        "INSERT INTO chat_message_join VALUES (1,2),(1,3),(1,4),(1,5),(1,6);");
    fixture::AddMessagesDatabase(backup.Builder(), script);
    backup.Finish();
    PlistPtr tree(backup.Messages().Query(&backup.Manifest(), 0));
    plist_t messages = plist_dict_get_item(plist_array_get_item(tree.get(), 0), "message");
    ASSERT_EQ(plist_array_get_size(messages), 6u);
    // In ROWID order, which is the order of the messages. The minimum is cut towards zero, to
    // -9223372036 s, and gives 00:12:44; rounding down would give 00:12:43.
    const char* const expected[] = {
        "2019-09-12 16:53:20",  // 590000000.123456789 s
        "2293-04-11 23:47:16",  // INT64_MAX ns
        "1708-09-22 00:12:44",  // INT64_MIN ns
        "",                     // a real 1.0e+23 is beyond any date
        "5169-11-16 09:46:39",  // 99999999999: still seconds
        "2001-01-01 00:01:40",  // 10^11: nanoseconds, 100 s
    };
    // MessageTreeText puts a string in quotes, so the expected text gets them too. The index is
    // printed on failure to tell the six dates apart.
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(MessageTreeText(plist_dict_get_item(plist_array_get_item(messages, i), "date")),
                  std::string("\"") + expected[i] + "\"")
            << i;
    }
}

namespace {

// REALDATA_DIR is a string set by the build. The tests check that the file exists and skip when it
// does not, so the data is not needed for the others to run.
std::string RealDataFile(const char* name) {
    return std::string(REALDATA_DIR) + "/" + name;
}

}  // namespace

// A Messages database from a real device: its handles leave uncanonicalized_id empty, and
// most rows that chat_message_join names were deleted.
TEST(Sms, RealMessagesDatabase) {
    const std::string source = RealDataFile("messages/chat.db");
    if (!std::filesystem::exists(source)) {
        GTEST_SKIP() << "real device files not found at " << REALDATA_DIR;
    }
    // The bytes are read once, copied into the backup and compared with the file again at the end.
    // The query works on the copy.
    const std::string original = fixture::ReadFile(source);
    fixture::ScopedTimeZone utc("UTC");
    Backup backup;
    backup.Builder().AddFile(fixture::kMessagesDomain, fixture::kMessagesPath, original);
    backup.Finish();
    // Has to follow Finish, which writes the folder, and come before the query, so that the last
    // check shows what the query alone did to it.
    const std::string before = fixture::TreeDigest(backup.Builder().Folder());

    PlistPtr tree(backup.Messages().Query(&backup.Manifest(), 0));
    // One thread for each conversation, including those whose messages are gone. The assertion
    // protects the indexing below.
    ASSERT_EQ(plist_array_get_size(tree.get()), 7u);
    plist_t first = plist_array_get_item(tree.get(), 0);
    EXPECT_EQ(MessageTreeText(plist_dict_get_item(first, "phone")), "\"447775455555\"");
    plist_t messages = plist_dict_get_item(first, "message");
    ASSERT_EQ(plist_array_get_size(messages), 8u);
    const std::string head = fixture::FirstKeysText(plist_array_get_item(messages, 0));
    // rfind with position 0 tests only the start of the string, so just the beginning of the long
    // text has to match.
    EXPECT_EQ(head.rfind("{country:\"GB\",service:\"iMessage\",text:\"Hey Kenneth, it's", 0), 0u)
        << head;
    // The closing brace right after the type shows that FirstKeysText stops there, although a
    // received message also has a sender.
    EXPECT_NE(head.find("date:\"2015-11-22 18:09:46\",type:0}"), std::string::npos) << head;
    // The second message must be one sent by the owner, so the sample covers both types.
    EXPECT_NE(fixture::FirstKeysText(plist_array_get_item(messages, 1)).find("type:1}"),
              std::string::npos);
    plist_t second = plist_array_get_item(tree.get(), 1);
    EXPECT_EQ(MessageTreeText(plist_dict_get_item(second, "phone")), "\"xxxxxx2015@icloud.com\"");
    EXPECT_EQ(plist_array_get_size(plist_dict_get_item(second, "message")), 2u);
    // Threads 2 to 6 have no message left in the table. plist_dict_get_item gives null for an
    // absent key, so this would fail for an empty array as well.
    for (uint32_t i = 2; i < 7; ++i) {
        EXPECT_EQ(plist_dict_get_item(plist_array_get_item(tree.get(), i), "message"), nullptr);
    }

    // Reading must leave the backup as it was: no changed bytes and no extra files, such as a
    // journal beside the database.
    EXPECT_EQ(fixture::TreeDigest(backup.Builder().Folder()), before);
    EXPECT_EQ(fixture::ReadFile(source), original);
}
