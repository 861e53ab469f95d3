// cli.h - host side: the velkar command line, callable in-process (main.cpp and the tests).
//
//   velkar list, config, new, run, trace    every command: command_table.h
// Exit status: 0 done, 1 a failure (loading, writing), 2 a bad command line or script line, or
// one file named twice, 3 with --strict: the applet left platform objects or helper blocks
// behind, 4 with --expect: a picture differs from its expectation or has none (a failure, 1,
// comes before 4, 4 before 3), 5 the applet crashed (a fault or abort; the report is on stderr
// and in OUT/APP-crash.txt). A run stopped by a signal answers as usual; the program then ends
// by the signal (main.cpp, stop_request.h).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace host {

// argv as main gets it (argv[0] the program). Messages go to out and err.
int RunCommandLine(const std::vector<std::string>& argv, FILE* out, FILE* err);

}  // namespace host
