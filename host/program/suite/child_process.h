// child_process.h - host side: a program started with posix_spawn (velkar never forks: Mesa's
// threads), its standard output and errors into files, watched through a pidfd.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

struct SpawnRequest {
    std::vector<std::string> argv;  // argv[0] is the program's path
    // Variables set in the child (over the caller's environment), and those removed.
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::string> unset;
    std::string outputFile, errorFile;  // its standard output and errors (made or emptied)
};

// How a child ended.
struct ChildEnd {
    int exitStatus = -1;  // its exit status, or -1 when a signal ended it
    int signal = 0;       // the signal that ended it, or 0
};

class ChildProcess {
  public:
    // Starts the child, its standard input /dev/null. Nothing and a one-line error when it
    // cannot be started.
    static std::optional<ChildProcess> Start(const SpawnRequest& request, std::string* error);
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ~ChildProcess();  // a child still running is killed and reaped

    pid_t pid() const { return pid_; }
    // Readable (poll) once the child has ended.
    int pidfd() const { return pidfd_; }
    // Its end if it has ended (reaped then), else nothing.
    std::optional<ChildEnd> poll();
    void signal(int number) const;

  private:
    ChildProcess(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
    pid_t pid_ = -1;
    int pidfd_ = -1;
    bool reaped_ = false;
};

// One argument as a shell reads it back: plain, or in single quotes.
std::string ShellQuoted(const std::string& arg);

}  // namespace host
