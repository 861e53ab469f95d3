// applet_process_run.cpp - host side: velkar's side of an applet run in its own process.
#include "host/program/applet_process_run.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "host/graphics/render_threads.h"
#include "host/platform/folder_watcher.h"
#include "host/platform/output_file.h"
#include "host/platform/stop_request.h"
#include "host/presenters/inspector/texture_dump.h"
#include "host/process/inspector_blob.h"
#include "host/process/run_order.h"
#include "host/program/crash_report.h"
#include "host/program/run_checks.h"
#include "host/program/run_report.h"
#include "host/program/snapshot_file.h"
#include "host/sandbox/protections.h"
#include "host/sandbox/valgrind_check.h"
#include "host/session/device_profile.h"
#include "host/session/input_history.h"
#include "host/session/module_check.h"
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

// What the author's loop keeps across the applet's processes of one run: the input history,
// the app folder's watcher, and the restart asked for (a reload where the run was, or a seek).
struct LoopState {
    InputHistory history;
    std::optional<FolderWatcher> watcher;
    bool restart = false;
    bool reload = false;     // a reload (its line and notice), else a seek
    uint64_t targetMs = 0;   // where the restarted run replays to
    std::string replay;      // its input
    uint64_t askedNs = 0;    // when the restart was asked for
    bool paused = false;     // the clock was paused then: the new run pauses where it got to
    // The run's plan as asked (a watched run loads a copy of its module: ModuleCopies).
    const RunPlan* asked = nullptr;
};

// The longest line of the child's input history velkar keeps waiting for its end.
constexpr size_t kMaxHistoryLine = 4096;

