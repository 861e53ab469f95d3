// out_files.cpp - host side: opening the run's log and trace files and checking them at the end.
#include "host/program/out_files.h"

#include <cerrno>
#include <cstring>

namespace host {

OutFiles::~OutFiles() {
    for (const Opened& o : opened_)
        if (o.owned) std::fclose(o.file);
}

bool OutFiles::open(const std::string& path, const std::string& what, FILE** out,
                    std::string* error) {
    if (path.empty()) return true;
    if (path == "-") {
        *out = stdout;
        for (const Opened& o : opened_)
            if (!o.owned) return true;
        opened_.push_back(Opened{"standard output (" + what + ")", stdout, false});
        return true;
    }
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        *error = "velkar: cannot write " + what + " " + path + ": " + std::strerror(errno);
        return false;
    }
    opened_.push_back(Opened{what + " " + path, f, true});
    *out = f;
    return true;
}

std::vector<std::string> OutFiles::finish() {
    std::vector<std::string> failures;
    for (const Opened& o : opened_) {
        // A write that failed earlier leaves the error flag; the flush then usually fails again
        // and tells why.
        bool failedBefore = std::ferror(o.file) != 0;
        errno = 0;
        bool ok = std::fflush(o.file) == 0 && !failedBefore;
        int why = errno;
        if (o.owned && std::fclose(o.file) != 0 && ok) {
            ok = false;
            why = errno;
        }
        if (!ok)
            failures.push_back("velkar: cannot write " + o.path + ": " +
                               (why ? std::strerror(why) : "a write failed") +
                               "; what it holds is incomplete");
    }
    opened_.clear();
    return failures;
}

}  // namespace host
