// applet_process_run.cpp - host side: velkar's side of an applet run in its own process.
#include "host/program/applet_process_run.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "host/graphics/render_threads.h"
#include "host/platform/output_file.h"
#include "host/platform/stop_request.h"
#include "host/presenters/inspector/texture_dump.h"
#include "host/process/inspector_blob.h"
#include "host/process/run_order.h"
#include "host/program/crash_report.h"
#include "host/program/run_checks.h"
#include "host/program/run_report.h"
#include "host/sandbox/protections.h"
#include "host/sandbox/valgrind_check.h"
#include "host/session/device_profile.h"
#include "host/session/run_loop.h"
#include "host/session/script.h"
#include "host/supervisor/applet_process.h"
#include "host/supervisor/memory_limit.h"
#include "host/supervisor/post_mortem.h"
#include "host/supervisor/watchdog.h"

namespace host {

namespace {

// The one folder the applet's process may write: Mesa's shader cache, the user's own.
std::string ShaderCacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string base = cache && *cache ? cache : home && *home ? std::string(home) + "/.cache" : "";
    if (base.empty()) base = "/tmp/velkar-" + std::to_string(getuid());
    return base + "/velkar/mesa_shader_cache";
}

// velkar's choice of llvmpipe's threads for the plan's screen, made here, before the applet's
// display exists (the user's LP_NUM_THREADS still wins: render_threads.h).
int RenderThreadsFor(const RunPlan& plan) {
    return ChooseRenderThreads(ReadRenderThreadInputs(plan.device.screenWidth(),
                                                      plan.device.screenHeight(),
                                                      plan.device.depth, plan.renderThreads));
}

// What velkar does with what the child sends.
class ParentSink : public AppletProcessSink {
  public:
    ParentSink(const RunPlan& plan, PresenterStack& presenters, const RunHandles& handles,
               FILE* recording, FILE* out, FILE* err)
        : plan_(plan), presenters_(presenters), handles_(handles), recording_(recording),
          out_(out), err_(err) {
        // The shots the plan's script may ask for: nothing else is written for the child.
        Script script;
        std::string error;
        if (plan.hasScript() && ParsePlanScript(plan, &script, &error))
            for (const ScriptCommand& cmd : script.commands)
                if (cmd.op == ScriptCommand::Op::Shot) shots_.insert(ShotPath(plan, cmd.file));
    }

    void frame(const ScreenView& screen, const FrameSlotInfo& info) override {
        clockMs_ = info.clockMs;
        if (info.reason == static_cast<uint32_t>(FrameReason::Final)) {
            presenters_.top().finish(screen, info.frame);
            finished_ = true;
        } else {
            presenters_.top().present(screen, info.frame);
        }
        last_ = screen;
        lastFrame_ = info.frame;
        havePicture_ = true;
    }
    void output(OutputStream stream, const std::string& bytes) override {
        FILE* to = nullptr;
        switch (stream) {
        case OutputStream::Out: to = out_; break;
        case OutputStream::Err: to = err_; break;
        case OutputStream::Log: to = handles_.log; break;
        case OutputStream::EventTrace: to = handles_.eventTrace; break;
        case OutputStream::GlTrace: to = handles_.glTrace; break;
        case OutputStream::GlTraceNamed: to = handles_.glTraceNamed; break;
        case OutputStream::Record: to = recording_; break;
        }
        if (to) std::fwrite(bytes.data(), 1, bytes.size(), to);
        if (to == out_ || to == err_) std::fflush(to);
    }
    bool picture(const ScreenView& screen, const PictureRecord& record, const std::string& path,
                 std::string* written, std::string* error) override {
        if (record.screenshot)
            return presenters_.top().writeNumberedPicture(plan_.outDir, plan_.app.name + "-shot",
                                                          screen, record.scale, written, error);
        if (!shots_.count(path)) {
            if (error) *error = "velkar: " + path + " is no shot of the run's script";
            return false;
        }
        *written = path;
        return presenters_.top().writePicture(path, screen, record.scale, error);
    }
    void held(const HeldItem& item) override { outcome_.held.push_back(item); }
    void finished(const FromChild& m) override {
        result_.ok = m.finished.ok != 0;
        result_.error = m.text;
        result_.notes = m.notes;
        result_.shots = m.shots;
        outcome_.badFrees = m.finished.badFrees;
        outcome_.heapPeak = m.finished.heapPeak;
        outcome_.heapRefused = m.finished.heapRefused;
        outcome_.frames = m.finished.frames;
        result_.printed = m.printed;
        ended_ = true;
    }
    void childOutput(const std::string& line) override {
        // What the C library, Mesa or a sanitizer printed in the applet's process: its log.
        FILE* log = handles_.log ? handles_.log : err_;
        std::fprintf(log, "%s%s\n", handles_.logPrefix.c_str(), line.c_str());
    }
    bool inspector(const std::string& blob, std::string* fault) override {
        if (!handles_.inspector) return true;
        return DecodeInspector(reinterpret_cast<const uint8_t*>(blob.data()), blob.size(),
                               handles_.inspector, fault);
    }
    void status(const std::string& text) override { presenters_.top().showStatus(text); }
    void notice(const std::string& text) override { presenters_.top().showNotice(text); }
    void failed(int status, const std::string& error) override {
        failedStatus_ = status;
        failedError_ = error;
    }

