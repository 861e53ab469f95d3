// snapshot.h - host side (session): a run's state as a file that rebuilds it: the input that
// led to a frame, in the script language, under a header saying what it was run with.
//
//   # velkar snapshot 1
//   # version: 0.1.0                                  velkar's
//   # module: 123456 <sha-256, 64 hex> velkar_02.so   size, hash, file name
//   # file: 21 <sha-256> manifest.txt                 every other file of the app folder
//   # frame: 412                                      the frame it was taken at
//   # plan: device.screen.width = 176                 the run's plan in its text form
//   # input
//   wait 1200
//   press up
//   frames 77
//
// Everything after "# input" is a script that brings a new run of the same module to the same
// frame, so a snapshot is also `--script`'s input. The reader is strict: the header's lines in
// this order, each once (file and plan lines any number of times), sizes and frames decimal,
// hashes 64 lower-case hex digits, file names relative and inside the app folder, the plan's
// lines the plan's own properties, the input commands that give input or pass time (no shots).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/session/run_plan.h"

namespace host {

constexpr const char* kSnapshotFirstLine = "# velkar snapshot 1";

// A file as a snapshot knows it.
struct FileIdentity {
    std::string name;  // relative to the app folder
    uint64_t size = 0;
    std::string sha256;  // 64 lower-case hex digits
    bool operator==(const FileIdentity& o) const {
        return name == o.name && size == o.size && sha256 == o.sha256;
    }
    bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

struct Snapshot {
    std::string version;
    FileIdentity module;
    std::vector<FileIdentity> files;  // sorted by name, the module not among them
    uint64_t frame = 0;
    RunPlan plan;       // its script empty: the input is below
    std::string input;  // script commands, one a line
};

std::string WriteSnapshot(const Snapshot& snapshot);
// False and "velkar: SOURCE line N: what is wrong" at the first line that breaks the format.
bool ReadSnapshot(const std::string& text, const std::string& source, Snapshot* snapshot,
                  std::string* error);

// The identity in words, for messages: "velkar_02.so of 123456 bytes, sha-256 0123456789ab...".
std::string DescribeIdentity(const FileIdentity& file);

}  // namespace host
