// A web link that paints, behind its text, the piece of its parent's background picture
// that it covers, so that it looks transparent on a painted window.
#ifndef WINDOW_BASE_MSW_SK_HYPERLINK_CTRL_H
#define WINDOW_BASE_MSW_SK_HYPERLINK_CTRL_H

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>

// Holds the parent's background; the link is the self-drawn generic one.
class SkHyperLinkCtrlBase : public wxGenericHyperlinkCtrl {
  public:
    SkHyperLinkCtrlBase() : bg_(nullptr) {}

    // The parent's background as the parent draws it at its (0, 0); not owned, it must
    // live as long as the control.
    void SetBackgroundBitmap(const wxBitmap* bitmap) { bg_ = bitmap; }
    bool HasTransparentBackground() override { return true; }

  protected:
    const wxBitmap* bg_;
};

class SkHyperLinkCtrl : public SkHyperLinkCtrlBase {
  public:
    SkHyperLinkCtrl();

#ifdef __WXMSW__
    WXHBRUSH DoMSWControlColor(WXHDC pDC, wxColour colBg, WXHWND hWnd) override;
#endif

  protected:
    void OnEraseBackground(wxEraseEvent& event);

    wxBrush transparent_brush_;
    wxRect crop_rect_;
    wxBitmap crop_;

  private:
    wxDECLARE_EVENT_TABLE();
};

#endif