    uint64_t clockMs() const { return clockMs_; }
    uint64_t lastFrame() const { return lastFrame_; }
    const RunResult& result() const { return result_; }
    const RunOutcome& outcome() const { return outcome_; }
    int failedStatus() const { return failedStatus_; }
    const std::string& failedError() const { return failedError_; }
    // The last picture, to finish the presenters with when the child could not.
    bool lastPicture(ScreenView* screen, uint64_t* frame) const {
        *screen = last_;
        *frame = lastFrame_;
        return havePicture_;
    }
    bool presentersFinished() const { return finished_; }

  private:
    const RunPlan& plan_;
    PresenterStack& presenters_;
    const RunHandles& handles_;
    FILE* recording_;
    FILE* out_;
    FILE* err_;
    std::set<std::string> shots_;
    uint64_t clockMs_ = 0;
    ScreenView last_{};
    uint64_t lastFrame_ = 0;
    bool havePicture_ = false;
    bool finished_ = false;
    bool ended_ = false;
    RunResult result_;
    RunOutcome outcome_;
    int failedStatus_ = 0;
    std::string failedError_;
};

// The report's file, OUT/APP-crash.txt, written whole or not at all; false when it could not be.
bool WriteCrashFile(const std::string& path, const std::string& report) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::string error;
    std::optional<OutputFile> file = OutputFile::Open(path, "the crash report", &error);
    if (!file) return false;
    file->write(report);
    return file->commit(&error);
}

// The report on err and in its file, with the line that says where it went.
void PrintReport(const std::string& report, const std::string& path, FILE* err) {
    bool written = WriteCrashFile(path, report);
    std::fprintf(err, "%s", report.c_str());
    std::fprintf(err, "%s%s\n", written ? "velkar: wrote " : "velkar: cannot write the crash report ",
                 path.c_str());
}

std::string CrashPath(const RunPlan& plan) {
    return (std::filesystem::path(plan.outDir) / (plan.app.name + "-crash.txt")).string();
}

// How long a stop signal waits for the applet's run to end by itself (it takes the request at
// its next picture or wait for input) before its process is stopped.
constexpr uint64_t kStopGraceMs = 300;

// How long velkar waits, after the run's end, for the applet's process to be gone.
constexpr int kSettleMs = 5;

// The watchdog's limit, the same in a window as headless: a window shows "not responding" long
// before it (kWindowNotRespondingMs) and Esc stops the applet at once.
uint64_t WatchdogMs(const RunConfig& config) {
    if (config.watchdogSet) return config.watchdogSeconds * 1000;
    // Under valgrind everything is many times slower.
    return (sandbox::UnderValgrind() ? kValgrindWatchdogSeconds : kDefaultWatchdogSeconds) * 1000;
}

// What a window shows after a run that ended badly.
struct Ending {
    bool happened = false;
    bool notResponding = false;
    std::string report;
    uint64_t frame = 0;
    std::unique_ptr<PostMortemPicture> picture;
};

