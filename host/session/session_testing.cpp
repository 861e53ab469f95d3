// session_testing.cpp - host side: the session's test hooks, on its inside.
#include "host/session/session_testing.h"

#include "host/session/session_impl.h"

namespace host {

// Holds a reference into the session, so the session must outlive this object.
SessionTesting::SessionTesting(Session& session) : impl_(*session.impl_) {}

Shell* SessionTesting::shell() { return impl_.shell.shell(); }
AppletBase* SessionTesting::applet() { return impl_.applet; }

void SessionTesting::failCreateInstance(ClassId cls, bool fail) {
    if (fail)
        impl_.failing.insert(cls);
    else
        impl_.failing.erase(cls);
}

void SessionTesting::setAllocationFilter(
    std::function<bool(uint32_t size, const char* file, int line)> filter) {
    impl_.helpers.setAllocationFilter(std::move(filter));
}

// The ScopedCall lasts until f returns or throws, so f runs with this session's helper functions,
// EGL binding and GL trace in place.
void SessionTesting::callAsModule(const std::function<void()>& f) {
    ScopedCall scope(impl_);
    f();
}

}  // namespace host
