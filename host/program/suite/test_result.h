// test_result.h - host side: what one run of a test on one device came to, as velkar test's
// summary, JUnit file and HTML report show it (and read it back to merge shards).
#pragma once

#include <string>
#include <vector>

namespace host {

enum class Outcome { Pass, Fail, XFail, XPass, Error, Skip };

// "pass", "fail", "xfail", "xpass", "error", "skip".
const char* OutcomeName(Outcome outcome);
// The outcome of that name; false for another word.
bool OutcomeFromName(const std::string& name, Outcome* outcome);
// An outcome that fails the suite (fail, xpass) or stops it being made (error).
inline bool FailsSuite(Outcome o) {
    return o == Outcome::Fail || o == Outcome::XPass || o == Outcome::Error;
}

struct PictureResult {
    std::string name;      // the picture's file name
    std::string expected;  // the expectation's path
    std::string actual;    // the run's picture
    std::string diff;      // the diff image, when the pictures differ
    bool passed = false;
    std::string message;  // one line
};

struct TestResult {
    std::string suite;   // the definition file's name without its suffix
    std::string file;    // the definition file
    std::string test;    // the test's name
    std::string device;  // the device's label ("default": the default handset)
    std::string app;
    Outcome outcome = Outcome::Error;
    std::string message;  // one line: why it did not pass (a passing test's note, if any)
    std::string reason;   // xfail's or skip's reason, as written
    std::vector<PictureResult> pictures;
    std::string glDifference;  // the first GL call that differs, or what it means they do not
    std::string command;       // the velkar run that reproduces it, as a shell line
    std::string outDir;        // the run's folder: pictures, log, traces, output
    std::string log, eventTrace, glTrace, output, errors;  // its files ("" where none)
    double seconds = 0;

    // "name (device)": how one run is named in messages and JUnit.
    std::string id() const { return test + " (" + device + ")"; }
};

// text without the program's "velkar: " in front (a result's messages follow its outcome and name).
inline std::string Unprefixed(const std::string& text) {
    return text.rfind("velkar: ", 0) == 0 ? text.substr(8) : text;
}

// The status velkar test exits with for these results: 1 when a run could not be made, else 4
// when a test failed or passed unexpectedly, else 0.
int SuiteExitStatus(const std::vector<TestResult>& results);

}  // namespace host
