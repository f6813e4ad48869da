// The screens on a background picture.
#include "window/base/sk_picture_screen.h"

SkPictureScreen::SkPictureScreen() : background_(std::make_unique<wxBitmap>()) {}

SkPictureScreen::~SkPictureScreen() = default;

bool SkPictureScreen::CreateScreen(wxBitmap* background, wxWindow* parent, wxWindowID id,
                                   const wxPoint& pos, const wxSize& size,
                                   const wxValidator& validator) {
    background_.reset(background != nullptr ? background : new wxBitmap);
    wxSize made = size;
    if (made == wxDefaultSize) {
        made = background_->IsOk() ? background_->GetSize() : wxSize(1, 1);
    }
    if (!wxControl::Create(parent, id, pos, made, wxBORDER_NONE, validator, wxControlNameStr)) {
        return false;
    }
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    return true;
}

void SkPictureScreen::DrawPicture(wxDC& dc) const {
    if (background_->IsOk()) {
        dc.DrawBitmap(*background_, 0, 0, false);
    }
}
