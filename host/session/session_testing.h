// session_testing.h - host side (session): a session's test hooks, kept out of its production
// interface (session.h).
//
// Tests and benchmarks reach the platform objects directly, make services fail on demand and
// call into the services as the module would; link velkar_host_session_testing.
//
//   host::SessionTesting t(*session);
//   t.failCreateInstance(ClsFileMgr);
//   t.callAsModule([&] { Shell_CreateInstance(t.shell(), ClsFileMgr, &object); });
#pragma once

#include <cstdint>
#include <functional>

#include "frame/platform.h"
#include "host/session/session.h"

namespace host {

class SessionTesting {
  public:
    explicit SessionTesting(Session& session);

    // The platform objects.
    Shell* shell();
    AppletBase* applet();  // null after stop()
    // Shell_CreateInstance of cls answers failure while set.
    void failCreateInstance(ClassId cls, bool fail = true);
    // Helper_Malloc answers null when the filter answers false (null filter: never).
    void setAllocationFilter(std::function<bool(uint32_t size, const char* file, int line)> filter);
    // Run f as a call into the module: the helper functions and EGL operations it calls reach
    // this session (for tests that drive the services directly).
    void callAsModule(const std::function<void()>& f);

  private:
    Session::Impl& impl_;
};

}  // namespace host
