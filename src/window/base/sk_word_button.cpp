// The skinned word button.
#include "window/base/sk_word_button.h"

#include <cstring>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "common/image_util.h"
#include "window/base/accessible_name.h"
#include "window/base/msw/sk_parent_crop.h"

wxIMPLEMENT_DYNAMIC_CLASS(SkWordButton, SkButtonBase);

void SkCopyIntoImage(wxImage& canvas, const wxImage& piece, int x, int y) {
    if (!canvas.HasAlpha()) {
        canvas.InitAlpha();
    }
    const bool pieceAlpha = piece.HasAlpha();
    const bool pieceMask = piece.HasMask();
    const unsigned char maskRed = pieceMask ? piece.GetMaskRed() : 0;
    const unsigned char maskGreen = pieceMask ? piece.GetMaskGreen() : 0;
    const unsigned char maskBlue = pieceMask ? piece.GetMaskBlue() : 0;
    for (int py = 0; py < piece.GetHeight(); ++py) {
        const int cy = y + py;
        if (cy < 0 || cy >= canvas.GetHeight()) {
            continue;
        }
        for (int px = 0; px < piece.GetWidth(); ++px) {
            const int cx = x + px;
            if (cx < 0 || cx >= canvas.GetWidth()) {
                continue;
            }
            const unsigned char red = piece.GetRed(px, py);
            const unsigned char green = piece.GetGreen(px, py);
            const unsigned char blue = piece.GetBlue(px, py);
            unsigned char alpha = 255;
            if (pieceAlpha) {
                alpha = piece.GetAlpha(px, py);
            } else if (pieceMask && red == maskRed && green == maskGreen && blue == maskBlue) {
                alpha = 0;
            }
            canvas.SetRGB(cx, cy, red, green, blue);
            canvas.SetAlpha(cx, cy, alpha);
        }
    }
}

namespace {

// A fully transparent image of the given size.
wxImage TransparentImage(int width, int height) {
    wxImage image(width, height, true);
    image.InitAlpha();
    memset(image.GetAlpha(), 0, static_cast<size_t>(width) * height);
    return image;
}

// The piece of a look at the rectangle, transparency kept. A rectangle that leaves the
// look keeps only its part inside.
wxBitmap CutPiece(const wxBitmap& look, int x, int y, int width, int height) {
    const wxRect rect = wxRect(x, y, width, height).Intersect(wxRect(look.GetSize()));
    if (rect.IsEmpty()) {
        return wxNullBitmap;
    }
    return wxBitmap(look.ConvertToImage().GetSubImage(rect));
}

}  // namespace

SkWordButton::SkWordButton() : background_mode_(kSkBackgroundColour), text_x_(0), text_y_(0) {}

bool SkWordButton::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos) {
    background_mode_ = kSkBackgroundColour;
    text_x_ = 0;
    text_y_ = 0;
    if (!wxControl::Create(parent, id, pos, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator,
                           wxControlNameStr)) {
        return false;
    }
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    return true;
}

wxBitmap SkWordButton::PrepareLook(const wxBitmap& look) {
    wxImage image = look.ConvertToImage();
    if (!image.HasAlpha() && image.HasMask()) {
        ImageUtil::MaskToAlpha(image);
        return wxBitmap(image);
    }
    return look;
}

void SkWordButton::SetBitmaps(const wxBitmap& normal, int leftWidth, int centerWidth,
                              const wxBitmap& current, const wxBitmap& pressed) {
    wxASSERT(normal.IsOk());
    if (!normal.IsOk()) {
        return;
    }
    auto cut = [leftWidth, centerWidth](const wxBitmap& source, wxBitmap* pieces) {
        const wxBitmap look = PrepareLook(source);
        const int width = look.GetWidth();
        const int height = look.GetHeight();
        pieces[0] = CutPiece(look, 0, 0, leftWidth, height);
        pieces[1] = CutPiece(look, leftWidth, 0, centerWidth, height);
        pieces[2] =
            CutPiece(look, leftWidth + centerWidth, 0, width - leftWidth - centerWidth, height);
    };
    cut(normal, normal_bitmap_);
    if (current.IsOk()) {
        cut(current, current_bitmap_);
    }
    if (pressed.IsOk()) {
        cut(pressed, pressed_bitmap_);
    }
}

void SkWordButton::SetBackground(const wxBitmap& bitmap, int mode) {
    background_mode_ = mode;
    background_[0] = bitmap;
    // A new source invalidates the cached crop.
    background_rect_ = wxRect();
    background_[1] = wxNullBitmap;
}

