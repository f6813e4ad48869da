// A static picture that paints, behind itself, the piece of its parent's background
// picture that it covers, so that transparent parts of the picture show the parent.
#ifndef WINDOW_BASE_MSW_SK_STATIC_BITMAP_H
#define WINDOW_BASE_MSW_SK_STATIC_BITMAP_H

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/statbmp.h>

// Holds the parent's background. The picture is drawn by the control itself, so no
// platform paints a background fill under it.
class SkStaticBitmapBase : public wxStaticBitmapBase {
  public:
    SkStaticBitmapBase() : bg_(nullptr) {}

    bool Create(wxWindow* parent, wxWindowID id, const wxBitmapBundle& bitmap,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = 0, const wxString& name = wxStaticBitmapNameStr);

    void SetBitmap(const wxBitmapBundle& bitmap) override;
    // The parent's background as the parent draws it at its (0, 0); not owned, it must
    // live as long as the control.
    void SetBackgroundBitmap(const wxBitmap* bitmap) { bg_ = bitmap; }
    bool HasTransparentBackground() override { return true; }

  protected:
    const wxBitmap* bg_;
};

class SkStaticBitmap : public SkStaticBitmapBase {
  public:
    SkStaticBitmap();

#ifdef __WXMSW__
    WXHBRUSH DoMSWControlColor(WXHDC pDC, wxColour colBg, WXHWND hWnd) override;
#endif

  protected:
    void OnEraseBackground(wxEraseEvent& event);
    void OnPaint(wxPaintEvent& event);

    wxBrush transparent_brush_;
    wxRect crop_rect_;
    wxBitmap crop_;

  private:
    wxDECLARE_EVENT_TABLE();
};

#endif
