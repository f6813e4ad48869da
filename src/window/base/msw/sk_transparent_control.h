// What the three transparent-looking static controls share: behind their own drawing they
// paint the piece of their parent's background picture that they cover, so that they look
// transparent on a painted window. A template over the wx control each one draws with.
#ifndef WINDOW_BASE_MSW_SK_TRANSPARENT_CONTROL_H
#define WINDOW_BASE_MSW_SK_TRANSPARENT_CONTROL_H

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/event.h>

#include "window/base/msw/sk_parent_crop.h"

template <class Control>
class SkTransparentControl : public Control {
  public:
    SkTransparentControl() : transparent_brush_(*wxBLACK, wxBRUSHSTYLE_TRANSPARENT) {
        this->SetBackgroundStyle(wxBG_STYLE_ERASE);
        this->Bind(wxEVT_ERASE_BACKGROUND, &SkTransparentControl::OnEraseBackground, this);
    }

    // The parent's background as the parent draws it at its (0, 0); not owned, it must
    // live as long as the control.
    void SetBackgroundBitmap(const wxBitmap* bitmap) { bg_ = bitmap; }
    bool HasTransparentBackground() override { return true; }

#ifdef __WXMSW__
    WXHBRUSH DoMSWControlColor(WXHDC pDC, wxColour, WXHWND) override {
        ::SetTextColor(static_cast<HDC>(pDC), this->GetForegroundColour().GetPixel());
        return transparent_brush_.GetResourceHandle();
    }
#endif

  protected:
    void OnEraseBackground(wxEraseEvent& event) {
        if (event.GetDC() != nullptr) {
            SkDrawParentCrop(this, bg_, &crop_rect_, &crop_, *event.GetDC());
        }
    }

    const wxBitmap* bg_ = nullptr;
    wxBrush transparent_brush_;
    wxRect crop_rect_;
    wxBitmap crop_;
};

#endif
