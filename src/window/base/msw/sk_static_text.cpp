// The transparent-looking static text.
#include "window/base/msw/sk_static_text.h"

#include <wx/dcclient.h>

#include "window/base/msw/sk_parent_crop.h"

wxBEGIN_EVENT_TABLE(SkStaticText, SkStaticTextBase)
    EVT_ERASE_BACKGROUND(SkStaticText::OnEraseBackground) EVT_PAINT(SkStaticText::OnPaint)
        wxEND_EVENT_TABLE()

            SkStaticText::SkStaticText()
    : transparent_brush_(*wxBLACK, wxBRUSHSTYLE_TRANSPARENT) {
    SetBackgroundStyle(wxBG_STYLE_ERASE);
    // Set before the window exists; creation applies it.
    m_foregroundColour = *wxWHITE;
    m_inheritFgCol = true;
}

#ifdef __WXMSW__
WXHBRUSH SkStaticText::DoMSWControlColor(WXHDC pDC, wxColour, WXHWND) {
    ::SetTextColor(static_cast<HDC>(pDC), GetForegroundColour().GetPixel());
    return transparent_brush_.GetResourceHandle();
}
#endif

void SkStaticText::OnEraseBackground(wxEraseEvent& event) {
    if (event.GetDC() != nullptr) {
        SkDrawParentCrop(this, bg_, &crop_rect_, &crop_, *event.GetDC());
    }
}

void SkStaticText::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawLabel(GetLabelText(), GetClientRect(), GetAlignment() | wxALIGN_CENTRE_VERTICAL);
}
