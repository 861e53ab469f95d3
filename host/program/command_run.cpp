// command_run.cpp - host side: velkar run APP, one run of an applet: build the plan, stack the
// presenters, run.
#include <unistd.h>

#include <memory>

#include "host/graphics/render_threads.h"
#include "host/platform/stop_request.h"
#include "host/presenters/inspector/texture_dump.h"
#include "host/presenters/presenter_stack.h"
#include "host/program/app_match.h"
#include "host/program/applet_process_run.h"
#include "host/program/commands.h"
#include "host/program/crash_report.h"
#include "host/program/expectations.h"
#include "host/program/out_files.h"
#include "host/program/path_clashes.h"
#include "host/program/plan_run.h"
#include "host/program/run_files.h"
#include "host/program/run_report.h"
#include "host/program/window_loader.h"
#include "host/session/recorder.h"
#include "host/session/run_loop.h"
#include "host/session/session.h"

namespace host {

int RunApp(const RunConfig& config, const AppFolder& app, Presenter* shownIn, FILE* out,
           FILE* err) {
    auto fail = [&](const std::string& text, int status) {
        std::fprintf(err, "%s\n", text.c_str());
        return status;
    };
    std::string error;

    // The plan: what was asked, for this app and where its frames go (a window where one can
    // be shown, else PNG files).
    bool window = shownIn || config.window || (!config.headless && WindowAvailable());
    RunPlan plan;
    if (!PlanRun(config, app, window, &plan, &error)) return fail(error, 2);
    // One file named twice (an output over the script, two outputs over each other): refused
    // before anything is written (path_clashes.h).
    Script script;
    if (!ParsePlanScript(plan, &script, &error)) return fail(error, 2);
    if (std::string clash = FindPathClash(plan, config.configFile, script, !window);
        !clash.empty())
        return fail(clash, 2);
    std::unique_ptr<Presenter> ownWindow;
    if (window && !shownIn) {
        ownWindow = OpenWindowPresenter(&error);
        if (!ownWindow) return fail(error, config.window ? 2 : 1);
    }
    if (std::string why = CheckRecordRequest(config, window); !why.empty()) return fail(why, 2);
    RecordFile recordFile;
    Recorder recorder;
    if (!plan.recordFile.empty()) {
        if (!recordFile.open(plan.recordFile, &error)) return fail(error, 1);
        // The applet's process records into it through velkar otherwise.
        if (config.inProcess) recorder.start(recordFile.file(), RecordingHeader(plan));
    }

    // The presenters, stacked around the window or the PNG files.
    Presenter* shown = shownIn ? shownIn : ownWindow.get();
    PresenterStack presenters(plan, shown, out, !window && isatty(fileno(err)) ? err : nullptr);
    if (!presenters.open(plan, &error)) return fail(error, 1);

    // The run's handles beside its plan: the log and traces, the frame sink, the recording, the
    // inspector (the window's, or one of the run's own to dump the textures from), the ring of
    // events a crash report lists.
    OutFiles files;
    RunHandles handles;
    if (!OpenRunFiles(plan, err, files, &handles, &error)) return fail(error, 1);
    handles.frames = &presenters.top();
    if (recorder.recording()) handles.recorder = &recorder;
    InspectorModel dumpModel;
    handles.inspector = presenters.top().inspector();
    if (!handles.inspector && !plan.dumpTextures.empty()) handles.inspector = &dumpModel;
    if (handles.inspector && !plan.dumpTextures.empty()) handles.inspector->enabled = true;
    EventRing ring;
    handles.eventRing = &ring;

    int status;
    if (!config.inProcess) {
        // The applet in a process of its own: whatever it does, velkar stays to report it.
        status = RunInAppletProcess(config, plan, window, presenters, handles, recordFile.file(),
                                    out, err);
    } else {
        // Run: from loading the module to its unloading a fault ends the run with a report.
        CrashGuard crashGuard(app, plan.outDir, DescribeDevice(plan.device), plan.commandLine,
                              &ring);
        RequestRenderThreads(plan.renderThreads);
        auto session = Session::Open(plan, handles, &error);
        if (!session) return fail(error, 1);
        crashGuard.moduleLoaded();
        presenters.followClock([&session] { return session->now(); });
        RunResult result = RunSession(*session);
        // The run is over: a stop signal from here on is taken at once (stop_request.h).
        TakeStopRequestsAtOnce();
        int stopSignal = StopSignal();
        std::vector<std::string> dumped;
        // Before the stop: the applet deletes its textures when it stops.
        if (!plan.dumpTextures.empty() &&
            !DumpTextures(*handles.inspector, plan.dumpTextures, &dumped, &error))
            return fail(error, 1);
        session->stop();

        // A fault the platform caught ends the run as a crash does, but with every output
        // finished.
        if (const Session::FaultReport* fault = session->appletFault())
            crashGuard.reportAppletFault(fault->fault, &fault->events, err);
        crashGuard.moduleUnloaded();  // what fails from here on is the host's, not the applet's
        status = ReportRun(*session, result, presenters, dumped, stopSignal, out, err);
        presenters.followClock(nullptr);
        session.reset();
    }
    // A log, trace or recording cut by a failed write is a failed run.
    std::vector<std::string> failures = files.finish();
    if (!recordFile.close(&error)) failures.push_back(error);
    for (const std::string& failure : failures) {
        std::fprintf(err, "%s\n", failure.c_str());
        if (status == 0 || status == 3 || status == kExitPicturesDiffer) status = 1;
    }
    // (The applet's own process's run says how it ended itself.)
    if (config.inProcess && status == kCrashExitStatus)
        std::fprintf(err, "velkar: exit status 5: the applet crashed\n");
    return status;
}

int RunCommand(const RunConfig& config, FILE* out, FILE* err) {
    std::string error;
    std::vector<std::string> dirs = AppSearchDirs();
    auto app = FindApp(config.app, dirs, &error);
    if (!app && config.app.find('/') == std::string::npos) {
        // Not an app folder's name: an app's name or title in other letters, or one close to it.
        std::vector<AppFolder> apps = ListApps(dirs);
        app = AppByNameOrTitle(config.app, apps);
        std::string suggestion = DidYouMean(config.app, apps);
        if (!app && !suggestion.empty() && error.rfind("velkar: no app named ", 0) == 0)
            error = "velkar: no app named " + config.app + "; " + suggestion;
    }
    if (!app) {
        std::fprintf(err, "%s\n", error.c_str());
        return 1;
    }
    return RunApp(config, *app, nullptr, out, err);
}

}  // namespace host
