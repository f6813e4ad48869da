// The address book: persons, their labelled values, and name lookup by value.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <vector>

#include "backup_builder.h"
#include "device_schemas.h"
#include "kind/contact/contact.h"
#include "manifest_read.h"
#include "tree_text.h"

using fixture::BackupBuilder;
using fixture::Sql;
using fixture::Str;
using fixture::TempDir;
using fixture::Tree;
using fixture::Uint;

namespace {

const char kDomain[] = "HomeDomain";
const char kPath[] = "Library/AddressBook/AddressBook.sqlitedb";

std::string PersonRow(int id, const char* first, const char* middle, const char* last,
                      const char* organization = nullptr, const char* created = nullptr) {
    return "INSERT INTO ABPerson (ROWID, First, Middle, Last, Organization, Department, Note, "
           "Birthday, JobTitle, Nickname, CreationDate) VALUES (" +
           std::to_string(id) + "," + Sql(first) + "," + Sql(middle) + "," + Sql(last) + "," +
           Sql(organization) + ",'Sales','likes tea','1980-02-29','Buyer','Ann'," +
           (created != nullptr ? created : "NULL") + ");";
}

std::string ValueRow(int person, const char* label, const char* value) {
    std::string labelSql = "NULL";
    if (label != nullptr) {
        labelSql = "(SELECT rowid FROM ABMultiValueLabel WHERE value = " + Sql(label) + ")";
    }
    return std::string(label != nullptr
                           ? "INSERT OR IGNORE INTO ABMultiValueLabel (value) VALUES (" +
                                 Sql(label) + ");"
                           : "") +
           "INSERT INTO ABMultiValue (record_id, property, label, value) VALUES (" +
           std::to_string(person) + ",3," + labelSql + "," + Sql(value) + ");";
}

class Contacts : public testing::Test {
  protected:
    // Builds a backup with the address book script and reads its manifest.
    void Build(const std::string& rows) {
        BackupBuilder builder(temp_.Path(), "backup");
        builder.AddDatabase(kDomain, kPath, std::string(fixture::kAddressBookSchema) + rows);
        builder.Write();
        ASSERT_TRUE(manifest_.Parse(builder.Folder()));
    }

    TempDir temp_;
    fixture::ScopedTimeZone zone_{"UTC0"};
    fixture::AnyLayoutManifest manifest_;
    Contact contacts_;
};

}  // namespace

TEST_F(Contacts, PersonsComeInIdOrderWithEveryField) {
    Build(PersonRow(7, "Zoe", nullptr, "Young") +
          PersonRow(3, "Anna", "Maria", "Berg", "Acme", "0") +
          PersonRow(5, nullptr, nullptr, nullptr) + PersonRow(6, "  Kim ", nullptr, nullptr));
    Tree tree(contacts_.Query(&manifest_, 0));
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(plist_array_get_size(tree.get()), 4u);
    plist_t anna = plist_array_get_item(tree.get(), 0);
    EXPECT_EQ(Uint(anna, "id"), 3u);
    EXPECT_EQ(Str(anna, "name"), "Anna Maria Berg");
    EXPECT_EQ(Str(anna, "organization"), "Acme");
    EXPECT_EQ(Str(anna, "department"), "Sales");
    EXPECT_EQ(Str(anna, "note"), "likes tea");
    EXPECT_EQ(Str(anna, "birthday"), "1980-02-29");
    EXPECT_EQ(Str(anna, "jobTitle"), "Buyer");
    EXPECT_EQ(Str(anna, "nickName"), "Ann");
    EXPECT_EQ(Str(anna, "creationDate"), "2001-01-01 00:00:00");
    EXPECT_EQ(Str(plist_array_get_item(tree.get(), 1), "name"), "");
    EXPECT_EQ(Str(plist_array_get_item(tree.get(), 1), "creationDate"), "");
    EXPECT_EQ(Str(plist_array_get_item(tree.get(), 2), "name"), "Kim");
    EXPECT_EQ(Str(plist_array_get_item(tree.get(), 3), "name"), "Zoe Young");
}

