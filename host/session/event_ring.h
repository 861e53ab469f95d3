// event_ring.h - host side: the last events a session delivered, kept for a crash report.
//
// A fixed ring the session writes before and after each delivery, readable from a signal
// handler: no allocation, plain fields. An entry whose answer is still pending is the event the
// applet was handling when it stopped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

struct EventRing {
    static constexpr size_t kSize = 16;
    struct Entry {
        uint64_t time = 0;  // ms on the session's clock
        uint16_t code = 0, word = 0;
        uint32_t dword = 0;
        int8_t answer = -1;  // -1: being handled
    };

    // A delivery begins: answered() follows when the applet returns.
    void begin(uint64_t time, uint16_t code, uint16_t word, uint32_t dword) {
        Entry& e = entries[count % kSize];
        e = Entry{time, code, word, dword, -1};
        ++count;
    }
    void answered(uint64_t index, bool handled) {
        if (count - index <= kSize) entries[index % kSize].answer = handled ? 1 : 0;
    }

    Entry entries[kSize];
    volatile uint64_t count = 0;  // deliveries begun so far
};

}  // namespace host
