// Which files a recovery writes for each kind, the names of the formats on the command line,
// and what Recover in the window asks for: every format that applies.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "domain/recovery_formats.h"
#include "domain/recovery_page.h"
#include "domain/recovery_run.h"

namespace {

using namespace harvest;

TEST(RecoveryFormats, EachKindIsWrittenInTheFormatsThatFitIt) {
    struct Case {
        uint32_t kind;
        unsigned formats;
    };
    const unsigned table = kFormatHtml | kFormatCsv | kFormatJson;
    const Case cases[] = {
        {kKindCallHistory, table},
        {kKindContacts, table | kFormatVcf},
        {kKindMessages, table},
        {kKindAttachments, 0},
        {kKindNotes, table},
        {kKindSafari, table},
        {kKindCalendar, table | kFormatIcs},
        {kKindReminders, table | kFormatIcs},
        {kKindVoiceMemos, 0},
        {kKindCameraRoll, 0},
        {kKindPhotos, 0},
        {kKindCount, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatsOfKind(c.kind, kEveryFormat), c.formats) << "kind " << c.kind;
        EXPECT_EQ(FormatsOfKind(c.kind, kFormatVcf), c.formats & kFormatVcf) << "kind " << c.kind;
    }
}

TEST(RecoveryFormats, NamesAreReadAsAList) {
    struct Case {
        const char* list;
        bool ok;
        unsigned formats;
        const char* bad;
    };
    const Case cases[] = {
        {"html", true, kFormatHtml, ""},
        {"csv,json,vcf,ics", true, kFormatCsv | kFormatJson | kFormatVcf | kFormatIcs, ""},
        {"html,html", true, kFormatHtml, ""},
        {"html,pdf", false, 0, "pdf"},
        {"HTML", false, 0, "HTML"},
        {"", false, 0, ""},
        {"csv,", false, 0, ""},
    };
    for (const Case& c : cases) {
        unsigned formats = 0;
        std::string bad = "untouched";
        EXPECT_EQ(ParseFormats(c.list, &formats, &bad), c.ok) << c.list;
        if (c.ok) {
            EXPECT_EQ(formats, c.formats) << c.list;
        } else {
            EXPECT_EQ(bad, c.bad) << c.list;
        }
    }
}

TEST(RecoveryFormats, RecoverInTheWindowWritesEveryFormatThatApplies) {
    Device device;
    std::array<std::vector<int32_t>, kKindCount> ticked;
    EXPECT_EQ(RecoveryRun::NewTask(device, ticked, "/tmp").formats, kEveryFormat);
}

// The names the address book puts to threads without one: by the last nine digits of a
// number or by an e-mail address in any case, the first contact's where two share one, none
// from a contact without a name; the same in the CSV as on the page, whichever addresses the
// part holds.
TEST(RecoveryFormats, MessagesTakeTheAddressBooksNamesInEveryFile) {
    auto book = std::make_shared<RecordList>();
    const auto addContact = [&book](const char* name, std::vector<LabeledValue> values) {
        harvest::Contact* contact = book->AppendNew<harvest::Contact>();
        contact->name = wxString::FromUTF8(name);
        contact->properties = std::move(values);
    };
    addContact("", {{"Mobile", "555 0100"}});
    addContact("Anna Ölund", {{"Mobile", "+49 (30) 1234-5678"}, {"email", "Anna@Example.org"}});
    addContact("Ben", {{"Home", "030 12345678"}, {"email", "ben@example.org"}});
    auto threads = std::make_shared<RecordList>();
    const auto addThread = [&threads](const char* phone, const char* another) {
        harvest::Sms* thread = threads->AppendNew<harvest::Sms>();
        thread->phone = phone;
        thread->another = another;
        thread->members = {thread->phone};
        auto message = std::make_unique<harvest::Message>();
        message->date = "2013-05-31 11:33:20";
        message->sender = thread->phone;
        message->text = "hi";
        thread->messages.push_back(std::move(message));
    };
    addThread("030 12345678", "");
    addThread("5550100", "");
    addThread("030 12345678", "Kept");
    addThread("ANNA@example.org", "");
    RecoveryTask task;
    task.contacts = book;
    const std::string header = "Name,Phone Number,Date Time,Type,Sender,Text\r\n";
    const std::string byNumber = "Anna Ölund,030 12345678,2013-05-31 11:33:20,Received,030 12345678,hi\r\n";
    const std::string unnamed = ",5550100,2013-05-31 11:33:20,Received,5550100,hi\r\n";
    const std::string kept = "Kept,030 12345678,2013-05-31 11:33:20,Received,030 12345678,hi\r\n";
    const std::string byEmail =
        "Anna Ölund,ANNA@example.org,2013-05-31 11:33:20,Received,ANNA@example.org,hi\r\n";
    struct Case {
        std::vector<int32_t> indices;
        std::string csv;
    };
    for (const Case& c : {Case{{0, 1, 2, 3}, header + byNumber + unnamed + kept + byEmail},
                          Case{{0, 1, 2}, header + byNumber + unnamed + kept},
                          Case{{3}, header + byEmail}}) {
        RecoveryPart part;
        part.kind = kKindMessages;
        part.records = threads;
        part.indices = c.indices;
        EXPECT_EQ(FormatText(kFormatCsv, task, part), c.csv);
        const NameIndex names = RecoveryPage::NamesFor(book.get(), part);
        EXPECT_EQ(FormatText(kFormatCsv, task, part, FormatRows(part, &names)), c.csv);
        // The page with the part's names is the page with the whole book's.
        PageContext context;
        context.task = &task;
        context.part = &part;
        const KindRow& kind = *FindKind(kKindMessages);
        const std::string whole = RecoveryPage::Json(context, kind, nullptr);
        context.names = &names;
        EXPECT_EQ(RecoveryPage::Json(context, kind, nullptr), whole);
        EXPECT_NE(whole.find("Anna Ölund"), std::string::npos);
    }
}

}  // namespace
