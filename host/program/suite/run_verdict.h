// run_verdict.h - host side: what one finished velkar run of a test comes to: its exit, its
// pictures against the expectations (with the test's tolerance and masks), where its GL calls
// part from those that made the expectations, and xfail; and with --update or --missing, the
// expectations written first.
#pragma once

#include <string>

#include "host/program/suite/child_process.h"
#include "host/program/suite/test_result.h"
#include "host/program/suite/test_selection.h"

namespace host {

enum class ExpectationWrites { None, All, Missing };  // velkar test, --update, --missing

// The files one run writes into its folder.
struct RunFolder {
    std::string dir;
    std::string log() const { return dir + "/log.txt"; }
    std::string eventTrace() const { return dir + "/events.txt"; }
    std::string glTrace() const { return dir + "/gl-trace.txt"; }
    std::string output() const { return dir + "/output.txt"; }
    std::string errors() const { return dir + "/errors.txt"; }
};

// What happened to the run's process.
struct RunEnd {
    ChildEnd end;
    bool timedOut = false;     // velkar test stopped it
    bool interrupted = false;  // velkar test was asked to stop meanwhile
};

// The result of run (started as result.command says, in folder), appName the app's own name
// (its final picture is APP.png). result comes in with the run's names and files filled in.
void JudgeRun(const TestRun& run, const RunFolder& folder, const std::string& appName,
              const RunEnd& end, ExpectationWrites writes, TestResult* result);

// xfail applied: a failure expected, a pass unexpected.
void ApplyExpectedFailure(const TestDefinition& test, TestResult* result);

}  // namespace host
