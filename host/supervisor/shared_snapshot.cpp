// shared_snapshot.cpp - host side, velkar: the shared region's blocks copied once and checked.
#include "host/supervisor/shared_snapshot.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

constexpr int kSeqlockTries = 8;

// The kind arrives as a raw number from the child and must be checked before the cast. Timer's
// value is the upper bound, so a kind numbered above it would be rejected until this changes.
bool ValidKind(uint32_t kind) { return kind <= static_cast<uint32_t>(CallKind::Timer); }

}  // namespace

CallSnapshot ReadCallStamp(const SharedControl& control) {
    CallSnapshot out;
    const CallStamp& stamp = control.call;
    for (int i = 0; i < kSeqlockTries; ++i) {
        uint32_t before = stamp.sequence.load(std::memory_order_acquire);
        // An odd sequence means a write is under way. The attempt is used up without sleeping, so
        // a child that died in mid-write costs only the eight tries.
        if (before & 1) continue;
        uint32_t kind = stamp.kind;
        uint64_t since = stamp.sinceNs, clockMs = stamp.clockMs;
        uint16_t code = stamp.code, word = stamp.word;
        uint32_t dword = stamp.dword;
        // The fence keeps the field reads above from moving past the second load of the sequence.
        // If that went from 6 to 8, a write happened in between and the copy is thrown away.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (stamp.sequence.load(std::memory_order_relaxed) != before) continue;
        if (!ValidKind(kind)) return out;
        out.known = true;
        out.kind = static_cast<CallKind>(kind);
        out.sinceNs = since;
        out.clockMs = clockMs;
        out.code = code;
        out.word = word;
        out.dword = dword;
        return out;
    }
    return out;
}

SharedSnapshot TakeSnapshot(const SharedControl& control) {
    SharedSnapshot out;
    // The ring: its count once, then each entry once.
    uint64_t count = control.events.count;
    out.eventCount = count;
    // Entries are numbered by deliveries and stored modulo the ring's size. In a ring of 4 with a
    // count of 10, entries 6 to 9 come from slots 2, 3, 0 and 1, oldest first.
    uint64_t n = std::min<uint64_t>(count, EventRing::kSize);
    for (uint64_t i = count - n; i < count; ++i) {
        EventRing::Entry e;
        std::memcpy(&e, &control.events.entries[i % EventRing::kSize], sizeof e);
        if (e.answer < -1 || e.answer > 1) e.answer = -1;
        out.events.push_back(e);
    }
    out.call = ReadCallStamp(control);
    // The fault record: its stage once; what that stage says is there, once.
    uint32_t stage = control.fault.stage.load(std::memory_order_acquire);
    // Any other stage leaves the fault at its defaults, which read as nothing recorded.
    if (stage == 1 || stage == 2) {
        FaultRecord copy;
        copy.signal = control.fault.signal;
        copy.code = control.fault.code;
        copy.address = control.fault.address;
        copy.pc = control.fault.pc;
        uint32_t frames = control.fault.count;
        out.fault.stage = static_cast<int>(stage);
        out.fault.signal = copy.signal > 0 && copy.signal < 65 ? copy.signal : 0;
        out.fault.code = copy.code;
        out.fault.address = copy.address;
        out.fault.pc = copy.pc;
        if (stage == 2) {
            // The count is the child's and is bounded before it serves as an index.
            frames = std::min<uint32_t>(frames, kMaxBacktraceFrames);
            for (uint32_t i = 0; i < frames; ++i) out.fault.frames.push_back(control.fault.frames[i]);
        }
    }
    return out;
}

bool ReadBacktraceAnswer(const SharedControl& control, uint32_t request,
                         std::vector<uint64_t>* frames, int32_t* tid) {
    // Comparing with the request number keeps the answer to an earlier request from passing for
    // this one. On false, frames and tid are left as they were.
    if (control.backtrace.answered.load(std::memory_order_acquire) != request) return false;
    uint32_t count = std::min<uint32_t>(control.backtrace.count, kMaxBacktraceFrames);
    frames->clear();
    for (uint32_t i = 0; i < count; ++i) frames->push_back(control.backtrace.pc[i]);
    if (tid) *tid = control.backtrace.tid;
    return true;
}

}  // namespace host
