// The conversation view.
#include "common/string_util.h"
#include "window/content/sk_kind_message_window.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "common/image_util.h"
#include "domain/kind_obj.h"
#include "window/content/line_breaker.h"

namespace {

// Where a bubble of each side starts, and where its date and lines start inside it.
constexpr int kReceivedX = 2;
constexpr int kReceivedIndent = 22;
constexpr int kSentX = 120;
constexpr int kSentIndent = 10;
// The virtual width, the room left below the last bubble.
constexpr int kVirtualWidth = 400;
constexpr int kRoomBelow = 100;
// The hidden text box whose width the texts are broken to.
const wxPoint kLineBreakerPos(180, 10);
const wxSize kLineBreakerSize(180, 70);

// A piece of the theme archive; an invalid bitmap (never null) when it cannot be read, so
// that the assertion names the missing piece.
wxBitmap* LoadPiece(const char* entry) {
    wxBitmap* bitmap = ImageUtil::LoadSkinBitmap(entry, wxBITMAP_TYPE_PNG);
    return bitmap != nullptr ? bitmap : new wxBitmap;
}

// A text as one line, for measuring the height of one of its lines.
wxString OneLine(const wxString& text) {
    wxString line(text);
    line.Replace("\r", " ");
    line.Replace("\n", " ");
    return line;
}

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(SkKindMessageWindow, wxWindow);

SkKindMessageWindow::SkKindMessageWindow() = default;

SkKindMessageWindow::SkKindMessageWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                         const wxSize& size) {
    Create(parent, id, pos, size);
}

SkKindMessageWindow::~SkKindMessageWindow() {
    bubbles_.clear();
    SafeDelete(incoming_bottom_);
    SafeDelete(incoming_center_);
    SafeDelete(incoming_top_);
    SafeDelete(outgoing_bottom_);
    SafeDelete(outgoing_center_);
    SafeDelete(outgoing_top_);
}

bool SkKindMessageWindow::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size) {
    if (!wxScrolledCanvas::Create(parent, id, pos, size, wxHSCROLL | wxVSCROLL, wxPanelNameStr)) {
        return false;
    }
    Bind(wxEVT_PAINT, &SkKindMessageWindow::OnPaint, this);
    SetScrollRate(1, 1);
    scroll_height_ = 800;
    SetVirtualSize(kVirtualWidth, scroll_height_);
    SetBackgroundColour(*wxWHITE);
    ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);

    incoming_bottom_ = LoadPiece("image/content/message/incoming_bottom.png");
    incoming_center_ = LoadPiece("image/content/message/incoming_center.png");
    incoming_top_ = LoadPiece("image/content/message/incoming_top.png");
    outgoing_bottom_ = LoadPiece("image/content/message/outgoing_bottom.png");
    outgoing_center_ = LoadPiece("image/content/message/outgoing_center.png");
    outgoing_top_ = LoadPiece("image/content/message/outgoing_top.png");
    wxASSERT(incoming_bottom_->IsOk());
    wxASSERT(incoming_center_->IsOk());
    wxASSERT(incoming_top_->IsOk());
    wxASSERT(outgoing_bottom_->IsOk());
    wxASSERT(outgoing_center_->IsOk());
    wxASSERT(outgoing_top_->IsOk());

    gap_ = 20;
    next_y_ = gap_;
    line_breaker_ = new wxTextCtrl(this, wxID_ANY, "..", kLineBreakerPos, kLineBreakerSize,
                                   wxTE_MULTILINE, wxDefaultValidator);
    line_breaker_->Hide();
    return true;
}

int SkKindMessageWindow::GetLineWidth() const {
    if (line_breaker_ == nullptr) {
        return 0;
    }
    // Some ports count the frame in the client size, some do not.
    const int outer = line_breaker_->GetSize().GetWidth() - line_breaker_->GetWindowBorderSize().x;
    const int inner = std::min(line_breaker_->GetClientSize().GetWidth(), outer);
    return inner - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, line_breaker_);
}

