// Safari bookmarks and history: both entry forms, the order of the sources in the manifest
// and where the walk stops, damaged databases and property lists, and a real History.plist.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backup_builder.h"
#include "backupcore.h"
#include "kind/safari/history.h"
#include "manifest_read.h"
#include "media_fixture.h"
#include "mbdb/mbdb.h"
#include "util/text_convert.h"

using fixture::BackupBuilder;
using fixture::Bookmark;
using fixture::HistoryVisit;
using fixture::PlistFormat;
using fixture::PlistText;
using fixture::WriteAndRead;

namespace {

// The entries of one origin ("bookmark" or "history") of a result, as text.
std::string EntriesOfType(plist_t tree, const char* type) {
    plist_t selected = plist_new_array();
    for (uint32_t i = 0; i < plist_array_get_size(tree); ++i) {
        plist_t entry = plist_array_get_item(tree, i);
        if (DictString(entry, "type") == type) {
            plist_array_append_item(selected, plist_copy(entry));
        }
    }
    std::string text = PlistText(selected);
    plist_free(selected);
    return text;
}

class SafariTest : public ::testing::Test {
  protected:
    fixture::ScopedTimeZone zone_{"UTC"};
    fixture::TempDir dir_;
    BackupBuilder backup_{dir_.Path(), "backup"};
    History kind_;
};

}  // namespace

TEST_F(SafariTest, BookmarksWithAUrlBecomeEntriesWithoutAMadeUpVisitTime) {
    fixture::AddSafariBookmarks(
        backup_, {{"Apple", "http://www.apple.com/"},
                  {nullptr, "http://example.org/a?b=c&d=\"e\""},
                  {"No url", nullptr},
                  {"Empty url", ""},
                  {"Text NULL", "NULL"},
                  {"Lower null", "null"},
                  {"Wikipedia – Die freie Enzyklopädie", "https://de.wikipedia.org/"}});
    auto manifest = WriteAndRead(backup_);
    // The database keeps no visit time for a bookmark: none is made up (once the time of
    // the query).
    PlistPtr tree(kind_.Query(manifest.get(), 0));

    EXPECT_EQ(
        PlistText(tree.get()),
        "[{\"url\":\"http://www.apple.com/\",\"type\":\"bookmark\",\"title\":\"Apple\","
        "\"lastVisitedDate\":\"\",\"visitCount\":u1},"
        "{\"url\":\"http://example.org/a?b=c&d=\\\"e\\\"\",\"type\":\"bookmark\","
        "\"title\":\"\",\"lastVisitedDate\":\"\",\"visitCount\":u1},"
        "{\"url\":\"null\",\"type\":\"bookmark\",\"title\":\"Lower null\","
        "\"lastVisitedDate\":\"\",\"visitCount\":u1},"
        "{\"url\":\"https://de.wikipedia.org/\",\"type\":\"bookmark\",\"title\":"
        "\"Wikipedia – Die freie Enzyklopädie\",\"lastVisitedDate\":\"\",\"visitCount\":u1}]");
}

class SafariHistoryFormatTest : public SafariTest,
                                public ::testing::WithParamInterface<PlistFormat> {};

TEST_P(SafariHistoryFormatTest, HistoryItemsTakeTheirFirstEntryAsUrl) {
    std::vector<HistoryVisit> visits(4);
    visits[0].url = "http://www.example.com/news";
    visits[0].title = "News – Example";
    visits[0].lastVisitedDate = "392000000.9";  // whole seconds count
    visits[0].visitCount = 12;
    visits[1].url = "http://only.example/";  // nothing but the URL
    visits[2].url = "http://other-key.example/";
    visits[2].urlKey = "URLString";  // the URL is taken whatever its key
    visits[2].lastVisitedDate = "5000000000.0";
    visits[3].url = "http://no-title.example/";
    visits[3].lastVisitedDate = "-31622400";
    visits[3].visitCount = 1;
    fixture::AddSafariHistory(backup_, visits, GetParam());
    auto manifest = WriteAndRead(backup_);
    PlistPtr tree(kind_.Query(manifest.get(), 0));
    EXPECT_EQ(PlistText(tree.get()),
              "[{\"url\":\"http://www.example.com/news\",\"type\":\"history\",\"title\":\"News – "
              "Example\",\"lastVisitedDate\":\"2013-06-04 00:53:20\",\"visitCount\":u12},"
              "{\"url\":\"http://only.example/\",\"type\":\"history\"},"
              "{\"url\":\"http://other-key.example/\",\"type\":\"history\",\"lastVisitedDate\":"
              "\"2159-06-12 08:53:20\"},"
              "{\"url\":\"http://no-title.example/\",\"type\":\"history\",\"lastVisitedDate\":"
              "\"2000-01-01 00:00:00\",\"visitCount\":u1}]");
}

