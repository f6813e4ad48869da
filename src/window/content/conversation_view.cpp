#include "window/content/conversation_view.h"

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