void SkKindMessageWindow::ShowThread(const harvest::Sms* thread) {
    bubbles_.clear();
    next_y_ = gap_;
    int contentHeight = 0;
    const int lineWidth = GetLineWidth();
    const TextWidthFunction textWidth = [this](const wxString& line) {
        return GetTextExtent(line).GetWidth();
    };
    const harvest::Sms* guarded = thread != nullptr ? GuardedAccess(thread) : nullptr;
    if (guarded != nullptr) {
        for (const std::unique_ptr<harvest::Message>& message : guarded->messages) {
            // A bubble measures and draws a bounded prefix of its text.
            const wxString shown = StringUtil::ShownText(message->text);
            const wxArrayString lines = BreakIntoLines(shown, lineWidth, textWidth);
            auto bubble = std::make_unique<MessageShow>();
            bubble->type = message->type != 0 ? 1 : 0;
            if (bubble->type == 0) {
                bubble_x_ = kReceivedX;
                bubble->textIndent = kReceivedIndent;
                bubble->topImage = incoming_top_;
                bubble->centerImage = incoming_center_;
                bubble->bottomImage = incoming_bottom_;
            } else {
                bubble_x_ = kSentX;
                bubble->textIndent = kSentIndent;
                bubble->topImage = outgoing_top_;
                bubble->centerImage = outgoing_center_;
                bubble->bottomImage = outgoing_bottom_;
            }
            bubble->date = message->date;
            bubble->topX = bubble_x_;
            bubble->topY = next_y_;
            bubble->centerX = bubble_x_;
            bubble->centerY = bubble->topY + bubble->topImage->GetHeight();
            bubble->lineSpacing = 6;
            bubble->textTop = 10;
            // One line's height: an empty text measures nothing, its line is still a line.
            const int measured = GetTextExtent(OneLine(shown)).GetHeight();
            bubble->lineHeight = measured > 0 ? measured : GetCharHeight();
            bubble->lines = lines;
            bubble->centerHeight = bubble->textTop + static_cast<int>(lines.size()) *
                                                         (bubble->lineHeight + bubble->lineSpacing);
            bubble->bottomX = bubble_x_;
            bubble->bottomY = bubble->centerY + bubble->centerHeight;
            next_y_ = bubble->bottomY + bubble->bottomImage->GetHeight() + gap_;
            contentHeight += bubble->bottomY + bubble->bottomImage->GetHeight() - bubble->topY;
            bubbles_.push_back(std::move(bubble));
        }
    }
    const int bubbleCount = static_cast<int>(bubbles_.size());
    scroll_height_ = contentHeight + gap_ * (bubbleCount + 1) + kRoomBelow;
    SetVirtualSize(kVirtualWidth, scroll_height_);
    Scroll(0, 0);
    Refresh();
}

void SkKindMessageWindow::ClearThread() {
    bubbles_.clear();
    next_y_ = gap_;
    Refresh();
}

void SkKindMessageWindow::OnPaint(wxPaintEvent& /*event*/) {
    wxPaintDC dc(this);
    DoPrepareDC(dc);
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    // Only the bubbles that reach into the visible part are drawn.
    int viewX = 0;
    int viewY = 0;
    CalcUnscrolledPosition(0, 0, &viewX, &viewY);
    const int viewBottom = viewY + GetClientSize().GetHeight();
    for (const std::unique_ptr<MessageShow>& bubble : bubbles_) {
        const int bottom = bubble->bottomY + bubble->bottomImage->GetHeight();
        if (bottom < viewY || bubble->topY > viewBottom) {
            continue;
        }
        PaintBubble(dc, *bubble);
    }
}

void SkKindMessageWindow::PaintBubble(wxDC& dc, const MessageShow& bubble) {
    dc.DrawBitmap(*bubble.topImage, bubble.topX, bubble.topY, true);
    dc.DrawText(bubble.date, bubble.topX + bubble.textIndent, bubble.topY + 2);

    const wxBitmap& center = *bubble.centerImage;
    const int pieceHeight = center.GetHeight();
    if (pieceHeight > 0) {
        const int whole = bubble.centerHeight / pieceHeight;
        const int rest = bubble.centerHeight % pieceHeight;
        int y = bubble.centerY;
        for (int i = 0; i < whole; ++i, y += pieceHeight) {
            dc.DrawBitmap(center, bubble.centerX, y, true);
        }
        if (rest > 0) {
            // The top rows of one more piece close the band without overlap.
            dc.SetClippingRegion(bubble.centerX, y, center.GetWidth(), rest);
            dc.DrawBitmap(center, bubble.centerX, y, true);
            dc.DestroyClippingRegion();
        }
    }

    int lineY = bubble.centerY + bubble.textTop;
    for (const wxString& line : bubble.lines) {
        dc.DrawText(line, bubble.centerX + bubble.textIndent, lineY);
        lineY += bubble.lineHeight + bubble.lineSpacing;
    }

    dc.DrawBitmap(*bubble.bottomImage, bubble.bottomX, bubble.bottomY, true);
}