TEST_F(Contacts, ValuesKeepEveryPairAndTheirLabels) {
    Build(PersonRow(1, "Anna", nullptr, "Berg") + ValueRow(1, "_$!<Mobile>!$_", "555-123-4567") +
          ValueRow(1, "_$!<Mobile>!$_", "+1 (555) 765-4321") +
          ValueRow(1, nullptr, "anna@example.com") + ValueRow(1, "Custom", "---") +
          ValueRow(1, "_$!<Open", "x") + ValueRow(99, "_$!<Home>!$_", "1"));
    Tree tree(contacts_.Query(&manifest_, 0));
    ASSERT_EQ(plist_array_get_size(tree.get()), 1u);  // the row of person 99 adds nobody
    plist_t anna = plist_array_get_item(tree.get(), 0);

    plist_t values = plist_dict_get_item(anna, "values");
    ASSERT_EQ(plist_array_get_size(values), 5u);
    const std::pair<const char*, const char*> expected[] = {{"Mobile", "5551234567"},
                                                            {"Mobile", "+1 (555) 765-4321"},
                                                            {"", "anna@example.com"},
                                                            {"Custom", ""},
                                                            {"Open", "x"}};
    for (uint32_t i = 0; i < 5; ++i) {
        plist_t pair = plist_array_get_item(values, i);
        EXPECT_EQ(Str(pair, "label"), expected[i].first) << i;
        EXPECT_EQ(Str(pair, "value"), expected[i].second) << i;
    }
    // One value per key in "properties": the repeated label holds its last value.
    plist_t properties = plist_dict_get_item(anna, "properties");
    EXPECT_EQ(plist_dict_get_size(properties), 4u);
    EXPECT_EQ(Str(properties, "Mobile"), "+1 (555) 765-4321");
    EXPECT_EQ(Str(properties, ""), "anna@example.com");
}

TEST_F(Contacts, FindNameByValueMatchesExactlyAndTheLowerIdWins) {
    Build(PersonRow(4, "Second", nullptr, nullptr) + PersonRow(2, "First", nullptr, nullptr) +
          ValueRow(4, "_$!<Mobile>!$_", "555-000-1111") +
          ValueRow(2, "_$!<Home>!$_", "555-000-1111") +
          ValueRow(4, "_$!<Work>!$_", "bob@example.com") + ValueRow(2, "_$!<Work>!$_", ""));
    EXPECT_STREQ(contacts_.FindNameByValue(&manifest_, "5550001111"), "First");
    EXPECT_STREQ(contacts_.FindNameByValue(&manifest_, "bob@example.com"), "Second");
    EXPECT_EQ(contacts_.FindNameByValue(&manifest_, "555-000-1111"), nullptr);
    EXPECT_EQ(contacts_.FindNameByValue(&manifest_, "BOB@example.com"), nullptr);
    EXPECT_EQ(contacts_.FindNameByValue(&manifest_, ""), nullptr);
    EXPECT_EQ(contacts_.FindNameByValue(&manifest_, nullptr), nullptr);
}

TEST_F(Contacts, NullInEveryColumnGivesEmptyTexts) {
    Build(
        "INSERT INTO ABPerson (ROWID) VALUES (1);"
        "INSERT INTO ABMultiValue (record_id, label, value) VALUES (1, NULL, NULL);"
        "INSERT INTO ABMultiValue (record_id, label, value) VALUES (NULL, NULL, NULL);");
    Tree tree(contacts_.Query(&manifest_, 0));
    ASSERT_EQ(plist_array_get_size(tree.get()), 1u);
    plist_t person = plist_array_get_item(tree.get(), 0);
    for (const char* key : {"name", "organization", "department", "note", "birthday", "jobTitle",
                            "nickName", "creationDate"}) {
        EXPECT_EQ(Str(person, key), "") << key;
    }
    EXPECT_EQ(plist_array_get_size(plist_dict_get_item(person, "values")), 1u);
}

