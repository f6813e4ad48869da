// The transparent-looking static picture.
#include "window/base/msw/sk_static_bitmap.h"

#include <wx/dcclient.h>

bool SkStaticBitmapBase::Create(wxWindow* parent, wxWindowID id, const wxBitmapBundle& bitmap,
                                const wxPoint& pos, const wxSize& size, long style,
                                const wxString& name) {
    m_bitmapBundle = bitmap;
    if (!wxControl::Create(parent, id, pos, size, style, wxDefaultValidator, name)) {
        return false;
    }
    if (size == wxDefaultSize) {
        SetInitialSize(GetBestSize());
    }
    return true;
}

void SkStaticBitmapBase::SetBitmap(const wxBitmapBundle& bitmap) {
    m_bitmapBundle = bitmap;
    InvalidateBestSize();
    SetSize(GetBestSize());
    Refresh();
}

SkStaticBitmap::SkStaticBitmap() {
    Bind(wxEVT_PAINT, &SkStaticBitmap::OnPaint, this);
}

void SkStaticBitmap::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxBitmap bitmap = GetBitmap();
    if (bitmap.IsOk()) {
        dc.DrawBitmap(bitmap, 0, 0, true);
    }
}
