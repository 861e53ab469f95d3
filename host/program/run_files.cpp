// run_files.cpp - host side: the run's log, traces and recording opened for its handles.
#include "host/program/run_files.h"


namespace host {

// Opens a run's log and traces into its handles, and keeps the recording in a file of its own.
// OpenRunFiles sets the log to err before it tries the log file, and stops at the first file that
// fails, leaving that one's error. RecordFile can be closed twice: the destructor calls close()
// again.
bool OpenRunFiles(const RunPlan& plan, FILE* err, OutFiles& files, RunHandles* handles,
                  std::string* error) {
    handles->log = err;
    if (plan.logFile.empty())
        handles->logPrefix = plan.app.name + ": ";  // a log file stays verbatim
    return files.open(plan.logFile, "the log", &handles->log, error) &&
           files.open(plan.eventTrace, "the event trace", &handles->eventTrace, error) &&
           files.open(plan.glTrace, "the GL trace", &handles->glTrace, error) &&
           files.open(plan.glTraceNames, "the readable GL trace", &handles->glTraceNamed, error);
}

RecordFile::~RecordFile() { close(nullptr); }

bool RecordFile::open(const std::string& path, std::string* error) {
    file_ = OutputFile::Open(path, "the recording", error);
    if (file_ && !file_->stream()) return close(error);
    return file_.has_value();
}

bool RecordFile::close(std::string* error) {
    if (!file_) return true;
    bool ok = file_->commit(error);
    // Reset even when the commit failed, so that the destructor does not commit a second time.
    file_.reset();
    return ok;
}

}  // namespace host
