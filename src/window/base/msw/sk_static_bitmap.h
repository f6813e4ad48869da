// A static picture that paints, behind itself, the piece of its parent's background
// picture that it covers, so that transparent parts of the picture show the parent.
#ifndef WINDOW_BASE_MSW_SK_STATIC_BITMAP_H
#define WINDOW_BASE_MSW_SK_STATIC_BITMAP_H

#include <wx/statbmp.h>

#include "window/base/msw/sk_transparent_control.h"

// A static picture that the control draws itself, so no platform paints a background
// fill under it.
class SkStaticBitmapBase : public wxStaticBitmapBase {
  public:
    bool Create(wxWindow* parent, wxWindowID id, const wxBitmapBundle& bitmap,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = 0, const wxString& name = wxStaticBitmapNameStr);

    void SetBitmap(const wxBitmapBundle& bitmap) override;
};

class SkStaticBitmap : public SkTransparentControl<SkStaticBitmapBase> {
  public:
    SkStaticBitmap();

  protected:
    void OnPaint(wxPaintEvent& event);
};

#endif
