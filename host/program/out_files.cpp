// out_files.cpp - host side: opening the run's log, trace and recording files and checking them
// at the end.
#include "host/program/out_files.h"

namespace host {

// Opens a run's output streams, hands out plain FILE pointers and keeps the owning OutputFile
// objects until finish() commits them and collects the failures. The pointers must not be used
// after that. The destructor also calls finish(), but its messages are dropped.
OutFiles::~OutFiles() { finish(); }

bool OutFiles::open(const std::string& path, const std::string& what, FILE** out,
                    std::string* error) {
    if (path.empty()) return true;
    if (path == "-") {
        *out = stdout;
        // Standard output is entered once, so several users of "-" share one commit.
        for (OutputFile& o : opened_)
            if (o.path() == "-") return true;
    }
    std::optional<OutputFile> file = OutputFile::Open(path, what, error);
    if (!file) return false;
    opened_.push_back(std::move(*file));
    *out = opened_.back().stream();
    if (!*out) {
        std::string why;
        opened_.back().commit(&why);
        opened_.pop_back();
        if (error) *error = why;
        return false;
    }
    return true;
}

std::vector<std::string> OutFiles::finish() {
    std::vector<std::string> failures;
    for (OutputFile& o : opened_) {
        std::string why;
        if (!o.commit(&why)) failures.push_back(why);
    }
    opened_.clear();
    return failures;
}

}  // namespace host