// Ids beyond 32 bits are cut to the nearest 32-bit value: persons that share an id are one
// person, the later row, holding the values of every row of that id; the order of the ids
// (and of the values among persons) stays ascending.
TEST_F(Contacts, PersonsOfOneCutIdAreTheLaterRow) {
    Build(
        "INSERT INTO ABPerson (ROWID, First) VALUES (-3000000000, 'Low'), (5, 'Five'), "
        "(2147483648, 'Early'), (2147483650, 'Late');"
        "INSERT INTO ABMultiValue (record_id, label, value) VALUES (2147483650, NULL, 'late'), "
        "(5, NULL, 'five'), (2147483648, NULL, 'early'), (-3000000000, NULL, 'low');");
    EXPECT_EQ(contacts_.CountItems(&manifest_, 0), 3);
    Tree tree(contacts_.Query(&manifest_, 0));
    ASSERT_EQ(plist_array_get_size(tree.get()), 3u);
    const struct {
        uint64_t id;
        const char* name;
        std::vector<const char*> values;
    } expected[] = {{static_cast<uint64_t>(int64_t{INT32_MIN}), "Low", {"low"}},
                    {5, "Five", {"five"}},
                    {INT32_MAX, "Late", {"late", "early"}}};
    for (uint32_t i = 0; i < 3; ++i) {
        plist_t person = plist_array_get_item(tree.get(), i);
        EXPECT_EQ(Uint(person, "id"), expected[i].id) << i;
        EXPECT_EQ(Str(person, "name"), expected[i].name) << i;
        plist_t values = plist_dict_get_item(person, "values");
        ASSERT_EQ(plist_array_get_size(values), expected[i].values.size()) << i;
        for (uint32_t v = 0; v < expected[i].values.size(); ++v) {
            EXPECT_EQ(Str(plist_array_get_item(values, v), "value"), expected[i].values[v]);
        }
    }
    EXPECT_STREQ(contacts_.FindNameByValue(&manifest_, "early"), "Late");
    EXPECT_STREQ(contacts_.FindNameByValue(&manifest_, "low"), "Low");
}

struct BrokenBook {
    const char* name;
    std::string script;  // empty: the file is not SQLite
    size_t persons;
    size_t valuesOfFirst;
};

class ContactsBroken : public testing::TestWithParam<BrokenBook> {};

