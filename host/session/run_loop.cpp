// run_loop.cpp - host side: scripts, limits and window input around a Session.
//
// Control flows one way: the loop polls the window's input and delivers it, then moves the
// session's clock on (firing the timers due), and the window draws the newest frame while the
// loop waits for input. Nothing the session calls reaches back into the loop.
#include "host/session/run_loop.h"

#include "host/platform/scaled_time.h"
#include "host/platform/stop_request.h"
#include "host/session/keys.h"
#include "host/session/recorder.h"
#include "host/session/time_control.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

namespace host {

namespace {

// The longest the loop waits for input at a time on the real clock, so that the window's title
// and drawing stay current.
constexpr uint64_t kLongestPollMs = 100;
// How far a paced virtual clock may fall behind real time before it gives up catching up.
constexpr uint64_t kMostBehindMs = 250;
// A window's replay passes time in pieces of at most this many ms (or frames).
constexpr uint64_t kReplayPiece = 100;

// A replay draws its frames whole (and reads them back) only in the last stretch before each
// moment its picture counts: an input (which the applet, or its menu drawing into the screen,
// answers on the picture as it is), a shot, the replay's end. The stretch is this many ms (or
// frames), or three times the longest gap between two swaps so far when that is longer, so that
// an applet which redraws its whole picture every frame has drawn it whole more than once.
constexpr uint64_t kDrawnWholeBefore = 100;

// Stands in for a run without a frame sink: pictures go nowhere, no input comes.
class NoSink : public FrameSink {
  public:
    void present(const ScreenView&, uint64_t) override {}
};

class Runner {
  public:
    Runner(Session& s, FrameSink& p) : s_(s), p_(p), o_(s.plan()), recorder_(s.handles().recorder) {
        events_.reserve(32);
    }

    RunResult run() {
        Script script;
        if (o_.hasScript() && !ParsePlanScript(o_, &script, &result_.error)) {
            result_.ok = false;
            return result_;
        }
        Script replay;
        if (!o_.replayInput.empty() &&
            !ParseScript(o_.replayInput, '\n', "the replayed input", &replay, &result_.error)) {
            result_.ok = false;
            return result_;
        }
        s_.setLimits(o_.maxFrames, o_.maxMs);
        applyClock();
        s_.start();
        if (!o_.replayInput.empty())
            replayAll(replay);
        else
            tell("replayed", nullptr);  // nothing to replay: the run is live from its start
        if (o_.hasScript()) {
            for (const ScriptCommand& cmd : script.commands) {
                if (s_.stopRequested() || !result_.ok) break;
                execute(cmd);
            }
        } else if (p_.interactive()) {
            untilQuit();
        } else {
            s_.runFrames(UINT64_MAX);  // until a limit, or no timer is armed
        }
        p_.finish(s_.screen(), s_.framesSwapped());
        if (recorder_ && p_.interactive()) recorder_->finish(s_.now());
        return result_;
    }

