// A static text that paints, behind its label, the piece of its parent's background
// picture that it covers, so that it looks transparent on a painted window.
#ifndef WINDOW_BASE_MSW_SK_STATIC_TEXT_H
#define WINDOW_BASE_MSW_SK_STATIC_TEXT_H

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/generic/stattextg.h>

// Holds the parent's background. The label is drawn by the control itself (the generic
// static text), so no platform paints a background fill under it.
class SkStaticTextBase : public wxGenericStaticText {
  public:
    SkStaticTextBase() : bg_(nullptr) {}

    // The parent's background as the parent draws it at its (0, 0); not owned, it must
    // live as long as the control.
    void SetBackgroundBitmap(const wxBitmap* bitmap) { bg_ = bitmap; }
    bool HasTransparentBackground() override { return true; }

  protected:
    const wxBitmap* bg_;
};

class SkStaticText : public SkStaticTextBase {
  public:
    // White text; callers that want another colour set it after creation.
    SkStaticText();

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
