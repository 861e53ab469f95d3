// command_table.cpp - host side: the table of velkar's commands.
#include "host/program/command_table.h"

#include "host/program/commands.h"
#include "host/program/new_project.h"

namespace host {

// Keeps the one table that command lookup, the usage text, the list of names and the question of
// whether a command line may run an applet all draw on, so a new row reaches all of them. The
// table is built on the first call and lives until the program ends, which keeps the row pointers
// from FindCommand valid. Row order is the order shown to the user.
const std::vector<CommandRow>& CommandTable() {
    static const std::vector<CommandRow> table = {
        {"list",
         "velkar list [--all]          the applets found (--all: the test modules too)\n",
         ListCommandLineOf, false},
        {"config",
         "velkar config [options]      the settings in effect, and where each came from\n",
         ConfigCommandLineOf, false},
        {"devices",
         "velkar devices [show NAME]   the device profiles, or one with where each value\n"
         "                             came from (NAME may be a profile file)\n",
         DevicesCommandLineOf, false},
        {"new",
         "velkar new NAME [DIR]        write a new applet project (DIR defaults to NAME)\n",
         NewProjectCommand, false},
        {"run",
         "velkar run APP [options]     APP: an app name (see list) or an app folder\n",
         RunCommandLineOf, true},
        {"test",
         "velkar test [PATH...]        run test definitions: each test on each of its\n"
         "                             devices, in parallel (velkar test --help)\n",
         TestCommand, false},
        {"trace",
         "velkar trace FILE            a --gl-trace file (- for standard input) in the\n"
         "                             readable form of --gl-trace-names\n",
         TraceCommand, false},
    };
    return table;
}

const CommandRow* FindCommand(const std::string& name) {
    for (const CommandRow& row : CommandTable())
        if (name == row.name) return &row;
    return nullptr;
}

// A first word that is not in the table answers true, since options without a command belong to
// run: "--scale 2" gives true, "list" gives false. No argument at all is true too, because that
// can open the home screen, from which apps are started.
bool MayRunAnApplet(const std::vector<std::string>& argv) {
    if (argv.size() < 2) return true;
    if (const CommandRow* row = FindCommand(argv[1])) return row->runsApplets;
    const std::string& first = argv[1];
    return first != "--help" && first != "-h" && first != "--version";
}

std::string CommandNames() {
    std::string names;
    for (const CommandRow& row : CommandTable()) names += (names.empty() ? "" : ", ") + std::string(row.name);
    return names;
}

std::string CommandUsage() {
    std::string usage;
    for (const CommandRow& row : CommandTable()) {
        // The first line says "usage:", the others line up under it.
        std::string lines = row.usage;
        // Every row's usage text must end in a newline: without one, find gives npos, end + 1
        // wraps to 0 and the loop starts the same text over without end.
        for (size_t at = 0; at < lines.size();) {
            usage += usage.empty() ? "usage: " : "       ";
            size_t end = lines.find('\n', at);
            usage += lines.substr(at, end - at + 1);
            at = end + 1;
        }
    }
    usage += "       velkar [run] [options]       no APP, in a window: the home screen, a list of the\n"
             "                                    apps to run (Esc in an app comes back to it)\n";
    return usage;
}

}  // namespace host