  private:
    // The input given before, at once and without pictures; the clock then goes on from where
    // the replay ended (a paced clock follows real time from there).
    void replayAll(const Script& replay) {
        replaying_ = true;
        p_.replaying(true);
        unseenAllowed_ = !p_.looksAtReplay();
        uint64_t total = 0, done = 0;
        for (const ScriptCommand& cmd : replay.commands) total += Weight(cmd);
        std::vector<uint64_t> after = PassedBeforeSeen(replay);
        told_ = std::chrono::steady_clock::now();
        bool stopped = false;
        for (size_t i = 0; i < replay.commands.size(); ++i) {
            const ScriptCommand& cmd = replay.commands[i];
            if (stopped || s_.stopRequested() || !result_.ok) break;
            if (!p_.interactive() || !Weight(cmd)) {
                seenAfter_ = after[i];
                execute(cmd);
                done += Weight(cmd);
                continue;
            }
            // In a window a long wait or frames goes in pieces, so that the replay shows its
            // progress a few times a second and Esc stops it where it got to (the run goes on
            // from there); other input waits for its end.
            for (uint64_t left = cmd.count; left > 0 && !stopped && !s_.stopRequested();) {
                ScriptCommand piece = cmd;
                piece.count = std::min<uint64_t>(left, kReplayPiece);
                seenAfter_ = after[i] + (left - piece.count);
                execute(piece);
                left -= piece.count;
                done += piece.count;
                stopped = replayStopped(total ? done * 100 / total : 100);
                if (cmd.op == ScriptCommand::Op::Frames && piece.count && s_.nextDue() == UINT64_MAX)
                    break;  // no timer: no frame will come
            }
        }
        replaying_ = false;
        unseenAllowed_ = false;
        p_.replaying(false);
        tell("replayed", nullptr);
        pace_.setNow(static_cast<double>(s_.now()));
        // Paused where the run that was replaced was paused.
        if (o_.replayPaused && p_.interactive() && !time_.paused()) time_.handle(InputKind::Pause);
        applyClock();
        for (const InputEvent& e : held_) handle(e);
        held_.clear();
    }
    // A window's look at a replay in progress: its percent in the title, and whether Esc was
    // pressed (true: stop it there).
    bool replayStopped(uint64_t percent) {
        auto now = std::chrono::steady_clock::now();
        if (now - told_ < std::chrono::milliseconds(250)) return false;
        told_ = now;
        p_.showStatus("replaying " + std::to_string(percent) + "%");
        events_.clear();
        p_.waitInputFor(std::chrono::microseconds(0), events_);
        bool stop = false;
        for (const InputEvent& e : events_) {
            if (e.kind == InputKind::Quit)
                stop = true;
            else
                held_.push_back(e);
        }
        return stop;
    }
    // For each command of a replay, the time (or frames) the commands after it pass before the
    // next moment the picture counts: the next input or shot, or the replay's end.
    static std::vector<uint64_t> PassedBeforeSeen(const Script& replay) {
        std::vector<uint64_t> after(replay.commands.size(), 0);
        uint64_t passed = 0;
        for (size_t i = replay.commands.size(); i-- > 0;) {
            const ScriptCommand& cmd = replay.commands[i];
            after[i] = passed;
            bool passes = cmd.op == ScriptCommand::Op::Wait || cmd.op == ScriptCommand::Op::Frames;
            passed = passes ? SaturatingAdd(passed, cmd.count) : 0;
        }
        return after;
    }
    static uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
        return b > UINT64_MAX - a ? UINT64_MAX : a + b;
    }
    // How much of the next count ms (or frames) of a replay may go unseen, seenAfter_ being
    // passed after them before the picture counts: all but the stretch drawn whole.
    uint64_t unseenPart(uint64_t count) const {
        if (!unseenAllowed_) return 0;
        uint64_t whole = std::max(kDrawnWholeBefore, 3 * s_.longestFrameGap());
        uint64_t toSeen = SaturatingAdd(count, seenAfter_);
        return toSeen > whole ? std::min(count, toSeen - whole) : 0;
    }

    // How much of a replay a command is, for its progress: a frame counts as the millisecond
    // the applets tick in.
    static uint64_t Weight(const ScriptCommand& cmd) {
        bool passes = cmd.op == ScriptCommand::Op::Wait || cmd.op == ScriptCommand::Op::Frames;
        return passes ? cmd.count : 0;
    }

    // An input delivered, for the history velkar keeps (input_history.h).
    void tell(const char* kind, const std::string* command) {
        FILE* h = s_.handles().history;
        if (!h) return;
        if (command)
            std::fprintf(h, "%s %llu %llu %s\n", kind, static_cast<unsigned long long>(s_.now()),
                         static_cast<unsigned long long>(s_.framesSwapped()), command->c_str());
        else
            std::fprintf(h, "%s %llu %llu\n", kind, static_cast<unsigned long long>(s_.now()),
                         static_cast<unsigned long long>(s_.framesSwapped()));
        std::fflush(h);
    }
    static bool IsInput(ScriptCommand::Op op) {
        using Op = ScriptCommand::Op;
        return op != Op::Wait && op != Op::Frames && op != Op::Shot;
    }

