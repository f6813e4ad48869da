// The transparent-looking static picture.
#include "window/base/msw/sk_static_bitmap.h"

#include <wx/dcclient.h>

#include "window/base/msw/sk_parent_crop.h"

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

wxBEGIN_EVENT_TABLE(SkStaticBitmap, SkStaticBitmapBase)
    EVT_ERASE_BACKGROUND(SkStaticBitmap::OnEraseBackground) EVT_PAINT(SkStaticBitmap::OnPaint)
        wxEND_EVENT_TABLE()

            SkStaticBitmap::SkStaticBitmap()
    : transparent_brush_(*wxBLACK, wxBRUSHSTYLE_TRANSPARENT) {
    SetBackgroundStyle(wxBG_STYLE_ERASE);
}

#ifdef __WXMSW__
WXHBRUSH SkStaticBitmap::DoMSWControlColor(WXHDC, wxColour, WXHWND) {
    return transparent_brush_.GetResourceHandle();
}
#endif

void SkStaticBitmap::OnEraseBackground(wxEraseEvent& event) {
    if (event.GetDC() != nullptr) {
        SkDrawParentCrop(this, bg_, &crop_rect_, &crop_, *event.GetDC());
    }
}

void SkStaticBitmap::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxBitmap bitmap = GetBitmap();
    if (bitmap.IsOk()) {
        dc.DrawBitmap(bitmap, 0, 0, true);
    }
}
