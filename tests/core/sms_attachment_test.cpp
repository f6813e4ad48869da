// Message attachments: numbering over every row, lookup of each copy through the manifest
// only, kept results, damaged databases and a real one.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "backup_builder.h"
#include "kind/sms/sms_attachment.h"
#include "manifest_read.h"
#include "sms_fixture.h"

using fixture::MessagesScript;
using fixture::MessageTreeText;

namespace {

// One fixture backup and the SmsAttachment that queries it. A test adds files through Builder(),
// calls Finish() and queries after that. Each test makes its own Backup, so a result that
// SmsAttachment keeps does not pass from one test to the next.
class Backup {
  public:
    Backup() : builder_(dir_.Path(), "9f3c2b1a0e8d7c6b5a493827161504f3e2d1c0b9") {}

    fixture::BackupBuilder& Builder() { return builder_; }
    // The folder has to be written before the manifest is parsed, because Parse reads what Write
    // put on disk. A test therefore adds all its files first.
    void Finish() {
        builder_.Write();
        manifest_.Parse(builder_.Folder());
    }
    // Query hands over a tree that the caller frees; PlistPtr does so on return, after the text
    // has been made. A second call asks the same SmsAttachment object, which is how the tests
    // reach its kept result.
    std::string QueryText() {
        PlistPtr tree(attachments_.Query(&manifest_, 0));
        return MessageTreeText(tree.get());
    }
    SmsAttachment& Attachments() { return attachments_; }
    fixture::AnyLayoutManifest& Manifest() { return manifest_; }
    const std::string& Root() const { return dir_.Path(); }

  private:
    // Members are built in this order and destroyed in reverse. builder_ takes dir_.Path() in the
    // constructor, so dir_ has to come before it.
    fixture::TempDir dir_;
    fixture::BackupBuilder builder_;
    fixture::AnyLayoutManifest manifest_;
    SmsAttachment attachments_;
};

// Gives one expected entry in the text form of MessageTreeText, with the keys in the order the
// tree holds them, since the tests compare whole strings. The arguments are pasted in without
// escaping, so a name with a quote in it cannot be expected this way.
std::string Entry(const std::string& name, const std::string& path, uint64_t size, int type,
                  const std::string& queryPath) {
    return "{file_name:\"" + name + "\",path:\"" + path + "\",size:" + std::to_string(size) +
           ",type:" + std::to_string(type) + ",query_path:\"" + queryPath +
           "\",domain:\"MediaDomain\",modified:1370000000}";
}

// "file_name:type:size" of every entry, joined by blanks; "null" or "[]" as they stand.
std::string Summary(plist_t tree) {
    // The two results differ for the tests: null when the table could not be read or has no rows,
    // an empty array when there are rows but none of them has a copy.
    if (tree == nullptr || plist_array_get_size(tree) == 0) {
        return MessageTreeText(tree);
    }
    std::string out;
    for (uint32_t i = 0; i < plist_array_get_size(tree); ++i) {
        plist_t item = plist_array_get_item(tree, i);
        // plist_get_string_val allocates a copy, which is freed at the end of the round. The
        // pointer stays null when there is no string, and std::string cannot take null, so each
        // entry has to carry a file_name.
        char* name = nullptr;
        plist_get_string_val(plist_dict_get_item(item, "file_name"), &name);
        uint64_t type = 0;
        uint64_t size = 0;
        plist_get_uint_val(plist_dict_get_item(item, "type"), &type);
        plist_get_uint_val(plist_dict_get_item(item, "size"), &size);
        out += (i > 0 ? " " : "") + std::string(name) + ":" + std::to_string(type) + ":" +
               std::to_string(size);
        std::free(name);
    }
    return out;
}

// File names as the attachment table holds them: "~/" and then the path inside MediaDomain, under
// which the manifest lists the copy.
const char kJpg[] = "~/Library/SMS/Attachments/0a/10/AAAA/IMG_0001.JPG";
const char kMov[] = "~/Library/SMS/Attachments/0b/11/BBBB/IMG_0002.mov";
const char kNoExt[] = "~/Library/SMS/Attachments/0c/12/CCCC/noext";
// The last dot of the whole path is in "v1.2", so a search for the extension that did not stop at
// the last slash would take "2/noext" for one.
const char kDottedFolder[] = "~/Library/SMS/Attachments/0c/12/v1.2/noext";
const char kTarGz[] = "~/Library/SMS/Attachments/0d/13/DDDD/logs.tar.gz";
const char kPng[] = "~/Library/SMS/Attachments/0e/14/EEEE/a.png";
const char kGif[] = "~/Library/SMS/Attachments/0f/15/FFFF/a.gif";
// The name itself is in lower case; the upper case is in the MIME type "IMAGE/JPEG" that the test
// row gives it.
const char kJpgUpper[] = "~/Library/SMS/Attachments/0f/15/FFFF/b.jpg";
const char kHeic[] = "~/Library/SMS/Attachments/0f/15/FFFF/c.heic";

}  // namespace

