// The conversation view of the kind screen: the list of message threads on the left and,
// beside it, the messages of the thread selected as speech bubbles. The conversation scrolls
// by lines of its text (three a wheel notch) and by pages (Page Up, Page Down, Space and
// Shift+Space once it has the focus, which a click gives it).
#ifndef WINDOW_CONTENT_CONVERSATION_VIEW_H
#define WINDOW_CONTENT_CONVERSATION_VIEW_H

#include <memory>

#include <wx/gdicmn.h>

#include "window/content/item_view.h"
#include "window/content/list_view.h"

class SkKindMessageWindow;
class wxGridEvent;
class wxKeyEvent;
class wxMouseEvent;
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
    // Lines a wheel notch scrolls.
    static constexpr int kLinesPerNotch = 3;
    // The height of a line of the conversation's text, in pixels.
    int GetLineHeight() const;
    // Scrolls the conversation by `pixels` (down when positive), within its height.
    void ScrollBy(int pixels);

  private:
    void OnThreadSelected(wxGridEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);

    ListView threads_;
    SkKindMessageWindow* messages_ = nullptr;
    std::shared_ptr<RecordList> records_;
    int shown_row_ = -1;
    int wheel_rest_ = 0;  // rotation of a smooth wheel not yet worth a line
};

}  // namespace harvest

#endif
