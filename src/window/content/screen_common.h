// Pieces shared by the two recovery screens: the look of their big word buttons and grid
// labels, and their message boxes.
#ifndef WINDOW_CONTENT_SCREEN_COMMON_H
#define WINDOW_CONTENT_SCREEN_COMMON_H

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/string.h>

class PelGrid;
class SkWordButton;

// Space between a screen's big word buttons, and between them and the screen's right edge.
constexpr int kBigButtonMargin = 10;

// Faces, colour and label offset of a big word button ("Start Scan", "Back", "Recover"),
// with `background` (the screen's own background picture) shown around the face.
void DressBigButton(SkWordButton* button, const wxBitmap& background);
// The label font of the big word buttons: the GUI font in bold at the skin's size.
wxFont BigButtonFont();
// Arial (Swiss family, Latin-1) at the point size; the font of the grids' labels.
wxFont ArialFont(int pointSize);
// Sets up a created grid as the screens' row lists: no rows or columns yet, column labels
// 12 pixels high in `labelFont`, no row labels, rows 36 pixels high, whole rows selected,
// nothing editable by the user, no resizing by dragging, native column labels.
void SetUpRowGrid(PelGrid* grid, const wxFont& labelFont);
// A message box with the application title as caption and only an OK button, centred,
// without parent. The text is shown as given (callers translate it).
void ShowScreenMessage(const wxString& text);

#endif