// What velkar does with what the child sends.
class ParentSink : public AppletProcessSink {
  public:
    ParentSink(const RunPlan& plan, PresenterStack& presenters, const RunHandles& handles,
               FILE* recording, FILE* out, FILE* err, LoopState& loop)
        : plan_(plan), presenters_(presenters), handles_(handles), recording_(recording),
          out_(out), err_(err), loop_(loop) {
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
        case OutputStream::History: takeHistory(bytes); return;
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
    void status(const std::string& text) override {
        presenters_.top().showStatus(text);
        if (text.rfind("replaying ", 0) != 0) paused_ = (", " + text + ",").find(", paused,") != std::string::npos;
        // A replay that takes longer than a second shows how far it got.
        if (text.rfind("replaying ", 0) == 0 && loop_.askedNs &&
            MonotonicNs() - loop_.askedNs > 1000000000ull)
            presenters_.top().showNotice(text + " (Esc stops it there)");
    }
    void notice(const std::string& text) override { presenters_.top().showNotice(text); }
    void failed(int status, const std::string& error) override {
        failedStatus_ = status;
        failedError_ = error;
    }

    // The child's replay has ended (its "replayed" line came): once true, stays.
    bool replayOver() const { return replayOver_; }
    // The child's clock is paused (its last status said so).
    bool paused() const { return paused_; }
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
    // The child's lines of input history, checked one by one; a line that is not one is
    // dropped (the child is not trusted).
    void takeHistory(const std::string& bytes) {
        historyPartial_ += bytes;
        size_t at = 0;
        for (size_t end; (end = historyPartial_.find('\n', at)) != std::string::npos; at = end + 1) {
            HistoryLine line;
            if (!ParseHistoryLine(historyPartial_.substr(at, end - at), &line)) continue;
            loop_.history.take(line);
            if (line.kind == HistoryLine::Kind::Replayed) replayOver_ = true;
        }
        historyPartial_.erase(0, at);
        if (historyPartial_.size() > kMaxHistoryLine) historyPartial_.clear();
    }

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
    LoopState& loop_;
    std::string historyPartial_;
    bool replayOver_ = false;
    bool paused_ = false;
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
    std::string error;  // in one line
    std::string report;
    uint64_t frame = 0;
    std::unique_ptr<PostMortemPicture> picture;
};

// One run of the applet in a process of its own; *badly: it ended otherwise than by its run's
// end (crashed, quit, hung, ...), with its last picture and report for a window to show.
// RunOnce's answer when the run ended for a restart (loop.restart): no exit status.
constexpr int kRestarted = -1;

// The snapshot --snapshot-at asks for, once the run has passed its frame.
int WriteAskedSnapshot(const RunPlan& plan, const LoopState& loop, uint64_t frames, FILE* out,
                       FILE* err) {
    if (!plan.snapshotFrame) return 0;
    if (frames < plan.snapshotFrame) {
        std::fprintf(err, "velkar: no snapshot %s: the run ended after %llu frames, before frame %llu\n",
                     plan.snapshotFile.c_str(), static_cast<unsigned long long>(frames),
                     static_cast<unsigned long long>(plan.snapshotFrame));
        return 1;
    }
    std::string error;
    if (!WriteSnapshotFile(plan.snapshotFile, plan, loop.history.current(), plan.snapshotFrame,
                           &error)) {
        std::fprintf(err, "%s\n", error.c_str());
        return 1;
    }
    std::fprintf(out, "velkar: wrote %s\n", plan.snapshotFile.c_str());
    return 0;
}

// F7: the run where the window shows it, as OUT/APP-snapshot-N.txt.
void TakeSnapshot(const RunPlan& plan, const LoopState& loop, uint64_t frame, Presenter& window,
                  FILE* out, FILE* err) {
    std::string path, error;
    if (!WriteNumberedSnapshot(plan, loop.history.current(), frame, &path, &error)) {
        std::fprintf(err, "%s\n", error.c_str());
        window.showNotice("no snapshot: it could not be written");
        return;
    }
    std::fprintf(out, "velkar: wrote %s\n", path.c_str());
    std::fflush(out);
    window.showNotice("snapshot " + std::filesystem::path(path).filename().string());
}

// The window's own keys of the loop: true when the run is to end for a restart.
bool AskRestart(const InputEvent& e, uint64_t nowMs, LoopState& loop, Presenter& window) {
    uint64_t target = nowMs;
    switch (e.kind) {
    case InputKind::Reload:
        loop.reload = true;
        break;
    case InputKind::SecondBack:
        loop.reload = false;
        target = nowMs > 1000 ? nowMs - 1000 : 0;
        break;
    case InputKind::ToStart:
        loop.reload = false;
        target = 0;
        break;
    case InputKind::SecondOn:
        loop.reload = false;
        if (loop.history.furthestMs() <= nowMs) {
            window.showNotice("no input recorded past here");
            return false;
        }
        target = std::min(nowMs + 1000, loop.history.furthestMs());
        break;
    default:
        return false;
    }
    loop.restart = true;
    loop.targetMs = target;
    // A reload replays what this run was given; going back or forward may go through the
    // input kept past the point gone back to.
    loop.replay = ScriptToTime(loop.reload ? loop.history.current() : loop.history.all(), target);
    return true;
}

// A restart to ms (a seek): replays the input up to it, the kept input past the point gone
// back to too.
bool AskSeek(uint64_t ms, LoopState& loop) {
    loop.reload = false;
    loop.restart = true;
    loop.targetMs = std::min(ms, loop.history.furthestMs());
    loop.replay = ScriptToTime(loop.history.all(), loop.targetMs);
    return true;
}

// The inspector's timeline as the loop knows it; true when the user clicked it (seekToMs).
template <typename Sink>
bool ShowTimeline(InspectorModel& model, const LoopState& loop, const Sink& sink) {
    InspectorModel::Timeline& t = model.timeline;
    t.shown = true;
    t.atMs = sink.clockMs();
    t.furthestMs = std::max(loop.history.furthestMs(), t.atMs);
    t.inputMs.clear();
    for (const std::vector<InputEntry>* part : {&loop.history.current(), &loop.history.keptPart()})
        for (const InputEntry& e : *part) t.inputMs.push_back(e.ms);
    return t.seekToMs >= 0 && sink.replayOver();
}

int RunOnce(const RunConfig& config, const RunPlan& plan, bool window, PresenterStack& presenters,
            const RunHandles& handles, FILE* recording, FILE* out, FILE* err, Ending* badly,
            LoopState& loop) {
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
    ParentSink sink(plan, presenters, handles, recording, out, err, loop);
    bool replayTold = plan.replayInput.empty();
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
            // The child wakes the window's wait with its next picture only when told that
            // velkar sleeps; one already waiting is taken at once.
            bool sleeps = process->sleepUnlessPictureWaiting();
            top.waitInputFor(std::chrono::milliseconds(sleeps ? 100 : 0), events);
            process->awake();
            for (const InputEvent& e : events) {
                if (e.kind > InputKind::Faster && plan.clock != RunClock::Paced) {
                    // Replays rebuild a run on a clock that only follows real time.
                    top.showNotice("run with --watch to go back, reload or take snapshots");
                    continue;
                }
                if (e.kind == InputKind::Snapshot) {
                    if (!sink.replayOver()) {
                        top.showNotice("no snapshot while the run replays");
                        continue;
                    }
                    process->pump(0, sink);  // the input lines sent before the picture shown
                    TakeSnapshot(*loop.asked, loop, sink.lastFrame(), top, out, err);
                    continue;
                }
                if (e.kind > InputKind::Faster) {
                    loop.paused = sink.paused();
                    if (sink.replayOver() && AskRestart(e, sink.clockMs(), loop, top)) break;
                    continue;
                }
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
            if (loop.restart) break;
            state = process->pump(0, sink);
            loop.history.reached(sink.clockMs());
            if (model && model->open && plan.clock == RunClock::Paced &&
                ShowTimeline(*model, loop, sink) &&
                AskSeek(static_cast<uint64_t>(model->timeline.seekToMs), loop)) {
                model->timeline.seekToMs = -1;
                loop.paused = sink.paused();
                break;
            }
            if (!replayTold && sink.replayOver()) {
                replayTold = true;
                double seconds = static_cast<double>(MonotonicNs() - loop.askedNs) / 1e9;
                char text[256];
                if (loop.reload) {
                    std::snprintf(text, sizeof text, "reloaded %s, replayed %llu frames in %.2f s",
                                  std::filesystem::path(plan.app.modulePath).filename().c_str(),
                                  static_cast<unsigned long long>(loop.history.replayedFrame()),
                                  seconds);
                    std::fprintf(out, "velkar: %s\n", text);
                    std::fflush(out);
                } else {
                    std::snprintf(text, sizeof text, "at %.3f s, frame %llu (replayed in %.2f s)",
                                  static_cast<double>(loop.history.replayedMs()) / 1000.0,
                                  static_cast<unsigned long long>(loop.history.replayedFrame()),
                                  seconds);
                    std::fprintf(out, "velkar: %s\n", text);
                    std::fflush(out);
                }
                top.showNotice(text);
                loop.askedNs = 0;
            }
            // A rebuilt module (or data file) that has settled: reloaded where the run is, once
            // its ELF headers and sections are whole; the run goes on as it was otherwise.
            if (loop.watcher && sink.replayOver() && loop.watcher->settled(MonotonicNs() / 1000000)) {
                std::string why;
                if (CheckModuleFile(loop.asked->app.modulePath, &why)) {
                    loop.paused = sink.paused();
                    AskRestart(InputEvent{InputKind::Reload, 0}, sink.clockMs(), loop, top);
                    break;
                }
                std::fprintf(err, "%s\n", why.c_str());
                top.showNotice("not reloaded: " + why.substr(why.rfind("velkar: ", 0) == 0 ? 8 : 0));
            }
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
    if (loop.restart) {
        // The applet starts again: this process ends here, its outputs as far as they came.
        loop.askedNs = MonotonicNs();
        process.reset();
        return kRestarted;
    }
    // The run is over: a stop signal from here on is taken at once (stop_request.h).
    TakeStopRequestsAtOnce();
    int stopSignal = StopSignal();

    if (state == AppletState::StartFailed) {
        std::fprintf(err, "%s\n", process->startError().c_str());
        if (badly) {
            badly->happened = true;
            badly->error = process->startError();
        }
        return 1;
    }
    if (state == AppletState::Finished && sink.failedStatus()) {
        std::fprintf(err, "%s\n", sink.failedError().c_str());
        if (badly) {
            badly->happened = true;
            badly->error = sink.failedError();
        }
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
        if (!outcome.faulted && WriteAskedSnapshot(*loop.asked, loop, outcome.frames, out, err) &&
            !status)
            status = 1;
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
        badly->error = report.substr(0, report.find('\n'));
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

// After a reload or seek that failed (the module did not load, or crashed on its replay): the
// window keeps the last good picture and shows the error; the next settled change of the app
// folder whose module checks whole, or R or Enter, tries again; Esc leaves. True to try again.
bool WaitForGoodBuild(Presenter& window, LoopState& loop, const RunPlan& plan,
                      const std::string& error) {
    std::string shown = error.substr(error.rfind("velkar: ", 0) == 0 ? 8 : 0);
    window.showStatus("reload failed: " + shown);
    window.showNotice(shown);
    std::vector<InputEvent> events;
    while (!StopRequested()) {
        events.clear();
        window.waitInputFor(std::chrono::milliseconds(100), events);
        for (const InputEvent& e : events) {
            if (e.kind == InputKind::Quit) return false;
            if (e.kind == InputKind::Reload || (e.kind == InputKind::KeyDown && e.key == KeySelect))
                return true;
        }
        if (loop.watcher && loop.watcher->settled(MonotonicNs() / 1000000)) {
            std::string why;
            if (CheckModuleFile(plan.app.modulePath, &why)) return true;
            window.showNotice("not reloaded: " + why.substr(why.rfind("velkar: ", 0) == 0 ? 8 : 0));
        }
    }
    return false;
}

// While velkar watches, the applet's process loads a copy of the module of its own, made when
// the module checked whole: a rebuild that rewrites the module in place then never changes
// the pages of a module that is running, and a half-written one is never what is loaded.
class ModuleCopies {
  public:
    ~ModuleCopies() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    // plan with its module the copy of the module as it is now; false and one line.
    bool copy(RunPlan* plan, std::string* error) {
        namespace fs = std::filesystem;
        if (dir_.empty()) {
            std::string pattern = (fs::temp_directory_path() / "velkar-watch-XXXXXX").string();
            if (!mkdtemp(pattern.data())) {
                *error = "velkar: cannot make a folder for the watched module in " +
                         fs::temp_directory_path().string() + ": " + std::strerror(errno);
                return false;
            }
            dir_ = pattern;
        }
        std::string name = fs::path(plan->app.modulePath).filename().string();
        std::string temporary = dir_ + "/." + name + ".copy", target = dir_ + "/" + name;
        std::error_code ec;
        fs::copy_file(plan->app.modulePath, temporary, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::rename(temporary, target, ec);
        if (ec) {
            *error = "velkar: cannot copy " + plan->app.modulePath + " to load it: " + ec.message();
            return false;
        }
        if (!CheckModuleFile(target, error)) return false;  // changed between check and copy
        plan->app.modulePath = target;
        return true;
    }

  private:
    std::string dir_;
};

// A restarted run replays, and so records again, all the input of the run it replaces: its
// recording starts over. Only a regular file can; a pipe or a terminal keeps the first run's
// recording alone (null: record nothing more).
FILE* RecordingStartedOver(FILE* recording) {
    if (!recording) return nullptr;
    std::fflush(recording);
    struct stat st;
    if (fstat(fileno(recording), &st) != 0 || !S_ISREG(st.st_mode) ||
        ftruncate(fileno(recording), 0) != 0)
        return nullptr;
    std::rewind(recording);
    return recording;
}

}  // namespace

int RunInAppletProcess(const RunConfig& config, const RunPlan& plan, bool window,
                       PresenterStack& presenters, const RunHandles& handles, FILE* recording,
                       FILE* out, FILE* err) {
    LoopState loop;
    loop.asked = &plan;
    if (window && config.watch) {
        std::string error;
        std::optional<FolderWatcher> opened = FolderWatcher::Open(plan.app.dir, &error);
        if (!opened) {
            std::fprintf(err, "%s\n", error.c_str());
            return 1;
        }
        loop.watcher.emplace(std::move(*opened));
    }
    ModuleCopies copies;
    RunPlan current = plan;
    bool restarted = false;
    FILE* recordingNow = recording;
    for (bool first = true;; first = false) {
        Ending badly;
        loop.restart = false;
        loop.history.startRun();
        std::string copyError;
        if (loop.watcher && !copies.copy(&current, &copyError)) {
            std::fprintf(err, "%s\n", copyError.c_str());
            if (first || !WaitForGoodBuild(presenters.top(), loop, plan, copyError)) return 1;
            current = plan;
            current.replayInput = ScriptToTime(loop.history.current(), loop.targetMs);
            continue;
        }
        int status = RunOnce(config, current, window, presenters, handles, recordingNow, out, err,
                             window ? &badly : nullptr, loop);
        // A run the loop starts again records again, from the start (RecordingStartedOver); one
        // started again after a crash records nothing more: the recording was of the first.
        recordingNow = nullptr;
        if (status == kRestarted) {
            recordingNow = RecordingStartedOver(recording);
            current = plan;
            current.replayInput = loop.replay;
            current.replayPaused = loop.paused;
            restarted = true;
            continue;
        }
        if (!badly.happened) return status;
        if (restarted || config.watch) {
            // Where the run was, once the module is mended.
            if (!restarted) loop.targetMs = loop.history.furthestMs();
            if (!WaitForGoodBuild(presenters.top(), loop, plan, badly.error)) return status;
            recordingNow = RecordingStartedOver(recording);
            presenters.top().showStatus("");
            loop.reload = true;
            loop.askedNs = MonotonicNs();
            current = plan;
            current.replayInput = ScriptToTime(loop.history.current(), loop.targetMs);
            restarted = true;
            continue;
        }
        if (!PostMortem(presenters.top(), badly)) return status;
        presenters.top().showStatus("");
    }
}

}  // namespace host
