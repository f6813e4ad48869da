// The skin reader: keys from element paths, the four values from attributes, and what
// survives a damaged file.
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "common/skin.h"
#include "backup_builder.h"

namespace {

struct Expected {
    const char* key;
    SkinEntry entry;
};

struct SkinCase {
    const char* name;
    const char* document;
    std::vector<Expected> entries;
};

// Test names carry the case name, not the bytes of the case.
void PrintTo(const SkinCase& value, std::ostream* out) {
    *out << value.name;
}

class SkinReader : public ::testing::TestWithParam<SkinCase> {};

TEST_P(SkinReader, MakesExactlyTheEntries) {
    fixture::TempDir dir;
    const std::string path = dir.Path() + "face.xml";
    fixture::WriteFile(path, GetParam().document);
    SkinTable table;
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadSkin(path, &table), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(table.size(), GetParam().entries.size());
    for (const Expected& expected : GetParam().entries) {
        const SkinEntry* entry = GetSkinEntry(table, expected.key);
        ASSERT_NE(entry, nullptr) << expected.key;
        EXPECT_EQ(entry->x, expected.entry.x) << expected.key;
        EXPECT_EQ(entry->y, expected.entry.y) << expected.key;
        EXPECT_EQ(entry->width, expected.entry.width) << expected.key;
        EXPECT_EQ(entry->height, expected.entry.height) << expected.key;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinReader,
    ::testing::Values(
        SkinCase{"ElementWithoutAttributesMakesNoEntry",
                 "<face><toolwindow x=\"0\" y=\"70\" width=\"780\" height=\"80\"/></face>",
                 {{"/face/toolwindow", {0, 70, 780, 80}}}},
        SkinCase{"AnyOtherNameFillsTheFourthValue",
                 "<face><font size=\"12\"/><gap word=\"5\"/>"
                 "<colour x=\"255\" y=\"128\" width=\"0\"/></face>",
                 {{"/face/font", {0, 0, 0, 12}},
                  {"/face/gap", {0, 0, 0, 5}},
                  {"/face/colour", {255, 128, 0, 0}}}},
        SkinCase{"ValuesReadAsAtoiDoes",
                 "<face><a x=\"12px\" y=\"abc\" width=\" -7\" height=\"99999999999\"/></face>",
                 {{"/face/a", {12, 0, -7, 2147483647}}}},
        SkinCase{"KeysFollowTheNesting",
                 "<face>\n  <toolwindow x=\"1\">\n    <home-button x=\"2\" y=\"3\">"
                 "<font size=\"9\"/></home-button>\n    <titlefont size=\"14\"/>\n"
                 "  </toolwindow>\n</face>\n",
                 {{"/face/toolwindow", {1, 0, 0, 0}},
                  {"/face/toolwindow/home-button", {2, 3, 0, 0}},
                  {"/face/toolwindow/home-button/font", {0, 0, 0, 9}},
                  {"/face/toolwindow/titlefont", {0, 0, 0, 14}}}},
        SkinCase{"LaterElementReplacesTheEarlier",
                 "<face><grid x=\"1\" y=\"2\" width=\"3\" height=\"4\"/><grid x=\"9\"/></face>",
                 {{"/face/grid", {9, 0, 0, 0}}}},
        SkinCase{"KeysAreCaseSensitive",
                 "<face><Grid x=\"1\"/><grid x=\"2\"/></face>",
                 {{"/face/Grid", {1, 0, 0, 0}}, {"/face/grid", {2, 0, 0, 0}}}},
        // The result of the final piece is not looked at: a document cut off in the middle
        // keeps what was read and says nothing.
        SkinCase{"FileEndingInsideAnElement",
                 "<face><a x=\"1\"/><b x=\"2\"/><c x=\"3",
                 {{"/face/a", {1, 0, 0, 0}}, {"/face/b", {2, 0, 0, 0}}}}),
    [](const ::testing::TestParamInfo<SkinCase>& row) { return row.param.name; });

TEST(Skin, MismatchedTagWritesOneLineAndKeepsWhatCameBefore) {
    fixture::TempDir dir;
    const std::string path = dir.Path() + "face.xml";
    fixture::WriteFile(path, "<face>\n<a x=\"1\"/>\n<b x=\"2\"></c>\n<d x=\"4\"/>\n</face>\n");
    SkinTable table;
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadSkin(path, &table), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "mismatched tag at line 3 ->" + path + "\n");
    EXPECT_NE(GetSkinEntry(table, "/face/a"), nullptr);
    EXPECT_NE(GetSkinEntry(table, "/face/b"), nullptr);
    EXPECT_EQ(GetSkinEntry(table, "/face/d"), nullptr);
}

TEST(Skin, ReadsAcrossBlockBoundaries) {
    // Far more than one 1024-byte block, so elements straddle the block edges.
    std::string document = "<face>";
    for (int i = 0; i < 300; ++i) {
        document += "<e" + std::to_string(i) + " x=\"" + std::to_string(i) + "\" y=\"" +
                    std::to_string(-i) + "\"/>\n";
    }
    document += "</face>";
    fixture::TempDir dir;
    const std::string path = dir.Path() + "face.xml";
    fixture::WriteFile(path, document);
    SkinTable table;
    ASSERT_EQ(LoadSkin(path, &table), 0);
    ASSERT_EQ(table.size(), 300u);
    for (int i = 0; i < 300; ++i) {
        const SkinEntry* entry = GetSkinEntry(table, "/face/e" + std::to_string(i));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->x, i);
        EXPECT_EQ(entry->y, -i);
    }
}

TEST(Skin, EntryKeepsItsAddressWhenReplaced) {
    fixture::TempDir dir;
    const std::string first = dir.Path() + "first.xml";
    const std::string second = dir.Path() + "second.xml";
    fixture::WriteFile(first, "<face><grid x=\"1\"/></face>");
    fixture::WriteFile(second, "<face><grid x=\"2\"/></face>");
    SkinTable table;
    ASSERT_EQ(LoadSkin(first, &table), 0);
    const SkinEntry* kept = GetSkinEntry(table, "/face/grid");
    ASSERT_EQ(LoadSkin(second, &table), 0);
    EXPECT_EQ(GetSkinEntry(table, "/face/grid"), kept);
    EXPECT_EQ(kept->x, 2);
}

TEST(Skin, MissingFileGivesMinusOne) {
    fixture::TempDir dir;
    SkinTable table;
    EXPECT_EQ(LoadSkin(dir.Path() + "none.xml", &table), -1);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(GetSkinEntry(table, "/face/toolwindow"), nullptr);
}

TEST(Skin, ProgramTableAnswersLookups) {
    fixture::TempDir dir;
    const std::string path = dir.Path() + "face.xml";
    fixture::WriteFile(path, "<face><listwindow x=\"5\" y=\"6\" width=\"7\" height=\"8\"/></face>");
    ASSERT_EQ(LoadSkin(path), 0);
    const SkinEntry* entry = GetSkinEntry("/face/listwindow");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->width, 7);
    EXPECT_EQ(GetSkinEntry("/face/nothing"), nullptr);
}

}  // namespace