// One run of the applet in a process of its own; *badly: it ended otherwise than by its run's
// end (crashed, quit, hung, ...), with its last picture and report for a window to show.
int RunOnce(const RunConfig& config, const RunPlan& plan, bool window, PresenterStack& presenters,
            const RunHandles& handles, FILE* recording, FILE* out, FILE* err, Ending* badly) {
    RunOrder order;
    order.plan = plan;
    order.window = window;
    order.confine = !config.noSandbox;
    order.shaderCache = ShaderCacheFolder();
    order.renderThreads = RenderThreadsFor(plan);
    order.inspector = handles.inspector && handles.inspector->enabled;
    order.pictures = presenters.demand();
    order.slots = SharedLayout::SlotsFor(plan.device.screenWidth(), plan.device.screenHeight(),
                                         plan.device.depth);
    AppletProcessSettings settings;
    settings.layout.width = plan.device.screenWidth();
    settings.layout.height = plan.device.screenHeight();
    settings.layout.depth = plan.device.depth;
    settings.layout.slots = order.slots;
    settings.planText = WriteRunOrder(order);
    settings.appName = plan.app.name;
    settings.device = DescribeDevice(plan.device);
    settings.commandLine = plan.commandLine;
    settings.watchdogMs = WatchdogMs(config);
    settings.memoryLimit =
        AppletMemoryLimit(plan.device.heapBytes, settings.layout.width, settings.layout.height,
                          settings.layout.depth, std::max(order.renderThreads, 0));
    settings.askForBacktrace = KernelBacktraceWay() == BacktraceWay::AskTheChild;
    if (config.noSandbox) std::fprintf(err, "%s\n", sandbox::kNoSandboxWarning);

    std::string error;
    auto process = AppletProcess::Start(settings, &error);
    if (!process) {
        std::fprintf(err, "%s\n", error.c_str());
        return 1;
    }
    ParentSink sink(plan, presenters, handles, recording, out, err);
    presenters.followClock([&sink] { return sink.clockMs(); });
    Presenter& top = presenters.top();
    if (window) top.wakeOn(process->channelFd());
    InspectorModel* model = handles.inspector;
    bool flagsSent[3] = {order.inspector, false, false};
    std::vector<InputEvent> events;
    AppletState state = AppletState::Starting;
    uint64_t stopAskedNs = 0, noticeNs = 0;
    for (;;) {
        // A stop signal: the run ends as the window's quit ends it, and an applet that does not
        // take it soon (busy in a call) is stopped.
        if (StopRequested()) {
            if (!stopAskedNs) {
                stopAskedNs = MonotonicNs();
                process->requestRunStop(StopSignal());
            } else if (MonotonicNs() - stopAskedNs > kStopGraceMs * 1000000ull) {
                process->kill();
            }
        }
        if (window) {
            events.clear();
            top.waitInputFor(std::chrono::milliseconds(100), events);
            for (const InputEvent& e : events) {
                if (e.kind == InputKind::Quit) {
                    // Esc on a call that does not return stops it; otherwise the run ends as
                    // the run loop ends it.
                    if (process->callRunningMs() >= kWindowNotRespondingMs)
                        process->stopNotResponding();
                    else
                        process->sendInput(static_cast<uint32_t>(e.kind), e.key);
                    continue;
                }
                process->sendInput(static_cast<uint32_t>(e.kind), e.key);
            }
            if (model && (model->enabled != flagsSent[0] || model->open != flagsSent[1] ||
                          model->freezeGl != flagsSent[2])) {
                flagsSent[0] = model->enabled;
                flagsSent[1] = model->open;
                flagsSent[2] = model->freezeGl;
                process->sendInspectorFlags(model->enabled, model->open, model->freezeGl);
            }
            state = process->pump(0, sink);
            // A call that has not returned for a while: the window says so, Esc stops it.
            uint64_t stuck = process->callRunningMs();
            if (stuck >= kWindowNotRespondingMs && MonotonicNs() - noticeNs > 1000000000ull) {
                noticeNs = MonotonicNs();
                top.showStatus("not responding");
                top.showNotice(plan.app.name + " not responding for " +
                               std::to_string(stuck / 1000) + " s: Esc stops it");
            }
        } else {
            state = process->pump(100, sink);
        }
        if (state != AppletState::Starting && state != AppletState::Running) break;
    }
    if (window) top.wakeOn(-1);
    presenters.followClock(nullptr);
    // The run is over: a stop signal from here on is taken at once (stop_request.h).
    TakeStopRequestsAtOnce();
    int stopSignal = StopSignal();

    if (state == AppletState::StartFailed) {
        std::fprintf(err, "%s\n", process->startError().c_str());
        return 1;
    }
    if (state == AppletState::Finished && sink.failedStatus()) {
        std::fprintf(err, "%s\n", sink.failedError().c_str());
        return sink.failedStatus();
    }
    if (state == AppletState::Finished) {
        // A fault the platform caught in the applet's process: reported as a crash, then the
        // run's end as usual, every output finished.
        RunOutcome outcome = sink.outcome();
        if (process->faulted()) {
            PrintReport(process->report(), CrashPath(plan), err);
            outcome.faulted = true;
            outcome.held.clear();
            outcome.badFrees = 0;
        }
        std::vector<std::string> dumped;
        if (!plan.dumpTextures.empty() && model &&
            !DumpTextures(*model, plan.dumpTextures, &dumped, &error)) {
            std::fprintf(err, "%s\n", error.c_str());
            return 1;
        }
        int status =
            ReportRun(plan, outcome, sink.result(), presenters, dumped, stopSignal, out, err);
        if (outcome.faulted) std::fprintf(err, "%s\n", ClosingLine(ChildEnding::Faulted).c_str());
        // A child that crashes on its way out (a thread of the applet's own, say) is still the
        // applet's crash; one that is merely slow to go is not waited for.
        if (process->settle(kSettleMs) == AppletState::Ended) {
            std::string report = process->report();
            std::fprintf(err, "velkar: %s ended badly after its run:\n%s", plan.app.name.c_str(),
                         report.c_str());
            std::fprintf(err, "%s\n", ClosingLine(process->facts().ending).c_str());
            status = ExitStatusFor(process->facts().ending);
        }
        return status;
    }

    // The child did not end its run: every output is finished with what had come.
    ScreenView last;
    uint64_t frame = 0;
    if (!sink.presentersFinished() && sink.lastPicture(&last, &frame))
        presenters.top().finish(last, frame);
    if (state == AppletState::Interrupted) {
        // A stop signal the busy applet could not take: its run ends with what had come.
        RunOutcome outcome;
        outcome.frames = sink.lastFrame();
        return ReportRun(plan, outcome, sink.result(), presenters, {}, stopSignal, out, err);
    }
    const ChildReportFacts& facts = process->facts();
    std::string report = process->report();
    PrintReport(report, CrashPath(plan), err);
    if (badly) {
        badly->happened = true;
        badly->report = report;
        badly->frame = frame;
        badly->picture = std::make_unique<PostMortemPicture>(
            sink.lastPicture(&last, &frame) ? last : ScreenView{}, settings.layout.width,
            settings.layout.height, settings.layout.depth, report,
            "Enter: again  Esc: leave");
        badly->notResponding = facts.ending == ChildEnding::NotResponding;
    }
    // The inspector stays readable after the fact, the report in it.
    if (model) {
        model->state = RunState::Stopped;
        model->report.clear();
        for (size_t at = 0; at < report.size();) {
            size_t end = report.find('\n', at);
            if (end == std::string::npos) end = report.size();
            model->report.push_back(report.substr(at, end - at));
            at = end + 1;
        }
        ++model->serial;
    }
    std::fprintf(err, "%s\n", ClosingLine(facts.ending).c_str());
    int status = ExitStatusFor(facts.ending);
    if (!plan.expect.junitFile.empty()) {
        RunFacts checks;
        checks.app = plan.app.name;
        checks.status = status;
        checks.stopSignal = stopSignal;
        checks.failure = report.substr(0, report.find('\n'));
        checks.device = plan.device;
        FinishRunChecks(ExpectOptions{"", 0, false, plan.expect.junitFile}, checks, out, err);
    }
    return status;
}


