// The rounded outline.
#include "window/base/sk_round_shape.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/region.h>

void SetRoundShape(wxNonOwnedWindow* window, int width, int height, double radius) {
    wxBitmap outline(width, height, wxBITMAP_SCREEN_DEPTH);
    {
        wxMemoryDC dc(outline);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetPen(*wxWHITE_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRoundedRectangle(0, 0, width, height, radius);
    }
    // Black is outside the window.
    window->SetShape(wxRegion(outline, *wxBLACK, 0));
}
