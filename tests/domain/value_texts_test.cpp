// The values the reader gives as English words, shown in the grids and written into the
// pages in each of the seven languages (the pages are written on a worker thread), and the
// reasons it gives for a backup it cannot read.
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/intl.h>

#include "common/language.h"
#include "domain/kind_texts.h"

namespace {

using harvest::Calendar;
using harvest::CallHistory;
using harvest::ExportTable;
using harvest::Message;
using harvest::SafariHistory;
using harvest::Sms;

// The expected texts of one language, in the order of kWords below.
struct LanguageCase {
    const char* name;
    int number;
    std::vector<const char*> texts;
};

void PrintTo(const LanguageCase& value, std::ostream* out) {
    *out << value.name;
}

// The reader's words, then the two message directions.
const std::vector<const char*> kWords = {"Incoming", "Outgoing",    "Missed", "Unknown",
                                         "Completed", "Uncompleted", "YES",    "NO",
                                         "bookmark",  "history"};

class ValueTexts : public ::testing::TestWithParam<LanguageCase> {
  protected:
    void SetUp() override {
        const wxString folder = wxString::FromUTF8(HARVEST_BUILD_DIR) + "/Language";
        locale_.reset(CreateLocale(GetParam().number, folder));
        ASSERT_TRUE(locale_->IsLoaded("language"));
    }
    // The translation of the ith word as the table expects it.
    std::string Expected(size_t i) const { return GetParam().texts.at(i); }

