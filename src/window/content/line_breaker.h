// Breaking a message text into the lines that a text box of a given width shows.
#ifndef WINDOW_CONTENT_LINE_BREAKER_H
#define WINDOW_CONTENT_LINE_BREAKER_H

#include <functional>

#include <wx/arrstr.h>
#include <wx/string.h>

// The width in pixels of one line of text, as the font that shows it measures it.
using TextWidthFunction = std::function<int(const wxString& line)>;

// The lines of `text` in a box `width` pixels wide: every explicit line break ("\n",
// "\r\n" or "\r") starts a line, each paragraph is broken between words, and a word wider
// than the box is broken between characters. Spaces at a break are dropped. An empty text,
// like an empty paragraph, is one empty line. A width below 1 breaks only at line breaks.
wxArrayString BreakIntoLines(const wxString& text, int width, const TextWidthFunction& textWidth);

#endif
