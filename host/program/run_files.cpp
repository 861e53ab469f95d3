// run_files.cpp - host side: the run's log, traces and recording opened for its handles.
#include "host/program/run_files.h"

#include <cerrno>
#include <cstring>

namespace host {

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

RecordFile::~RecordFile() {
    if (file_ && file_ != stdout) std::fclose(file_);
    if (file_ == stdout) std::fflush(stdout);
}

bool RecordFile::open(const std::string& path, std::string* error) {
    file_ = path == "-" ? stdout : std::fopen(path.c_str(), "w");
    if (!file_) {
        if (error) *error = "velkar: cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace host
