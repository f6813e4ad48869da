// The rounded outline of the program's shaped top-level windows (main frame, dialogs).
#ifndef WINDOW_BASE_SK_ROUND_SHAPE_H
#define WINDOW_BASE_SK_ROUND_SHAPE_H

#include <wx/nonownedwnd.h>

// Cuts the window to a width x height rectangle whose corners are rounded by `radius`.
void SetRoundShape(wxNonOwnedWindow* window, int width, int height, double radius);

#endif
