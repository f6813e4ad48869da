// The table of kinds: a whole row for every kind code, the scan's order, and the widths of
// the columns that fill a list row.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "domain/kind_table.h"

namespace {

using harvest::ColumnsFor;
using harvest::FindKind;
using harvest::KindRow;
using harvest::ListColumn;
using harvest::Presentation;

TEST(KindTable, EveryCodeHasAWholeRow) {
    for (uint32_t code = 0; code < kKindCount; ++code) {
        SCOPED_TRACE(code);
        const KindRow* kind = FindKind(code);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->code, code);
        EXPECT_NE(std::string(kind->label), "");
        EXPECT_EQ(std::string(kind->icon).rfind("image/content/", 0), 0u) << kind->icon;
        EXPECT_NE(kind->convert, nullptr);
        // A kind is recovered one way: as a page or as copies of its files.
        EXPECT_NE(kind->page == nullptr, kind->mediaFile == nullptr);
        // A kind shown as rows has cells for its columns; pictures have neither.
        const bool rows = kind->presentation != Presentation::kThumbnails;
        EXPECT_EQ(kind->cells != nullptr, rows);
        EXPECT_EQ(kind->columns.empty(), !rows);
        EXPECT_LE(kind->columns.size(), 11u) << "the list grid has 11 columns";
    }
    EXPECT_EQ(FindKind(kKindCount), nullptr);
    EXPECT_EQ(FindKind(static_cast<uint32_t>(-1)), nullptr);
}

TEST(KindTable, PresentationsAndRecoveryOfTheKinds) {
    struct Case {
        uint32_t code;
        Presentation presentation;
        const char* page;  // null for the kinds recovered as file copies
    };
    const Case cases[] = {
        {kKindCallHistory, Presentation::kList, "/Call History.html"},
        {kKindContacts, Presentation::kList, "/Contacts.html"},
        {kKindMessages, Presentation::kConversation, "/Messages.html"},
        {kKindAttachments, Presentation::kThumbnails, nullptr},
        {kKindNotes, Presentation::kList, "/Notes.html"},
        {kKindSafari, Presentation::kList, "/Safari.html"},
        {kKindCalendar, Presentation::kList, "/Calendar.html"},
        {kKindReminders, Presentation::kList, "/Reminders.html"},
        {kKindVoiceMemos, Presentation::kList, nullptr},
        {kKindCameraRoll, Presentation::kThumbnails, nullptr},
        {kKindPhotos, Presentation::kThumbnails, nullptr},
    };
    for (const Case& c : cases) {
        const KindRow* kind = FindKind(c.code);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->presentation, c.presentation) << c.code;
        if (c.page == nullptr) {
            EXPECT_EQ(kind->page, nullptr) << c.code;
        } else {
            ASSERT_NE(kind->page, nullptr) << c.code;
            EXPECT_STREQ(kind->page->fileName, c.page);
            EXPECT_EQ("/" + std::string(kind->page->title) + ".html", c.page);
        }
    }
}

TEST(KindTable, LoadOrderReadsTheQuickKindsFirst) {
    EXPECT_EQ(harvest::LoadOrder(), (std::vector<uint32_t>{0, 4, 5, 6, 7, 1, 2, 3, 8, 9, 10}));
}

TEST(KindTable, FillingColumnTakesWhatTheOthersLeave) {
    struct Case {
        uint32_t code;
        int width;
        size_t column;
        int expected;
    };
    const Case cases[] = {
        {kKindNotes, 900, 2, 900 - 344},
        {kKindSafari, 900, 2, 900 - 344},
        {kKindMessages, 265, 1, 265 - 140},
        {kKindVoiceMemos, 900, 0, 900 - 380},
        {kKindNotes, 100, 2, 0},
        {kKindCallHistory, 900, 4, 102},
    };
    for (const Case& c : cases) {
        const std::vector<ListColumn> columns = ColumnsFor(*FindKind(c.code), c.width);
        ASSERT_GT(columns.size(), c.column);
        EXPECT_EQ(columns[c.column].width, c.expected) << c.code << " at " << c.width;
        for (const ListColumn& column : columns) {
            EXPECT_FALSE(column.fills);
        }
    }
}

}  // namespace