TEST(SmsAttachment, SampleAttachmentsWithTheirCopies) {
    Backup backup;
    fixture::AddMessagesDatabase(backup.Builder());
    fixture::AddSampleAttachmentFiles(backup.Builder());
    backup.Finish();
    // substr(2) drops the leading "~/", which leaves the form that both StoredPath and query_path
    // use: "~/Library/SMS" becomes "Library/SMS".
    const std::string jpg = std::string(fixture::kSampleJpegFilename).substr(2);
    const std::string mov = std::string(fixture::kSampleMovFilename).substr(2);
    const std::string expected =
        "[" +
        Entry("IMG_0412.JPG", backup.Builder().StoredPath("MediaDomain", jpg),
              fixture::SampleJpegBytes().size(), 0, jpg) +
        "," +
        Entry("IMG_0413.MOV", backup.Builder().StoredPath("MediaDomain", mov),
              fixture::SampleMovBytes().size(), 1, mov) +
        "]";
    // The first call reads the database and measures the copies, the second is answered from the
    // kept result; both must give the same text.
    EXPECT_EQ(backup.QueryText(), expected);
    EXPECT_EQ(backup.QueryText(), expected);
}

namespace {

// What the backup holds for a row besides the row itself: kNone neither lists nor stores a copy,
// kStored does both, and kEntryOnly lists the path in the manifest without any bytes behind it.
enum class Copy { kNone, kStored, kEntryOnly };

// One row of the attachment table. The file name may be null or shorter than two characters only
// with Copy::kNone, since the other two build a path with substr(2), which throws for a string
// such as "~".
struct Row {
    const char* filename;
    const char* mimeType;
    Copy copy;
};

// One database and the list it must give. With a null script the test builds the database from
// rows, even when there are none; with a script the rows are not read. The name becomes part of
// the gtest name, so it has to be unique and made of letters and digits.
struct Case {
    const char* name;
    std::vector<Row> rows;
    std::string expected;       // Summary of the result
    const char* script;         // a whole database script instead of rows, or null
    bool scriptIsFile = false;  // the script's text is stored as the file itself
};

// The size of the copy that the test stores for a file name.
std::string CopySize(const char* filename) {
    // The stored text is "bytes of " (9 characters) and the path without its "~/". For kJpg, which
    // is 49 characters long, that is 49 - 2 + 9 = 56.
    return std::to_string(std::strlen(filename) - 2 + 9);
}

// gtest finds this function through the namespace of its argument, so it has to stay beside Case.
// Without it a failing test would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class SmsAttachmentCase : public testing::TestWithParam<Case> {};

}  // namespace

