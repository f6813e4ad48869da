// PLACEHOLDER screens of the main frame's content area.
#include "window/frame/content_placeholder.h"

#include <wx/dcclient.h>

wxBEGIN_EVENT_TABLE(ContentPlaceholder, wxControl) EVT_PAINT(ContentPlaceholder::OnPaint)
    wxEND_EVENT_TABLE()

        ContentPlaceholder::ContentPlaceholder()
    : background_(nullptr) {}

ContentPlaceholder::~ContentPlaceholder() {
    delete background_;
}

bool ContentPlaceholder::Create(wxBitmap* background, wxWindow* parent, wxWindowID id,
                                const wxPoint& pos, const wxSize& size, long,
                                const wxValidator& validator) {
    background_ = background;
    // Like the screens, it draws its own flat look and ignores the sunken border.
    if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE, validator, wxControlNameStr)) {
        return false;
    }
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    return true;
}

void ContentPlaceholder::UpdateLanguage() {
    Refresh();
}

void ContentPlaceholder::Update(OrbSubject*, intptr_t) {
    Show();
}

void ContentPlaceholder::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (background_ != nullptr && background_->IsOk()) {
        dc.DrawBitmap(*background_, 0, 0, false);
    }
}
