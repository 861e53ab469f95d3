// snapshot_file.cpp - host side: snapshots made, written, read and turned into a restored run.
#include "host/program/snapshot_file.h"

#include <optional>

#include "host/platform/input_file.h"
#include "host/platform/output_file.h"
#include "host/program/app_identity.h"

namespace host {

// Makes snapshots of a run as text, writes them to a given or a numbered file, reads them back and
// applies them to a new run's plan. MakeSnapshot ties the text to the app's identity, which
// RestorePlan works out afresh and compares before it touches the plan. Both writers share
// MakeSnapshot and differ only in how the file gets its name.
bool MakeSnapshot(const RunPlan& plan, const std::vector<InputEntry>& entries, uint64_t frame,
                  std::string* text, std::string* error) {
    Snapshot s;
    s.version = VELKAR_VERSION;
    if (!IdentifyApp(plan.app, &s.module, &s.files, error)) return false;
    s.frame = frame;
    s.plan = plan;
    // The snapshot's own input replaces what the run replayed and was scripted with.
    s.plan.replayInput.clear();
    // Cleared in the copy only; the running plan keeps its snapshot request.
    s.plan.snapshotFrame = 0;
    s.plan.snapshotFile.clear();
    s.input = ScriptToFrame(entries, frame);
    *text = WriteSnapshot(s);
    return true;
}

bool WriteSnapshotFile(const std::string& path, const RunPlan& plan,
                       const std::vector<InputEntry>& entries, uint64_t frame, std::string* error) {
    std::string text;
    // The text is made before the file is opened, so an app that cannot be identified leaves no
    // output begun.
    if (!MakeSnapshot(plan, entries, frame, &text, error)) return false;
    std::optional<OutputFile> file = OutputFile::Open(path, "the snapshot", error);
    if (!file) return false;
    file->write(text);
    return file->commit(error);
}

bool WriteNumberedSnapshot(const RunPlan& plan, const std::vector<InputEntry>& entries,
                           uint64_t frame, std::string* path, std::string* error) {
    std::string text;
    if (!MakeSnapshot(plan, entries, frame, &text, error)) return false;
    std::optional<OutputFile> file = OutputFile::OpenNumbered(
        plan.outDir, plan.app.name + "-snapshot", ".txt", "the snapshot", error);
    if (!file) return false;
    file->write(text);
    // *path is set only after the commit, so a caller never gets the name of a file that failed.
    if (!file->commit(error)) return false;
    *path = file->path();
    return true;
}

bool ReadSnapshotFile(const std::string& path, Snapshot* snapshot, std::string* error) {
    std::optional<std::string> text = ReadInputFile(path, kMaxSnapshotBytes, "the snapshot", error);
    return text && ReadSnapshot(*text, path, snapshot, error);
}

bool RestorePlan(const Snapshot& snapshot, const std::string& source, bool force, RunPlan* plan,
                 std::string* warning, std::string* error) {
    FileIdentity module;
    std::vector<FileIdentity> files;
    if (!IdentifyApp(plan->app, &module, &files, error)) return false;
    // An empty string means the app matches. A mismatch refuses the restore without force and
    // becomes a warning with it.
    std::string mismatch = SnapshotMismatch(snapshot, module, files, source);
    if (!mismatch.empty() && !force) {
        *error = mismatch + "; --force replays it anyway";
        return false;
    }
    // 8 is the length of "velkar: ", cut so that the prefix is not repeated inside the warning. A
    // differing version is mentioned only when the app matches, and never refuses the restore.
    if (!mismatch.empty())
        *warning = "velkar: warning: " + mismatch.substr(8) + "; replayed anyway (--force)";
    else if (snapshot.version != VELKAR_VERSION)
        *warning = "velkar: warning: " + source + " was taken by velkar " + snapshot.version +
                   ", this is " + VELKAR_VERSION + "; its pictures may differ";
    // Only the device and the input come from the snapshot; the other fields, such as the output
    // files, stay as the caller's plan has them.
    plan->device = snapshot.plan.device;
    plan->replayInput = snapshot.input;
    return true;
}

}  // namespace host
