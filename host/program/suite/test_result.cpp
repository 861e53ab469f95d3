// test_result.cpp - host side: outcome names and the suite's exit status.
#include "host/program/suite/test_result.h"

#include "host/program/expectations.h"  // kExitPicturesDiffer

namespace host {

namespace {

// Indexed by Outcome's numeric value, so the order here must stay that of the enum; the bound of 6
// in OutcomeFromName is this table's length and changes with it.
const char* const kNames[] = {"pass", "fail", "xfail", "xpass", "error", "skip"};

}  // namespace

const char* OutcomeName(Outcome outcome) { return kNames[static_cast<int>(outcome)]; }

bool OutcomeFromName(const std::string& name, Outcome* outcome) {
    for (int i = 0; i < 6; ++i)
        if (name == kNames[i]) {
            *outcome = static_cast<Outcome>(i);
            return true;
        }
    return false;
}

int SuiteExitStatus(const std::vector<TestResult>& results) {
    bool failed = false;
    for (const TestResult& r : results) {
        // An error outranks failures wherever it stands: fail, then error, still gives 1.
        if (r.outcome == Outcome::Error) return 1;
        failed |= FailsSuite(r.outcome);
    }
    return failed ? kExitPicturesDiffer : 0;
}

}  // namespace host
