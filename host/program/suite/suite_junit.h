// suite_junit.h - host side: velkar test's results as JUnit XML, and read back from such a
// file to merge the outputs of several shards.
//
// One <testsuite> per definition file, one <testcase> per test and device (named "TEST
// (DEVICE)"), its properties the test, the device, the app, the outcome and the pictures' paths;
// a failure, xpass or error carries its message (xfail and skip are <skipped>).
#pragma once

#include <string>
#include <vector>

#include "host/program/suite/test_result.h"

namespace host {

// False and a one-line error when path cannot be written whole.
bool WriteSuiteJUnit(const std::string& path, const std::vector<TestResult>& results,
                     std::string* error);

// The results of a JUnit file velkar test wrote, appended to results. False and a one-line
// error for a file that cannot be read or is not one.
bool ReadSuiteJUnit(const std::string& path, std::vector<TestResult>* results, std::string* error);

}  // namespace host
