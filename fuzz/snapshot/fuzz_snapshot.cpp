// fuzz_snapshot.cpp - fuzz target: a snapshot file read from arbitrary text.
//
// Host side code under test (host/session/snapshot.cpp, with the run plan's and the script's
// readers it calls). A text is either refused with one line naming it and a line of it, leaving
// the snapshot as it was, or read into one whose own text reads back to the same snapshot.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/session/snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    host::Snapshot snapshot;
    snapshot.frame = 17;
    const std::string untouched = host::WriteSnapshot(snapshot);
    std::string error;
    if (!host::ReadSnapshot(text, "fuzzed", &snapshot, &error)) {
        if (error.rfind("velkar: fuzzed", 0) != 0) __builtin_trap();
        if (error.find('\n') != std::string::npos) __builtin_trap();
        if (host::WriteSnapshot(snapshot) != untouched) __builtin_trap();
        return 0;
    }
    std::string written = host::WriteSnapshot(snapshot);
    host::Snapshot again;
    if (!host::ReadSnapshot(written, "written", &again, &error)) __builtin_trap();
    if (host::WriteSnapshot(again) != written) __builtin_trap();
    return 0;
}
