// The options' addresses for the windows.
#include "window/base/program_options.h"

wxString ProgramHelpPage() {
    return wxString();
}

wxString ProgramSupportPage() {
    return wxString();
}

wxString ProgramHomePage() {
    return wxString();
}
