// test_child.h - test side: what the tests' launcher children are told to do, and answer.
#pragma once

#include <cstdint>

namespace hosttest {

enum TestChildAction : uint32_t {
    kChildExit = 1,         // exit with value
    kChildSignal = 2,       // die of signal value
    kChildSpin = 3,         // spin in SpinInTestChild
    kChildWrite = 4,        // write a line to the output descriptor, exit 0
    kChildSpinThreads = 5,  // spin on the event thread and on a second one
    // With the shared region mapped and the applet process's signal handlers installed:
    kChildSpinStamped = 6,  // stamp a call EvtKey (key value) and spin in SpinInTestChild
    kChildFault = 7,        // on a second message, write through a null pointer in FaultInTestChild
    kChildIgnoreAsk = 8,    // stamp a call, block the backtrace signal and spin
};

// The kind of the message that carries a TestChildOrder (a plan message instead makes the child
// speak the applet process's protocol).
constexpr uint32_t kTestOrderKind = 50;

struct TestChildOrder {
    uint32_t action = 0;
    int32_t value = 0;
};

// The first thing a child sends on its channel.
struct TestChildReport {
    int32_t pid = 0;
    int32_t parent = 0;
};

}  // namespace hosttest
