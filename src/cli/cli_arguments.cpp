#include "cli/cli_arguments.h"

#include <wx/intl.h>

namespace cli {

namespace {

// An argument as text: as UTF-8 when it is valid, else byte for byte.
wxString Shown(const std::string& bytes) {
    const wxString text = wxString::FromUTF8(bytes);
    return text.empty() && !bytes.empty() ? wxString::From8BitData(bytes.c_str()) : text;
}

struct OptionRule {
    const char* name;
    bool takesValue;
    // The commands it goes with.
    bool list, show, exportCommand;
};

const OptionRule kOptions[] = {
    {"--json", false, true, true, false},  {"--root", true, true, true, true},
    {"--kinds", true, false, false, true}, {"--format", true, false, false, true},
    {"--out", true, false, false, true},   {"--password-file", true, false, true, true},
};

const OptionRule* FindOption(const std::string& name) {
    for (const OptionRule& rule : kOptions) {
        if (name == rule.name) {
            return &rule;
        }
    }
    return nullptr;
}

bool GoesWith(const OptionRule& rule, Arguments::Command command) {
    switch (command) {
        case Arguments::Command::kList:
            return rule.list;
        case Arguments::Command::kShow:
            return rule.show;
        case Arguments::Command::kExport:
            return rule.exportCommand;
        default:
            return true;
    }
}

std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        parts.push_back(
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            return parts;
        }
        start = comma + 1;
    }
}

wxString TryHelp(const std::string& program) {
    return wxString::Format(_("(try \"%s --help\")"), Shown(program));
}

}  // namespace

Arguments ParseArguments(int argc, const char* const* argv) {
    Arguments line;
    if (argc > 0 && argv[0] != nullptr) {
        const std::string first = argv[0];
        const size_t slash = first.rfind('/');
        if (slash + 1 < first.size()) {
            line.program = first.substr(slash + 1);
        }
    }
    bool help = false;
    bool version = false;
    bool options = true;
    wxString error;
    std::vector<std::string> operands;
    std::vector<std::pair<const OptionRule*, std::string>> given;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i] != nullptr ? argv[i] : "";
        if (options && argument == "--") {
            options = false;
            continue;
        }
        if (!options || argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            help = true;
            continue;
        }
        if (argument == "--version") {
            version = true;
            continue;
        }
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const OptionRule* rule = FindOption(name);
        if (rule == nullptr || (!rule->takesValue && equals != std::string::npos)) {
            // An unknown option wins over everything else.
            line.command = Arguments::Command::kBadUsage;
            // Only the name: what follows "=" may be a secret typed where it does not belong.
            line.error = wxString::Format(_("unknown option \"%s\" (try \"%s --help\")"),
                                          Shown(name), Shown(line.program));
            return line;
        }
        std::string value;
        if (rule->takesValue) {
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < argc && argv[i + 1] != nullptr) {
                value = argv[++i];
            } else {
                if (error.empty()) {
                    error = wxString::Format(_("option \"%s\" needs a value"), Shown(name)) + " " +
                            TryHelp(line.program);
                }
                continue;
            }
            if (value.empty() && error.empty()) {
                error = wxString::Format(_("option \"%s\" needs a value"), Shown(name)) + " " +
                        TryHelp(line.program);
            }
        }
        given.emplace_back(rule, value);
    }
    if (help) {
        line.command = Arguments::Command::kHelp;
        return line;
    }
    if (version) {
        line.command = Arguments::Command::kVersion;
        return line;
    }
    line.command = Arguments::Command::kBadUsage;
    if (!error.empty()) {
        line.error = error;
        return line;
    }
    if (operands.empty()) {
        line.error = wxString::Format(_("no command given %s"), TryHelp(line.program));
        return line;
    }
    const std::string command = operands.front();
    size_t wanted = 0;
    if (command == "list") {
        line.command = Arguments::Command::kList;
    } else if (command == "show") {
        line.command = Arguments::Command::kShow;
        wanted = 2;
    } else if (command == "export") {
        line.command = Arguments::Command::kExport;
        wanted = 1;
    } else {
        line.error =
            wxString::Format(_("unknown command \"%s\" %s"), Shown(command), TryHelp(line.program));
        return line;
    }
    const Arguments::Command chosen = line.command;
    line.command = Arguments::Command::kBadUsage;
    if (operands.size() - 1 < wanted) {
        const char* missing = operands.size() - 1 == 0 ? "BACKUP" : "KIND";
        line.error = wxString::Format(_("\"%s\" needs %s %s"), Shown(command), missing,
                                      TryHelp(line.program));
        return line;
    }
    if (operands.size() - 1 > wanted) {
        line.error = wxString::Format(_("unexpected argument \"%s\" (try \"%s --help\")"),
                                      Shown(operands[wanted + 1]), Shown(line.program));
        return line;
    }
    if (wanted >= 1) {
        line.backup = operands[1];
    }
    if (wanted >= 2) {
        line.kind = operands[2];
    }
    bool haveOut = false;
    for (const auto& option : given) {
        const OptionRule& rule = *option.first;
        if (!GoesWith(rule, chosen)) {
            line.error = wxString::Format(_("option \"%s\" does not go with \"%s\""),
                                          Shown(rule.name), Shown(command)) +
                         " " + TryHelp(line.program);
            return line;
        }
        const std::string name = rule.name;
        if (name == "--json") {
            line.json = true;
        } else if (name == "--root") {
            line.root = option.second;
        } else if (name == "--kinds") {
            line.kinds = SplitList(option.second);
        } else if (name == "--format") {
            line.formats = option.second;
        } else if (name == "--out") {
            line.out = option.second;
            haveOut = true;
        } else if (name == "--password-file") {
            line.passwordFile = option.second;
        }
    }
    if (chosen == Arguments::Command::kExport && !haveOut) {
        line.error = wxString::Format(_("\"%s\" needs %s %s"), Shown(command), "--out DIR",
                                      TryHelp(line.program));
        return line;
    }
    line.command = chosen;
    return line;
}

