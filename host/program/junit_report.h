// junit_report.h - host side: a run's checks as a JUnit XML file, the format CI systems read.
//
// One <testsuite> per run, its properties (the device the run played) first, one <testcase> per
// check; a failed check carries a <failure> with its one-line message.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace host {

struct CheckRecord {
    std::string name;     // e.g. "picture start.png", "leak check", "exit"
    bool passed = false;
    std::string message;  // why it failed (kept for passed checks as the test's output)
};

// A property of the suite: name and value.
using SuiteProperty = std::pair<std::string, std::string>;

// Write checks as the suite suiteName into path. False and a one-line error on failure.
bool WriteJUnitReport(const std::string& path, const std::string& suiteName,
                      const std::vector<CheckRecord>& checks, std::string* error,
                      const std::vector<SuiteProperty>& properties = {});

// text with &, <, >, " and ' escaped, and control characters other than tab and newline dropped.
std::string XmlEscape(const std::string& text);

}  // namespace host
