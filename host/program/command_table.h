// command_table.h - host side: the velkar commands, one row each: the name, the usage lines of
// --help, and the function that runs it. cli.cpp dispatches every command from this table, and
// an unknown command's message lists them from it too, so a new command is one row here.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace host {

struct CommandRow {
    const char* name;
    const char* usage;  // its lines of the usage block, "velkar NAME ...   what it does\n"
    // argv as main gets it, argv[1] the command's name; answers the exit status (cli.h).
    int (*run)(const std::vector<std::string>& argv, FILE* out, FILE* err);
    bool runsApplets;  // may start an applet's process (velkar test's runs are programs of their own)
};

// Every command, in the order --help lists them.
const std::vector<CommandRow>& CommandTable();
// The row of name, or null.
const CommandRow* FindCommand(const std::string& name);
// Whether the command line argv (as main gets it) may run an applet here: velkar without a
// command or with run's options is the home screen or a run; --help, --version and the commands
// that run none need no launcher started ahead (it is started when first needed all the same).
bool MayRunAnApplet(const std::vector<std::string>& argv);
// "list, config, new, run, trace": the names for messages.
std::string CommandNames();
// The usage block at the top of --help: every row's lines, then velkar without a command.
std::string CommandUsage();

// The commands that take the run's options (run and config) and list (cli.cpp).
int RunCommandLineOf(const std::vector<std::string>& argv, FILE* out, FILE* err);
int ConfigCommandLineOf(const std::vector<std::string>& argv, FILE* out, FILE* err);
int ListCommandLineOf(const std::vector<std::string>& argv, FILE* out, FILE* err);
// velkar devices [--no-config] [show NAME|FILE] (command_devices.cpp, the user's folder here).
int DevicesCommandLineOf(const std::vector<std::string>& argv, FILE* out, FILE* err);

}  // namespace host
