// out_files.h - host side: the streams one run writes as it goes (the log, the traces, the
// recording), and the check that they were written whole.
//
// Each is an OutputFile (host/platform/output_file.h): under a hidden temporary name until
// finish() renames it into place, so that a name never holds part of a file; "-" is standard
// output and a device or FIFO is written in place. finish() flushes and closes every file and
// answers one line per file whose write, flush, close or rename failed ("velkar: cannot write
// the GL trace FILE: REASON"), so that a trace cut by a full disk is never reported as a success.
#pragma once

#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "host/platform/output_file.h"

namespace host {

class OutFiles {
  public:
    OutFiles() = default;
    ~OutFiles();  // finishes what finish() did not (the run ended early: what it wrote stays)
    OutFiles(const OutFiles&) = delete;
    OutFiles& operator=(const OutFiles&) = delete;

    // Opens path for writing into *out (nothing for an empty path); what names it in messages
    // ("the GL trace"). False and a one-line error.
    bool open(const std::string& path, const std::string& what, FILE** out, std::string* error);
    // Flushes, closes and renames everything into place; the failures, one line each (empty:
    // all written).
    std::vector<std::string> finish();

  private:
    std::list<OutputFile> opened_;
};

}  // namespace host
