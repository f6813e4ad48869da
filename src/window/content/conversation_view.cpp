#include "window/content/conversation_view.h"

#include <algorithm>

#include <wx/event.h>

#include "window/base/pel_grid.h"
#include "window/content/sk_kind_message_window.h"

namespace harvest {

ConversationView::ConversationView(wxWindow* parent, const wxRect& rect)
    : threads_(parent, wxRect(rect.GetPosition(), wxSize(kThreadListWidth, rect.GetHeight()))) {
    messages_ = new SkKindMessageWindow(
        parent, wxID_ANY, wxPoint(rect.GetX() + kThreadListWidth, rect.GetY()),
        wxSize(rect.GetWidth() - kThreadListWidth, rect.GetHeight()));
    messages_->Hide();
    threads_.GetGrid()->Bind(wxEVT_GRID_SELECT_CELL, &ConversationView::OnThreadSelected, this);
    // Handled here, not by the scrolled window, whose unit is one pixel: a notch would move
    // the text by three pixels.
    messages_->Bind(wxEVT_MOUSEWHEEL, &ConversationView::OnWheel, this);
    messages_->Bind(wxEVT_KEY_DOWN, &ConversationView::OnKey, this);
    messages_->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        messages_->SetFocus();
        event.Skip();
    });
}

int ConversationView::GetLineHeight() const {
    return std::max(messages_->GetCharHeight(), 1);
}

void ConversationView::ScrollBy(int pixels) {
    int x = 0;
    int y = 0;
    messages_->GetViewStart(&x, &y);
    int unitX = 1;
    int unitY = 1;
    messages_->GetScrollPixelsPerUnit(&unitX, &unitY);
    unitY = std::max(unitY, 1);
    const int most = std::max(
        0,
        (messages_->GetVirtualSize().GetHeight() - messages_->GetClientSize().GetHeight()) / unitY);
    const int target = std::clamp(y + pixels / unitY, 0, most);
    if (target != y) {
        messages_->Scroll(x, target);
    }
}

void ConversationView::OnWheel(wxMouseEvent& event) {
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelDelta() <= 0) {
        event.Skip();
        return;
    }
    // A notch is one delta; smooth wheels send parts of one, kept until they make a line.
    wheel_rest_ += event.GetWheelRotation() * kLinesPerNotch;
    const int lines = wheel_rest_ / event.GetWheelDelta();
    wheel_rest_ -= lines * event.GetWheelDelta();
    if (lines != 0) {
        ScrollBy(-lines * GetLineHeight());
    }
}

void ConversationView::OnKey(wxKeyEvent& event) {
    // A page keeps one line of the page before in sight.
    const int page = std::max(messages_->GetClientSize().GetHeight() - GetLineHeight(), 1);
    switch (event.GetKeyCode()) {
        case WXK_PAGEDOWN:
        case WXK_NUMPAD_PAGEDOWN:
            ScrollBy(page);
            return;
        case WXK_PAGEUP:
        case WXK_NUMPAD_PAGEUP:
            ScrollBy(-page);
            return;
        case WXK_SPACE:
            ScrollBy(event.ShiftDown() ? -page : page);
            return;
        case WXK_DOWN:
            ScrollBy(GetLineHeight());
            return;
        case WXK_UP:
            ScrollBy(-GetLineHeight());
            return;
        case WXK_HOME:
            ScrollBy(-messages_->GetVirtualSize().GetHeight());
            return;
        case WXK_END:
            ScrollBy(messages_->GetVirtualSize().GetHeight());
            return;
        default:
            event.Skip();
    }
}

void ConversationView::Show(bool show) {
    threads_.Show(show);
    messages_->Show(show);
}

void ConversationView::Fill(const KindRow& kind, const std::shared_ptr<RecordList>& records) {
    records_ = records;
    shown_row_ = -1;
    threads_.Fill(kind, records);
}

void ConversationView::Clear() {
    threads_.Clear();
    wheel_rest_ = 0;
    records_.reset();
    shown_row_ = -1;
    messages_->ClearThread();
}

void ConversationView::OnThreadSelected(wxGridEvent& event) {
    // Rows may be sorted or filtered: the row's record is the thread.
    const int row = threads_.RecordOfRow(event.GetRow());
    if (row != shown_row_ && records_ && row >= 0) {
        if (const Sms* thread = records_->Get<Sms>(static_cast<size_t>(row))) {
            shown_row_ = row;
            messages_->ShowThread(thread);
        }
    }
    event.Skip();
}

}  // namespace harvest
