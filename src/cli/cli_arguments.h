// The command line of harvest-cli: its commands and options, read into one record, and the
// one line that names what was wrong with it.
#ifndef CLI_CLI_ARGUMENTS_H
#define CLI_CLI_ARGUMENTS_H

#include <string>
#include <vector>

#include <wx/string.h>

namespace cli {

// What the command line asks for.
struct Arguments {
    enum class Command { kHelp, kVersion, kList, kShow, kExport, kBadUsage };
    Command command = Command::kBadUsage;
    std::string program = "harvest-cli";
    bool json = false;
    std::string root;  // empty: the machine's backup root
    std::string backup;
    std::string kind;
    std::vector<std::string> kinds;  // empty: every kind
    std::string formats = "html";
    std::string out;
    std::string passwordFile;  // empty: HARVEST_PASSWORD, else a prompt on the terminal
    // The line of bad usage, in the interface language, without the program's name.
    wxString error;
};

// Reads the arguments (after the program's name): "--help" and "--version" anywhere before
// "--" win over everything but an unknown option; options take their value as the next
// argument or after "=". Call once the interface language is set.
Arguments ParseArguments(int argc, const char* const* argv);

// The help, in the interface language, ending in a line break.
wxString HelpText(const std::string& program);

}  // namespace cli

#endif
