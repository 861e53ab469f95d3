// options.h - host side: the run's command-line options, declared on a CLI11 command.
//
// Each feature declares its options in a block of its own in options.cpp (the option, its
// help line, the RunConfig field it sets and the check of its value), so adding an option is
// one block there and one field in run_config.h.
#pragma once

#include <string>

#include "host/program/run_config.h"

namespace CLI {
class App;
}

namespace host {

// Declare every run option on command, writing into config as the command line is parsed.
// A bad value throws CLI::ValidationError with a message saying what was expected.
void AddRunOptions(CLI::App& command, RunConfig& config);

// What is wrong with the options taken together; empty when nothing is.
std::string CheckRunConfig(const RunConfig& config);

}  // namespace host