INSTANTIATE_TEST_SUITE_P(Formats, SafariHistoryFormatTest,
                         ::testing::Values(PlistFormat::kBinary, PlistFormat::kXml),
                         [](const ::testing::TestParamInfo<PlistFormat>& row) {
                             return row.param == PlistFormat::kBinary ? "Binary" : "Xml";
                         });

struct SourceOrderCase {
    const char* name;
    // One manifest record per letter: B bookmarks (by turns in HomeDomain and in Safari's
    // own domain), H history (HomeDomain), h a history file of another domain, x another
    // file (domain "D<n>"). The n-th record's one entry has the url "http://b<n>/" or
    // "http://h<n>/".
    const char* layout;
    const char* expected;  // the urls of the result, in order
};

class SafariSourceOrderTest : public SafariTest,
                              public ::testing::WithParamInterface<SourceOrderCase> {};

TEST_P(SafariSourceOrderTest, ReadsTheSourcesInManifestOrderUpToTheStop) {
    const std::string layout = GetParam().layout;
    int bookmarks = 0;
    for (size_t i = 0; i < layout.size(); ++i) {
        const std::string domain = "D" + std::to_string(i);
        const std::string n = std::to_string(i);
        if (layout[i] == 'B') {
            fixture::AddSafariBookmarks(
                backup_, {{"b", "http://b" + n + "/"}},
                bookmarks++ % 2 == 0 ? "HomeDomain" : "AppDomain-com.apple.mobilesafari");
        } else if (layout[i] == 'H' || layout[i] == 'h') {
            HistoryVisit visit;
            visit.url = "http://h" + n + "/";
            fixture::AddSafariHistory(backup_, {visit}, PlistFormat::kBinary,
                                      layout[i] == 'H' ? "HomeDomain" : "AppDomain-x");
        } else {
            backup_.AddFile(domain, "Library/Safari/SuspendState.plist", "x");
        }
    }
    auto manifest = WriteAndRead(backup_);
    PlistPtr tree(kind_.Query(manifest.get(), 0));
    std::string urls;
    for (uint32_t i = 0; i < plist_array_get_size(tree.get()); ++i) {
        urls += (urls.empty() ? "" : " ") + DictString(plist_array_get_item(tree.get(), i), "url");
    }
    EXPECT_EQ(urls, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SafariSourceOrderTest,
    ::testing::Values(SourceOrderCase{"BookmarksFirst", "BH", "http://b0/ http://h1/"},
                      SourceOrderCase{"HistoryFirst", "HB", "http://h0/ http://b1/"},
                      SourceOrderCase{"OtherFilesBetween", "xHxxB", "http://h1/ http://b4/"},
                      SourceOrderCase{"StopsAfterTheSecondFind", "BHxB", "http://b0/ http://h1/"},
                      SourceOrderCase{"NeighboursAfterTheSecondStillCount", "HBBx",
                                      "http://h0/ http://b1/ http://b2/"},
                      SourceOrderCase{"HistoryOfAnotherDomainIsNoSource", "hBxB",
                                      "http://b1/ http://b3/"},
                      SourceOrderCase{"OneSourceNeverStops", "BxxxxB", "http://b0/ http://b5/"},
                      SourceOrderCase{"OnlyBookmarks", "B", "http://b0/"},
                      SourceOrderCase{"NeitherSource", "xxx", ""}),
    [](const ::testing::TestParamInfo<SourceOrderCase>& row) { return row.param.name; });

namespace {

// A History.plist tree: {"WebHistoryFileVersion":1, "WebHistoryDates":[items]}.
std::string HistoryWith(std::initializer_list<plist_t> items, PlistFormat format) {
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "WebHistoryFileVersion", plist_new_uint(1));
    plist_t array = plist_new_array();
    for (plist_t item : items) {
        plist_array_append_item(array, item);
    }
    plist_dict_set_item(root, "WebHistoryDates", array);
    std::string bytes = fixture::PlistBytes(root, format);
    plist_free(root);
    return bytes;
}

// A history item: the URL under "", then the given entry.
plist_t Item(const char* url, const char* key = nullptr, plist_t value = nullptr) {
    plist_t item = plist_new_dict();
    plist_dict_set_item(item, "", plist_new_string(url));
    if (key != nullptr) {
        plist_dict_set_item(item, key, value);
    }
    return item;
}

plist_t Dict(const char* key, plist_t value) {
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, key, value);
    return dict;
}

