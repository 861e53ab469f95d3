// own_executable.cpp - host side: the running program's file and folder.
#include "host/platform/own_executable.h"

#include <unistd.h>

#include <climits>

namespace host {

std::string OwnExecutable() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::string ProgramDir() {
    std::string exe = OwnExecutable();
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "" : exe.substr(0, slash + 1);
}

}  // namespace host
