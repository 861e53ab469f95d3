// out_files.h - host side: the log and trace files of one run, and the check that they were
// written whole.
//
// "-" is standard output. finish() flushes and closes every file and answers one line per file
// whose write, flush or close failed ("velkar: cannot write the GL trace FILE: REASON"), so that a trace cut
// by a full disk is never reported as a success.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace host {

class OutFiles {
  public:
    OutFiles() = default;
    ~OutFiles();  // closes what finish() did not
    OutFiles(const OutFiles&) = delete;
    OutFiles& operator=(const OutFiles&) = delete;

    // Opens path for writing into *out (nothing for an empty path); what names it in messages
    // ("the GL trace"). False and a one-line error.
    bool open(const std::string& path, const std::string& what, FILE** out, std::string* error);
    // Flushes and closes everything; the failures, one line each (empty: all written).
    std::vector<std::string> finish();

  private:
    struct Opened {
        std::string path;  // with what it is: "the GL trace /dev/full"
        FILE* file;
        bool owned;  // false for standard output
    };
    std::vector<Opened> opened_;
};

}  // namespace host
