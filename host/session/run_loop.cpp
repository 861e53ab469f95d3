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
        s_.setLimits(o_.maxFrames, o_.maxMs);
        applyClock();
        s_.start();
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
    void execute(const ScriptCommand& cmd) {
        using Op = ScriptCommand::Op;
        ScriptCommand done = cmd;  // what was carried out, for --record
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