    void execute(const ScriptCommand& cmd) {
        using Op = ScriptCommand::Op;
        ScriptCommand done = cmd;  // what was carried out, for --record
        if (IsInput(cmd.op)) {
            std::string line = FormatCommand(cmd);
            tell(replaying_ ? "replay" : "input", &line);
        }
        switch (cmd.op) {
        case Op::Wait: {
            uint64_t before = s_.now();
            passTime(cmd.count);
            done.count = s_.now() - before;
            break;
        }
        case Op::Frames: {
            uint64_t ran = runFrames(cmd.count);
            done.count = ran;
            if (ran < cmd.count && !s_.stopRequested())
                result_.notes.push_back("velkar: note: " + cmd.source + " line " +
                                        std::to_string(cmd.line) + ": frames " +
                                        std::to_string(cmd.count) + " ended after " +
                                        std::to_string(ran) + ": no timer is armed");
            break;
        }
        case Op::Press:
            s_.press(cmd.code);
            break;
        case Op::Release:
            s_.release(cmd.code);
            break;
        case Op::Key:
            s_.key(cmd.code);
            break;
        case Op::Tap:
            s_.tap(cmd.code);
            break;
        case Op::Suspend:
            s_.suspend();
            break;
        case Op::Resume:
            s_.resume();
            break;
        case Op::Command:
            s_.command(cmd.code);
            break;
        case Op::Event:
            s_.deliver(cmd.code, cmd.word, cmd.dword);
            break;
        case Op::Shot: {
            std::string path = ShotPath(o_, cmd.file), why;
            if (p_.writePicture(path, s_.screen(), o_.pictureScale(), &why)) {
                result_.shots.push_back(path);
            } else {
                result_.ok = false;
                result_.error = "velkar: " + cmd.source + " line " + std::to_string(cmd.line) +
                                ": " + why.substr(why.rfind("velkar: ", 0) == 0 ? 8 : 0);
            }
            break;
        }
        }
        record(cmd, done);
    }

    // Headless, the script as run; a wait or frames cut short by a stop signal as far as it
    // went, so that the recording replays to the moment the run stopped.
    void record(const ScriptCommand& cmd, const ScriptCommand& done) {
        if (recorder_ && replaying_ && p_.interactive() && IsInput(cmd.op))
            recorder_->input(s_.now(), FormatCommand(cmd));
        if (!recorder_ || p_.interactive()) return;
        bool cut = (cmd.op == ScriptCommand::Op::Wait || cmd.op == ScriptCommand::Op::Frames) &&
                   done.count < cmd.count && StopRequested();
        if (!cut)
            recorder_->command(cmd);
        else if (done.count > 0)
            recorder_->command(done);
    }

    bool realTime() const { return o_.clock == RunClock::Real; }
    bool paced() const { return o_.clock == RunClock::Paced; }

