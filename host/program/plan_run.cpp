// plan_run.cpp - host side: completing a run's plan for its app and its presenter.
#include "host/program/plan_run.h"

#include <cstring>

#include "host/platform/input_file.h"

namespace host {

bool PlanRun(const RunConfig& config, const AppFolder& app, bool window, RunPlan* plan,
             std::string* error) {
    RunPlan p = config.plan;
    p.app = app;
    // The expected pictures of each device apart: {device} in --expect is the device's name.
    for (size_t at; (at = p.expect.dir.find(kExpectDevice)) != std::string::npos;)
        p.expect.dir.replace(at, std::strlen(kExpectDevice), p.device.name);
    if (!p.scriptSource.empty()) {
        std::optional<std::string> text =
            ReadInputFile(p.scriptSource, kMaxScriptBytes, "the script", error);
        if (!text) return false;
        p.scriptText = *text;
    }
    Script script;
    if (!ParsePlanScript(p, &script, error)) return false;
    // --record in a window: on a virtual clock that follows real time, so that it replays; so
    // too a window that reloads, restores or takes a snapshot: they replay the input given.
    bool replays = config.watch || !config.restoreFile.empty() || p.snapshotFrame;
    if (window && (!p.recordFile.empty() || replays))
        p.clock = RunClock::Paced;
    else if (window ? !config.virtualTime : config.realTime)
        p.clock = RunClock::Real;
    else
        p.clock = RunClock::Virtual;
    if (!window && !p.hasScript() && !p.maxFrames && !p.maxMs) p.maxFrames = kDefaultHeadlessFrames;
    *plan = std::move(p);
    return true;
}

std::string CheckRecordRequest(const RunConfig& config, bool window) {
    if (!window || config.plan.recordFile.empty()) return "";
    if (config.realTime)
        return "velkar: --record in a window runs on the virtual clock, not --real-time";
    if (config.plan.hasScript())
        return "velkar: --record in a window records the keyboard; run the script headless";
    return "";
}

}  // namespace host
