// The conversation view of the kind screen: the list of message threads on the left and,
// beside it, the messages of the thread selected as speech bubbles.
#ifndef WINDOW_CONTENT_CONVERSATION_VIEW_H
#define WINDOW_CONTENT_CONVERSATION_VIEW_H

#include <memory>

#include <wx/gdicmn.h>

#include "window/content/item_view.h"
#include "window/content/list_view.h"

class SkKindMessageWindow;
class wxGridEvent;
class wxWindow;

namespace harvest {

class ConversationView : public ItemView {
  public:
    // Width of the thread list beside the conversation.
    static constexpr int kThreadListWidth = 280;

    // The thread list and the conversation share `rect` of `parent`; both start hidden.
    ConversationView(wxWindow* parent, const wxRect& rect);

    void Show(bool show) override;
    void Fill(const KindRow& kind, const std::shared_ptr<RecordList>& records) override;
    void CheckAll(bool checked) override { threads_.CheckAll(checked); }
    void SetChecked(const std::vector<int32_t>& indices) override { threads_.SetChecked(indices); }
    void CollectChecked(std::vector<int32_t>* indices) const override {
        threads_.CollectChecked(indices);
    }
    void Relabel() override { threads_.Relabel(); }
    void Clear() override;
    PelGrid* GetGrid() const override { return threads_.GetGrid(); }
    ListView* GetListView() override { return &threads_; }

    SkKindMessageWindow* GetMessageView() const { return messages_; }

  private:
    void OnThreadSelected(wxGridEvent& event);

    ListView threads_;
    SkKindMessageWindow* messages_ = nullptr;
    std::shared_ptr<RecordList> records_;
    int shown_row_ = -1;
};

}  // namespace harvest

#endif