    void passTime(uint64_t ms) {
        if (replaying_) {
            // Unseen in pieces, so that the stretch drawn whole follows the gaps between swaps
            // as they come.
            bool unseen = false;
            for (uint64_t u = unseenPart(ms); u > 0 && !s_.stopRequested(); u = unseenPart(ms)) {
                uint64_t piece = std::min(u, kReplayPiece), before = s_.now();
                s_.setFramesUnseen(true);
                s_.advance(piece);
                s_.setFramesUnseen(false);
                unseen = true;
                uint64_t passed = s_.now() - before;
                if (passed == 0) return;  // stopped
                ms -= std::min(ms, passed);
            }
            if (ms > 0 || !unseen) s_.advance(ms);  // a wait 0 fires what is due now
            return;
        }
        if (!p_.interactive()) {
            s_.advance(ms);  // no input to wait for: the session sleeps on the real clock
            return;
        }
        uint64_t now = s_.now();
        uint64_t target = ms > UINT64_MAX - now ? UINT64_MAX : now + ms;
        if (!realTime()) {
            // Virtual time in a window: input is polled between short stretches of time.
            while (s_.now() < target && !s_.stopRequested()) {
                poll(0);
                s_.advance(std::min<uint64_t>(16, target - s_.now()));
            }
            return;
        }
        while (!s_.stopRequested()) {
            poll(timeoutUntil(std::min(target, s_.nextDue())));
            s_.fireDue();
            if (s_.now() >= target) break;
        }
    }

    uint64_t runFrames(uint64_t n) {
        if (replaying_) {
            uint64_t ran = 0;
            for (uint64_t u = unseenPart(n - ran); u > 0; u = unseenPart(n - ran)) {
                uint64_t piece = std::min(u, kReplayPiece);
                s_.setFramesUnseen(true);
                uint64_t swapped = s_.runFrames(piece);
                s_.setFramesUnseen(false);
                ran += swapped;
                if (swapped < piece) return ran;  // no timer armed, or stopped
            }
            return ran + (n > ran ? s_.runFrames(n - ran) : 0);
        }
        if (!p_.interactive()) return s_.runFrames(n);
        uint64_t start = s_.framesSwapped();
        auto done = [&] { return s_.framesSwapped() - start; };
        while (done() < n && !s_.stopRequested()) {
            if (!realTime()) {
                poll(0);
                if (!s_.runFrames(1)) break;
                continue;
            }
            uint64_t due = s_.nextDue();
            if (due == UINT64_MAX) break;  // no timer armed: no frame will come
            poll(timeoutUntil(due));
            s_.fireDue();
        }
        return done();
    }

    void untilQuit() {
        while (!s_.stopRequested()) {
            if (paced()) {
                followPace();
            } else if (realTime()) {
                poll(timeoutUntil(s_.nextDue()));
                s_.fireDue();
            } else if (time_.paused()) {
                poll(50);
            } else {
                // Nothing armed: wait for input rather than spin.
                poll(s_.timersArmed() ? 0 : 50);
                s_.advance(16);
            }
        }
    }

    // How long to wait for input before wake (ms on the session clock) on the real clock.
    std::chrono::microseconds timeoutUntil(uint64_t wake) const {
        if (o_.maxMs) wake = std::min(wake, o_.maxMs);  // the run's end is a wake-up too
        double ms = std::min(s_.wallMsUntil(wake), double(kLongestPollMs));
        return std::chrono::microseconds(static_cast<int64_t>(std::ceil(ms * 1000.0)));
    }

    // A virtual clock in a window, moved on as the pace (real time, at the window's speed)
    // goes: deterministic like any virtual run, so what is recorded replays headless.
    void followPace() {
        uint64_t wake = s_.nextDue();
        if (o_.maxMs) wake = std::min(wake, o_.maxMs);
        double wait = std::max(0.0, pace_.wallMsUntil(static_cast<double>(wake)));
        poll(std::chrono::microseconds(
            static_cast<int64_t>(std::ceil(std::min<double>(wait, kLongestPollMs) * 1000.0))));
        if (time_.paused()) return;
        uint64_t target = static_cast<uint64_t>(pace_.now());
        // An applet that cannot keep up falls behind real time, at most this far.
        if (target > s_.now() + kMostBehindMs) {
            target = s_.now() + kMostBehindMs;
            pace_.setNow(static_cast<double>(target));
        }
        if (target > s_.now()) s_.advance(target - s_.now());
    }

