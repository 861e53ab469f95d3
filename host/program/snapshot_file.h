// snapshot_file.h - host side (velkar's): snapshots as files: one written from the run's input
// history (--snapshot-at FRAME FILE, F7 in the window), one read and checked for --restore.
#pragma once

#include <string>
#include <vector>

#include "host/session/input_history.h"
#include "host/session/run_plan.h"
#include "host/session/snapshot.h"

namespace host {

// The largest snapshot read (its input, a line per key press, grows with the session).
constexpr uint64_t kMaxSnapshotBytes = 64ull << 20;

// The snapshot of plan's run at frame, its input from entries, as text.
bool MakeSnapshot(const RunPlan& plan, const std::vector<InputEntry>& entries, uint64_t frame,
                  std::string* text, std::string* error);
// The same written to path (whole or not at all).
bool WriteSnapshotFile(const std::string& path, const RunPlan& plan,
                       const std::vector<InputEntry>& entries, uint64_t frame, std::string* error);
// The same as dir/STEM-snapshot-N.txt, N the smallest free; *path the name written.
bool WriteNumberedSnapshot(const RunPlan& plan, const std::vector<InputEntry>& entries,
                           uint64_t frame, std::string* path, std::string* error);

// The snapshot in path, read strictly (one line naming the file and the line otherwise).
bool ReadSnapshotFile(const std::string& path, Snapshot* snapshot, std::string* error);

// The plan of a run restored from snapshot, from the plan the command line made (its app, its
// outputs, where its frames go, its own --keys and --script that go on from the snapshot):
// the snapshot's device, and its input replayed first. False and one line when the snapshot
// was taken with another build of the module or other files (unless force: then *warning says
// so), or when the app cannot be read.
bool RestorePlan(const Snapshot& snapshot, const std::string& source, bool force, RunPlan* plan,
                 std::string* warning, std::string* error);

}  // namespace host
