// event_thread.h - host side: the one thread an applet's calls may come from.
//
// A handset calls an applet on its event thread only, and the applet calls the platform from
// there. The thread that opens a session is its event thread (EventThreadMark, held by the
// session). Every service operation asks OnEventThread() first, a thread-local compare; a call
// from any other thread does nothing and answers the call's failure value, and ForeignCall
// reports it once per call site (the call, the caller's place and both threads) on stderr.
#pragma once

#include <cstdint>

namespace host {

namespace detail {
// Asked on every service call (a one-byte File_Read is a dozen instructions): the initial-exec
// model reads them at a fixed offset from the thread pointer, where position-independent code
// would call __tls_get_addr for each (and save registers around the calls). velkar_host_platform
// is linked into programs only, whose thread-local storage is laid out at start-up.
inline thread_local int tEventThreadMarks __attribute__((tls_model("initial-exec"))) = 0;
inline thread_local const void* tCaller __attribute__((tls_model("initial-exec"))) = nullptr;
}  // namespace detail

// True on a thread that has a session open.
inline bool OnEventThread() { return detail::tEventThreadMarks > 0; }

// Makes this thread an event thread while it lives.
class EventThreadMark {
  public:
    EventThreadMark();
    ~EventThreadMark();
    EventThreadMark(const EventThreadMark&) = delete;
    EventThreadMark& operator=(const EventThreadMark&) = delete;
};

// A call of call from another thread, returning to caller: reported the first time that call
// site is seen (a bounded number of sites; past it, one line says that no more are reported).
void ForeignCall(const char* call, const void* caller);

// What every operation asks first: false on the event thread; else the call is reported and
// true (the operation then does nothing and answers its failure value).
inline bool OffEventThread(const char* call, const void* caller) {
    if (__builtin_expect(OnEventThread(), 1)) {
        detail::tCaller = caller;
        return false;
    }
    ForeignCall(call, caller);
    return true;
}

// Where in the applet the service call in progress on this thread was made (the return address
// its entry saw), for the reports of what the call was given.
inline const void* ServiceCaller() { return detail::tCaller; }

// A free function fn as a table entry that checks the thread first (a call from another thread
// answers a zero of its result type): for the GL and EGL operations, which take no object.
template <auto kFn, const char* kName>
struct ThreadChecked;
template <typename Result, typename... Args, Result (*kFn)(Args...), const char* kName>
struct ThreadChecked<kFn, kName> {
    static Result Call(Args... args) {
        if (OffEventThread(kName, __builtin_return_address(0))) return Result();
        return kFn(args...);
    }
};
// How many calls from other threads were refused (all sites), for tests.
uint64_t ForeignCallsRefused();

}  // namespace host