TEST_P(ContactsBroken, GiveAnArrayOfWhatWasRead) {
    TempDir temp;
    BackupBuilder builder(temp.Path(), "backup");
    if (GetParam().script.empty()) {
        builder.AddFile(kDomain, kPath, "this is not a database at all, just text");
    } else {
        builder.AddDatabase(kDomain, kPath, GetParam().script);
    }
    builder.Write();
    fixture::AnyLayoutManifest manifest;
    ASSERT_TRUE(manifest.Parse(builder.Folder()));
    Contact contacts;
    Tree tree(contacts.Query(&manifest, 0));
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(plist_array_get_size(tree.get()), GetParam().persons);
    if (GetParam().persons > 0) {
        plist_t values = plist_dict_get_item(plist_array_get_item(tree.get(), 0), "values");
        EXPECT_EQ(plist_array_get_size(values), GetParam().valuesOfFirst);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContactsBroken,
    testing::Values(
        BrokenBook{"NotSqlite", "", 0, 0},
        BrokenBook{"NoPersonTable", "CREATE TABLE other (a);", 0, 0},
        BrokenBook{"MissingColumn",
                   "CREATE TABLE ABPerson (First, Last); INSERT INTO ABPerson "
                   "VALUES ('a','b');",
                   0, 0},
        BrokenBook{"NoValueTables",
                   "CREATE TABLE ABPerson (First, Middle, Last, Organization, Department, Note, "
                   "Birthday, JobTitle, Nickname, CreationDate); INSERT INTO ABPerson (First) "
                   "VALUES ('a');",
                   1, 0},
        BrokenBook{"TextInNumberColumns",
                   std::string(fixture::kAddressBookSchema) +
                       "INSERT INTO ABPerson (ROWID, First, CreationDate) VALUES (1, 'a', "
                       "'soon');"
                       "INSERT INTO ABMultiValue (record_id, value) VALUES ('1x', '1');",
                   1, 1}),
    [](const testing::TestParamInfo<BrokenBook>& row) { return row.param.name; });

TEST(ContactsAbsent, NoAddressBookGivesAnEmptyArray) {
    fixture::AnyLayoutManifest manifest;
    Contact contacts;
    Tree tree(contacts.Query(&manifest, 0));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(plist_array_get_size(tree.get()), 0u);
}

TEST(ContactsRealData, ReadsARealDeviceAddressBook) {
    const std::string real = std::string(REALDATA_DIR) + "/contacts/AddressBook.sqlitedb";
    if (!std::filesystem::exists(real)) {
        GTEST_SKIP() << "real device files not found at " << real;
    }
    const std::string before = fixture::TreeDigest(std::filesystem::path(real).parent_path());
    fixture::ScopedTimeZone zone("UTC0");
    TempDir temp;
    BackupBuilder builder(temp.Path(), "backup");
    builder.AddFile(kDomain, kPath, fixture::ReadFile(real));
    builder.Write();
    fixture::AnyLayoutManifest manifest;
    ASSERT_TRUE(manifest.Parse(builder.Folder()));
    Contact contacts;
    Tree tree(contacts.Query(&manifest, 0));
    ASSERT_EQ(plist_array_get_size(tree.get()), 9u);

    plist_t first = plist_array_get_item(tree.get(), 0);
    EXPECT_EQ(Str(first, "name"), "This Is DFIR Two");
    EXPECT_EQ(Str(first, "creationDate"), "2023-04-15 14:00:29");
    plist_t apple = plist_array_get_item(tree.get(), 1);
    EXPECT_EQ(Str(apple, "name"), "");
    EXPECT_EQ(Str(apple, "organization"), "Apple Inc.");
    plist_t appleValues = plist_dict_get_item(apple, "values");
    ASSERT_EQ(plist_array_get_size(appleValues), 3u);
    EXPECT_EQ(Str(plist_array_get_item(appleValues, 0), "label"), "Main");
    EXPECT_EQ(Str(plist_array_get_item(appleValues, 0), "value"), "1-800-MY-APPLE");

    plist_t josh = plist_array_get_item(tree.get(), 6);
    EXPECT_EQ(Str(josh, "name"), "Josh Hickman");
    plist_t joshValues = plist_dict_get_item(josh, "values");
    ASSERT_EQ(plist_array_get_size(joshValues), 3u);
    EXPECT_EQ(Str(plist_array_get_item(joshValues, 1), "label"), "TextNow");  // custom label
    EXPECT_EQ(Str(plist_array_get_item(joshValues, 2), "label"), "");         // no label
    EXPECT_EQ(Str(plist_array_get_item(joshValues, 2), "value"), "joshuahickman957@gmail.com");
    EXPECT_EQ(Str(plist_array_get_item(joshValues, 0), "value"), "(919) 579-0479");
    // What each value is, as the address book numbers it: phone 3, e-mail 4, web address 22.
    EXPECT_EQ(Uint(plist_array_get_item(joshValues, 0), "property"), 3u);
    EXPECT_EQ(Uint(plist_array_get_item(joshValues, 2), "property"), 4u);
    EXPECT_EQ(Uint(plist_array_get_item(appleValues, 2), "property"), 22u);

    // The same number held by persons 1 and 9: the lower id names it.
    EXPECT_STREQ(contacts.FindNameByValue(&manifest, "(919) 888-7386"), "This Is DFIR Two");
    EXPECT_STREQ(contacts.FindNameByValue(&manifest, "+1 (919) 208-4530"), "Liz");
    EXPECT_EQ(fixture::TreeDigest(std::filesystem::path(real).parent_path()), before);
}
