// Contacts as vCard 3.0, read back by python3-vobject run as a process; the real device
// address book through the reader and the records into cards.
#include <algorithm>
#include <filesystem>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "backup_builder.h"
#include "domain/domain_ib.h"
#include "domain/vcard_writer.h"
#include "python_reader.h"

namespace {

using harvest::Contact;
using harvest::VCardBirthday;
using harvest::VCardText;
using testing_support::ReadBack;

// Prints every card as a list of [name, group, TYPE values, value] and checks the bytes as
// they are: CRLF only, no line over 75 octets, every line whole UTF-8 on its own.
const char kVCardReader[] = R"(import json, sys, vobject
raw = open(sys.argv[1], 'rb').read()
assert raw.endswith(b'\r\n'), 'no CRLF at the end'
for line in raw.split(b'\r\n'):
    assert b'\n' not in line and b'\r' not in line, line
    assert len(line) <= 75, (len(line), line)
    line.decode('utf-8', 'strict')
cards = []
for card in vobject.readComponents(raw.decode('utf-8')):
    lines = []
    for child in card.getChildren():
        value = child.value
        if child.name == 'N':
            value = [value.family, value.given, value.additional, value.prefix, value.suffix]
        elif child.name == 'ORG':
            value = list(value)
        lines.append([child.name, child.group or '', child.params.get('TYPE', []), value])
    cards.append(lines)
print(json.dumps(cards))
)";

wxString W(const char* utf8) {
    return wxString::FromUTF8(utf8);
}

// One property of a card as the reader gave it.
struct Line {
    std::string name;
    std::string group;
    std::vector<std::string> types;
    std::vector<std::string> value;  // one text, or the parts of N and ORG
    bool operator==(const Line& other) const {
        return name == other.name && group == other.group && types == other.types &&
               value == other.value;
    }
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
    out << line.group << "." << line.name << "[";
    for (const auto& type : line.types) {
        out << type << " ";
    }
    out << "]:";
    for (const auto& part : line.value) {
        out << "<" << part << ">";
    }
    return out;
}

bool operator<(const Line& a, const Line& b) {
    return std::tie(a.group, a.name, a.types, a.value) <
           std::tie(b.group, b.name, b.types, b.value);
}

// The cards' properties, each card's sorted (the reader hands them out grouped by name): a
// value and its label still pair up by their group.
std::vector<std::vector<Line>> Cards(const rapidjson::Value& cards) {
    std::vector<std::vector<Line>> result;
    for (const auto& card : cards.GetArray()) {
        std::vector<Line> lines;
        for (const auto& item : card.GetArray()) {
            Line line{item[0].GetString(), item[1].GetString(), {}, {}};
            for (const auto& type : item[2].GetArray()) {
                line.types.push_back(type.GetString());
            }
            if (item[3].IsArray()) {
                for (const auto& part : item[3].GetArray()) {
                    line.value.push_back(part.GetString());
                }
            } else {
                line.value.push_back(item[3].GetString());
            }
            lines.push_back(line);
        }
        std::sort(lines.begin(), lines.end());
        result.push_back(lines);
    }
    return result;
}

