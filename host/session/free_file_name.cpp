// free_file_name.cpp - host side: claiming the next unused numbered file name.
#include "host/session/free_file_name.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace host {

// Finds a free numbered name by creating the file itself, counting up from 1. O_EXCL makes the
// test and the claim one step, so two callers cannot both get the same name.
std::string ClaimFreeFileName(const std::string& dir, const std::string& stem,
                              const std::string& extension, std::string* error) {
    std::error_code ec;
    // The result in ec is not looked at; a folder that could not be made shows up as the open's
    // error.
    std::filesystem::create_directories(dir, ec);
    for (unsigned n = 1; n < 1000000; ++n) {
        std::string path =
            (std::filesystem::path(dir) / (stem + "-" + std::to_string(n) + extension)).string();
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            if (error) *error = "velkar: cannot write " + path + ": " + std::strerror(errno);
            return "";
        }
    }
    if (error) *error = "velkar: no free file name for " + stem + " in " + dir;
    return "";
}

}  // namespace host
