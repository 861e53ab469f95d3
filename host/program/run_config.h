// run_config.h - host side: everything one velkar command line asked for, as the options set it.
//
// Most of it is the run's plan (host/session/run_plan.h), which the options and the settings
// file set directly (options.cpp declares each option beside the field it sets); the rest is
// what only the front end decides with: which app, where the frames go, which clock was asked
// for, the settings file and where each setting came from. The commands (command_run.cpp)
// complete the plan for where the frames go.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/session/run_plan.h"

namespace host {

struct RunConfig {
    RunPlan plan;      // the run: the device, limits, input, outputs, captures, window, checks
    std::string app;   // a name or a folder; empty: the home screen
    bool all = false;  // the home screen shows the test modules too

    // Where the frames go.
    bool window = false, headless = false;
    // The clock asked for (the default: real in a window, virtual headless).
    bool realTime = false, virtualTime = false;
    // The applet's own process: --in-process keeps it in velkar's (no confinement, no
    // watchdog); --no-sandbox leaves it unconfined; --watchdog's limit for a call into it.
    bool inProcess = false, noSandbox = false;
    bool watchdogSet = false;
    uint64_t watchdogSeconds = 0;  // 0: no watchdog
    // The settings file (config_file.h).
    std::string configFile;

    // Where each setting came from, by its settings-file name ("depth": "FILE line 3", or
    // "command line"); settings not named here have their defaults.
    std::map<std::string, std::string> origins;

    // The device profile (--device, the settings file's device): where the user's profiles are
    // looked for (empty: none), where each of its values came from by property name
    // ("screen.width": "keypad-large.toml (shipped) line 12"), and why the one asked for could
    // not be read (a bad command line or settings line).
    std::string userDevicesDir;
    std::map<std::string, std::string> deviceOrigins;
    std::string deviceError;
    // One-line notices for the user (an old name used), printed once the command line is read.
    std::vector<std::string> notices;
};

}  // namespace host