TEST(VCardText, VobjectReadsEveryFieldAndLabelBack) {
    SKIP_WITHOUT_PYTHON_MODULE("vobject", "python3-vobject");
    Contact anna;
    anna.name = W("Anna Maria Berg, Jr.");
    anna.organization = W("Velmora; Söhne \\ Partner");
    anna.department = "Research";
    anna.jobTitle = "Head, Research";
    anna.nickName = "Annie";
    anna.note = W("Line one\nline \"two\"\r\nzwölf 中文 🎉, ") + wxString('x', 120);
    anna.birthday = "-599616000";  // 1982-01-01 00:00:00 UTC as seconds since 2001
    anna.properties = {
        {"Mobile", "(919) 579-0479"},
        {"iPhone", "+49 30 1234567"},
        {"Home", "anna@example.org"},
        {"Work", "anna.berg@velmora.example"},
        {"HomeFAX", "030 555 1"},
        {"Main", "1-800-MY-APPLE"},
        {"TextNow", "(919) 391-2507"},
        {W("Büro; 2"), "+1 555 0100"},
        {"HomePage", "http://www.example.org/a,b;c"},
        {"Father", W("Jörg Berg")},
        {"Work", ""},  // an address: its parts are not in the record
    };
    Contact company;
    company.organization = "Apple Inc.";
    Contact nobody;
    const std::string text = VCardText({&anna, nullptr, &company, &nobody});
    const rapidjson::Document read = ReadBack(kVCardReader, text);
    ASSERT_TRUE(read.IsArray());
    const auto cards = Cards(read);
    ASSERT_EQ(cards.size(), 3u);
    const std::string note =
        std::string("Line one\nline \"two\"\nzwölf 中文 🎉, ") + std::string(120, 'x');
    const std::vector<Line> expected = {
        {"VERSION", "", {}, {"3.0"}},
        {"N", "", {}, {"Jr.", "Anna Maria Berg,", "", "", ""}},
        {"FN", "", {}, {"Anna Maria Berg, Jr."}},
        {"NICKNAME", "", {}, {"Annie"}},
        {"ORG", "", {}, {"Velmora; Söhne \\ Partner", "Research"}},
        {"TITLE", "", {}, {"Head, Research"}},
        {"BDAY", "", {}, {"1982-01-01"}},
        {"NOTE", "", {}, {note}},
        {"TEL", "", {"CELL"}, {"(919) 579-0479"}},
        {"TEL", "item1", {"CELL"}, {"+49 30 1234567"}},
        {"X-ABLABEL", "item1", {}, {"iPhone"}},
        {"EMAIL", "", {"INTERNET", "HOME"}, {"anna@example.org"}},
        {"EMAIL", "", {"INTERNET", "WORK"}, {"anna.berg@velmora.example"}},
        {"TEL", "", {"HOME", "FAX"}, {"030 555 1"}},
        {"TEL", "item2", {}, {"1-800-MY-APPLE"}},
        {"X-ABLABEL", "item2", {}, {"Main"}},
        {"TEL", "item3", {}, {"(919) 391-2507"}},
        {"X-ABLABEL", "item3", {}, {"TextNow"}},
        {"TEL", "item4", {}, {"+1 555 0100"}},
        {"X-ABLABEL", "item4", {}, {"Büro; 2"}},
        {"URL", "item5", {}, {"http://www.example.org/a,b;c"}},
        {"X-ABLABEL", "item5", {}, {"HomePage"}},
        {"X-VALUE", "item6", {}, {"Jörg Berg"}},
        {"X-ABLABEL", "item6", {}, {"Father"}},
    };
    std::vector<Line> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(cards[0], sorted);
    EXPECT_EQ(cards[1], (std::vector<Line>{{"FN", "", {}, {"Apple Inc."}},
                                           {"N", "", {}, {"", "", "", "", ""}},
                                           {"ORG", "", {}, {"Apple Inc."}},
                                           {"VERSION", "", {}, {"3.0"}}}));
    EXPECT_EQ(cards[2].size(), 3u) << "a card of nothing keeps its N and FN";
    EXPECT_NE(text.find("\r\n "), std::string::npos) << "the note is folded";
}

// What the address book says a value is wins over the value's shape: a number that looks
// like no phone number, a web address without a scheme, an e-mail address saved without a
// label (no item label then); a value the address book does not type keeps its shape.
TEST(VCardText, TheAddressBooksKindOfAValueComesBeforeItsShape) {
    SKIP_WITHOUT_PYTHON_MODULE("vobject", "python3-vobject");
    Contact ben;
    ben.name = "Ben Ode";
    ben.properties = {
        {"Other", "Ext. 204", harvest::kPropertyPhone},
        {"Work", "velmora.example/ben", harvest::kPropertyUrl},
        {"", "ben@example.org", harvest::kPropertyEmail},
        {"Home", "5550100", harvest::kPropertyUnknown},
    };
    const auto cards = Cards(ReadBack(kVCardReader, VCardText({&ben})));
    ASSERT_EQ(cards.size(), 1u);
    const std::vector<Line> expected = {
        {"VERSION", "", {}, {"3.0"}},
        {"N", "", {}, {"Ode", "Ben", "", "", ""}},
        {"FN", "", {}, {"Ben Ode"}},
        {"TEL", "item1", {}, {"Ext. 204"}},
        {"X-ABLABEL", "item1", {}, {"Other"}},
        {"URL", "", {"WORK"}, {"velmora.example/ben"}},
        {"EMAIL", "", {"INTERNET"}, {"ben@example.org"}},
        {"TEL", "", {"HOME"}, {"5550100"}},
    };
    std::vector<Line> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(cards[0], sorted);
}