// The window after an applet's process ended badly: its last picture dimmed under the report,
// the inspector as it was; Enter starts the applet again, Esc leaves. True for Enter.
bool PostMortem(Presenter& window, const Ending& badly) {
    window.showStatus(badly.notResponding ? "stopped: not responding" : "crashed");
    window.present(badly.picture->view(), badly.frame);
    std::vector<InputEvent> events;
    while (!StopRequested()) {
        events.clear();
        window.waitInputFor(std::chrono::milliseconds(100), events);
        for (const InputEvent& e : events) {
            if (e.kind == InputKind::Quit) return false;
            if (e.kind == InputKind::KeyDown && e.key == KeySelect) return true;
        }
    }
    return false;
}

}  // namespace

int RunInAppletProcess(const RunConfig& config, const RunPlan& plan, bool window,
                       PresenterStack& presenters, const RunHandles& handles, FILE* recording,
                       FILE* out, FILE* err) {
    for (bool first = true;; first = false) {
        Ending badly;
        // A run started again records nothing more: the recording was of the first.
        int status = RunOnce(config, plan, window, presenters, handles,
                             first ? recording : nullptr, out, err, window ? &badly : nullptr);
        if (!badly.happened || !PostMortem(presenters.top(), badly)) return status;
        presenters.top().showStatus("");
    }
}

}  // namespace host
