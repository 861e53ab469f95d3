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
};

// Every command, in the order --help lists them.
const std::vector<CommandRow>& CommandTable();
// The row of name, or null.
const CommandRow* FindCommand(const std::string& name);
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
