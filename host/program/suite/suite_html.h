// suite_html.h - host side: velkar test's HTML report, a folder that works from file:// and
// fetches nothing: index.html with the results inside it, results.json (the same, for --merge),
// and the pictures of every run that did not pass under pictures/.
//
// The page shows the counts and a table of the runs to filter by outcome, app and device (the
// filter also read from the address's #: index.html#outcome=fail&device=qvga), and for each
// run that did not pass its expected, actual and diff pictures side by side at an integer zoom
// with a slider and a blink compare, the first GL call that differs, the event trace, the log,
// the run's output and the command that reproduces it.
#pragma once

#include <string>
#include <vector>

#include "host/program/suite/test_result.h"

namespace host {

// The texts of a run the page shows, each cut to its first and last 32 KiB.
struct ReportTexts {
    std::string log, events, output, errors;
};

struct ReportRun {
    TestResult result;
    ReportTexts texts;
};

// result with the texts of its files.
ReportRun ReportRunOf(const TestResult& result);

// The report of runs into dir (made if needed; an index.html, results.json and pictures/ there
// before are replaced). False and a one-line error when it cannot be written.
bool WriteHtmlReport(const std::string& dir, const std::vector<ReportRun>& runs,
                     std::string* error);

// The runs of a report folder velkar test wrote (their pictures the copies in it), appended to
// runs. False and a one-line error for a folder that is not one.
bool ReadHtmlReport(const std::string& dir, std::vector<ReportRun>* runs, std::string* error);

}  // namespace host
