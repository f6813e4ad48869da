// The conversation view: line breaking by words to the text box's inner width, bubble
// sides and layout heights, and the scroll height of a thread.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "common/skin.h"
#include "common/paths.h"
#include "domain/kind_obj.h"
#include "screen_test_util.h"
#include "window/content/line_breaker.h"
#include "window/content/sk_kind_message_window.h"

using screen_test::Pump;

namespace {

using harvest::Message;
using harvest::Sms;

// Every character is 10 pixels wide.
int TenPixels(const wxString& line) {
    return static_cast<int>(line.length()) * 10;
}

struct BreakCase {
    const char* name;
    const char* text;
    int width;
    std::vector<std::string> lines;
};

class LineBreaking : public ::testing::TestWithParam<BreakCase> {};

TEST_P(LineBreaking, GivesTheLinesOfTheBox) {
    const BreakCase& c = GetParam();
    const wxArrayString lines = BreakIntoLines(wxString::FromUTF8(c.text), c.width, TenPixels);
    std::vector<std::string> got;
    for (const wxString& line : lines) {
        got.push_back(line.utf8_string());
    }
    EXPECT_EQ(got, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LineBreaking,
    ::testing::Values(
        BreakCase{"Empty", "", 50, {""}}, BreakCase{"FitsOnOneLine", "hello", 50, {"hello"}},
        BreakCase{"BreaksBetweenWords", "see you at ten", 70, {"see you", "at ten"}},
        BreakCase{"DropsBlanksAtABreak", "one    two", 50, {"one", "two"}},
        BreakCase{"KeepsLeadingBlanks", "  ab cd", 50, {"  ab", "cd"}},
        BreakCase{"ExplicitBreaks", "a\n\nb", 50, {"a", "", "b"}},
        BreakCase{"WindowsAndOldMacBreaks", "a\r\nb\rc", 50, {"a", "b", "c"}},
        BreakCase{"BreakInsideAParagraph", "aaa bbb\nccc", 50, {"aaa", "bbb", "ccc"}},
        BreakCase{"LongWordBrokenByCharacters", "abcdefghijkl", 50, {"abcde", "fghij", "kl"}},
        BreakCase{"LongWordAfterAWord",
                  "go https://x.y/zzzz",
                  50,
                  {"go", "https", "://x.", "y/zzz", "z"}},
        BreakCase{"NonAsciiCountsCharacters", "Grüße aus Köln", 50, {"Grüße", "aus", "Köln"}},
        BreakCase{"JapaneseBrokenBetweenCharacters",
                  "バックアップは見つかりません",
                  50,
                  {"バックアッ", "プは見つか", "りません"}},
        BreakCase{"JapaneseCommaNeverStartsALine",
                  "ファイルは、そのフォルダ。",
                  50,
                  {"ファイル", "は、そのフ", "ォルダ。"}},
        BreakCase{"NoWidthBreaksOnlyAtLineEnds", "a b\nc", 0, {"a b", "c"}}),
    [](const ::testing::TestParamInfo<BreakCase>& row) { return row.param.name; });

class MessageViewTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LoadSkin(GetSkinFilePath()); }

    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "messages", wxPoint(0, 0), wxSize(400, 420));
        view_ = new SkKindMessageWindow(frame_, wxID_ANY, wxPoint(0, 0), wxSize(360, 380));
        frame_->Show();
        Pump(50);
    }
    void TearDown() override {
        frame_->Destroy();
        Pump(20);
    }

    void Add(const char* text, uint64_t type, const char* date = "2013-05-12 10:00:00") {
        auto message = std::make_unique<Message>();
        message->text = wxString::FromUTF8(text);
        message->type = type;
        message->date = date;
        thread_.messages.push_back(std::move(message));
    }

    int ScrollHeight() const { return view_->GetScrollHeight(); }

    wxFrame* frame_ = nullptr;
    SkKindMessageWindow* view_ = nullptr;
    Sms thread_;
};

TEST_F(MessageViewTest, ThreadWithoutMessagesScrolls120) {
    view_->ShowThread(&thread_);
    EXPECT_TRUE(view_->GetBubbles().empty());
    EXPECT_EQ(ScrollHeight(), 120);
    EXPECT_EQ(view_->GetVirtualSize().GetWidth(), 400);
}

