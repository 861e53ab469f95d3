// run_report.cpp - host side: what a run wrote and left behind, and its checks.
#include "host/program/run_report.h"

#include <algorithm>

#include "host/platform/stop_request.h"
#include "host/program/crash_report.h"
#include "host/program/run_checks.h"
#include "host/session/run_limits.h"

namespace host {

namespace {

// "velkar: heap peak 1572864 of 268435456 bytes (256M)[, N requests past the budget refused]".
std::string HeapLine(const RunOutcome& outcome, uint64_t budget) {
    std::string line = "velkar: heap peak " + std::to_string(outcome.heapPeak) + " of " +
                       std::to_string(budget) + " bytes (" + FormatByteSize(budget) + ")";
    if (uint64_t refused = outcome.heapRefused)
        line += ", " + std::to_string(refused) + " request" + (refused == 1 ? "" : "s") +
                " past the budget refused";
    return line;
}

}  // namespace

RunOutcome OutcomeOf(const Session& session) {
    RunOutcome outcome;
    outcome.faulted = session.appletFault() != nullptr;
    if (!outcome.faulted) {
        outcome.held = session.held();
        outcome.badFrees = session.badFrees();
    }
    outcome.frames = session.framesSwapped();
    outcome.heapPeak = session.heapPeak();
    outcome.heapRefused = session.heapRefused();
    return outcome;
}

int ReportRun(const RunPlan& plan, const RunOutcome& outcome, const RunResult& result,
              PresenterStack& presenters, const std::vector<std::string>& dumped, int stopSignal,
              FILE* out, FILE* err) {
    const std::string& name = plan.app.name;
    int status = 0;
    if (stopSignal)
        std::fprintf(err, "velkar: %s: the run stopped after %llu frames\n",
                     StopSignalName(stopSignal),
                     static_cast<unsigned long long>(outcome.frames));
    for (const std::string& note : result.notes) std::fprintf(err, "%s\n", note.c_str());
    if (!result.ok) {
        std::fprintf(err, "%s\n", result.error.c_str());
        status = 1;
    }
    // Every file once: screenshots were printed as they were taken, a name shot twice is one file.
    std::vector<std::string> announced = result.printed;
    auto announce = [&](const std::string& file) {
        if (std::find(announced.begin(), announced.end(), file) != announced.end()) return;
        announced.push_back(file);
        std::fprintf(out, "velkar: wrote %s\n", file.c_str());
    };
    for (const std::string& file : presenters.top().writtenFiles()) announce(file);
    for (const std::string& file : dumped) announce(file);
    for (const std::string& file : result.shots) announce(file);
    for (const std::string& failure : presenters.errors()) {
        std::fprintf(err, "%s\n", failure.c_str());
        status = 1;
    }
    // An applet's fault the platform caught (reported before this) is a crash; what the applet
    // still held then is no leak of its own: it was given no chance to stop.
    if (outcome.faulted) status = kCrashExitStatus;
    const std::vector<HeldItem>& held = outcome.held;
    uint64_t badFrees = outcome.badFrees;
    if (!held.empty() || badFrees) {
        std::fprintf(err, "velkar: %s left %zu item%s behind:\n", name.c_str(), held.size(),
                     held.size() == 1 ? "" : "s");
        for (const HeldItem& item : held) std::fprintf(err, "  %s\n", Describe(item).c_str());
        if (badFrees)
            std::fprintf(err, "  %llu free%s of blocks it had not allocated\n",
                         static_cast<unsigned long long>(badFrees), badFrees == 1 ? "" : "s");
        if (plan.strict && status == 0) status = 3;
    }
    // The heap line follows the report (a clean run without --strict prints none).
    if (!held.empty() || badFrees || outcome.heapRefused || plan.strict)
        std::fprintf(err, "%s\n", HeapLine(outcome, plan.device.heapBytes).c_str());
    // Golden pictures, and the run's checks as JUnit XML (run_checks.h).
    if (!plan.expect.dir.empty() || !plan.expect.junitFile.empty()) {
        RunFacts facts;
        facts.app = name;
        // Headless, the PNG presenter's last file is the run's final picture.
        std::vector<std::string> written = presenters.pngFiles();
        std::string last = written.empty() ? "" : written.back();
        facts.pictures = PicturesToCheck(result.shots, written, last);
        facts.strict = plan.strict;
        if (!held.empty() || badFrees)
            facts.leftBehind = name + " left " + std::to_string(held.size()) + " items behind, " +
                               std::to_string(badFrees) + " bad frees";
        facts.status = status;
        facts.stopSignal = stopSignal;
        facts.device = plan.device;
        status = FinishRunChecks(plan.expect, facts, out, err);
    }
    return status;
}

}  // namespace host
