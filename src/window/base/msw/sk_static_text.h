// A static text that paints, behind its label, the piece of its parent's background
// picture that it covers, so that it looks transparent on a painted window.
#ifndef WINDOW_BASE_MSW_SK_STATIC_TEXT_H
#define WINDOW_BASE_MSW_SK_STATIC_TEXT_H

#include <wx/generic/stattextg.h>

#include "window/base/msw/sk_transparent_control.h"

// The label is drawn by the control itself (the generic static text), so no platform
// paints a background fill under it.
class SkStaticText : public SkTransparentControl<wxGenericStaticText> {
  public:
    // White text; callers that want another colour set it after creation.
    SkStaticText();

  protected:
    void OnPaint(wxPaintEvent& event);
};

#endif
