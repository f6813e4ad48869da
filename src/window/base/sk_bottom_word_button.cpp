// The icon button with its label below.
#include "window/base/sk_bottom_word_button.h"

#include <algorithm>
#include <cstring>

#include <wx/image.h>

wxIMPLEMENT_DYNAMIC_CLASS(SkBottomWordButton, SkWordButton);

SkBottomWordButton::SkBottomWordButton() : icon_gap_(0) {}

void SkBottomWordButton::SetBitmaps(const wxBitmap& normal, int, int, const wxBitmap& current,
                                    const wxBitmap& pressed) {
    wxASSERT(normal.IsOk());
    if (!normal.IsOk()) {
        return;
    }
    normal_bitmap_[0] = normal;
    if (current.IsOk()) {
        current_bitmap_[0] = current;
    }
    if (pressed.IsOk()) {
        pressed_bitmap_[0] = pressed;
    }
}

void SkBottomWordButton::SetIconGap(int gap) {
    icon_gap_ = gap;
}

wxBitmap SkBottomWordButton::ComposeBitmap(const wxBitmap& icon, const wxBitmap&, const wxBitmap&) {
    const wxSize text = GetTextExtent(text_);
    const int width = std::max(icon.GetWidth(), text.x);
    const int height = text_y_ + text.y + 4;
    wxImage canvas(std::max(width, 1), std::max(height, 1), true);
    canvas.InitAlpha();
    memset(canvas.GetAlpha(), 0, static_cast<size_t>(canvas.GetWidth()) * canvas.GetHeight());
    SkCopyIntoImage(canvas, icon.ConvertToImage(), (width - icon.GetWidth()) / 2, 0);
    return wxBitmap(canvas);
}

void SkBottomWordButton::CalcTextX() {
    const int textWidth = GetTextExtent(text_).x;
    const int iconWidth = normal_bitmap_[0].GetWidth();
    text_x_ = iconWidth > textWidth ? (iconWidth - textWidth) / 2 : 0;
}

void SkBottomWordButton::CalcTextY() {
    text_y_ = normal_bitmap_[0].GetHeight() + icon_gap_;
}
