// The transparent-looking static text.
#include "window/base/msw/sk_static_text.h"

#include <wx/dcclient.h>

SkStaticText::SkStaticText() {
    // Set before the window exists; creation applies it.
    m_foregroundColour = *wxWHITE;
    m_inheritFgCol = true;
    Bind(wxEVT_PAINT, &SkStaticText::OnPaint, this);
}

void SkStaticText::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawLabel(GetLabelText(), GetClientRect(), GetAlignment() | wxALIGN_CENTRE_VERTICAL);
}
