// The web addresses of the program's options, as the windows open them.
#ifndef WINDOW_BASE_PROGRAM_OPTIONS_H
#define WINDOW_BASE_PROGRAM_OPTIONS_H

#include <wx/string.h>

// The help page; empty when the options could not be read.
wxString ProgramHelpPage();
// The support page; empty when the options could not be read.
wxString ProgramSupportPage();
// The home page; empty when the options could not be read.
wxString ProgramHomePage();

#endif
