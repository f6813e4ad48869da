// The options' addresses for the windows.
#include "window/base/program_options.h"

#include "domain/domain_option.h"

wxString ProgramHelpPage() {
    const DomainOption* option = GetDomainOption();
    return option != nullptr ? option->GetHelpPage() : wxString();
}

wxString ProgramSupportPage() {
    const DomainOption* option = GetDomainOption();
    return option != nullptr ? option->GetSupportPage() : wxString();
}

wxString ProgramHomePage() {
    const DomainOption* option = GetDomainOption();
    return option != nullptr ? option->GetHomePage() : wxString();
}