TEST(VCardBirthday, SecondsSince2001BecomeTheirDateInUtc) {
    struct Case {
        const char* stored;
        const char* date;
    } cases[] = {
        {"0", "2001-01-01"},
        {"-599616000", "1982-01-01"},
        {"336700800.5", "2011-09-03"},
        {"336657600", "2011-09-02"},  // noon UTC
        {"1980-05-17", "1980-05-17"},
        {"1980-05-17T00:00:00Z", "1980-05-17"},
        {"1980-02-30", ""},
        {"1980-13-01", ""},
        {"1604-03-21", "1604-03-21"},
        {"", ""},
        {"May 17", ""},
        {"12abc", ""},
        {"1e300", ""},
        {"nan", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VCardBirthday(c.stored), c.date) << c.stored;
    }
}

// The real address book through the reader and the records: every person becomes a card that
// vobject reads, with the custom label kept and the phone and mail values typed.
TEST(VCardText, TheRealAddressBookGivesCardsVobjectReads) {
    SKIP_WITHOUT_PYTHON_MODULE("vobject", "python3-vobject");
    const std::string real = std::string(REALDATA_DIR) + "/contacts/AddressBook.sqlitedb";
    if (!std::filesystem::exists(real)) {
        GTEST_SKIP() << "real device files not found at " << real;
    }
    fixture::ScopedTimeZone zone("UTC0");
    fixture::TempDir home;
    fixture::ScopedDataHome dataHome(home.Path());
    fixture::BackupBuilder builder(dataHome.BackupRoot(), "phone");
    builder.AddFile("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb",
                    fixture::ReadFile(real));
    builder.Write();
    DataRecoveryService* service = CreateDataRecoveryService();
    ASSERT_NE(service, nullptr);
    BackupRecord* backup = service->ScanBackups();
    ASSERT_NE(backup, nullptr);
    plist_t tree = service->QueryKind(backup, kKindContacts);
    const auto list = harvest::DomainIB::ConvertTree(kKindContacts, tree);
    plist_free(tree);
    std::vector<const Contact*> contacts;
    for (size_t i = 0; i < list->Size(); ++i) {
        contacts.push_back(list->Get<Contact>(i));
    }
    ASSERT_EQ(contacts.size(), 9u);
    const rapidjson::Document read = ReadBack(kVCardReader, VCardText(contacts));
    service->FreeBackupList(backup);
    FreeiDeviceBackupService(service);
    ASSERT_TRUE(read.IsArray());
    const auto cards = Cards(read);
    ASSERT_EQ(cards.size(), 9u);
    auto has = [&cards](size_t card, const Line& line) {
        return std::find(cards[card].begin(), cards[card].end(), line) != cards[card].end();
    };
    EXPECT_TRUE(has(0, {"N", "", {}, {"Two", "This Is DFIR", "", "", ""}}));
    EXPECT_TRUE(has(0, {"TEL", "", {"CELL"}, {"(919) 888-7386"}}));
    EXPECT_TRUE(has(0, {"EMAIL", "", {"INTERNET", "HOME"}, {"thisisdfirtwo@gmail.com"}}));
    EXPECT_TRUE(has(1, {"FN", "", {}, {"Apple Inc."}}));
    EXPECT_TRUE(has(1, {"TEL", "item1", {}, {"1-800-MY-APPLE"}}));
    EXPECT_TRUE(has(1, {"X-ABLABEL", "item1", {}, {"Main"}}));
    EXPECT_TRUE(has(1, {"URL", "item2", {}, {"http://www.apple.com"}}));
    // Josh: a mobile number, one under the custom label, and his mail saved without a
    // label, which carries no item label.
    EXPECT_EQ(cards[6], (std::vector<Line>{{"EMAIL", "", {"INTERNET"}, {"joshuahickman957@gmail.com"}},
                                           {"FN", "", {}, {"Josh Hickman"}},
                                           {"N", "", {}, {"Hickman", "Josh", "", "", ""}},
                                           {"TEL", "", {"CELL"}, {"(919) 579-0479"}},
                                           {"VERSION", "", {}, {"3.0"}},
                                           {"TEL", "item1", {}, {"(919) 391-2507"}},
                                           {"X-ABLABEL", "item1", {}, {"TextNow"}}}));
}

}  // namespace
