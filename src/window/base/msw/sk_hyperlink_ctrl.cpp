// The transparent-looking web link.
#include "window/base/msw/sk_hyperlink_ctrl.h"

#include "window/base/msw/sk_parent_crop.h"

wxBEGIN_EVENT_TABLE(SkHyperLinkCtrl, SkHyperLinkCtrlBase)
    EVT_ERASE_BACKGROUND(SkHyperLinkCtrl::OnEraseBackground) wxEND_EVENT_TABLE()

        SkHyperLinkCtrl::SkHyperLinkCtrl()
    : transparent_brush_(*wxBLACK, wxBRUSHSTYLE_TRANSPARENT) {
    SetBackgroundStyle(wxBG_STYLE_ERASE);
}

#ifdef __WXMSW__
WXHBRUSH SkHyperLinkCtrl::DoMSWControlColor(WXHDC pDC, wxColour, WXHWND) {
    ::SetTextColor(static_cast<HDC>(pDC), GetForegroundColour().GetPixel());
    return transparent_brush_.GetResourceHandle();
}
#endif

void SkHyperLinkCtrl::OnEraseBackground(wxEraseEvent& event) {
    if (event.GetDC() != nullptr) {
        SkDrawParentCrop(this, bg_, &crop_rect_, &crop_, *event.GetDC());
    }
}
