// test_launcher.cpp - test side: the launcher's command loop with children that do what the
// test asks (exit, die of a signal, spin, write to their output, spin on two threads), so
// that the loop, velkar's side of it and the supervisor's tools are tested on real processes.
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <thread>

#include "host/process/call_stamp.h"
#include "host/process/channel.h"
#include "host/process/child_signals.h"
#include "host/process/launcher_loop.h"
#include "host/process/message_codec.h"
#include "tests/host/process/test_child.h"

namespace {

volatile unsigned long gSpins = 0, gOtherSpins = 0;

__attribute__((noinline)) void SpinInTestChild() {
    for (;;) gSpins = gSpins + 1;
}

__attribute__((noinline)) void SpinOnSecondThread() {
    for (;;) gOtherSpins = gOtherSpins + 3;
}

int* volatile gNowhere = nullptr;

// A real fault for the child's own handler: the sanitizers of a sanitizer build would take it first.
__attribute__((noinline, no_sanitize("address", "undefined"))) void FaultInTestChild() {
    *gNowhere = 1;
}

// The shared region as the applet's process has it (layout fixed for these tests).
host::SharedControl* MapRegion(int frames) {
    host::SharedLayout layout;
    layout.width = 16;
    layout.height = 16;
    layout.slots = 2;
    std::string error;
    static std::unique_ptr<host::SharedRegion> region;
    region = host::SharedRegion::Attach(frames, layout, &error);
    return region ? &region->control() : nullptr;
}

int Child(int channel, int frames, int output) {
    host::ReceivedMessage message;
    std::string fault;
    if (host::Receive(channel, &message, -1, &fault) != host::ReceiveResult::Message) return 9;
    hosttest::TestChildOrder order;
    host::MessageReader reader(message.payload(), message.bytes());
    if (!reader.record(&order)) return 9;
    host::SharedControl* control = nullptr;
    if (order.action >= hosttest::kChildSpinStamped) {
        control = MapRegion(frames);
        if (!control) return 7;
        host::InstallChildSignalHandlers(control);
        host::StampCall(control->call, host::CallKind::Event, 20, 0x0100,
                        static_cast<uint16_t>(order.value), 0);
        control->events.begin(20, 0x0100, static_cast<uint16_t>(order.value), 0);
    }
    if (order.action == hosttest::kChildIgnoreAsk) {
        sigset_t ask;
        sigemptyset(&ask);
        sigaddset(&ask, host::BacktraceSignal());
        sigprocmask(SIG_BLOCK, &ask, nullptr);
    }
    if (frames >= 0) close(frames);
    hosttest::TestChildReport report{getpid(), getppid()};
    host::MessageWriter::For(1, report).send(channel);
    switch (order.action) {
    case hosttest::kChildSpinStamped:
        SpinInTestChild();
        return 0;
    case hosttest::kChildFault:
        // Once the test has seen where everything is loaded.
        host::Receive(channel, &message, -1, &fault);
        FaultInTestChild();
        return 0;
    case hosttest::kChildIgnoreAsk:
        SpinInTestChild();
        return 0;
    case hosttest::kChildExit:
        return order.value;
    case hosttest::kChildSignal:
        signal(order.value, SIG_DFL);
        raise(order.value);
        return 8;
    case hosttest::kChildWrite:
        (void)!write(output, "written by the child\n", 21);
        return 0;
    case hosttest::kChildSpinThreads:
        std::thread([] { SpinOnSecondThread(); }).detach();
        SpinInTestChild();
        return 0;
    case hosttest::kChildSpin:
    default:
        SpinInTestChild();
        return 0;
    }
}

}  // namespace

int main(int argc, char** argv) { return host::LauncherMain(argc, argv, Child); }
