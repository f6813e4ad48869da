// The piece of a parent's background picture under a child window: what the static
// controls and the word button paint behind themselves so that they look transparent.
#ifndef WINDOW_BASE_MSW_SK_PARENT_CROP_H
#define WINDOW_BASE_MSW_SK_PARENT_CROP_H

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/window.h>

// Draws into `dc`, at (0, 0) and with or without its mask, the piece of `*bg` (drawn by
// the parent at its (0, 0)) under `control`. The piece is cut again only when the control's
// rectangle differs from `*rect`; a rectangle reaching past the picture is clipped to it.
// Nothing is drawn without a picture or when the control lies wholly outside it.
void SkDrawParentCrop(wxWindow* control, const wxBitmap* bg, wxRect* rect, wxBitmap* crop, wxDC& dc,
                      bool useMask = false);

#endif
