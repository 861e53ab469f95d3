// run_files.h - host side: the files one run writes besides its pictures, opened into the
// run's handles.
//
// The applet's log goes to standard error, each line prefixed with the app's name, unless the
// plan names a log file (kept verbatim); the event trace, the GL trace and its readable form go
// where the plan says. OutFiles keeps them and checks at the end that each was written whole.
// --record's script is a file of its own, which the recorder writes into.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "host/platform/output_file.h"

#include "host/program/out_files.h"
#include "host/session/run_plan.h"
#include "host/session/session.h"

namespace host {

// Opens plan's log and traces into files and sets handles' streams (and the log's prefix) to
// them; err is the log without a log file. False and a one-line error when one cannot be made.
bool OpenRunFiles(const RunPlan& plan, FILE* err, OutFiles& files, RunHandles* handles,
                  std::string* error);

// --record's file: the path, or standard output for "-", written as every output is
// (output_file.h: under a temporary name until close() renames it into place).
class RecordFile {
  public:
    RecordFile() = default;
    ~RecordFile();  // closes what close() did not (the run ended early: what it wrote stays)
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // False and "velkar: cannot write PATH: REASON" when it cannot be made.
    bool open(const std::string& path, std::string* error);
    FILE* file() { return file_ ? file_->stream() : nullptr; }
    // Flushes, closes and renames it into place; false and one line when a write, the close or
    // the rename failed (nothing is then left under its name). True when none was opened.
    bool close(std::string* error);

  private:
    std::optional<OutputFile> file_;
};

}  // namespace host