TEST_F(MessageViewTest, BubblesStackWithTheirSidesAndHeights) {
    Add("Are you coming tonight?", 0);
    Add("Yes", 1);
    Add("", 0);
    Add("first line\nsecond line\n\nfourth", 7);
    view_->ShowThread(&thread_);
    const auto& bubbles = view_->GetBubbles();
    ASSERT_EQ(bubbles.size(), 4u);

    const int lineHeight = view_->GetTextExtent("Are you coming tonight?").GetHeight();
    int top = 20;
    int contentHeight = 0;
    for (size_t i = 0; i < bubbles.size(); ++i) {
        const MessageShow& b = *bubbles[i];
        const bool received = thread_.messages[i]->type == 0;
        SCOPED_TRACE(i);
        EXPECT_EQ(b.topX, received ? 2 : 120) << "sides follow the type, not the position";
        EXPECT_EQ(b.textIndent, received ? 22 : 10);
        EXPECT_EQ(b.date, "2013-05-12 10:00:00");
        EXPECT_EQ(b.topY, top);
        EXPECT_EQ(b.centerY, b.topY + b.topImage->GetHeight());
        EXPECT_EQ(b.lineHeight, lineHeight);
        EXPECT_EQ(b.centerHeight, 10 + static_cast<int>(b.lines.size()) * (lineHeight + 6));
        EXPECT_EQ(b.bottomY, b.centerY + b.centerHeight);
        top = b.bottomY + b.bottomImage->GetHeight() + 20;
        contentHeight += b.bottomY + b.bottomImage->GetHeight() - b.topY;
    }
    EXPECT_EQ(bubbles[2]->lines.size(), 1u) << "an empty text still has its line";
    EXPECT_EQ(bubbles[3]->lines.size(), 4u) << "one line per paragraph";
    EXPECT_EQ(ScrollHeight(), contentHeight + 20 * 5 + 100);
    EXPECT_EQ(ScrollHeight(), top + 100) << "100 pixels of white below the last bubble";
    EXPECT_NE(bubbles[0]->topImage, bubbles[1]->topImage);
}

TEST_F(MessageViewTest, LongTextIsBrokenToTheTextBoxWidth) {
    const char* text =
        "Running late, the bridge is closed and the detour takes us all the way around the "
        "lake. Start without us, we will be there for dessert at the latest.";
    Add(text, 0);
    view_->ShowThread(&thread_);
    const MessageShow& bubble = *view_->GetBubbles().at(0);
    const int width = view_->GetLineWidth();
    EXPECT_GT(width, 100);
    EXPECT_LT(width, 180) << "the inner width leaves out the border and the scroll bar";
    ASSERT_GT(bubble.lines.size(), 2u);
    wxString joined;
    for (const wxString& line : bubble.lines) {
        EXPECT_LE(view_->GetTextExtent(line).GetWidth(), width) << line;
        joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, text) << "only the spaces at the breaks are left out";
    // Each line holds as many words as fit: the next line's first word would not.
    for (size_t i = 0; i + 1 < bubble.lines.size(); ++i) {
        const wxString next = bubble.lines[i + 1].BeforeFirst(' ');
        EXPECT_GT(view_->GetTextExtent(bubble.lines[i] + " " + next).GetWidth(), width);
    }
}

// Three messages of 1 MB: each bubble breaks and draws a bounded prefix of its text, cut
// with "…", and the message keeps its whole text for the pages.
TEST_F(MessageViewTest, MegabyteMessagesShowABoundedPrefix) {
    const std::string megabyte(1 << 20, 'w');
    std::string words;
    while (words.size() < (1u << 20)) {
        words += "word ";
    }
    words.resize(1 << 20);
    Add(megabyte.c_str(), 0);
    Add(words.c_str(), 1);
    Add((std::string(1 << 20, '\n')).c_str(), 0);
    view_->ShowThread(&thread_);
    const auto& bubbles = view_->GetBubbles();
    ASSERT_EQ(bubbles.size(), 3u);
    for (size_t i = 0; i < bubbles.size(); ++i) {
        size_t shown = 0;
        for (const wxString& line : bubbles[i]->lines) {
            shown += line.length();
        }
        EXPECT_LE(shown, 4001u) << i;
        EXPECT_LE(bubbles[i]->lines.size(), 4001u) << i;
        EXPECT_EQ(thread_.messages[i]->text.length(), 1u << 20) << "the record keeps it all";
    }
    ASSERT_FALSE(bubbles[0]->lines.empty());
    EXPECT_TRUE(bubbles[0]->lines.back().EndsWith(wxString::FromUTF8("\xE2\x80\xA6")));
    view_->Refresh();
    view_->Update();  // a paint of the bounded bubbles
}

TEST_F(MessageViewTest, ClearThreadDropsTheBubblesAndKeepsTheScrollSize) {
    for (int i = 0; i < 30; ++i) {
        Add("Message in a long thread", i % 2);
    }
    view_->ShowThread(&thread_);
    const int height = ScrollHeight();
    EXPECT_GT(height, 380);
    // The last bubble can be scrolled into view with room to spare.
    view_->Scroll(0, height);
    Pump(30);
    int x = 0;
    int y = 0;
    view_->GetViewStart(&x, &y);
    const MessageShow& last = *view_->GetBubbles().back();
    EXPECT_LE(last.bottomY + last.bottomImage->GetHeight() + 100,
              y + view_->GetClientSize().GetHeight());
    view_->ClearThread();
    EXPECT_TRUE(view_->GetBubbles().empty());
    EXPECT_EQ(ScrollHeight(), height);
}

}  // namespace
