// plan_run.h - host side: the plan of one run, from what the command line and settings asked.
//
// The options and the settings file have set the plan's fields (options.cpp, config_file.cpp);
// here it is completed for one app and for where its frames go: the script file read, the clock
// (real in a window unless asked otherwise, virtual headless, paced for a recorded window run)
// and a headless run's frame limit when nothing else would end it; {device} in --expect's folder
// is the device's name, so that one command line keeps each device's pictures apart.
#pragma once

#include <string>

#include "host/program/run_config.h"
#include "host/session/app_folder.h"
#include "host/session/run_plan.h"

namespace host {

// What --expect DIR may hold for the run's device name.
constexpr const char* kExpectDevice = "{device}";

// The plan of config's run of app, shown in a window or not. False and a one-line error (a bad
// command line or script: exit status 2) when the script cannot be read or has a bad line.
bool PlanRun(const RunConfig& config, const AppFolder& app, bool window, RunPlan* plan,
             std::string* error);

// What --record asks for that a window cannot do ("" when nothing: exit status 2 otherwise).
std::string CheckRecordRequest(const RunConfig& config, bool window);

}  // namespace host
