// run_checks.cpp - host side: judging a finished run by its pictures, leaks and exit status.
#include "host/program/run_checks.h"

#include "host/platform/stop_request.h"
#include "host/program/crash_report.h"
#include "host/program/junit_report.h"

namespace host {

namespace {

// Turns a finished run's facts into its final exit status, a list of check records and, if asked
// for, a JUnit file. FinishRunChecks starts from the caller's status, lets the pictures raise it,
// then adds the leak and exit records, so the exit record already shows the pictures' effect. The
// report is written last from those records, and failing to write it can still change the status
// answered. ExitMeaning supplies the wording for the exit record.
std::string ExitMeaning(int status) {
    switch (status) {
    case 0: return "exit status 0";
    case 1: return "exit status 1: the run failed";
    case 3: return "exit status 3: the applet left items behind";
    case kExitPicturesDiffer: return "exit status 4: pictures differ from their expectations";
    case kCrashExitStatus: return "exit status 5: the applet crashed or quit";
    case 6: return "exit status 6: the applet stopped responding";
    default: return "exit status " + std::to_string(status);
    }
}

}  // namespace

int FinishRunChecks(const ExpectOptions& options, const RunFacts& facts, FILE* out, FILE* err) {
    std::vector<CheckRecord> records;
    int status = facts.status;
    if (!options.dir.empty()) {
        size_t failed = 0;
        for (const std::string& picture : facts.pictures) {
            PictureCheck check = options.update ? UpdatePicture(picture, options.dir)
                                                : ComparePicture(picture, options.dir,
                                                                 options.tolerance);
            // The loop goes on after a failure, so one run reports every picture that differs. A
            // comparison that passes prints nothing here; an update prints its message either way,
            // to out or err.
            if (!check.passed) ++failed;
            if (!check.passed || options.update)
                std::fprintf(check.passed ? out : err, "%s\n", check.message.c_str());
            records.push_back({"picture " + check.name, check.passed, check.message});
        }
        // No pictures at all counts as a failure, in update mode too; otherwise a run that drew
        // nothing would pass its expectations.
        if (facts.pictures.empty()) {
            ++failed;
            std::string why = "velkar: the run made no picture to compare with " + options.dir;
            std::fprintf(err, "%s\n", why.c_str());
            records.push_back({"pictures", false, why});
        } else if (!failed && !options.update) {
            std::fprintf(out, "velkar: %zu picture%s match %s\n", facts.pictures.size(),
                         facts.pictures.size() == 1 ? "" : "s", options.dir.c_str());
        }
        // Statuses 1, 5 and 6 say the run itself went wrong and are kept. 0 and 3 give way: a run
        // that left items behind (3) and has one differing picture ends with 4, or with 1 when an
        // update failed.
        if (failed && status != 1 && status != kCrashExitStatus && status != 6)
            status = options.update ? 1 : kExitPicturesDiffer;
    }
    // Only recorded here: the status for a leak has to be in facts.status already.
    if (facts.strict)
        records.push_back({"leak check", facts.leftBehind.empty(), facts.leftBehind});
    if (facts.stopSignal) {
        // The program ends by the signal (128 + N) once its outputs are finished.
        std::string name = StopSignalName(facts.stopSignal);
        records.push_back({"interrupted", false, "velkar: the run was interrupted by " + name});
        // For SIGINT (2) the report says exit status 130, while the status answered below stays as
        // it was, without the 128.
        records.push_back({"exit", false,
                           "exit status " + std::to_string(128 + facts.stopSignal) +
                               ": ended by " + name});
    } else {
        records.push_back({"exit", status == 0,
                           status == 0            ? ""
                           : facts.failure.empty() ? ExitMeaning(status)
                                                   : ExitMeaning(status) + ": " + facts.failure});
    }
    if (!options.junitFile.empty()) {
        std::string error;
        // The suite is the app's, on a device other than the default the device's too: one
        // report of each device a suite runs on.
        const DeviceProfile& d = facts.device;
        std::string suite = "velkar." + facts.app + (d.isDefault() ? "" : "." + d.name);
        std::vector<SuiteProperty> properties = {
            {"device", d.name}, {"device.title", d.title}, {"device.screen", d.screenText()}};
        // The records were fixed before this, so the 1 set here shows in the answer and not in any
        // report. A status other than 0 is kept, being the earlier cause.
        if (!WriteJUnitReport(options.junitFile, suite, records, &error, properties)) {
            std::fprintf(err, "%s\n", error.c_str());
            if (status == 0) status = 1;
        }
    }
    return status;
}

}  // namespace host