TEST_P(SmsAttachmentCase, GivesTheDefinedList) {
    const Case& c = GetParam();
    Backup backup;
    if (c.script != nullptr && c.scriptIsFile) {
        backup.Builder().AddFile(fixture::kMessagesDomain, fixture::kMessagesPath, c.script);
    } else if (c.script != nullptr) {
        backup.Builder().AddDatabase(fixture::kMessagesDomain, fixture::kMessagesPath, c.script);
    } else {
        MessagesScript script;
        for (const Row& row : c.rows) {
            script.AddAttachment(0, row.filename, row.mimeType);
            if (row.copy == Copy::kNone) {
                continue;
            }
            const std::string path = std::string(row.filename).substr(2);
            if (row.copy == Copy::kStored) {
                fixture::AddAttachmentFile(backup.Builder(), row.filename, "bytes of " + path);
            } else if (row.copy == Copy::kEntryOnly) {
                fixture::ManifestEntry entry;
                entry.domain = fixture::kAttachmentsDomain;
                entry.path = path;
                backup.Builder().AddEntry(entry);
            }
        }
        fixture::AddMessagesDatabase(backup.Builder(), script);
    }
    backup.Finish();
    // A count on a kind of its own reads the same list.
    SmsAttachment counted;
    const int32_t count = counted.CountItems(&backup.Manifest(), 0);
    PlistPtr tree(backup.Attachments().Query(&backup.Manifest(), 0));
    EXPECT_EQ(Summary(tree.get()), c.expected);
    EXPECT_EQ(count, TreeItemCount(tree.get()));
}

