// Which files a recovery writes for each kind, the names of the formats on the command line,
// and what Recover in the window asks for: every format that applies.
#include <string>

#include <gtest/gtest.h>

#include "domain/recovery_formats.h"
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

}  // namespace
