// run_loop.cpp - host side: scripts, limits and window input around a Session.
#include "host/run_loop.h"

#include <chrono>
#include <filesystem>

namespace host {

namespace {

// Drives one Session from its start to the last picture: a Runner feeds it script commands or lets
// time run, hands it window input, and gathers files, notes and the error in one RunResult. Input
// takes two routes that meet in poll and handle: on real time the session calls the waiter set in
// run, while on virtual time the loops poll between short steps. A stop is a request that the
// loops test between steps. Separately, a wrapping presenter forwards pictures to an inner one and
// prints a throttled frame count.
uint64_t WallMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// An absolute file is used as given and a relative one lands under outDir: with outDir "out",
// a.png becomes out/a.png.
std::string InOut(const RunOptions& options, const std::string& file) {
    std::filesystem::path p(file);
    if (p.is_absolute()) return file;
    return (std::filesystem::path(options.outDir) / p).string();
}

class Runner {
  public:
    Runner(Session& s, Presenter& p, const RunOptions& o) : s_(s), p_(p), o_(o) {
        events_.reserve(32);
    }

    RunResult run() {
        // On real time the session calls back here while it waits; virtual time is polled by
        // passTime, runFrames and untilQuit instead.
        if (p_.interactive() && s_.options().time == TimeMode::Real)
            s_.setWaiter([this](uint64_t deadline) { waitForInput(deadline); });
        s_.setLimits(o_.maxFrames, o_.maxMs);
        s_.start();
        if (o_.haveScript) {
            for (const ScriptCommand& cmd : o_.script.commands) {
                if (s_.stopRequested() || !result_.ok) break;
                execute(cmd);
            }
        } else if (p_.interactive()) {
            untilQuit();
        } else {
            s_.runFrames(UINT64_MAX);  // until a limit, or no timer is armed
        }
        p_.finish(s_.screen(), s_.framesSwapped());
        // The waiter captures this Runner, a temporary in RunSession, and the session outlives it,
        // so the waiter must be cleared before returning.
        s_.setWaiter(nullptr);
        return result_;
    }

  private:
    void execute(const ScriptCommand& cmd) {
        using Op = ScriptCommand::Op;
        switch (cmd.op) {
        case Op::Wait:
            passTime(cmd.count);
            break;
        case Op::Frames: {
            uint64_t done = runFrames(cmd.count);
            // Frames cut short by a stop request get no note, since the note blames unarmed
            // timers. A note leaves ok true, so the script goes on.
            if (done < cmd.count && !s_.stopRequested())
                result_.notes.push_back("velkar: " + cmd.source + " line " +
                                        std::to_string(cmd.line) + ": frames " +
                                        std::to_string(cmd.count) + " ended after " +
                                        std::to_string(done) + ": no timer is armed");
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
            std::string path = InOut(o_, cmd.file), why;
            if (s_.writePng(path, &why, o_.scale)) {
                result_.shots.push_back(path);
            } else {
                result_.ok = false;
                result_.error = "velkar: " + cmd.source + " line " + std::to_string(cmd.line) +
                                ": " + why.substr(why.rfind("velkar: ", 0) == 0 ? 8 : 0);
            }
            break;
        }
        }
    }

    // A window on virtual time: its input is polled between short stretches of time.
    bool pollsOnVirtualTime() const {
        return p_.interactive() && s_.options().time == TimeMode::Virtual;
    }

    void passTime(uint64_t ms) {
        if (!pollsOnVirtualTime()) {
            s_.advance(ms);
            return;
        }
        uint64_t target = s_.now() + ms;
        while (s_.now() < target && !s_.stopRequested()) {
            poll(0);
            // The last step is cut to what is left so that time stops at target: 40 ms passes as
            // 16, 16 and 8, with input polled before each.
            s_.advance(std::min<uint64_t>(16, target - s_.now()));
        }
    }