// The expected texts set these rules. Type 0 needs "image" in lower case, though not at the start:
// "x-image/heic" gives 0, while "IMAGE/JPEG" and NULL give 1. A path that ends in a slash is named
// after its row, "IMG_1" for the first. A file that is no database, a missing table and a missing
// column give null, but rows without copies give "[]", even when their columns hold numbers or
// blobs.
INSTANTIATE_TEST_SUITE_P(
    Rows, SmsAttachmentCase,
    testing::Values(
        Case{"BothBackedUp",
             {{kJpg, "image/jpeg", Copy::kStored}, {kMov, "video/quicktime", Copy::kStored}},
             "IMG_0001.JPG:0:" + CopySize(kJpg) + " IMG_0002.mov:1:" + CopySize(kMov),
             nullptr},
        Case{"MissingFirstKeepsTheNumbering",
             {{kJpg, "image/jpeg", Copy::kNone}, {kMov, "video/quicktime", Copy::kStored}},
             "IMG_0002.mov:1:" + CopySize(kMov),
             nullptr},
        Case{"AllMissingGiveAnEmptyArray",
             {{kJpg, "image/jpeg", Copy::kNone}, {kMov, "video/quicktime", Copy::kNone}},
             "[]",
             nullptr},
        Case{"NoAttachmentsGiveNull", {}, "null", nullptr},
        Case{"NameWithoutDot",
             {{kNoExt, "application/pdf", Copy::kStored}},
             "noext:1:" + CopySize(kNoExt),
             nullptr},
        Case{"DotOnlyInAFolderName",
             {{kDottedFolder, "image/png", Copy::kStored}},
             "noext:0:" + CopySize(kDottedFolder),
             nullptr},
        // A stored path that names a folder has no name of its own: the numbered one stands in.
        Case{"FolderPathTakesTheNumber",
             {{"~/Library/SMS/Attachments/0c/12/v1.2/", "image/png", Copy::kStored}},
             "IMG_1:0:" + CopySize("~/Library/SMS/Attachments/0c/12/v1.2/"),
             nullptr},
        Case{"ExtensionFromTheLastDot",
             {{kTarGz, "application/gzip", Copy::kStored}},
             "logs.tar.gz:1:" + CopySize(kTarGz),
             nullptr},
        Case{"NullFilenameIsNotCounted",
             {{nullptr, "image/png", Copy::kNone}, {kPng, "image/png", Copy::kStored}},
             "a.png:0:" + CopySize(kPng),
             nullptr},
        Case{"ShortFilenameIsCountedWithoutACopy",
             {{"~", "image/png", Copy::kNone},
              {"~/", "image/png", Copy::kNone},
              {kPng, "image/png", Copy::kStored}},
             "a.png:0:" + CopySize(kPng),
             nullptr},
        Case{"NullOrOtherMimeTypeIsNotAnImage",
             {{kGif, nullptr, Copy::kStored},
              {kJpgUpper, "IMAGE/JPEG", Copy::kStored},
              {kHeic, "x-image/heic", Copy::kStored}},
             "a.gif:1:" + CopySize(kGif) + " b.jpg:1:" + CopySize(kJpgUpper) +
                 " c.heic:0:" + CopySize(kHeic),
             nullptr},
        // A listed copy that the backup does not hold is missing: no path, no size.
        Case{"ManifestEntryWithoutStoredFile",
             {{kJpg, "image/jpeg", Copy::kEntryOnly}},
             "[]",
             nullptr},
        Case{"NotADatabase", {}, "null", "SQLite format 2\nthis is not a database", true},
        Case{"NoAttachmentTable",
             {},
             "null",
             "CREATE TABLE message (ROWID INTEGER PRIMARY KEY, text TEXT);"},
        Case{"NoMimeTypeColumn",
             {},
             "null",
             "CREATE TABLE attachment (ROWID INTEGER PRIMARY KEY, filename TEXT);"
             "INSERT INTO attachment VALUES (1,'~/Library/SMS/Attachments/a.jpg');"},
        Case{"NumbersAndNullsInTheColumns",
             {},
             "[]",
             "CREATE TABLE attachment (ROWID INTEGER PRIMARY KEY, filename, mime_type);"
             "INSERT INTO attachment VALUES (1,12345,678),(2,NULL,NULL),(3,'~/x',NULL),"
             "(4,X'7e2f00',X'00');"}),
    [](const testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

// The file name of an attachment comes from the backup: it is only ever a key into the
// manifest, passed on unchanged, and never reaches the disk as a path.
TEST(SmsAttachment, HostileFileNamesStayInsideTheBackup) {
    Backup backup;
    const char outside[] = "~/../outside.JPG";  // names a real file beside the backup folder
    const char listed[] = "~/../../etc/passwd";
    // 0xff and 0xfe are not valid UTF-8, and a line break and a quote follow. The lookup finds
    // this copy only if the bytes reach the manifest unchanged.
    const std::string odd = std::string("~/Library/SMS/Attachments/\xff\xfe\nline/") + "a\"b.png";
    // The file really exists, so code that opened the name as a path on disk could find it, and
    // the list would have a third entry.
    fixture::WriteFile(backup.Builder().Folder() + "../outside.JPG", "outside the backup");
    MessagesScript script;
    script.AddAttachment(0, outside, "image/jpeg");
    script.AddAttachment(0, listed, "text/plain");
    script.AddAttachment(0, odd.c_str(), "image/png");
    fixture::AddMessagesDatabase(backup.Builder(), script);
    fixture::AddAttachmentFile(backup.Builder(), listed, "stored under its hashed name");
    fixture::AddAttachmentFile(backup.Builder(), odd, "odd");
    backup.Finish();
    PlistPtr tree(backup.Attachments().Query(&backup.Manifest(), 0));
    // Three rows give two entries, because the manifest does not list the first name. The
    // assertion ends the test before the items are indexed.
    ASSERT_EQ(plist_array_get_size(tree.get()), 2u);
    plist_t first = plist_array_get_item(tree.get(), 0);
    // 28 is the length of "stored under its hashed name", "text/plain" gives type 1, and the name
    // is what follows the last slash.
    EXPECT_EQ(MessageTreeText(first),
              Entry("passwd", backup.Builder().StoredPath("MediaDomain", "../../etc/passwd"), 28, 1,
                    "../../etc/passwd"));
    plist_t second = plist_array_get_item(tree.get(), 1);
    char* queryPath = nullptr;
    // Read as raw bytes and not through MessageTreeText, which escapes characters such as the
    // quote.
    plist_get_string_val(plist_dict_get_item(second, "query_path"), &queryPath);
    EXPECT_EQ(std::string(queryPath), odd.substr(2));
    std::free(queryPath);
    // The name is the last part of the stored path, passed on as it is; a copy makes it safe.
    EXPECT_EQ(MessageTreeText(plist_dict_get_item(second, "file_name")), "\"a\\\"b.png\"");
    // Each copy is the stored file of its manifest entry, inside the backup folder.
    const std::string stored[] = {backup.Builder().StoredPath("MediaDomain", "../../etc/passwd"),
                                  backup.Builder().StoredPath("MediaDomain", odd.substr(2))};
    for (uint32_t i = 0; i < 2; ++i) {
        char* path = nullptr;
        plist_get_string_val(plist_dict_get_item(plist_array_get_item(tree.get(), i), "path"),
                             &path);
        EXPECT_EQ(std::string(path), stored[i]);
        // Comparing just the first Folder().size() characters is a prefix test. It adds to the
        // check above, which would also pass if StoredPath itself led out of the folder.
        EXPECT_EQ(std::string(path).compare(0, backup.Builder().Folder().size(),
                                            backup.Builder().Folder()),
                  0);
        std::free(path);
    }
}

// Attachments are read once: a later query neither opens the database nor measures the
// copies again. A query that found nothing looks again.
TEST(SmsAttachment, KeepsWhatTheFirstQueryFound) {
    Backup backup;
    const std::string database = fixture::AddMessagesDatabase(backup.Builder());
    fixture::AddSampleAttachmentFiles(backup.Builder());
    backup.Finish();
    // The order matters: a null manifest gives a null tree, and had that been kept, the next query
    // would return it instead of the entries.
    PlistPtr none(backup.Attachments().Query(nullptr, 0));
    EXPECT_EQ(none.get(), nullptr);
    const std::string first = backup.QueryText();
    // Without this check two queries that both found nothing would pass the comparison at the end.
    ASSERT_NE(first.find("IMG_0413.MOV"), std::string::npos);
    // From here on a second read would show: the database can no longer be opened, and the JPEG
    // has no copy left to measure.
    fixture::WriteFile(database, "no longer a database");
    std::filesystem::remove(backup.Builder().StoredPath(
        "MediaDomain", std::string(fixture::kSampleJpegFilename).substr(2)));
    EXPECT_EQ(backup.QueryText(), first);
}

TEST(SmsAttachment, RealMessagesDatabase) {
    const std::string source = std::string(REALDATA_DIR) + "/messages/chat.db";
    if (!std::filesystem::exists(source)) {
        GTEST_SKIP() << "real device files not found at " << REALDATA_DIR;
    }
    const std::string original = fixture::ReadFile(source);
    const char filename[] =
        "~/Library/Messages/Attachments/89/09/04804C3D-B31B-4C07-B3A3-BA3B39694B96/sslsplit.der";
    {
        // A Backup of its own for the state without the copy; the one below starts afresh, with
        // its own manifest and no kept result.
        Backup backup;
        backup.Builder().AddFile(fixture::kMessagesDomain, fixture::kMessagesPath, original);
        backup.Finish();
        EXPECT_EQ(backup.QueryText(), "[]");  // the row is read, its copy is not in the backup
    }
    Backup backup;
    backup.Builder().AddFile(fixture::kMessagesDomain, fixture::kMessagesPath, original);
    // The content does not matter here, only its length, which must come back as the size 857.
    fixture::AddAttachmentFile(backup.Builder(), filename, std::string(857, '\x30'));
    backup.Finish();
    // Taken after Finish, which writes the folder, and before the query, so that a difference
    // comes from the query, for instance a journal left beside the database.
    const std::string before = fixture::TreeDigest(backup.Builder().Folder());
    const std::string queryPath = std::string(filename).substr(2);
    EXPECT_EQ(backup.QueryText(),
              "[" +
                  Entry("sslsplit.der", backup.Builder().StoredPath("MediaDomain", queryPath), 857,
                        1, queryPath) +
                  "]");
    EXPECT_EQ(fixture::TreeDigest(backup.Builder().Folder()), before);
    EXPECT_EQ(fixture::ReadFile(source), original);
}