    // The window's speed and pause onto the clock the run is on.
    void applyClock() {
        if (paced()) {
            pace_.setRate(time_.rate());
            pace_.setPaused(time_.paused());
        } else if (realTime()) {
            s_.setClockRate(time_.rate());
            s_.setClockPaused(time_.paused());
        }
        p_.showStatus(time_.status(s_.suspended()));
    }

    // One frame on a paused clock: on to the next timer, and fire it.
    void stepOneFrame() {
        uint64_t due = s_.nextDue();
        if (due == UINT64_MAX) return;
        if (paced()) {
            pace_.setNow(static_cast<double>(std::max(due, s_.now())));
            s_.advance(due > s_.now() ? due - s_.now() : 0);
        } else if (realTime()) {
            s_.stepPausedClock();
        }
    }

    // What the user did, for --record.
    void record(const std::string& line) {
        if (recorder_ && p_.interactive()) recorder_->input(s_.now(), line);
        if (line.rfind("shot ", 0) != 0) tell("input", &line);
    }

    void poll(int timeoutMs) { poll(std::chrono::milliseconds(timeoutMs)); }
    void poll(std::chrono::microseconds timeout) {
        events_.clear();
        p_.waitInputFor(timeout, events_);
        for (const InputEvent& e : events_) handle(e);
    }

    void handle(const InputEvent& e) {
        if (time_.handle(e.kind)) {
            applyClock();
            if (time_.stepWanted()) stepOneFrame();
            return;
        }
        switch (e.kind) {
        case InputKind::KeyDown:
            record("press " + KeyName(e.key));
            s_.press(e.key);
            break;
        case InputKind::KeyUp:
            record("release " + KeyName(e.key));
            s_.release(e.key);
            break;
        case InputKind::Suspend:
            record("suspend");
            s_.suspend();
            p_.showStatus(time_.status(s_.suspended()));
            break;
        case InputKind::Resume:
            record("resume");
            s_.resume();
            p_.showStatus(time_.status(s_.suspended()));
            break;
        case InputKind::Screenshot: {
            // Numbered after the shots already there: a new run never overwrites an old one's.
            std::string why, path;
            if (p_.writeNumberedPicture(o_.outDir, s_.app().name + "-shot", s_.screen(),
                                        o_.pictureScale(), &path, &why)) {
                record("shot " + std::filesystem::path(path).filename().string());
                result_.shots.push_back(path);
                result_.printed.push_back(path);
                // At once, even when the output is a file or a pipe: the user asked just now.
                std::fprintf(stdout, "velkar: wrote %s\n", path.c_str());
                std::fflush(stdout);
                p_.showNotice("shot " + std::filesystem::path(path).filename().string());
            } else {
                std::fprintf(stderr, "%s\n", why.c_str());
                p_.showNotice("no shot: it could not be written");
            }
            break;
        }
        case InputKind::Quit:
            s_.requestStop();
            break;
        case InputKind::Capture:
            break;  // a capture presenter takes these before the loop sees them
        default:
            break;  // the clock's: taken above
        }
    }

    Session& s_;
    FrameSink& p_;
    const RunPlan& o_;
    Recorder* recorder_;
    RunResult result_;
    std::vector<InputEvent> events_;
    TimeControl time_{o_.speed};
    ScaledTime pace_;
    bool replaying_ = false;
    bool unseenAllowed_ = false;  // this replay's sink looks at none of its pictures
    // What the replay passes after the command in progress before its picture counts.
    uint64_t seenAfter_ = 0;
    std::chrono::steady_clock::time_point told_;  // the replay's progress last shown
    std::vector<InputEvent> held_;  // input that came while a replay ran
};

}  // namespace

std::string ShotPath(const RunPlan& plan, const std::string& file) {
    std::filesystem::path p(file);
    if (p.is_absolute()) return file;
    return (std::filesystem::path(plan.outDir) / p).string();
}

RunResult RunSession(Session& session) {
    NoSink none;
    FrameSink* frames = session.handles().frames;
    return Runner(session, frames ? *frames : none).run();
}

}  // namespace host