std::string OtherRoot(plist_t root) {
    std::string bytes = fixture::PlistBytes(root, PlistFormat::kBinary);
    plist_free(root);
    return bytes;
}

}  // namespace

namespace {

// A binary property list written by hand, for what libplist does not write: strings in
// UTF-16 that hold a NUL unit. Objects are added in any order; each container names its
// members by index.
class HandWrittenPlist {
  public:
    int Ascii(const std::string& text) { return Add(Marker(0x50, text.size()) + text); }
    int Utf16(const std::u16string& text) {
        std::string bytes = Marker(0x60, text.size());
        for (char16_t unit : text) {
            bytes.push_back(static_cast<char>(unit >> 8));
            bytes.push_back(static_cast<char>(unit & 0xFF));
        }
        return Add(bytes);
    }
    int Array(const std::vector<int>& items) {
        std::string bytes = Marker(0xA0, items.size());
        for (int item : items) {
            bytes.push_back(static_cast<char>(item));
        }
        return Add(bytes);
    }
    int Dict(const std::vector<std::pair<int, int>>& entries) {
        std::string bytes = Marker(0xD0, entries.size());
        for (const auto& entry : entries) {
            bytes.push_back(static_cast<char>(entry.first));
        }
        for (const auto& entry : entries) {
            bytes.push_back(static_cast<char>(entry.second));
        }
        return Add(bytes);
    }
    // The file with `top` as its root object.
    std::string Bytes(int top) const {
        std::string out = "bplist00";
        std::vector<size_t> offsets;
        for (const std::string& object : objects_) {
            offsets.push_back(out.size());
            out += object;
        }
        const size_t table = out.size();
        for (size_t offset : offsets) {
            out.push_back(static_cast<char>(offset >> 8));
            out.push_back(static_cast<char>(offset & 0xFF));
        }
        out += std::string(6, '\0');
        out.push_back(2);  // offset size
        out.push_back(1);  // object reference size
        for (uint64_t value : {uint64_t{objects_.size()}, uint64_t(top), uint64_t{table}}) {
            for (int shift = 56; shift >= 0; shift -= 8) {
                out.push_back(static_cast<char>((value >> shift) & 0xFF));
            }
        }
        return out;
    }

  private:
    // The object marker; a count of 15 or more follows it as a one-byte integer.
    static std::string Marker(int type, size_t count) {
        if (count < 15) {
            return std::string(1, static_cast<char>(type | static_cast<int>(count)));
        }
        return std::string{static_cast<char>(type | 0x0F), '\x10', static_cast<char>(count)};
    }
    int Add(const std::string& bytes) {
        objects_.push_back(bytes);
        return static_cast<int>(objects_.size()) - 1;
    }

    std::vector<std::string> objects_;
};

// A history item whose url, title, date and count and one key hold NUL units.
std::string HistoryWithNulBytes() {
    using namespace std::string_literals;
    HandWrittenPlist list;
    const int url = list.Utf16(u"http://a\0b/"s);
    const int title = list.Utf16(u"Ti\0tle"s);
    const int date = list.Utf16(u"39\0 99"s);
    const int count = list.Utf16(u"7\0 8"s);
    const int item = list.Dict({{list.Ascii(""), url},
                                {list.Utf16(u"ti\0tle"s), list.Ascii("x")},
                                {list.Ascii("title"), title},
                                {list.Ascii("lastVisitedDate"), date},
                                {list.Ascii("visitCount"), count}});
    const int items = list.Array({item});
    return list.Bytes(list.Dict({{list.Ascii("WebHistoryDates"), items}}));
}

}  // namespace

struct DamagedHistoryCase {
    const char* name;
    std::string (*bytes)();
    const char* expected;  // the history entries of the result
};

class SafariDamagedHistoryTest : public SafariTest,
                                 public ::testing::WithParamInterface<DamagedHistoryCase> {};

