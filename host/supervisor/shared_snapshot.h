// shared_snapshot.h - host side, velkar: what the applet's process left in the shared region,
// copied out and checked.
//
// The child can write anything into the region at any moment, so velkar never reads a field
// twice or trusts one: each block is copied once into velkar's own memory, then every count
// is bounded and every value that must come from a short list is checked. A seqlock-written
// block that keeps changing under the reader is given up after a few tries (unknown), never
// waited for.
#pragma once

#include <cstdint>
#include <vector>

#include "host/process/shared_region.h"

namespace host {

struct CallSnapshot {
    bool known = false;  // a consistent copy was had
    CallKind kind = CallKind::None;
    uint64_t sinceNs = 0;
    uint64_t clockMs = 0;
    uint16_t code = 0, word = 0;
    uint32_t dword = 0;
};

struct FaultSnapshot {
    int stage = 0;  // 0: nothing recorded; 1: signal and place; 2: and the backtrace
    int signal = 0, code = 0;
    uint64_t address = 0, pc = 0;
    std::vector<uint64_t> frames;
};

struct SharedSnapshot {
    std::vector<EventRing::Entry> events;  // oldest first, at most EventRing::kSize
    uint64_t eventCount = 0;               // deliveries begun, as the child counted them
    CallSnapshot call;
    FaultSnapshot fault;
};

CallSnapshot ReadCallStamp(const SharedControl& control);
SharedSnapshot TakeSnapshot(const SharedControl& control);
// The answer to backtrace request `request`, if the child has given it.
bool ReadBacktraceAnswer(const SharedControl& control, uint32_t request,
                         std::vector<uint64_t>* frames, int32_t* tid);

}  // namespace host
