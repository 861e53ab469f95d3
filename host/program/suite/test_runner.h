// test_runner.h - host side: running a suite's runs, several at once, each a headless velkar
// run of its own (posix_spawn; --no-config, so that no user setting reaches a test), with a
// progress line on a terminal and a line for each run that did not pass.
//
// Each of N parallel runs gets its share of the machine, the cores / N (at least 1), as a cap
// on the render threads velkar chooses for itself (VELKAR_CPU_SHARE). Results come back in the
// runs' order, whatever order they finished in: -j 1 and -j 16 give the same.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/program/suite/run_verdict.h"
#include "host/program/suite/test_result.h"
#include "host/program/suite/test_selection.h"

namespace host {

struct SuiteOptions {
    std::string program;              // the velkar to run; empty: this program
    std::string outDir = "out/test";  // each run in OUT/TEST/DEVICE/
    int jobs = 0;                     // runs at once; 0: the cores
    ExpectationWrites writes = ExpectationWrites::None;
};

// Each run's share of the machine (VELKAR_CPU_SHARE): the cores / the runs made at once (jobs,
// or fewer when there are fewer runs), at least 1.
int RunShare(int cores, int jobs, size_t runs);

// The arguments of velkar run for run, its app folder appDir, writing into folder.
std::vector<std::string> RunArguments(const TestRun& run, const std::string& program,
                                      const std::string& appDir, const RunFolder& folder);

// Run them all. Lines go to err (a progress line when err is a terminal); stopSignal is set when
// a stop signal (SIGINT, SIGTERM, SIGHUP) ended the suite early: the runs not made are left
// out, those cut short are errors.
std::vector<TestResult> RunSuite(const std::vector<TestRun>& runs, const SuiteOptions& options,
                                 FILE* err, int* stopSignal);

// "3 passed, 1 failed, 1 xfailed" and so on for results (every outcome that occurs; passed and
// failed always).
std::string OutcomeCounts(const std::vector<TestResult>& results);

// The progress line: "12 of 40 done: 11 passed, 1 failed, about 8 s left".
std::string ProgressLine(size_t done, size_t total, size_t passed, size_t failed,
                         double elapsedSeconds);

}  // namespace host