TEST_P(SafariDamagedHistoryTest, KeepsTheBookmarksAndReadsWhatItCan) {
    fixture::AddSafariBookmarks(backup_, {{"Apple", "http://www.apple.com/"}});
    backup_.AddFile(fixture::kSafariDomain, fixture::kHistoryPath, GetParam().bytes());
    fixture::AddSafariBookmarks(backup_, {{"Later", "http://later.example/"}},
                                "AppDomain-com.apple.mobilesafari");
    auto manifest = WriteAndRead(backup_);
    PlistPtr tree(kind_.Query(manifest.get(), 0));
    EXPECT_EQ(EntriesOfType(tree.get(), "history"), GetParam().expected);
    // The bookmarks before and after the history file are both there.
    EXPECT_NE(EntriesOfType(tree.get(), "bookmark").find("http://www.apple.com/"),
              std::string::npos);
    EXPECT_NE(EntriesOfType(tree.get(), "bookmark").find("http://later.example/"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, SafariDamagedHistoryTest,
    ::testing::Values(
        DamagedHistoryCase{"Empty", [] { return std::string(); }, "[]"},
        DamagedHistoryCase{"NotAPlist", [] { return std::string("hello, world\n"); }, "[]"},
        DamagedHistoryCase{"BinaryMagicOnly", [] { return std::string("bplist00"); }, "[]"},
        DamagedHistoryCase{"CutShortBinary",
                           [] {
                               std::vector<HistoryVisit> visits(3);
                               visits[0].url = "http://a/";
                               const std::string whole =
                                   fixture::HistoryPlistBytes(visits, PlistFormat::kBinary);
                               return whole.substr(0, whole.size() / 2);
                           },
                           "[]"},
        DamagedHistoryCase{"BrokenXml",
                           [] {
                               return std::string(
                                   "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                   "<key>WebHistoryDates</key><array><dict><key></key>");
                           },
                           "[]"},
        DamagedHistoryCase{
            "NoWebHistoryDates",
            [] { return OtherRoot(Dict("WebHistoryFileVersion", plist_new_uint(1))); }, "[]"},
        DamagedHistoryCase{"RootIsAnArray",
                           [] {
                               plist_t root = plist_new_array();
                               plist_array_append_item(root, Item("http://a/"));
                               return OtherRoot(root);
                           },
                           "[]"},
        DamagedHistoryCase{"WebHistoryDatesIsADictionary",
                           [] { return OtherRoot(Dict("WebHistoryDates", Item("http://a/"))); },
                           "[]"},
        DamagedHistoryCase{"ItemsOfOtherTypes",
                           [] {
                               return HistoryWith(
                                   {plist_new_string("http://text/"), plist_new_uint(7),
                                    plist_new_array(), plist_new_dict(), Item("http://ok/")},
                                   PlistFormat::kBinary);
                           },
                           "[{\"url\":\"http://ok/\",\"type\":\"history\"}]"},
        DamagedHistoryCase{"UrlNotAString",
                           [] {
                               plist_t item = Dict("", Dict("a", plist_new_uint(1)));
                               return HistoryWith({item}, PlistFormat::kXml);
                           },
                           "[{\"url\":\"\",\"type\":\"history\"}]"},
        DamagedHistoryCase{"TitleAsDictionary",
                           [] {
                               return HistoryWith({Item("http://a/", "title", plist_new_dict())},
                                                  PlistFormat::kBinary);
                           },
                           "[{\"url\":\"http://a/\",\"type\":\"history\"}]"},
        DamagedHistoryCase{"NulBytesInStringsAndKeys", HistoryWithNulBytes,
                           "[{\"url\":\"http://a\",\"type\":\"history\",\"title\":\"Ti\","
                           "\"lastVisitedDate\":\"2001-01-01 00:00:39\",\"visitCount\":\"7\"}]"},
        DamagedHistoryCase{"FirstEntryUnderTitle",
                           [] {
                               plist_t item = Dict("title", plist_new_string("http://t/"));
                               plist_dict_set_item(item, "visitCount", plist_new_uint(3));
                               return HistoryWith({item}, PlistFormat::kBinary);
                           },
                           "[{\"url\":\"http://t/\",\"type\":\"history\",\"visitCount\":u3}]"},
        DamagedHistoryCase{"DateAsInteger",
                           [] {
                               return HistoryWith({Item("http://a/", "lastVisitedDate",
                                                        plist_new_uint(392000000))},
                                                  PlistFormat::kBinary);
                           },
                           "[{\"url\":\"http://a/\",\"type\":\"history\",\"lastVisitedDate\":"
                           "\"2013-06-04 00:53:20\"}]"},
        DamagedHistoryCase{"DateAsReal",
                           [] {
                               return HistoryWith({Item("http://a/", "lastVisitedDate",
                                                        plist_new_real(392000000.9))},
                                                  PlistFormat::kBinary);
                           },
                           "[{\"url\":\"http://a/\",\"type\":\"history\",\"lastVisitedDate\":"
                           "\"2013-06-04 00:53:20\"}]"},
        DamagedHistoryCase{"DateAsHugeReal",
                           [] {
                               return HistoryWith(
                                   {Item("http://a/", "lastVisitedDate", plist_new_real(1e300))},
                                   PlistFormat::kBinary);
                           },
                           "[{\"url\":\"http://a/\",\"type\":\"history\"}]"},
        DamagedHistoryCase{"DateAsBoolean",
                           [] {
                               return HistoryWith(
                                   {Item("http://a/", "lastVisitedDate", plist_new_bool(1))},
                                   PlistFormat::kBinary);
                           },
                           "[{\"url\":\"http://a/\",\"type\":\"history\"}]"},
        DamagedHistoryCase{"DateAsDictionary",
                           [] {
                               return HistoryWith(
                                   {Item("http://a/", "lastVisitedDate", plist_new_dict())},
                                   PlistFormat::kXml);
                           },
                           "[{\"url\":\"http://a/\",\"type\":\"history\"}]"},
        DamagedHistoryCase{"DateTextNotANumber",
                           [] {
                               return HistoryWith({Item("http://a/", "lastVisitedDate",
                                                        plist_new_string("yesterday"))},
                                                  PlistFormat::kBinary);
                           },
                           "[{\"url\":\"http://a/\",\"type\":\"history\"}]"},
        DamagedHistoryCase{"TitleAsInteger",
                           [] {
                               return HistoryWith({Item("http://a/", "title", plist_new_uint(5))},
                                                  PlistFormat::kBinary);
                           },
                           "[{\"url\":\"http://a/\",\"type\":\"history\",\"title\":u5}]"}),
    [](const ::testing::TestParamInfo<DamagedHistoryCase>& row) { return row.param.name; });

struct DamagedBookmarksCase {
    const char* name;
    std::string (*store)(BackupBuilder*);
};

class SafariDamagedBookmarksTest : public SafariTest,
                                   public ::testing::WithParamInterface<DamagedBookmarksCase> {};

TEST_P(SafariDamagedBookmarksTest, StillReadsTheHistory) {
    GetParam().store(&backup_);
    HistoryVisit visit;
    visit.url = "http://h/";
    fixture::AddSafariHistory(backup_, {visit}, PlistFormat::kBinary);
    auto manifest = WriteAndRead(backup_);
    PlistPtr tree(kind_.Query(manifest.get(), 0));
    EXPECT_EQ(PlistText(tree.get()), "[{\"url\":\"http://h/\",\"type\":\"history\"}]");
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, SafariDamagedBookmarksTest,
    ::testing::Values(DamagedBookmarksCase{"NotSqlite",
                                           [](BackupBuilder* b) {
                                               return b->AddFile(fixture::kSafariDomain,
                                                                 fixture::kBookmarksPath,
                                                                 "not a database");
                                           }},
                      DamagedBookmarksCase{"NoBookmarksTable",
                                           [](BackupBuilder* b) {
                                               return b->AddDatabase(
                                                   fixture::kSafariDomain, fixture::kBookmarksPath,
                                                   "CREATE TABLE other (title, url);");
                                           }},
                      DamagedBookmarksCase{"NoUrlColumn",
                                           [](BackupBuilder* b) {
                                               return b->AddDatabase(
                                                   fixture::kSafariDomain, fixture::kBookmarksPath,
                                                   fixture::BookmarksDatabaseScript(
                                                       {{"a", "http://a/"}}) +
                                                       "ALTER TABLE bookmarks DROP COLUMN url;");
                                           }},
                      DamagedBookmarksCase{"EveryColumnNull",
                                           [](BackupBuilder* b) {
                                               return b->AddDatabase(
                                                   fixture::kSafariDomain, fixture::kBookmarksPath,
                                                   "CREATE TABLE bookmarks (title, url);"
                                                   "INSERT INTO bookmarks VALUES (NULL, "
                                                   "NULL);");
                                           }}),
    [](const ::testing::TestParamInfo<DamagedBookmarksCase>& row) { return row.param.name; });

TEST_F(SafariTest, EveryQueryReadsTheSourcesAgain) {
    HistoryVisit visit;
    visit.url = "http://first/";
    const std::string stored = fixture::AddSafariHistory(backup_, {visit}, PlistFormat::kBinary);
    auto manifest = WriteAndRead(backup_);
    PlistPtr first(kind_.Query(manifest.get(), 0));
    EXPECT_EQ(PlistText(first.get()), "[{\"url\":\"http://first/\",\"type\":\"history\"}]");
    visit.url = "http://second/";
    fixture::WriteFile(stored, fixture::HistoryPlistBytes({visit}, PlistFormat::kXml));
    PlistPtr second(kind_.Query(manifest.get(), 0));
    EXPECT_EQ(PlistText(second.get()), "[{\"url\":\"http://second/\",\"type\":\"history\"}]");
}

TEST_F(SafariTest, ReadsARealHistoryFile) {
    const std::string folder = std::string(REALDATA_DIR) + "/safari/";
    const std::string real = folder + "History.plist";
    if (!std::filesystem::exists(real)) {
        GTEST_SKIP() << "no real device files at " << folder
                     << " (they live in ../shared/realdata beside the project)";
    }
    const std::string digest = fixture::TreeDigest(folder);
    backup_.AddFile(fixture::kSafariDomain, fixture::kHistoryPath, fixture::ReadFile(real));
    auto manifest = WriteAndRead(backup_);
    PlistPtr tree(kind_.Query(manifest.get(), 0));

    ASSERT_EQ(plist_array_get_size(tree.get()), 18u);
    std::string first = PlistText(plist_array_get_item(tree.get(), 0));
    EXPECT_EQ(first,
              "{\"url\":\"http://www.youtube.com/watch?v=jm8iSg8eZdw\",\"type\":\"history\","
              "\"title\":\"Glima Interview - YouTube\",\"lastVisitedDate\":\"2013-07-08 "
              "21:06:21\",\"visitCount\":u1}");
    int withoutTitle = 0;
    for (uint32_t i = 0; i < 18; ++i) {
        plist_t entry = plist_array_get_item(tree.get(), i);
        EXPECT_EQ(DictString(entry, "type"), "history");
        EXPECT_EQ(DictString(entry, "url").rfind("http", 0), 0u) << i;
        EXPECT_EQ(DictString(entry, "lastVisitedDate").rfind("2013-07-0", 0), 0u) << i;
        EXPECT_NE(plist_dict_get_item(entry, "visitCount"), nullptr) << i;
        withoutTitle += plist_dict_get_item(entry, "title") == nullptr ? 1 : 0;
    }
    EXPECT_EQ(withoutTitle, 1);
    EXPECT_EQ(fixture::TreeDigest(folder), digest);
}

TEST(SafariService, CodeFiveAnswersAnArrayAndLeavesTheBackupAlone) {
    fixture::ScopedTimeZone zone("UTC");
    fixture::TempDir home;
    fixture::ScopedDataHome data(home.Path());
    BackupBuilder empty(data.BackupRoot(), "a-without-safari");
    empty.AddFile("HomeDomain", "Library/Preferences/com.apple.mobilesafari.plist", "x");
    empty.Write();
    BackupBuilder full(data.BackupRoot(), "b-with-safari");
    fixture::AddSafariBookmarks(full, {{"Apple", "http://www.apple.com/"}});
    HistoryVisit visit;
    visit.url = "http://h/";
    fixture::AddSafariHistory(full, {visit}, PlistFormat::kXml);
    full.Write();
    const std::string before = fixture::TreeDigest(data.BackupRoot());

    DataRecoveryService* service = CreateDataRecoveryService();
    BackupRecord* list = service->ScanBackups();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->next, nullptr);
    PlistPtr none(service->QueryKind(list, kKindSafari));
    EXPECT_EQ(PlistText(none.get()), "[]");
    for (int round = 0; round < 2; ++round) {
        PlistPtr tree(service->QueryKind(list->next, kKindSafari));
        EXPECT_EQ(PlistText(tree.get()),
                  "[{\"url\":\"http://www.apple.com/\",\"type\":\"bookmark\",\"title\":"
                  "\"Apple\",\"lastVisitedDate\":\"\",\"visitCount\":u1},"
                  "{\"url\":\"http://h/\",\"type\":\"history\"}]");
    }
    service->FreeBackupList(list);
    FreeiDeviceBackupService(service);
    EXPECT_EQ(fixture::TreeDigest(data.BackupRoot()), before);
}
