// Skin entries as the widgets read them: a missing entry reads as all zeros, so a damaged
// skin description shows misplaced windows instead of ending the program.
#ifndef WINDOW_BASE_SKIN_VALUE_H
#define WINDOW_BASE_SKIN_VALUE_H

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>

#include "common/skin.h"

// The entry under the key, or an entry of zeros.
const SkinEntry& SkinValue(const wxString& key);
// The colour of an entry: x, y and width as red, green and blue (low 8 bits each).
wxColour SkinColour(const wxString& key);
// The system's default GUI font at the point size of the entry's fourth value (unchanged
// when that is not positive).
wxFont SkinFont(const wxString& key);

#endif
