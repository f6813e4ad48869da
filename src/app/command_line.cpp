// The program's command line.
#include "app/command_line.h"

#include <wx/intl.h>

#include "common/paths.h"

namespace {

// An argument as text: as UTF-8 when it is valid, else byte for byte.
wxString Shown(const std::string& bytes) {
    const wxString text = wxString::FromUTF8(bytes);
    return text.empty() && !bytes.empty() ? wxString::From8BitData(bytes.c_str()) : text;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    if (argc > 0 && argv[0] != nullptr) {
        const std::string first = argv[0];
        const size_t slash = first.rfind('/');
        const std::string name = slash == std::string::npos ? first : first.substr(slash + 1);
        if (!name.empty()) {
            line.program = name;
        }
    }
    bool help = false;
    bool version = false;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i] != nullptr ? argv[i] : "";
        if (options && argument == "--") {
            options = false;
        } else if (options && argument == "--help") {
            help = true;
        } else if (options && argument == "--version") {
            version = true;
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            if (!line.badIsOption) {
                line.bad = argument;
                line.badIsOption = true;
            }
        } else {
            line.operands.push_back(argument);
        }
    }
    if (line.badIsOption) {
        line.action = CommandLine::Action::kBadUsage;
    } else if (help) {
        line.action = CommandLine::Action::kHelp;
    } else if (version) {
        line.action = CommandLine::Action::kVersion;
    } else if (line.operands.size() > 1) {
        line.bad = line.operands[1];
        line.action = CommandLine::Action::kBadUsage;
    } else if (!line.operands.empty()) {
        line.folder = line.operands.front();
    }
    return line;
}

wxString HelpText(const CommandLine& line) {
    const wxString program = Shown(line.program);
    wxString text;
    text << wxString::Format(_("Usage: %s [--help | --version] [FOLDER]"), program) << "\n";
    text << _("Recovers personal data from the local backups of iPhones and iPads. Backups are "
              "only read.")
         << "\n\n";
    text << wxString::Format("  %-11s %s\n", "--help", _("show this help and end"));
    text << wxString::Format("  %-11s %s\n", "--version", _("show the version and end"));
    text << wxString::Format("  %-11s %s\n", _("FOLDER"),
                             _("open the backup in that folder (or the backups inside it) "
                               "beside those of this computer"));
    const wxString settings = GetSettingsFolder();
    if (!settings.empty()) {
        text << "\n" << wxString::Format(_("Settings are kept in %s"), settings + "/") << "\n";
    }
    return text;
}

wxString VersionText() {
    return GetApplicationTitle() + " " + GetVersion() + "\n";
}

wxString UsageErrorText(const CommandLine& line) {
    const wxString program = Shown(line.program);
    const wxString bad = Shown(line.bad);
    const wxString message =
        line.badIsOption
            ? wxString::Format(_("unknown option \"%s\" (try \"%s --help\")"), bad, program)
            : wxString::Format(_("unexpected argument \"%s\" (try \"%s --help\")"), bad, program);
    return program + ": " + message + "\n";
}
