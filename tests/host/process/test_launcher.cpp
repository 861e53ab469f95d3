// test_launcher.cpp - test side: the launcher's command loop with children that do what the
// test asks (exit, die of a signal, spin, write to their output, spin on two threads), so
// that the loop, velkar's side of it and the supervisor's tools are tested on real processes.
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>
#include <thread>

#include "host/session/call_stamp.h"
#include "host/process/applet_child.h"
#include "host/process/applet_messages.h"
#include "host/process/channel.h"
#include "host/process/child_signals.h"
#include "host/process/frame_ring.h"
#include "host/process/launcher_loop.h"
#include "host/process/message_codec.h"
#include "tests/host/process/test_child.h"

namespace {

// LauncherMain runs the command loop and is given Child as the code for its forked children. Child
// blocks for one message and goes by its kind: a plan leads to ProtocolChild, which talks like an
// applet process and then ends in the way the plan's text names, and anything else is read as a
// TestChildOrder. What Child returns becomes the exit status, with 7, 8 and 9 kept for a child
// that could not do as told. The region and the counters are globals because they must last as
// long as the process.
volatile unsigned long gSpins = 0, gOtherSpins = 0;

// Not inlined, so that it stays a frame of its own in a backtrace.
__attribute__((noinline)) void SpinInTestChild() {
    // The volatile store matters: C++ lets a compiler assume that a loop without side effects
    // ends, and drop it.
    for (;;) gSpins = gSpins + 1;
}

__attribute__((noinline)) void SpinOnSecondThread() {
    for (;;) gOtherSpins = gOtherSpins + 3;
}

// The pointer itself is volatile, so the compiler has to load it and cannot see that it is null.
// Otherwise it could turn the write into a trap with a different signal.
int* volatile gNowhere = nullptr;

// A real fault for the child's own handler: the sanitizers of a sanitizer build would take it first.
__attribute__((noinline, no_sanitize("address", "undefined"))) void FaultInTestChild() {
    *gNowhere = 1;
}

// Holds the mapping for the rest of the process; the control pointer given out by MapRegion points
// into it.
std::unique_ptr<host::SharedRegion> gRegion;

// The shared region as the applet's process has it (layout fixed for these tests).
host::SharedControl* MapRegion(int frames) {
    // Has to agree with the region the test made, or Attach refuses it and the child exits with 7.
    host::SharedLayout layout;
    layout.width = 16;
    layout.height = 16;
    layout.slots = 2;
    std::string error;
    gRegion = host::SharedRegion::Attach(frames, layout, &error);
    return gRegion ? &gRegion->control() : nullptr;
}

// A child that speaks the applet process's protocol, told by its plan what to do.
int ProtocolChild(int channel, int frames, const std::string& plan) {
    host::SharedControl* control = MapRegion(frames);
    if (!control) return 7;
    // The mapping outlives its descriptor.
    close(frames);
    host::InstallChildSignalHandlers(control);
    host::HelloRecord hello;
    hello.version = host::kAppletProtocolVersion;
    hello.pid = getpid();
    host::MessageWriter::For(host::kHelloMessage, hello).send(channel);
    host::SendLoadedObjects(channel);
    if (plan == "memory") {  // before any call is stamped: only the memory limit may stop it
        // 300 MiB, filled with ones so that the pages are really taken; memory that is only
        // reserved would not count as used.
        static std::vector<char> big(300u << 20, 1);
        for (size_t i = 0; i < big.size(); i += 4096) big[i] = 2;
        SpinInTestChild();
    }
    host::StampCall(control->call, host::CallKind::Event, 30, 0x0100, 0xE042, 0);
    control->events.begin(30, 0x0100, 0xE042, 0);
    auto say = [&](host::OutputStream stream, const std::string& text) {
        host::OutputRecord r;
        r.stream = static_cast<uint32_t>(stream);
        // The record goes in first with its text reference unset, because that is known only once
        // add has placed the text. setRecord then writes the completed record over it.
        auto w = host::MessageWriter::For(host::kOutputMessage, r);
        r.bytes = w.add(text);
        w.setRecord(r);
        w.send(channel);
    };
    if (plan == "finish" || plan == "crash after finish") {
        host::FramePublisher publisher(*gRegion, channel);
        std::vector<uint16_t> pixels(256);
        for (uint16_t f = 1; f <= 5; ++f) {
            // Each frame is filled with its own number: frame 3 is 256 pixels of value 3 at clock
            // 30. The finished record below agrees with the last one, 5 frames and clock 50.
            for (uint16_t& p : pixels) p = f;
            publisher.publish(host::ScreenView{pixels.data(), 16, 16, 16}, f, f * 10,
                              host::FrameReason::Swap);
        }
        say(host::OutputStream::Err, "test child: hello\n");
        host::FinishedRecord f;
        f.frames = 5;
        f.clockMs = 50;
        auto w = host::MessageWriter::For(host::kFinishedMessage, f);
        f.notes = w.add("a note\n");
        f.shots = w.add("");
        f.error = w.add("");
        w.setRecord(f);
        w.send(channel);
        if (plan == "crash after finish") FaultInTestChild();
        return 0;
    }
    // The exit status is 0 as for "finish", but no finished message was sent before it.
    if (plan == "quit") exit(0);
    if (plan == "crash") FaultInTestChild();
    if (plan == "killed") raise(SIGKILL);
    if (plan == "malformed") host::SendMessage(channel, 999, "x", 1);
    // No frame was published under this plan, and the region has just two slots.
    if (plan == "scribble") control->published = 100;
    if (plan == "garbage") (void)!write(1, "printed by the child\n", 21);
    // Plans that do not end the process arrive here, and so does an unknown one; the child then
    // runs until it is killed.
    SpinInTestChild();
    return 0;
}

int Child(int channel, int frames, int output) {
    host::ReceivedMessage message;
    std::string fault;
    if (host::Receive(channel, &message, -1, &fault) != host::ReceiveResult::Message) return 9;
    if (message.kind() == host::kPlanMessage) {
        host::MessageReader plan(message.payload(), message.bytes());
        host::PlanRecord record;
        std::string text;
        if (!plan.record(&record) || !plan.text(record.text, 1024, &text)) return 9;
        // Done before the plan runs, so whatever it prints on descriptor 1 goes to the output
        // pipe.
        dup2(output, 1);
        return ProtocolChild(channel, frames, text);
    }
    hosttest::TestChildOrder order;
    host::MessageReader reader(message.payload(), message.bytes());
    if (!reader.record(&order)) return 9;
    host::SharedControl* control = nullptr;
    // Relies on the order of the enum: actions from kChildSpinStamped up need a real region, while
    // the lower ones accept any descriptor.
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
        // Blocked before the report is sent, so once the test hears from the child the signal is
        // already held back.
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
        // Back to the default action, so that an inherited handler or ignored signal cannot keep
        // the child alive.
        signal(order.value, SIG_DFL);
        raise(order.value);
        // Reached only if the signal did not end the process.
        return 8;
    case hosttest::kChildWrite:
        (void)!write(output, "written by the child\n", 21);
        return 0;
    case hosttest::kChildSpinThreads:
        // Detached at once, because destroying a std::thread that is still joinable would
        // terminate the process.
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
