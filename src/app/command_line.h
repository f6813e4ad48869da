// The program's command line: what it asks for, and the texts it answers with in the
// terminal. Read before any window exists, so that --help and --version need no display.
#ifndef APP_COMMAND_LINE_H
#define APP_COMMAND_LINE_H

#include <string>
#include <vector>

#include <wx/string.h>

struct CommandLine {
    enum class Action {
        kRun,       // open the main window
        kHelp,      // print the help and end
        kVersion,   // print the version and end
        kBadUsage,  // print the error line and end with status 2
    };
    Action action = Action::kRun;
    // The program's name as started (the last part of the first argument).
    std::string program = "harvest";
    // The first option not understood, else the first argument that is not an option.
    std::string bad;
    bool badIsOption = false;
    // Every argument that is not an option, in order.
    std::vector<std::string> operands;
    // The backup folder to open at the start (the one argument that is not an option);
    // empty when none was given.
    std::string folder;
};

// Reads the arguments: "--help" and "--version" (the help first when both are given);
// "--" ends the options; one argument that is not an option is the backup folder to open,
// a second one is bad usage, as is an unknown option, which wins over everything else.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The help, in the current language, ending in a line break.
wxString HelpText(const CommandLine& line);
// "Velmora Backup Harvest 2.1.17" and a line break.
wxString VersionText();
// The one line of bad usage, with the program's name before it and a line break after.
wxString UsageErrorText(const CommandLine& line);

#endif
