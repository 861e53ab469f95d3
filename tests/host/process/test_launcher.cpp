// test_launcher.cpp - test side: the launcher's command loop with children that do what the
// test asks (exit, die of a signal, spin, write to their output, spin on two threads), so
// that the loop, velkar's side of it and the supervisor's tools are tested on real processes.
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "host/process/channel.h"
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

int Child(int channel, int frames, int output) {
    if (frames >= 0) close(frames);
    host::ReceivedMessage message;
    std::string fault;
    if (host::Receive(channel, &message, -1, &fault) != host::ReceiveResult::Message) return 9;
    hosttest::TestChildOrder order;
    host::MessageReader reader(message.payload(), message.bytes());
    if (!reader.record(&order)) return 9;
    hosttest::TestChildReport report{getpid(), getppid()};
    host::MessageWriter::For(1, report).send(channel);
    switch (order.action) {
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