    std::unique_ptr<wxLocale> locale_;
};

TEST_P(ValueTexts, GridCellsShowTheWordsInTheLanguage) {
    ASSERT_EQ(GetParam().texts.size(), kWords.size() + 2);
    for (size_t i = 0; i < kWords.size(); ++i) {
        EXPECT_EQ(harvest::ValueText(kWords[i]).utf8_string(), Expected(i)) << kWords[i];
    }
    EXPECT_EQ(harvest::DirectionText(1).utf8_string(), Expected(kWords.size()));
    EXPECT_EQ(harvest::DirectionText(0).utf8_string(), Expected(kWords.size() + 1));

    CallHistory call;
    call.type = "Missed";
    EXPECT_EQ(harvest::CallCells(&call).at(3).utf8_string(), Expected(2));
    SafariHistory bookmark;
    bookmark.type = "bookmark";
    EXPECT_EQ(harvest::SafariCells(&bookmark).at(1).utf8_string(), Expected(8));
    Calendar item;
    item.allDay = "YES";
    item.status = "Uncompleted";
    EXPECT_EQ(harvest::CalendarCells(&item).at(7).utf8_string(), Expected(6));
    EXPECT_EQ(harvest::ReminderCells(&item).at(3).utf8_string(), Expected(5));
}

TEST_P(ValueTexts, PagesWrittenByAWorkerShowTheWordsInTheLanguage) {
    CallHistory call;
    call.type = "Outgoing";
    SafariHistory history;
    history.type = "history";
    Calendar item;
    item.allDay = "NO";
    item.status = "Completed";
    Sms thread;
    thread.messages.push_back(std::make_unique<Message>());
    thread.messages.back()->type = 1;
    thread.messages.push_back(std::make_unique<Message>());
    ExportTable table;
    std::thread worker([&] {
        harvest::CallRows(table, &call, 1);
        harvest::SafariRows(table, &history, 2);
        harvest::CalendarRows(table, &item, 3);
        harvest::ReminderRows(table, &item, 4);
        harvest::ThreadRows(table, &thread, 5);
    });
    worker.join();
    ASSERT_EQ(table.size(), 6u);
    EXPECT_EQ(table[0][3], Expected(1));
    EXPECT_EQ(table[1][1], Expected(9));
    EXPECT_EQ(table[2][7], Expected(7));
    EXPECT_EQ(table[3][3], Expected(4));
    EXPECT_EQ(table[4][3], Expected(kWords.size()));
    EXPECT_EQ(table[5][3], Expected(kWords.size() + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ValueTexts,
    ::testing::Values(
        LanguageCase{"English",
                     58,
                     {"Incoming", "Outgoing", "Missed", "Unknown", "Completed", "Not completed",
                      "Yes", "No", "Bookmark", "History", "Sent", "Received"}},
        LanguageCase{"German",
                     89,
                     {"Eingehend", "Ausgehend", "Verpasst", "Unbekannt", "Erledigt", "Offen", "Ja",
                      "Nein", "Lesezeichen", "Verlauf", "Gesendet", "Empfangen"}},
        LanguageCase{"French",
                     80,
                     {"Entrant", "Sortant", "Manqué", "Inconnu", "Terminé", "Non terminé", "Oui",
                      "Non", "Signet", "Historique", "Envoyé", "Reçu"}},
        LanguageCase{"Italian",
                     110,
                     {"In entrata", "In uscita", "Persa", "Sconosciuto", "Completato",
                      "Non completato", "Sì", "No", "Segnalibro", "Cronologia", "Inviato",
                      "Ricevuto"}},
        LanguageCase{"Japanese",
                     112,
                     {"着信", "発信", "不在着信", "不明", "完了", "未完了", "はい", "いいえ",
                      "ブックマーク", "履歴", "送信済み", "受信"}},
        LanguageCase{"ChineseSimplified",
                     46,
                     {"呼入", "呼出", "未接", "未知", "已完成", "未完成", "是", "否", "书签",
                      "历史记录", "已发送", "已接收"}},
        LanguageCase{"ChineseTraditional",
                     47,
                     {"來電", "撥出", "未接", "未知", "已完成", "未完成", "是", "否", "書籤",
                      "瀏覽記錄", "已傳送", "已接收"}}),
    [](const ::testing::TestParamInfo<LanguageCase>& row) { return row.param.name; });

TEST(ValueTexts, OtherValuesAndTheNextLanguage) {
    const wxString folder = wxString::FromUTF8(HARVEST_BUILD_DIR) + "/Language";
    std::unique_ptr<wxLocale> locale(CreateLocale(89, folder));
    // A name, a date or a word the reader does not give stays as it is; words match whole.
    for (const char* value : {"Anna", "2024-05-01 10:00:00", "", "outgoing", "Outgoing "}) {
        EXPECT_EQ(harvest::ValueText(wxString::FromUTF8(value)).utf8_string(), value);
    }
    locale.reset();
    locale.reset(CreateLocale(110, folder));
    EXPECT_EQ(harvest::ValueText("Outgoing").utf8_string(), "In uscita");
}

TEST(ValueTexts, WhyABackupCannotBeReadIsTranslated) {
    const wxString folder = wxString::FromUTF8(HARVEST_BUILD_DIR) + "/Language";
    std::unique_ptr<wxLocale> locale(CreateLocale(89, folder));
    const struct {
        const char* reason;
        const char* german;
    } cases[] = {
        {"the manifest is missing", "das Manifest fehlt"},
        {"the manifest cannot be decrypted", "das Manifest lässt sich nicht entschlüsseln"},
        {"the manifest is damaged; the entries before the damage are read",
         "das Manifest ist beschädigt; die Einträge vor der beschädigten Stelle werden gelesen"},
        {"Info.plist cannot be read", "Info.plist ist nicht lesbar"},
        {"Manifest.plist is not a regular file", "Manifest.plist ist keine reguläre Datei"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(harvest::ValueText(wxString::FromUTF8(c.reason)).utf8_string(), c.german)
            << c.reason;
    }
}

}  // namespace

namespace {

// A contact whose values say what they are, as a device's address book does, beside values
// of an older book that does not (their shape tells), under built-in and custom labels.
harvest::Contact LabelledContact() {
    harvest::Contact contact;
    contact.name = "Anna Berg";
    contact.properties = {
        {"HomePage", "http://example.org", harvest::kPropertyUrl},
        {"Home", "anna@example.org", harvest::kPropertyEmail},
        // A number of letters only: the address book's word makes it a phone number.
        {"Work", "1-800-FLOWERS", harvest::kPropertyPhone},
        {"Mobile", "+49 171 5550100", harvest::kPropertyPhone},
        {"TextNow", "(919) 391-2507", harvest::kPropertyUnknown},
        {"", "bare@example.org", harvest::kPropertyUnknown},
    };
    return contact;
}

}  // namespace

// The address book's own labels show in the interface language in the grid and on the
// pages (written by a worker); "Home" of a contact is not the Home button's word, and a
// label the user made stays. The grid shows the first phone number and e-mail address.
TEST(ValueTexts, ContactLabelsInTheLanguageInGridAndPage) {
    const wxString folder = wxString::FromUTF8(HARVEST_BUILD_DIR) + "/Language";
    std::unique_ptr<wxLocale> locale(CreateLocale(89, folder));
    EXPECT_EQ(_("Home").utf8_string(), "Start");
    struct Case {
        const char* label;
        const char* shown;
    } cases[] = {{"Mobile", "Mobil"},         {"iPhone", "iPhone"},
                 {"Home", "Privat"},          {"Work", "Arbeit"},
                 {"Main", "Hauptnummer"},     {"HomeFAX", "Fax privat"},
                 {"WorkFAX", "Fax geschäftlich"}, {"Pager", "Pager"},
                 {"Other", "Andere"},         {"HomePage", "Homepage"},
                 {"School", "Schule"},        {"TextNow", "TextNow"},
                 {"home", "home"},            {"", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(harvest::ContactLabelText(wxString::FromUTF8(c.label)).utf8_string(), c.shown)
            << c.label;
    }

    const harvest::Contact contact = LabelledContact();
    const std::vector<wxString> cells = harvest::ContactCells(&contact);
    ASSERT_EQ(cells.size(), 10u);
    EXPECT_EQ(cells[1].utf8_string(), "1-800-FLOWERS (Arbeit)");
    EXPECT_EQ(cells[2].utf8_string(), "anna@example.org (Privat)");

    ExportTable table;
    std::thread worker([&] { harvest::ContactRows(table, &contact, 1); });
    worker.join();
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0][1], "Arbeit: 1-800-FLOWERS\nMobil: +49 171 5550100\nTextNow: (919) 391-2507");
    EXPECT_EQ(table[0][2],
              "Homepage: http://example.org\nPrivat: anna@example.org\nbare@example.org");

    // English before the catalogs of another language come.
    locale.reset(CreateLocale(58, folder));
    EXPECT_EQ(harvest::ContactLabelText("HomeFAX").utf8_string(), "Home Fax");
}

// Where the address book does not say what a value is, the first phone number and e-mail
// address of the grid are found by their shape.
TEST(ValueTexts, ContactCellsFallBackToTheShapeOfUntypedValues) {
    harvest::Contact contact;
    contact.properties = {
        {"HomePage", "http://example.org", harvest::kPropertyUrl},
        {"Home", "", harvest::kPropertyPhone},  // an empty value is no number
        {"Other", "note@home", harvest::kPropertyUnknown},
        {"TextNow", "(919) 391-2507", harvest::kPropertyUnknown},
    };
    const std::vector<wxString> cells = harvest::ContactCells(&contact);
    ASSERT_EQ(cells.size(), 10u);
    EXPECT_EQ(cells[1], "(919) 391-2507 (TextNow)");
    EXPECT_EQ(cells[2].BeforeFirst(' '), "note@home");
    harvest::Contact none;
    none.properties = {{"Work", "Velmora, floor 3", harvest::kPropertyAddress}};
    EXPECT_EQ(harvest::ContactCells(&none)[1], "");
    EXPECT_EQ(harvest::ContactCells(&none)[2], "");
}