void SkWordButton::SetText(const wxString& text, const wxFont& font) {
    text_ = text;
    SetFont(font);
    // The label is drawn into the faces: a screen reader reads it from the ATK name.
    SetAccessibleName(this, text, AccessibleRole::kPushButton);
    wxASSERT(normal_bitmap_[0].IsOk());
    if (!normal_bitmap_[0].IsOk()) {
        return;
    }
    CalcTextX();
    CalcTextY();
    normal_bitmap_[3] = ComposeBitmap(normal_bitmap_[0], normal_bitmap_[1], normal_bitmap_[2]);
    SetSize(normal_bitmap_[3].GetSize());
    disabled_bitmap_ = wxBitmap(normal_bitmap_[3].ConvertToImage().ConvertToDisabled(100));
    if (current_bitmap_[0].IsOk()) {
        current_bitmap_[3] =
            ComposeBitmap(current_bitmap_[0], current_bitmap_[1], current_bitmap_[2]);
    }
    if (pressed_bitmap_[0].IsOk()) {
        pressed_bitmap_[3] =
            ComposeBitmap(pressed_bitmap_[0], pressed_bitmap_[1], pressed_bitmap_[2]);
    }
    Refresh(false);
}

void SkWordButton::SetOffsetY(int y) {
    text_y_ = y;
}

bool SkWordButton::SetBackgroundColour(const wxColour& colour) {
    background_mode_ = kSkBackgroundColour;
    return wxControl::SetBackgroundColour(colour);
}

void SkWordButton::OnPaint(wxPaintEvent&) {
    wxBufferedPaintDC dc(this);
    DrawBackground(dc);
    switch (state_) {
        case kSkButtonCurrent:
            DrawStateBitmap(dc, current_bitmap_[3], normal_bitmap_[3]);
            break;
        case kSkButtonPressed:
            DrawStateBitmap(dc, pressed_bitmap_[3], normal_bitmap_[3]);
            break;
        case kSkButtonDisabled:
            DrawStateBitmap(dc, disabled_bitmap_, normal_bitmap_[3]);
            break;
        default:
            DrawStateBitmap(dc, normal_bitmap_[3], normal_bitmap_[3]);
            break;
    }
    dc.SetTextForeground(GetForegroundColour());
    dc.SetFont(GetFont());
    dc.DrawText(text_, text_x_, text_y_);
}

void SkWordButton::DrawStateBitmap(wxDC& dc, const wxBitmap& bitmap, const wxBitmap& fallback) {
    if (bitmap.IsOk()) {
        dc.DrawBitmap(bitmap, 0, 0, true);
    } else if (fallback.IsOk()) {
        dc.DrawBitmap(fallback, 0, 0, true);
    }
}

void SkWordButton::DrawBackground(wxDC& dc) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    switch (background_mode_) {
        case kSkBackgroundCrop:
            SkDrawParentCrop(this, &background_[0], &background_rect_, &background_[1], dc, true);
            break;
        case kSkBackgroundStrip: {
            if (!background_[0].IsOk()) {
                return;
            }
            const wxSize size = GetSize();
            if (size.x <= 0 || size.y <= 0) {
                return;
            }
            wxBitmap strip(size.x, background_[0].GetHeight());
            {
                wxMemoryDC stripDc(strip);
                stripDc.SetPen(*wxTRANSPARENT_PEN);
                stripDc.SetBrush(wxBrush(background_[0]));
                stripDc.DrawRectangle(0, 0, size.x, background_[0].GetHeight());
            }
            const wxRect rect =
                wxRect(0, GetPosition().y, size.x, size.y).Intersect(wxRect(strip.GetSize()));
            background_[1] = rect.IsEmpty() ? wxNullBitmap : strip.GetSubBitmap(rect);
            if (background_[1].IsOk()) {
                dc.DrawBitmap(background_[1], 0, 0, true);
            }
            break;
        }
        case kSkBackgroundColour:
            dc.SetBrush(wxBrush(GetBackgroundColour()));
            dc.DrawRectangle(0, 0, GetSize().x, GetSize().y);
            break;
        default:
            break;
    }
}

void SkWordButton::DrawTextOnBitmap(wxBitmap& bitmap) {
    wxMemoryDC dc(bitmap);
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    dc.DrawText(text_, text_x_, text_y_);
}

wxBitmap SkWordButton::ComposeBitmap(const wxBitmap& left, const wxBitmap& center,
                                     const wxBitmap& right) {
    const int textWidth = GetTextExtent(text_).x;
    const int leftWidth = left.IsOk() ? left.GetWidth() : 0;
    const int rightWidth = right.IsOk() ? right.GetWidth() : 0;
    wxImage canvas = TransparentImage(leftWidth + textWidth + rightWidth, left.GetHeight());
    if (left.IsOk()) {
        SkCopyIntoImage(canvas, left.ConvertToImage(), 0, 0);
    }
    // An empty label leaves no centre: the caps meet.
    if (textWidth > 0 && center.IsOk()) {
        const wxImage piece = center.ConvertToImage();
        wxImage dest_center = TransparentImage(textWidth, piece.GetHeight());
        wxASSERT(dest_center.IsOk());
        for (int x = 0; x < textWidth; x += piece.GetWidth()) {
            SkCopyIntoImage(dest_center, piece, x, 0);
        }
        SkCopyIntoImage(canvas, dest_center, leftWidth, 0);
    }
    if (right.IsOk()) {
        SkCopyIntoImage(canvas, right.ConvertToImage(), leftWidth + textWidth, 0);
    }
    return wxBitmap(canvas);
}

void SkWordButton::CalcTextX() {
    text_x_ = normal_bitmap_[0].GetWidth();
}

void SkWordButton::CalcTextY() {}
