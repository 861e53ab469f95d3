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

// Give command's option (by its name, "--screen") one value as if on the command line: its check
// runs and it sets its field, then the option is cleared for the command line. False and the
// check's message (which names the option) when it refuses the value; true and nothing done for
// an option command does not have. For the files that set options (settings, test definitions).
bool GiveOptionValue(CLI::App& command, const std::string& option, const std::string& text,
                     std::string* message);

// What is wrong with the options taken together; empty when nothing is.
std::string CheckRunConfig(const RunConfig& config);

}  // namespace host
