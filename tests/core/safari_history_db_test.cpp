// Safari's history database of newer device software: each item with its latest visit, in
// place of the history property list, beside the bookmarks of either domain.
#include <gtest/gtest.h>

#include <string>

#include "backup_builder.h"
#include "kind/safari/history.h"
#include "manifest_read.h"
#include "media_fixture.h"
#include "newer_fixture.h"

using fixture::HistoryDbItem;

namespace {

std::string Entry(const std::string& url, const std::string& title, const std::string& date,
                  uint64_t count) {
    return "{\"url\":\"" + url + "\",\"type\":\"history\",\"title\":\"" + title +
           "\",\"lastVisitedDate\":\"" + date + "\",\"visitCount\":u" + std::to_string(count) +
           "}";
}

class SafariHistoryDbTest : public testing::Test {
  protected:
    std::string Query() {
        auto manifest = fixture::WriteAndRead(backup_);
        return fixture::QueryText(kind_, manifest.get());
    }

    fixture::ScopedTimeZone zone_{"UTC0"};
    fixture::TempDir dir_;
    fixture::BackupBuilder backup_{dir_.Path(), "backup"};
    History kind_;
};

}  // namespace

struct ItemCase {
    const char* name;
    HistoryDbItem item;
    std::string expected;  // empty: the item gives no entry
};

class HistoryDbItems : public SafariHistoryDbTest, public testing::WithParamInterface<ItemCase> {};

TEST_P(HistoryDbItems, TakeTheirLatestVisit) {
    fixture::AddSafariHistoryDatabase(backup_, {GetParam().item});
    EXPECT_EQ(Query(), "[" + GetParam().expected + "]");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryDbItems,
    testing::Values(
        ItemCase{"OneVisit", {"https://a.example/", 3, {{600000000.9, "A"}}},
                 Entry("https://a.example/", "A", "2020-01-06 10:40:00", 3)},
        // The latest visit is the largest time, wherever its row stands.
        ItemCase{"LatestByTimeNotByRow",
                 {"https://b.example/", 2, {{600000500.0, "Late"}, {600000000.0, "Early"}}},
                 Entry("https://b.example/", "Late", "2020-01-06 10:48:20", 2)},
        ItemCase{"NullTitle", {"https://c.example/", 1, {{0.0, nullptr}}},
                 Entry("https://c.example/", "", "2001-01-01 00:00:00", 1)},
        ItemCase{"NoVisit", {"https://d.example/", 0, {}}, ""}),
    [](const testing::TestParamInfo<ItemCase>& row) { return row.param.name; });

TEST_F(SafariHistoryDbTest, TheDatabaseReplacesThePropertyListBesideTheBookmarks) {
    fixture::AddSafariBookmarks(backup_, {{"Apple", "http://www.apple.com/"}});
    fixture::HistoryVisit old;
    old.url = "http://old.example/";
    fixture::AddSafariHistory(backup_, {old}, fixture::PlistFormat::kBinary);
    fixture::AddSafariHistoryDatabase(backup_, {{"https://new.example/", 1, {{0.0, "N"}}}});
    fixture::AddSafariBookmarks(backup_, {{"Later", "http://later.example/"}},
                                fixture::kSafariAppDomain);
    auto manifest = fixture::WriteAndRead(backup_);
    PlistPtr tree(kind_.Query(manifest.get(), 0));
    std::string urls;
    for (uint32_t i = 0; i < plist_array_get_size(tree.get()); ++i) {
        urls += " " + DictString(plist_array_get_item(tree.get(), i), "url");
    }
    EXPECT_EQ(urls, " http://www.apple.com/ https://new.example/ http://later.example/");
}

TEST_F(SafariHistoryDbTest, ADatabaseOfAnotherDomainIsNoSource) {
    fixture::AddSafariHistoryDatabase(backup_, {{"https://x.example/", 1, {{0.0, "X"}}}},
                                      "AppDomain-com.example.browser");
    EXPECT_EQ(Query(), "[]");
}

TEST_F(SafariHistoryDbTest, MissingColumnsGiveEmptyValues) {
    backup_.AddDatabase(fixture::kSafariAppDomain, fixture::kHistoryDatabasePath,
                        "CREATE TABLE history_items (id INTEGER PRIMARY KEY, url TEXT);"
                        "CREATE TABLE history_visits (id INTEGER PRIMARY KEY, history_item "
                        "INTEGER);"
                        "INSERT INTO history_items VALUES (1, 'https://m.example/');"
                        "INSERT INTO history_visits VALUES (1, 1);");
    EXPECT_EQ(Query(),
              "[{\"url\":\"https://m.example/\",\"type\":\"history\",\"title\":\"\","
              "\"lastVisitedDate\":\"\",\"visitCount\":u0}]");
}
