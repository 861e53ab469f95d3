// commands.h - host side: the velkar commands, each in its own file, called by cli.cpp once the
// command line is parsed. Each answers the program's exit status (see cli.h).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/presenters/presenter.h"
#include "host/program/config_file.h"
#include "host/session/app_folder.h"
#include "host/program/run_config.h"

namespace host {

// velkar list: the applets found beside the build, with all the test modules too
// (command_list.cpp).
int ListCommand(bool all, FILE* out);

// velkar config: the effective settings and where each came from (command_config.cpp).
int ConfigCommand(const RunConfig& config, const SettingsFileChoice& settings, FILE* out);

// velkar run APP: one run of config.app (command_run.cpp).
int RunCommand(const RunConfig& config, FILE* out, FILE* err);

// One run of app: its plan built from config, the presenters stacked (in shownIn, a window
// already open such as the home screen's, when given), the run, its report.
int RunApp(const RunConfig& config, const AppFolder& app, Presenter* shownIn, FILE* out, FILE* err);

// velkar with no app, in a window: the home screen, every chosen app run with config
// (command_home.cpp).
int HomeCommand(const RunConfig& config, FILE* out, FILE* err);

// velkar test [PATH...]: the test definitions run, in parallel, with their reports; argv as
// main gets it (command_test.cpp).
int TestCommand(const std::vector<std::string>& argv, FILE* out, FILE* err);

// velkar devices [show NAME|FILE]: the device profiles (the user's from userDevicesDir, none when
// empty), or one of them with where each value came from (command_devices.cpp).
int DevicesCommand(const std::vector<std::string>& argv, const std::string& userDevicesDir,
                   FILE* out, FILE* err);

// velkar trace FILE: a --gl-trace file (- for standard input) in the readable form.
int TraceCommand(const std::vector<std::string>& argv, FILE* out, FILE* err);

}  // namespace host