    uint64_t runFrames(uint64_t n) {
        if (!pollsOnVirtualTime()) return s_.runFrames(n);
        uint64_t done = 0;
        while (done < n && !s_.stopRequested()) {
            poll(0);
            uint64_t got = s_.runFrames(1);
            // No frame came, so trying again would loop without progress; the short count makes
            // execute write its note.
            if (!got) break;
            done += got;
        }
        return done;
    }

    void untilQuit() {
        while (!s_.stopRequested()) {
            if (pollsOnVirtualTime()) {
                // Nothing armed: wait for input rather than spin.
                poll(s_.timersArmed() ? 0 : 50);
                s_.advance(16);
            } else {
                // On real time the waiter handles input during this stretch, so it can be longer
                // than the 16 ms step, where input waits for the next poll.
                s_.advance(250);
            }
        }
    }

    void waitForInput(uint64_t deadline) {
        uint64_t now = s_.now();
        // The comparison comes first because the subtraction is unsigned and would wrap for a past
        // deadline. A deadline 5 ms ahead waits 5, one 2000 ms ahead waits 100, and a past one
        // does not wait.
        int timeout =
            deadline > now ? static_cast<int>(std::min<uint64_t>(deadline - now, 100)) : 0;
        poll(timeout);
    }

    void poll(int timeoutMs) {
        events_.clear();
        p_.waitInput(timeoutMs, events_);
        for (const InputEvent& e : events_) handle(e);
    }

    void handle(const InputEvent& e) {
        switch (e.kind) {
        case InputKind::KeyDown:
            s_.press(e.key);
            break;
        case InputKind::KeyUp:
            s_.release(e.key);
            break;
        case InputKind::Suspend:
            s_.suspend();
            break;
        case InputKind::Resume:
            s_.resume();
            break;
        case InputKind::Screenshot: {
            // The counter rises before the write, so names start at 1 and a failed write uses up
            // its number. Such a failure is printed but leaves result_ alone, unlike a script's
            // failed shot.
            std::string path =
                InOut(o_, s_.app().name + "-shot-" + std::to_string(++screenshots_) + ".png");
            std::string why;
            if (s_.writePng(path, &why, o_.scale)) {
                result_.shots.push_back(path);
                std::fprintf(stdout, "velkar: wrote %s\n", path.c_str());
            } else {
                std::fprintf(stderr, "%s\n", why.c_str());
            }
            break;
        }
        case InputKind::Quit:
            s_.requestStop();
            break;
        }
    }

    Session& s_;
    Presenter& p_;
    const RunOptions& o_;
    RunResult result_;
    std::vector<InputEvent> events_;
    int screenshots_ = 0;
};

}  // namespace

RunResult RunSession(Session& session, Presenter& presenter, const RunOptions& options) {
    return Runner(session, presenter, options).run();
}

void ProgressPresenter::present(const ScreenView& screen, uint64_t frame) {
    inner_.present(screen, frame);
    // A clock read every 64 frames; a line at most twice a second, after the first second.
    if (!terminal_ || (frame & 63) != 0) return;
    uint64_t now = WallMs();
    if (!startMs_) startMs_ = now;
    // startMs_ is the time of the first sampled frame. If that is 10000, a sample at 10900 is
    // silent, 11000 prints, 11400 is silent and 11500 prints.
    if (now - startMs_ < 1000 || now - lastPrintMs_ < 500) return;
    lastPrintMs_ = now;
    printed_ = true;
    if (maxFrames_)
        std::fprintf(terminal_, "\rvelkar: frame %llu of %llu",
                     static_cast<unsigned long long>(frame),
                     static_cast<unsigned long long>(maxFrames_));
    else
        std::fprintf(terminal_, "\rvelkar: frame %llu", static_cast<unsigned long long>(frame));
    std::fflush(terminal_);
}

void ProgressPresenter::finish(const ScreenView& screen, uint64_t frame) {
    // Clears the progress line before the inner presenter finishes. printed_ is set only past the
    // null test in present, so terminal_ is not null here.
    if (printed_) std::fprintf(terminal_, "\r\033[K");
    inner_.finish(screen, frame);
}

}  // namespace host