wxString HelpText(const std::string& program) {
    const wxString name = Shown(program);
    wxString text;
    text << _("Usage:") << "\n";
    text << "  " << name << " list [--json]\n";
    text << "  " << name << " show BACKUP KIND [--json]\n";
    text << "  " << name
         << " export BACKUP [--kinds K,K,...] [--format html,csv,json,vcf,ics] --out DIR\n";
    text << "  " << name << " --help | --version\n\n";
    text << _("Reads the local backups of iPhones and iPads and writes what they hold into a "
              "folder. Backups are only read.")
         << "\n\n";
    const std::pair<const char*, wxString> lines[] = {
        {"list", _("one line per backup; --json: an array")},
        {"show", _("the items of one kind as a table; --json: the kind's data as JSON")},
        {"export", _("writes the items of the kinds (default: all) in the formats (default: "
                     "html) into DIR; media are copied as they are")},
        {"BACKUP", _("the backup's folder, its serial number or its folder name")},
        {"KIND", _("a kind's name in lower case with hyphens (call-history, contacts, "
                   "messages, ...) or its number 0 to 10")},
        {"--root DIR", _("reads the backups in DIR instead of the machine's backup folder")},
        {"--password-file FILE", _("the password of an encrypted backup, from FILE (else from "
                                   "HARVEST_PASSWORD, else asked for on the terminal)")},
    };
    for (const auto& entry : lines) {
        text << wxString::Format("  %-22s %s\n", entry.first, entry.second);
    }
    text << "\n"
         << _("Exit status: 0 done, 1 some items not written, 2 bad usage or unknown backup or "
              "kind, 3 wrong password.")
         << "\n";
    return text;
}

}  // namespace cli
