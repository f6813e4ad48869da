// The conversation of the message kind scrolls by lines of its text, three a wheel notch, and
// by pages with Page Down, Page Up, Space and Shift+Space: real wheel clicks (xdotool) and
// keys (the X test extension) on a real window.
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "common/paths.h"
#include "common/skin.h"
#include "domain/kind_obj.h"
#include "domain/kind_table.h"
#include "gui_test_util.h"
#include "screen_test_util.h"
#include "window/base/pel_grid.h"
#include "window/content/conversation_view.h"
#include "window/content/sk_kind_message_window.h"

using screen_test::ClickAt;
using screen_test::ClickCell;
using screen_test::Pump;
using screen_test::PumpUntil;

namespace {

class ConversationScrollTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LoadSkin(GetSkinFilePath()); }

    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "conversation", wxPoint(0, 0), wxSize(760, 420));
        view_ = std::make_unique<harvest::ConversationView>(frame_, wxRect(0, 0, 740, 380));
        auto threads = std::make_shared<harvest::RecordList>();
        harvest::Sms* thread = threads->AppendNew<harvest::Sms>();
        thread->phone = "+41555501234";
        for (int i = 0; i < 80; ++i) {
            auto message = std::make_unique<harvest::Message>();
            message->text = wxString::Format("Message number %d of a long evening", i + 1);
            message->type = static_cast<uint64_t>(i % 2);
            message->date = "2013-05-12 10:00:00";
            thread->messages.push_back(std::move(message));
        }
        records_ = threads;
        view_->Fill(*harvest::FindKind(kKindMessages), records_);
        view_->Show(true);
        frame_->Show();
        Pump(100);
        ClickCell(view_->GetGrid(), 0, 1);
        ASSERT_FALSE(view_->GetMessageView()->GetBubbles().empty());
        // The focus goes to the conversation with a click into it.
        ClickAt(view_->GetMessageView(), wxPoint(20, 20));
    }

    void TearDown() override {
        view_.reset();
        frame_->Destroy();
        Pump(20);
    }

    int Top() const {
        int x = 0;
        int y = 0;
        view_->GetMessageView()->GetViewStart(&x, &y);
        int unitX = 1;
        int unitY = 1;
        view_->GetMessageView()->GetScrollPixelsPerUnit(&unitX, &unitY);
        return y * unitY;
    }

    // Real wheel clicks over the conversation: X buttons 4 (up) and 5 (down).
    void Wheel(int button, int notches) {
        const wxPoint centre =
            view_->GetMessageView()->GetScreenRect().GetPosition() + wxPoint(150, 150);
        wxUIActionSimulator input;
        input.MouseMove(centre);
        Pump(40);
        const std::string command = "xdotool click --repeat " + std::to_string(notches) +
                                    " --delay 30 " + std::to_string(button);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        Pump(150);
    }

    wxFrame* frame_ = nullptr;
    std::unique_ptr<harvest::ConversationView> view_;
    std::shared_ptr<harvest::RecordList> records_;
};

TEST_F(ConversationScrollTest, AWheelNotchScrollsThreeLines) {
    const int line = view_->GetLineHeight();
    ASSERT_GT(line, 8);
    ASSERT_EQ(Top(), 0);
    Wheel(5, 1);
    EXPECT_EQ(Top(), 3 * line) << "one notch down";
    Wheel(5, 2);
    EXPECT_EQ(Top(), 9 * line) << "two more";
    Wheel(4, 1);
    EXPECT_EQ(Top(), 6 * line) << "one notch up";
    Wheel(4, 5);
    EXPECT_EQ(Top(), 0) << "never above the first message";
}

TEST_F(ConversationScrollTest, PageKeysAndSpaceScrollByPages) {
    SkKindMessageWindow* messages = view_->GetMessageView();
    const int page = messages->GetClientSize().GetHeight() - view_->GetLineHeight();
    const int most = messages->GetVirtualSize().GetHeight() - messages->GetClientSize().GetHeight();
    ASSERT_GT(most, 3 * page) << "the thread is a few pages long";
    wxUIActionSimulator input;
    const struct {
        int key;
        int modifiers;
        int top;
        const char* what;
    } steps[] = {{WXK_PAGEDOWN, wxMOD_NONE, page, "Page Down"},
                 {' ', wxMOD_NONE, 2 * page, "Space"},
                 {WXK_PAGEUP, wxMOD_NONE, page, "Page Up"},
                 {' ', wxMOD_SHIFT, 0, "Shift+Space"},
                 {WXK_PAGEUP, wxMOD_NONE, 0, "Page Up at the top"}};
    for (const auto& step : steps) {
        input.Char(step.key, step.modifiers);
        Pump(80);
        EXPECT_EQ(Top(), step.top) << step.what;
    }
    for (int i = 0; i < 50; ++i) {
        input.Char(WXK_PAGEDOWN);
    }
    Pump(200);
    EXPECT_EQ(Top(), most) << "never below the last message";
}

}  // namespace
