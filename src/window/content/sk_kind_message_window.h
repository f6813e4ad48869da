// The conversation view of the kind screen: one message thread as a column of speech
// bubbles, received messages on the left and sent ones on the right, each headed by its
// date. The layout is made once per thread and painted from the bubble records.
#ifndef WINDOW_CONTENT_SK_KIND_MESSAGE_WINDOW_H
#define WINDOW_CONTENT_SK_KIND_MESSAGE_WINDOW_H

#include <memory>
#include <vector>

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/scrolwin.h>
#include <wx/string.h>

#include "util/tav_base.h"

class wxTextCtrl;

namespace harvest {
class Sms;
}

// The layout of one bubble.
class MessageShow : public TavBase {
  public:
    MessageShow() = default;

    int type = 0;        // the message's type: 0 received, any other value sent
    int textIndent = 0;  // x of the date and the lines inside the bubble
    wxString date;
    int topX = 0;
    int topY = 0;
    int centerX = 0;
    int centerY = 0;
    int centerHeight = 0;  // height of the band of centre pieces
    int textTop = 10;      // offset of the first line below centerY
    int lineHeight = 0;
    int lineSpacing = 6;  // extra space between lines
    wxArrayString lines;
    int bottomX = 0;
    int bottomY = 0;
    // The pieces for this bubble's side; they belong to the view.
    const wxBitmap* topImage = nullptr;
    const wxBitmap* centerImage = nullptr;
    const wxBitmap* bottomImage = nullptr;
};

class SkKindMessageWindow : public wxScrolledCanvas {
  public:
    SkKindMessageWindow();
    SkKindMessageWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize);
    ~SkKindMessageWindow() override;

    // Creates the view with its bubble pictures and its hidden line breaker.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    // Lays out the thread's messages, replacing what was shown, and repaints.
    void ShowThread(const harvest::Sms* thread);
    // Drops every bubble; the scroll size stays and nothing is painted until ShowThread.
    void ClearThread();

    // The bubbles of the thread shown, in message order.
    const std::vector<std::unique_ptr<MessageShow>>& GetBubbles() const { return bubbles_; }
    // The width to which message texts are broken: the line breaker's inner width.
    int GetLineWidth() const;
    // The height of the scrolled area as the last layout set it (the window reports at
    // least its own height as virtual size).
    int GetScrollHeight() const { return scroll_height_; }

  protected:
    void OnPaint(wxPaintEvent& event);

  private:
    void PaintBubble(wxDC& dc, const MessageShow& bubble);

    wxTextCtrl* line_breaker_ = nullptr;
    std::vector<std::unique_ptr<MessageShow>> bubbles_;
    int bubble_x_ = 0;
    int next_y_ = 0;
    int gap_ = 20;
    int scroll_height_ = 800;
    wxBitmap* incoming_bottom_ = nullptr;
    wxBitmap* incoming_center_ = nullptr;
    wxBitmap* incoming_top_ = nullptr;
    wxBitmap* outgoing_bottom_ = nullptr;
    wxBitmap* outgoing_center_ = nullptr;
    wxBitmap* outgoing_top_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS(SkKindMessageWindow);
};

#endif
