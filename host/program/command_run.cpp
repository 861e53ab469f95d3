// command_run.cpp - host side: velkar run APP, one run of an applet with the run's options.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "host/platform/input_file.h"
#include "host/platform/stop_request.h"
#include "host/presenters/capture_presenter.h"
#include "host/graphics/render_threads.h"
#include "host/presenters/inspector/texture_dump.h"
#include "host/presenters/png_presenter.h"
#include "host/presenters/progress_presenter.h"
#include "host/program/app_match.h"
#include "host/program/commands.h"
#include "host/program/crash_report.h"
#include "host/program/out_files.h"
#include "host/program/path_clashes.h"
#include "host/program/recorder.h"
#include "host/program/run_checks.h"
#include "host/program/run_limits.h"
#include "host/program/run_loop.h"
#include "host/program/session.h"
#include "host/program/window_loader.h"

namespace host {

namespace {

constexpr uint64_t kDefaultHeadlessFrames = 120;

// "velkar: heap peak 1572864 of 268435456 bytes (256M)[, N requests past the budget refused]".
std::string HeapLine(const Session& session, uint64_t budget) {
    std::string line = "velkar: heap peak " + std::to_string(session.heapPeak()) + " of " +
                       std::to_string(budget) + " bytes (" + FormatByteSize(budget) + ")";
    if (uint64_t refused = session.heapRefused())
        line += ", " + std::to_string(refused) + " request" + (refused == 1 ? "" : "s") +
                " past the budget refused";
    return line;
}

}  // namespace

PresenterConfig PresenterConfigFor(const RunConfig& a) {
    PresenterConfig config;
    config.width = a.width;
    config.height = a.height;
    config.depth = a.depth;
    config.scale = a.scale;
    config.outDir = a.outDir;
    config.shotEvery = a.shotEvery;
    config.keyBindings = a.keyBindings;
    return config;
}

int RunApp(const RunConfig& a, const AppFolder& appFolder, Presenter* shownIn, FILE* out,
           FILE* err) {
    auto fail = [&](const std::string& text, int status) {
        std::fprintf(err, "%s\n", text.c_str());
        return status;
    };
    std::string error;
    const AppFolder* app = &appFolder;

    RunOptions run;
    if (!a.scriptFile.empty()) {
        std::optional<std::string> text =
            ReadInputFile(a.scriptFile, kMaxScriptBytes, "the script", &error);
        if (!text) return fail(error, 2);
        if (!ParseScript(*text, '\n', a.scriptFile, &run.script, &error))
            return fail(error, 2);
        run.haveScript = true;
    }
    if (!a.keys.empty()) {
        if (!ParseScript(a.keys, ';', "--keys", &run.script, &error)) return fail(error, 2);
        run.haveScript = true;
    }

    // The presenter: a window where one can be shown, else PNG files.
    bool window = shownIn || a.window || (!a.headless && WindowAvailable());
    // One file named twice (an output over the script, two outputs over each other): refused
    // before anything is written (path_clashes.h).
    if (std::string clash = FindPathClash(a, *app, run.script, !window); !clash.empty())
        return fail(clash, 2);
    std::unique_ptr<Presenter> windowPresenter;
    PngPresenter png;
    Presenter* presenter = &png;
    if (shownIn) {
        presenter = shownIn;
    } else if (window) {
        windowPresenter = OpenWindowPresenter(&error);
        if (!windowPresenter) return fail(error, a.window ? 2 : 1);
        presenter = windowPresenter.get();
    }
    // The streams the run writes as it goes (the recording, the log, the traces).
    OutFiles files;
    // --record: in a window on a virtual clock that follows real time, so that it replays.
    Recorder recorder;
    bool paced = window && !a.recordFile.empty();
    if (paced && a.realTime)
        return fail("velkar: --record in a window runs on the virtual clock, not --real-time", 2);
    if (paced && run.haveScript)
        return fail("velkar: --record in a window records the keyboard; run the script headless",
                    2);
    if (!a.recordFile.empty()) {
        std::string header = "# velkar --record: " + app->name + ", screen " +
                             std::to_string(a.width) + "x" + std::to_string(a.height) + ", depth " +
                             std::to_string(a.depth) + "\n";
        if (paced)
            header += "# replay: velkar run " + app->name + " --headless --screen " +
                      std::to_string(a.width) + "x" + std::to_string(a.height) + " --depth " +
                      std::to_string(a.depth) + " --script FILE\n";
        FILE* recording = nullptr;
        if (!files.open(a.recordFile, "the recording", &recording, &error)) return fail(error, 1);
        recorder.open(recording, header);
        run.recorder = &recorder;
    }
    run.paced = paced;
    run.speed = a.speed;
    run.maxFrames = a.frames;
    run.maxMs = a.ms;
    if (!window && !run.haveScript && !a.frames && !a.ms) run.maxFrames = kDefaultHeadlessFrames;
    run.outDir = a.outDir;
    run.scale = a.scale > 0 ? a.scale : 1;
    // Animated captures: from the start with --capture, and on F9 in a window.
    std::unique_ptr<CapturePresenter> capture;
    if (!a.captureFile.empty() || window) {
        capture = std::make_unique<CapturePresenter>(
            *presenter, CaptureSettings{a.captureFile, a.captureEvery, a.captureFormat, out});
        presenter = capture.get();
    }
    std::unique_ptr<ProgressPresenter> progress;
    if (!window && isatty(fileno(err))) {
        progress = std::make_unique<ProgressPresenter>(*presenter, err, run.maxFrames);
        presenter = progress.get();
    }

    PresenterConfig config = PresenterConfigFor(a);
    config.appName = app->name;
    config.fpsCap = a.fpsCap;
    if (!presenter->open(config, &error)) return fail(error, 1);

    SessionOptions options;
    options.width = a.width;
    options.height = a.height;
    options.depth = a.depth;
    options.time =
        (window ? !a.virtualTime && !paced : a.realTime) ? TimeMode::Real : TimeMode::Virtual;
    options.log = err;
    if (a.logFile.empty()) options.logPrefix = app->name + ": ";  // a --log file stays verbatim
    options.presenter = presenter;
    options.heapBytes = a.heapBytes;
    if (!files.open(a.logFile, "the log", &options.log, &error) ||
        !files.open(a.eventTrace, "the event trace", &options.eventTrace, &error) ||
        !files.open(a.glTrace, "the GL trace", &options.glTrace, &error))
        return fail(error, 1);
    // The inspector: the window's, or one of the run's own to dump the textures from.
    InspectorModel dumpModel;
    if (!files.open(a.glTraceNames, "the readable GL trace", &options.glTraceNamed, &error))
        return fail(error, 1);
    options.inspector = presenter->inspector();
    if (!options.inspector && !a.dumpTextures.empty()) options.inspector = &dumpModel;
    if (options.inspector && !a.dumpTextures.empty()) options.inspector->enabled = true;

    // From loading the module to its unloading a fault ends the run with a report.
    EventRing ring;
    options.eventRing = &ring;
    CrashGuard crashGuard(*app, a.outDir, a.commandLine, &ring);
    RequestRenderThreads(a.renderThreads);
    auto session = Session::Open(*app, options, &error);
    if (!session) return fail(error, 1);
    crashGuard.moduleLoaded();
    if (capture) capture->setClock([&session] { return session->now(); });
    RunResult result = RunSession(*session, *presenter, run);
    // The run is over: a stop signal from here on is taken at once (stop_request.h).
    TakeStopRequestsAtOnce();
    int stopSignal = StopSignal();
    std::vector<std::string> dumped;
    // Before the stop: the applet deletes its textures when it stops.
    if (!a.dumpTextures.empty() &&
        !DumpTextures(*options.inspector, a.dumpTextures, &dumped, &error))
        return fail(error, 1);
    session->stop();
    crashGuard.moduleUnloaded();  // what fails from here on is the host's, not the applet's

    int status = 0;
    if (stopSignal)
        std::fprintf(err, "velkar: %s: the run stopped after %llu frames\n",
                     StopSignalName(stopSignal),
                     static_cast<unsigned long long>(session->framesSwapped()));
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
    for (const std::string& file : presenter->writtenFiles()) announce(file);
    for (const std::string& file : dumped) announce(file);
    for (const std::string& file : result.shots) announce(file);
    if (capture && !capture->error().empty()) {
        std::fprintf(err, "%s\n", capture->error().c_str());
        status = 1;
    }
    if (!png.error().empty()) {
        std::fprintf(err, "%s\n", png.error().c_str());
        status = 1;
    }
    std::vector<HeldItem> held = session->held();
    if (!held.empty() || session->badFrees()) {
        std::fprintf(err, "velkar: %s left %zu item%s behind:\n", app->name.c_str(), held.size(),
                     held.size() == 1 ? "" : "s");
        for (const HeldItem& item : held) std::fprintf(err, "  %s\n", Describe(item).c_str());
        if (session->badFrees())
            std::fprintf(err, "  %llu free%s of blocks it had not allocated\n",
                         static_cast<unsigned long long>(session->badFrees()),
                         session->badFrees() == 1 ? "" : "s");
        if (a.strict && status == 0) status = 3;
    }
    // The heap line follows the report (a clean run without --strict prints none).
    if (!held.empty() || session->badFrees() || session->heapRefused() || a.strict)
        std::fprintf(err, "%s\n", HeapLine(*session, a.heapBytes).c_str());
    // Golden pictures, and the run's checks as JUnit XML (run_checks.h).
    if (!a.expect.dir.empty() || !a.expect.junitFile.empty()) {
        RunFacts facts;
        facts.app = app->name;
        // Headless, the PNG presenter's last file is the run's final picture.
        std::vector<std::string> written = window ? std::vector<std::string>() : png.writtenFiles();
        std::string last = written.empty() ? "" : written.back();
        facts.pictures = PicturesToCheck(result.shots, written, last);
        facts.strict = a.strict;
        if (!held.empty() || session->badFrees())
            facts.leftBehind = app->name + " left " + std::to_string(held.size()) +
                               " items behind, " + std::to_string(session->badFrees()) +
                               " bad frees";
        facts.status = status;
        facts.stopSignal = stopSignal;
        status = FinishRunChecks(a.expect, facts, out, err);
    }
    if (capture) capture->setClock(nullptr);
    session.reset();
    // A log or trace cut by a failed write is a failed run.
    for (const std::string& failure : files.finish()) {
        std::fprintf(err, "%s\n", failure.c_str());
        if (status == 0 || status == 3 || status == kExitPicturesDiffer) status = 1;
    }
    return status;
}

int RunCommand(const RunConfig& a, FILE* out, FILE* err) {
    std::string error;
    std::vector<std::string> dirs = AppSearchDirs();
    auto app = FindApp(a.app, dirs, &error);
    if (!app && a.app.find('/') == std::string::npos) {
        // Not an app folder's name: an app's name or title in other letters, or one close to it.
        std::vector<AppFolder> apps = ListApps(dirs);
        app = AppByNameOrTitle(a.app, apps);
        std::string suggestion = DidYouMean(a.app, apps);
        if (!app && !suggestion.empty() && error.rfind("velkar: no app named ", 0) == 0)
            error = "velkar: no app named " + a.app + "; " + suggestion;
    }
    if (!app) {
        std::fprintf(err, "%s\n", error.c_str());
        return 1;
    }
    return RunApp(a, *app, nullptr, out, err);
}

}  // namespace host
