// The picture button.
#include "window/base/sk_bitmap_button.h"

#include <wx/dcclient.h>

#include "common/image_util.h"
#include "window/base/sk_word_button.h"

wxIMPLEMENT_DYNAMIC_CLASS(SkBitmapButton, SkButtonBase);

SkBitmapButton::~SkBitmapButton() {
    delete normal_;
    delete pressed_;
    delete current_;
}

bool SkBitmapButton::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                            long style, const wxValidator& validator) {
    normal_ = pressed_ = current_ = nullptr;
    if (!wxControl::Create(parent, id, pos, size, style, validator, wxControlNameStr)) {
        return false;
    }
    has_background_ = false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    return true;
}

SkBitmapButton* SkBitmapButton::SetNormalBitmap(wxBitmap* bitmap) {
    delete normal_;
    normal_ = bitmap;
    return this;
}

SkBitmapButton* SkBitmapButton::SetPressedBitmap(wxBitmap* bitmap) {
    delete pressed_;
    pressed_ = bitmap;
    return this;
}

SkBitmapButton* SkBitmapButton::SetCurrentBitmap(wxBitmap* bitmap) {
    delete current_;
    current_ = bitmap;
    return this;
}

SkBitmapButton* SkBitmapButton::SetBackgroundBitmap(const wxBitmap& bitmap) {
    background_ = bitmap;
    has_background_ = true;
    return this;
}

bool SkBitmapButton::SetBackgroundColour(const wxColour& colour) {
    has_background_ = false;
    return wxControl::SetBackgroundColour(colour);
}

void SkBitmapButton::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxSize size = GetSize();
    if (has_background_ && background_.IsOk()) {
        dc.DrawBitmap(background_, 0, 0, true);
    } else {
        dc.SetBrush(wxBrush(GetBackgroundColour()));
        dc.SetPen(wxPen(GetBackgroundColour(), 1));
        dc.DrawRectangle(0, 0, size.x, size.y);
    }
    const wxBitmap* face = normal_;
    switch (state_) {
        case kSkButtonCurrent:
            if (current_ == nullptr) {
                // No hover picture: the background with a thin red frame marks the hover.
                dc.SetPen(wxPen(*wxRED, 1));
                dc.SetBrush(*wxTRANSPARENT_BRUSH);
                dc.DrawRectangle(0, 0, size.x, size.y);
                return;
            }
            face = current_;
            break;
        case kSkButtonPressed:
            face = pressed_ != nullptr ? pressed_ : normal_;
            break;
        default:
            break;
    }
    if (face != nullptr && face->IsOk()) {
        dc.DrawBitmap(*face, 0, 0, true);
    }
}

SkBitmapButton* NewPictureButton(wxWindow* parent, wxWindowID id, int right, int top,
                                 wxBitmap* normal, wxBitmap* pressed, wxBitmap* current,
                                 const wxBitmap* background) {
    const wxSize size = normal != nullptr ? normal->GetSize() : wxSize(1, 1);
    const wxPoint pos(right - size.GetWidth(), top);
    SkBitmapButton* button = new SkBitmapButton;
    button->Create(parent, id, pos, size, wxBORDER_NONE, wxDefaultValidator);
    button->SetNormalBitmap(normal)->SetPressedBitmap(pressed)->SetCurrentBitmap(current);
    if (background != nullptr && background->IsOk()) {
        button->SetBackgroundBitmap(
            ImageUtil::CropBitmap(*background, pos.x, pos.y, size.GetWidth(), size.GetHeight()));
    }
    return button;
}
