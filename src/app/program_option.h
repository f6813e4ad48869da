// The program's one options object (help, support and home pages, update address), made
// at start and kept until the process ends.
#ifndef APP_PROGRAM_OPTION_H
#define APP_PROGRAM_OPTION_H

class DomainOption;

// The options object that MainApp made at start; null before that and after OnExit.
DomainOption* GetDomainOption();
// Installs the options object; the caller keeps ownership. Window thread only.
void SetDomainOption(DomainOption* option);

#endif
