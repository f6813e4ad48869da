// The export page template, filled exactly as the exporter fills it (the rows as compact
// JSON with "<" written as \u003c in place of the first "var data = [];", the kind's name
// in the first "<title></title>") and opened from a local file in headless Chromium.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chromium_page.h"

namespace {

namespace fs = std::filesystem;
using Table = std::vector<std::vector<std::string>>;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string TableJson(const Table& table) {
    rapidjson::Document document;
    document.SetArray();
    auto& allocator = document.GetAllocator();
    for (const auto& row : table) {
        rapidjson::Value cells(rapidjson::kArrayType);
        for (const auto& cell : row) {
            cells.PushBack(
                rapidjson::Value(cell.c_str(), static_cast<rapidjson::SizeType>(cell.size()),
                                 allocator),
                allocator);
        }
        document.PushBack(cells, allocator);
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    // "<" only occurs inside strings, where \u003c means the same character.
    std::string json;
    for (const char* c = buffer.GetString(); *c; ++c) {
        if (*c == '<')
            json += "\\u003c";
        else
            json += *c;
    }
    return json;
}

std::string FillTemplate(std::string page, const std::string& json, const std::string& title) {
    const std::string data_marker = "var data = [];";
    size_t at = page.find(data_marker);
    if (at != std::string::npos)
        page.replace(at, data_marker.size(), "var data = " + json + ";");
    const std::string title_marker = "<title></title>";
    at = page.find(title_marker);
    if (at != std::string::npos)
        page.replace(at, title_marker.size(), "<title>" + title + "</title>");
    return page;
}

std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    size_t start = text.find(open);
    if (start == std::string::npos)
        return {};
    start += open.size();
    size_t end = text.find(close, start);
    return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

// Undoes the escapes that the browser writes when it serialises text.
std::string Unescape(const std::string& html) {
    static const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", "\xC2\xA0"}, {"&amp;", "&"}};
    std::string text;
    for (size_t i = 0; i < html.size();) {
        bool replaced = false;
        if (html[i] == '&') {
            for (const auto& [entity, character] : entities) {
                size_t length = std::char_traits<char>::length(entity);
                if (html.compare(i, length, entity) == 0) {
                    text += character;
                    i += length;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            text += html[i++];
    }
    return text;
}

// What the page shows, read from the document that the browser built.
struct ShownPage {
    std::string dom;
    std::string title;
    std::string heading;
    std::string status;
    std::string nothing;  // the note shown instead of rows, when it is visible
    std::vector<std::string> column_titles;
    Table rows;
};

ShownPage ReadShownPage(const std::string& dom) {
    ShownPage page;
    page.dom = dom;
    page.title = Unescape(Between(dom, "<title>", "</title>"));
    page.heading = Unescape(Between(dom, "<h1 id=\"heading\">", "</h1>"));
    page.status = Unescape(
        Between(dom, "<span id=\"status\" role=\"status\" aria-live=\"polite\">", "</span>"));
    page.nothing = Unescape(Between(dom, "<p id=\"nothing\" class=\"note\">", "</p>"));
    std::string titles = Between(dom, "<tr id=\"titles\">", "</tr>");
    for (size_t at = titles.find("<button"); at != std::string::npos;
         at = titles.find("<button", at + 1)) {
        size_t start = titles.find('>', at) + 1;
        page.column_titles.push_back(
            Unescape(titles.substr(start, titles.find("</button>", start) - start)));
    }
    std::string body = Between(dom, "<tbody id=\"rows\">", "</tbody>");
    for (size_t at = body.find("<tr>"); at != std::string::npos; at = body.find("<tr>", at + 1)) {
        std::string row = body.substr(at, body.find("</tr>", at) - at);
        std::vector<std::string> cells;
        for (size_t cell = row.find("<td>"); cell != std::string::npos;
             cell = row.find("<td>", cell + 1)) {
            size_t start = cell + 4;
            cells.push_back(Unescape(row.substr(start, row.find("</td>", start) - start)));
        }
        page.rows.push_back(cells);
    }
    return page;
}

class TemplatePageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (chromium_page::FindChromium().empty())
            GTEST_SKIP() << "chromium is not installed";
        template_ = ReadFile(fs::path(HARVEST_SOURCE_DIR) / "data" / "template.html");
        ASSERT_NE(template_.find("var data = [];"), std::string::npos);
        ASSERT_NE(template_.find("<title></title>"), std::string::npos);
        folder_ = fs::temp_directory_path() /
                  ("template-page-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        if (!folder_.empty())
            fs::remove_all(folder_);
    }

    // Writes the page as the exporter does, under the kind's file name.
    fs::path WritePage(const std::string& file_name, const std::string& title, const Table& table) {
        fs::path page = folder_ / file_name;
        std::ofstream(page, std::ios::binary) << FillTemplate(template_, TableJson(table), title);
        return page;
    }

    ShownPage Open(const fs::path& page, const std::string& fragment = "") {
        auto dom = chromium_page::DumpDom(chromium_page::FileUrl(page, fragment));
        EXPECT_TRUE(dom.has_value()) << "chromium gave no document for " << page;
        return ReadShownPage(dom.value_or(""));
    }

    std::string template_;
    fs::path folder_;
};

const Table kCalls = {
    {"Name", "Phone Number", "Date Time", "Duration"},
    {"Anna Schmidt", "+49 170 1234567", "2014-05-06 12:33:10", "00:02:15"},
    {"Борис Иванов", "+7 912 000 11 22", "2014-05-07 08:01:00", "00:00:42"},
    {"李小龙", "", "2014-05-08 21:45:09", "00:10:00"},
    {"Quote \" backslash \\ slash / tab\tend", "line\nbreak", "2014-05-09 00:00:00", "00:00:01"},
    {"anna again", "+49 170 7654321", "2014-05-10 10:10:10", "00:01:00"},
};

TEST_F(TemplatePageTest, ShowsTheTitleAndEveryRowAsItsText) {
    ShownPage page = Open(WritePage("Call History.html", "Call History", kCalls));
    EXPECT_EQ(page.title, "Call History");
    EXPECT_EQ(page.heading, "Call History");
    EXPECT_EQ(page.column_titles, kCalls[0]);
    Table expected(kCalls.begin() + 1, kCalls.end());
    EXPECT_EQ(page.rows, expected);
    EXPECT_EQ(page.status, "");
}

TEST_F(TemplatePageTest, FilterKeepsOnlyMatchingRowsWhateverTheLetterCase) {
    fs::path file = WritePage("Call History.html", "Call History", kCalls);

    ShownPage page = Open(file, "q=ANNA");
    ASSERT_EQ(page.rows.size(), 2u);
    EXPECT_EQ(page.rows[0][0], "Anna Schmidt");
    EXPECT_EQ(page.rows[1][0], "anna again");
    EXPECT_EQ(page.status, "2 of 5 rows match");

    // Any column counts, and the title row is never a match.
    page = Open(file, "q=" + std::string("%D0%B8%D0%B2%D0%B0%D0%BD"));  // "иван"
    ASSERT_EQ(page.rows.size(), 1u);
    EXPECT_EQ(page.rows[0][1], "+7 912 000 11 22");
    page = Open(file, "q=Phone%20Number");
    EXPECT_TRUE(page.rows.empty());
    EXPECT_EQ(page.nothing, "No row matches \u201cPhone Number\u201d.");
}

TEST_F(TemplatePageTest, SortsByAColumnInEitherDirection) {
    const Table sizes = {{"Name", "Size"}, {"a", "10"}, {"b", "9"}, {"c", ""}, {"d", "100"}};
    fs::path file = WritePage("Voice.html", "Sizes", sizes);

    auto names = [](const ShownPage& page) {
        std::string order;
        for (const auto& row : page.rows)
            order += row[0];
        return order;
    };
    // Numbers in text order by their value; empty cells go last both ways.
    EXPECT_EQ(names(Open(file, "sort=2")), "badc");
    EXPECT_EQ(names(Open(file, "sort=-2")), "dabc");
    EXPECT_EQ(names(Open(file, "sort=-1")), "dcba");
    EXPECT_NE(Open(file, "sort=2").dom.find("aria-sort=\"ascending\""), std::string::npos);
}

TEST_F(TemplatePageTest, HostileCellsShowAsTextAndRunNothing) {
    const std::vector<std::string> hostile = {
        "</script><img src=x onerror=alert(1)>",
        "</script><img src=x "
        "onerror=\"document.documentElement.setAttribute('data-injected','img')\">",
        "</script><script>document.documentElement.setAttribute('data-injected','script')</script>",
        "<svg onload=\"document.documentElement.setAttribute('data-injected','svg')\">",
        "<!-- <script>",
        "&lt;b&gt; &amp;",
    };
    Table table = {{"Title", "Contents"}};
    for (const auto& text : hostile)
        table.push_back({text, "after " + text});
    ShownPage page = Open(WritePage("Notes.html", "Notes", table));

    ASSERT_EQ(page.rows.size(), hostile.size());
    for (size_t i = 0; i < hostile.size(); ++i) {
        EXPECT_EQ(page.rows[i][0], hostile[i]);
        EXPECT_EQ(page.rows[i][1], "after " + hostile[i]);
    }
    EXPECT_EQ(page.heading, "Notes");
    // No element came from a cell, and no handler or script of a cell ran.
    EXPECT_EQ(page.dom.find("<img"), std::string::npos);
    EXPECT_EQ(page.dom.find("<svg"), std::string::npos);
    EXPECT_EQ(page.dom.find("data-injected=\""), std::string::npos);
}

TEST_F(TemplatePageTest, AnEmptyTableSaysSo) {
    ShownPage page = Open(WritePage("Safari.html", "Safari", {{"Title", "Type", "Url"}}));
    EXPECT_EQ(page.heading, "Safari");
    EXPECT_EQ(page.column_titles, (std::vector<std::string>{"Title", "Type", "Url"}));
    EXPECT_TRUE(page.rows.empty());
    EXPECT_EQ(page.nothing, "This page holds no items.");

    // The template as it ships, never filled, opens too.
    fs::path bare = folder_ / "template.html";
    std::ofstream(bare, std::ios::binary) << template_;
    page = Open(bare);
    EXPECT_EQ(page.heading, "Recovered items");
    EXPECT_EQ(page.nothing, "This page holds no items.");
}

TEST_F(TemplatePageTest, AHundredThousandRowsOpenAChunkAtATime) {
    Table table = {{"Date Time", "Title", "Url"}};
    table.reserve(100001);
    for (int i = 0; i < 100000; ++i) {
        table.push_back({"2016-01-01 00:00:00", "Page " + std::to_string(i),
                         "https://example.org/" + std::to_string(i)});
    }
    fs::path file = WritePage("Safari.html", "Safari", table);

    ShownPage page = Open(file);
    EXPECT_EQ(Between(page.dom, "<p id=\"summary\">", "</p>"), "100,000 rows");
    ASSERT_FALSE(page.rows.empty());
    EXPECT_LT(page.rows.size(), 5000u);
    EXPECT_EQ(page.rows[0][1], "Page 0");
    EXPECT_EQ(page.status.rfind("showing the first ", 0), 0u) << page.status;

    // The filter searches every row, not only those on the page.
    page = Open(file, "q=page%2099999");
    ASSERT_EQ(page.rows.size(), 1u);
    EXPECT_EQ(page.rows[0][2], "https://example.org/99999");
}

// Saves a picture of a sample page in the build tree (screenshots/template-page.png), so
// the look can be judged.
TEST_F(TemplatePageTest, Screenshot) {
    fs::path file = WritePage("Call History.html", "Call History", kCalls);
    fs::path shots = fs::path(HARVEST_BUILD_DIR) / "screenshots";
    fs::create_directories(shots);
    chromium_page::Options options;
    options.width = 1100;
    options.height = 600;
    fs::path png = shots / "template-page.png";
    ASSERT_TRUE(chromium_page::Screenshot(chromium_page::FileUrl(file), png, options));

    // A PNG of the window's size: signature, then the IHDR chunk with width and height.
    std::string bytes = ReadFile(png);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
    };
    EXPECT_EQ(be32(16), 1100u);
    EXPECT_EQ(be32(20), 600u);
}

}  // namespace
