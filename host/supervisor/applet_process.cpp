// applet_process.cpp - host side, velkar: starting, hearing, watching and ending the applet's
// process.
#include "host/supervisor/applet_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "host/platform/stop_request.h"
#include "host/supervisor/memory_sample.h"
#include "host/supervisor/shared_snapshot.h"
#include "host/supervisor/watchdog.h"

namespace host {

namespace {

// Launches the applet's process, takes in what it sends over a message channel, a picture ring and
// an output pipe, and turns its end into a state and the facts of a report. Start sets up the
// descriptors and sends the plan; from then on pump drives the work through handle,
// drainOutputPipe and watch until the launcher reports the child's end, which childGone sorts. The
// ways to stop the child leave state_ alone: they set killedByVelkar_ and send SIGKILL, and a
// later pump settles the state. settle looks after a child that exits after its last message.
constexpr uint64_t kWatchEveryNs = 100 * 1000000ull;
// What the child may print on its stdout and stderr before velkar stops showing it.
constexpr size_t kMostChildOutput = 64 * 1024;

}  // namespace

// An early return leaves what p already holds to the destructor, so only descriptors not yet
// stored in p are closed by hand.
std::unique_ptr<AppletProcess> AppletProcess::Start(const AppletProcessSettings& settings,
                                                    std::string* error) {
    std::unique_ptr<AppletProcess> p(new AppletProcess());
    p->settings_ = settings;
    p->facts_.appName = settings.appName;
    p->facts_.device = settings.device;
    p->facts_.commandLine = settings.commandLine;
    p->launcher_ = settings.launcher ? settings.launcher : SharedLauncher(error);
    if (!p->launcher_) return nullptr;
    p->region_ = SharedRegion::Create(settings.layout, error);
    if (!p->region_) return nullptr;
    p->reader_ = std::make_unique<FrameReader>(*p->region_);
    int ends[2], output[2];
    if (!MakeChannelPair(ends, error)) return nullptr;
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(ends[0]);
        close(ends[1]);
        if (error) *error = std::string("velkar: cannot make a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    p->pid_ = p->launcher_->launch(ends[1], p->region_->fd(), output[1], error);
    // velkar's copies of the child's ends go whether or not the launch worked: a write end still
    // open here would keep the pipe from ever reaching end of file. The pid is tested only once
    // the other two ends are in p, where the destructor closes them.
    close(ends[1]);
    close(output[1]);
    p->channel_ = ends[0];
    p->outputPipe_ = output[0];
    // drainOutputPipe reads until nothing is left; on a blocking pipe that last read would hold
    // pump up for as long as the child stays quiet.
    fcntl(p->outputPipe_, F_SETFL, O_NONBLOCK);
    // The child maps the region from the descriptor it was given: velkar's own is no longer
    // needed (and a child of a later run must not get it).
    p->region_->closeFd();
    if (p->pid_ < 0) return nullptr;
    PlanRecord plan;
    // plan.text is known only after add has taken the text, so the record is set again with it
    // before the send.
    auto w = MessageWriter::For(kPlanMessage, plan);
    plan.text = w.add(settings.planText);
    w.setRecord(plan);
    if (!w.send(p->channel_)) {
        if (error) *error = "velkar: the run's plan is too large for the applet's process";
        return nullptr;
    }
    p->lastWatchNs_ = MonotonicNs();
    return p;
}

AppletProcess::~AppletProcess() {
    // A child still running is ended; one that ended its run is on its way out by itself.
    if (pid_ > 0 && (state_ == AppletState::Starting || state_ == AppletState::Running))
        ::kill(pid_, SIGKILL);
    // A descriptor of -1 was never opened, as after a start that failed early.
    if (channel_ >= 0) close(channel_);
    if (outputPipe_ >= 0) close(outputPipe_);
}

// False means the message broke the protocol, with the reason in facts_.fault; pump then stops the
// child as Malformed. A kind without a case of its own is ignored and counts as handled.
bool AppletProcess::handle(const ReceivedMessage& message, AppletProcessSink& sink) {
    FromChild m;
    std::string fault;
    if (!DecodeFromChild(message.kind(), message.payload(), message.bytes(), &m, &fault)) {
        facts_.fault = fault;
        return false;
    }
    switch (m.kind) {
    case kHelloMessage:
        hello_ = m.hello;
        // Only Starting moves on, so a repeated hello cannot bring a finished run back to Running.
        // The early lines then go out in order and do not count against kMostChildOutput.
        if (state_ == AppletState::Starting) state_ = AppletState::Running;
        for (const std::string& line : early_) sink.childOutput(line);
        early_.clear();
        break;
    case kLoadedMessage:
        objects_.push_back(ChildObject{m.loaded.start, m.loaded.end, m.loaded.base, m.text});
        places_.set(objects_);
        break;
    case kFramesMessage:
        break;  // a wake-up: the ring is read below
    case kOutputMessage:
        sink.output(static_cast<OutputStream>(m.output.stream), m.text);
        break;
    case kPictureMessage: {
        // The slot number comes from the child, so it is checked before it picks a view: with 3
        // slots, 0 to 2 pass and 3 is a fault.
        if (m.picture.slot >= static_cast<uint32_t>(settings_.layout.slots)) {
            facts_.fault = "a picture in slot " + std::to_string(m.picture.slot);
            return false;
        }
        std::string written, why;
        bool ok = sink.picture(region_->view(static_cast<int>(m.picture.slot)), m.picture, m.text,
                               &written, &why);
        // The child gets an answer on success and on failure; the error field carries the written
        // path in the first case and the reason in the second, and ok tells them apart.
        PictureAnswerRecord answer;
        answer.ok = ok ? 1 : 0;
        auto w = MessageWriter::For(kPictureAnswer, answer);
        answer.error = w.add(ok ? written : why);
        w.setRecord(answer);
        w.send(channel_);
        break;
    }
    case kHeldMessage:
        sink.held(m.held);
        break;
    case kFinishedMessage:
        finishedMessage_ = true;
        sink.finished(m);
        state_ = AppletState::Finished;
        break;
    case kInspectorMessage: {
        // Parts come in order; the first starts a new update.
        if (m.inspector.offset == 0) inspectorParts_.clear();
        // A part must begin where the gathered text ends. With a total of 100, 60 bytes at offset
        // 0 and 40 at offset 60 make a whole update; a second part at offset 50 is a fault.
        if (m.inspector.offset != inspectorParts_.size()) {
            facts_.fault = "an inspector part out of order";
            return false;
        }
        inspectorParts_ += m.text;
        if (inspectorParts_.size() == m.inspector.total) {
            std::string why;
            bool ok = sink.inspector(inspectorParts_, &why);
            inspectorParts_.clear();
            if (!ok) {
                facts_.fault = why;
                return false;
            }
        }
        break;
    }
    case kStatusMessage:
        sink.status(m.text);
        break;
    case kNoticeMessage:
        sink.notice(m.text);
        break;
    case kFaultMessage:
        faulted_ = true;
        facts_.ending = ChildEnding::Faulted;
        facts_.fault = m.text;
        facts_.caller = m.fault.caller;
        facts_.faultFrames = m.frameList;
        facts_.snapshot = TakeSnapshot(region_->control());
        facts_.snapshot.events = m.eventList;  // as they were at the fault
        facts_.snapshot.eventCount = m.fault.eventCount;
        break;
    case kFailedMessage:
        finishedMessage_ = true;  // an end of the run's own, as a finished one is
        failedMessage_ = true;
        sink.failed(m.failed.status, m.text);
        state_ = AppletState::Finished;
        break;
    default:
        break;
    }
    return true;
}

// A read can end in the middle of a line, so the tail waits in outputPartial_ for its newline:
// "ab" and then "c\nd" give the line "abc" and keep "d".
void AppletProcess::drainOutputPipe(AppletProcessSink& sink) {
    char buffer[4096];
    for (;;) {
        ssize_t n = read(outputPipe_, buffer, sizeof buffer);
        if (n <= 0) break;
        outputPartial_.append(buffer, static_cast<size_t>(n));
        size_t newline;
        while ((newline = outputPartial_.find('\n')) != std::string::npos) {
            std::string line = outputPartial_.substr(0, newline);
            outputPartial_.erase(0, newline + 1);
            // childGone builds startError_ from this, so a blank line must not push out the last
            // one with text.
            if (!line.empty()) lastOutputLine_ = line;
            // Before its run begins, what it prints is kept: a start that fails is one line.
            if (state_ == AppletState::Starting) {
                if (early_.size() < 64) early_.push_back(line);
                continue;
            }
            // The line that reaches the limit is replaced by the notice and later ones are
            // dropped. With 65530 bytes counted, a line of 10 makes 65541 with its newline, past
            // the 65536 allowed.
            if (outputShown_ < kMostChildOutput) {
                outputShown_ += line.size() + 1;
                sink.childOutput(outputShown_ < kMostChildOutput
                                     ? line
                                     : "velkar: (more output of the applet's process left out)");
            }
        }
        // Output without newlines must not grow the buffer without end, so an unfinished line over
        // 4096 bytes is dropped.
        if (outputPartial_.size() > 4096) outputPartial_.clear();
    }
}

// The first reason stands: a second call, or one after kill(), does nothing. childGone copies
// killReason_ into the report once the child has ended.
void AppletProcess::stopAsFault(ChildEnding ending) {
    if (killedByVelkar_) return;
    killedByVelkar_ = true;
    killReason_ = ending;
    ::kill(pid_, SIGKILL);
}

void AppletProcess::stopNotResponding() {
    if (killedByVelkar_) return;
    // The running time, the snapshot and the backtraces are gathered before stopAsFault, since
    // after the SIGKILL no process is left to ask or attach to.
    uint64_t running = CallRunningMs(ReadCallStamp(region_->control()), MonotonicNs());
    facts_.snapshot = TakeSnapshot(region_->control());
    // Rounds to the nearest second: 2499 ms gives 2, 2500 ms gives 3.
    facts_.stuckSeconds = (running + 500) / 1000;
    TakeStuckBacktraces(pid_, region_->control(), &facts_,
                        settings_.askForBacktrace ? BacktraceWay::AskTheChild
                                                  : BacktraceWay::Attach);
    stopAsFault(ChildEnding::NotResponding);
}

void AppletProcess::watch(AppletProcessSink&) {
    uint64_t now = MonotonicNs();
    // pump can come by far more often than this, and the early return holds the memory reading to
    // one per interval.
    if (now - lastWatchNs_ < kWatchEveryNs) return;
    lastWatchNs_ = now;
    if (killedByVelkar_) return;
    if (settings_.memoryLimit) {
        uint64_t resident = 0;
        // A reading that fails is passed over, not taken as too much, and a child exactly at the
        // limit may go on.
        if (ReadPrivateResident(pid_, &resident) && resident > settings_.memoryLimit) {
            facts_.privateBytes = resident;
            facts_.limitBytes = settings_.memoryLimit;
            facts_.snapshot = TakeSnapshot(region_->control());
            stopAsFault(ChildEnding::OverMemory);
            return;
        }
    }
    if (settings_.watchdogMs) {
        CallSnapshot call = ReadCallStamp(region_->control());
        uint64_t running = CallRunningMs(call, now);
        if (running > settings_.watchdogMs) stopNotResponding();
    }
}

uint64_t AppletProcess::callRunningMs() const {
    return CallRunningMs(ReadCallStamp(region_->control()), MonotonicNs());
}

void AppletProcess::childGone(int status) {
    childEnded_ = true;
    facts_.waitStatus = status;
    if (!killedByVelkar_ && !faulted_) facts_.snapshot = TakeSnapshot(region_->control());
    // A run that could not start exits 1 after saying so; one that ended, 0.
    bool clean = WIFEXITED(status) && WEXITSTATUS(status) == (failedMessage_ ? 1 : 0);
    // kill() sets both interrupted_ and killedByVelkar_, so this test has to come first, or an
    // interrupted run would be reported as a fault.
    if (interrupted_) {
        state_ = AppletState::Interrupted;
        return;
    }
    if (killedByVelkar_) {
        facts_.ending = killReason_;
        state_ = AppletState::Ended;
        return;
    }
    if (finishedMessage_ && clean) {
        state_ = AppletState::Finished;
        return;
    }
    if (state_ == AppletState::Starting) {
        // Not the applet's: its module was not loaded yet.
        state_ = AppletState::StartFailed;
        // rfind from position 0 is a test for a prefix: a last line that already starts with
        // "velkar" stands as the whole error, and other text is appended to a general one.
        startError_ = lastOutputLine_.rfind("velkar", 0) == 0
                          ? lastOutputLine_
                          : "velkar: the applet's process ended before its run began" +
                                (lastOutputLine_.empty() ? std::string() : ": " + lastOutputLine_);
        return;
    }
    // velkar's own kills have returned above, so a SIGKILL seen here was sent by something else.
    if (WIFSIGNALED(status))
        facts_.ending = WTERMSIG(status) == SIGKILL ? ChildEnding::Killed : ChildEnding::Crashed;
    else
        facts_.ending = ChildEnding::Quit;
    state_ = AppletState::Ended;
}

// Sleeps at most once per call: the round after the sleep has waited set and returns even if
// nothing came. After a kill the state is still Starting or Running, so the caller has to keep
// pumping to see the end.
AppletState AppletProcess::pump(int timeoutMs, AppletProcessSink& sink) {
    if (state_ != AppletState::Starting && state_ != AppletState::Running) return state_;
    bool waited = false;
    for (;;) {
        std::string fault;
        bool broken = !reader_->take(
            [&](const ScreenView& screen, const FrameSlotInfo& info) { sink.frame(screen, info); },
            &fault);
        if (broken) {
            facts_.fault = fault;
            facts_.snapshot = TakeSnapshot(region_->control());
            stopAsFault(ChildEnding::Malformed);
        }
        ReceivedMessage message;
        bool any = false;
        // A stop from inside the loop ends the reading too, so nothing more from a malformed child
        // is handled here.
        while (!killedByVelkar_) {
            ReceiveResult got = Receive(channel_, &message, 0, &fault);
            if (got == ReceiveResult::Message) {
                any = true;
                if (!handle(message, sink)) {
                    facts_.snapshot = TakeSnapshot(region_->control());
                    stopAsFault(ChildEnding::Malformed);
                }
                // Pictures published before this message are shown before the next one.
                if (!reader_->take([&](const ScreenView& screen,
                                       const FrameSlotInfo& info) { sink.frame(screen, info); },
                                   &fault)) {
                    facts_.fault = fault;
                    stopAsFault(ChildEnding::Malformed);
                }
                continue;
            }
            if (got == ReceiveResult::Malformed) {
                facts_.fault = fault;
                facts_.snapshot = TakeSnapshot(region_->control());
                stopAsFault(ChildEnding::Malformed);
            }
            break;
        }
        drainOutputPipe(sink);
        watch(sink);
        int status = 0;
        launcher_->pump(0);
        if (launcher_->ended(pid_, &status)) {
            // What it sent before it ended is read first (its pictures, its last output).
            while (Receive(channel_, &message, 0, &fault) == ReceiveResult::Message &&
                   !killedByVelkar_)
                if (!handle(message, sink)) break;
            reader_->take([&](const ScreenView& screen,
                              const FrameSlotInfo& info) { sink.frame(screen, info); },
                          &fault);
            drainOutputPipe(sink);
            childGone(status);
            return state_;
        }
        if (state_ == AppletState::Finished) return state_;
        if (any || waited || timeoutMs == 0) return state_;
        // Nothing came: sleep until the child or the launcher says something, or the next look.
        waited = true;
        // A picture may have been published since the last take; the loop then goes round at once
        // to show it and does not poll.
        if (reader_->sleepUnlessWaiting()) continue;
        // A stop signal wakes the wait too (stop_request.h).
        pollfd watched[4] = {{channel_, POLLIN, 0}, {launcher_->fd(), POLLIN, 0},
                             {outputPipe_, POLLIN, 0}, {StopWakeFd(), POLLIN, 0}};
        // The cap lets watch run while the child is silent, so pump(500) and pump(-1) also come
        // back after 100 ms or less.
        int wait = timeoutMs < 0 ? 100 : std::min(timeoutMs, 100);
        // The stop descriptor is last in the array, so a count of 3 leaves it out when there is
        // none.
        poll(watched, StopWakeFd() >= 0 ? 4 : 3, wait);
        reader_->awake();
    }
}

// The reader answers true when a picture waits, while the caller asks whether it may sleep, hence
// the negation.
bool AppletProcess::sleepUnlessPictureWaiting() { return !reader_->sleepUnlessWaiting(); }

void AppletProcess::awake() { reader_->awake(); }

AppletState AppletProcess::settle(int waitMs) {
    // childEnded_ means childGone or an earlier settle has already dealt with the exit status.
    if (state_ != AppletState::Finished || childEnded_) return state_;
    // Looks first and then waits in steps of 5 ms: a waitMs of 10 looks at 0, 5 and 10, and a
    // waitMs of 0 looks once.
    for (int waited = 0;; waited += 5) {
        int status = 0;
        launcher_->pump(0);
        if (launcher_->ended(pid_, &status)) {
            childEnded_ = true;
            facts_.waitStatus = status;
            // The expected exit status is 1 after a failed start and 0 otherwise; another status
            // or a signal turns Finished into Ended.
            bool clean = WIFEXITED(status) && WEXITSTATUS(status) == (failedMessage_ ? 1 : 0);
            if (!clean) {
                facts_.snapshot = TakeSnapshot(region_->control());
                facts_.ending = WIFSIGNALED(status)
                                    ? (WTERMSIG(status) == SIGKILL ? ChildEnding::Killed
                                                                   : ChildEnding::Crashed)
                                    : ChildEnding::Quit;
                state_ = AppletState::Ended;
            }
            return state_;
        }
        if (waited >= waitMs) return state_;
        launcher_->pump(5);
    }
}

// True means only that the message was sent, not that the run has taken the input.
bool AppletProcess::sendInput(uint32_t kind, uint16_t key) {
    return MessageWriter::For(kInputMessage, InputRecord{kind, key}).send(channel_);
}

bool AppletProcess::sendInspectorFlags(bool enabled, bool open, bool freezeGl) {
    InspectorFlagsRecord r;
    r.enabled = enabled;
    r.open = open;
    r.freezeGl = freezeGl;
    return MessageWriter::For(kInspectorFlags, r).send(channel_);
}

bool AppletProcess::requestStop() { return SendMessage(channel_, kStopMessage, nullptr, 0); }

void AppletProcess::requestRunStop(int signal) {
    // The flag is stored before the message goes out, so a child woken by the message finds it
    // already set.
    region_->control().stopRequest.store(static_cast<uint32_t>(signal), std::memory_order_release);
    requestStop();
}

void AppletProcess::kill() {
    // A stop already made for a fault keeps its reason and is not turned into an interruption.
    if (killedByVelkar_) return;
    interrupted_ = true;
    killedByVelkar_ = true;
    ::kill(pid_, SIGKILL);
}

std::string AppletProcess::report() { return FormatChildReport(facts_, places_); }

}  // namespace host
