// null_session.h - host side (benchmarks and perf tests): an applet on the host with no GL at
// all, started and drawing, for counting what a tick costs by itself.
//
// The session runs on virtual time with the null GL and EGL tables of the shell interposer, so
// a tick is the applet's code, the frame, the binding and the host's timer and event entry, and
// nothing of Mesa. The triangle's item is chosen the way a user does (the select key).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bench/shell_interposer.h"
#include "host/session/app_folder.h"
#include "host/session/session.h"

namespace velkar::bench {

class NullSession {
  public:
    // Open the app on null graphics, start it and run it to its second tick, which gives its
    // tick interval. timeTicks: time every tick (ShellInterposer). Null and an error if not.
    static std::unique_ptr<NullSession> Open(const host::AppFolder& app, bool timeTicks,
                                             std::string* error);
    ~NullSession();
    NullSession(const NullSession&) = delete;
    NullSession& operator=(const NullSession&) = delete;

    host::Session& session() { return *session_; }
    ShellInterposer& interposer() { return *interposer_; }
    // Virtual milliseconds from one tick to the next.
    uint64_t interval() const { return interval_; }
    // Run n more ticks back to back; answers the frames swapped meanwhile.
    uint64_t ticks(uint64_t n);
    // Run exactly one tick (the clock moves on by one interval).
    void tick() { session_->advance(interval_); }

  private:
    NullSession() = default;
    std::unique_ptr<host::Session> session_;
    std::unique_ptr<ShellInterposer> interposer_;
    uint64_t interval_ = 0;
};

// The app folder of an app name (velkar_01 ...) or path, looked up beside the running program's
// build; null and an error if not found.
std::unique_ptr<host::AppFolder> FindAppFolder(const std::string& app, std::string* error);

}  // namespace velkar::bench
