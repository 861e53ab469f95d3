// run_checks.h - host side: what a finished run is judged by (its pictures against --expect,
// --strict's leak check, its exit status), printed and, with --junit, written as JUnit XML.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/program/expectations.h"
#include "host/session/run_plan.h"  // ExpectOptions

namespace host {

struct RunFacts {
    std::string app;                    // the app's name, the report's suite
    std::vector<std::string> pictures;  // PicturesToCheck's answer
    bool strict = false;
    std::string leftBehind;             // empty: nothing was left behind
    int status = 0;                     // the run's status so far (0, 1, 3, 5, 6)
    int stopSignal = 0;                 // the signal that stopped the run (stop_request.h), or 0
    std::string failure;                // why the run ended early (5, 6: the report's first line)
    DeviceProfile device;               // the handset it played: the report's properties
};

// Compare or update the pictures, write the report; answers the run's final status: an applet's
// fault, crash or quit (5) or hang (6) and a failure (1) stay, then pictures that differ or have
// no expectation (kExitPicturesDiffer), then 3.
int FinishRunChecks(const ExpectOptions& options, const RunFacts& facts, FILE* out, FILE* err);

}  // namespace host
