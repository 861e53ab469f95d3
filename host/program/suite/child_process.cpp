// child_process.cpp - host side: starting and watching a child program with posix_spawn.
#include "host/program/suite/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// Starts a program with its own streams, environment and signal state, and holds on to it until it
// is reaped. Start builds the argument and environment arrays, spawns, and opens a pidfd; the
// ChildProcess it returns then owns both pid and pidfd. poll() reaps without blocking and sets
// reaped_, after which signal() and the destructor leave the pid alone, since the kernel may have
// given it to another process. ShellQuoted stands apart and only turns an argument into shell
// text.
extern char** environ;

namespace host {

std::optional<ChildProcess> ChildProcess::Start(const SpawnRequest& request, std::string* error) {
    if (request.argv.empty()) {
        *error = "velkar: nothing to start";
        return std::nullopt;
    }
    // The caller's environment in its own order, with the changes made in place.
    std::vector<std::string> envText;
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = nameOf(entry);
        // Removal comes before setting, so a name in both unset and set is dropped here and added
        // again by the loop further down: set wins.
        if (std::find(request.unset.begin(), request.unset.end(), name) != request.unset.end())
            continue;
        for (const auto& [setName, value] : request.set)
            if (setName == name) entry = name + "=" + value;
        envText.push_back(entry);
    }
    for (const auto& [name, value] : request.set)
        if (std::none_of(envText.begin(), envText.end(),
                         [&](const std::string& e) { return nameOf(e) == name; }))
            envText.push_back(name + "=" + value);
    std::vector<char*> envp, argv;
    // These pointers lead into envText and args, so neither may change between here and the spawn.
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = request.argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const int flags = O_WRONLY | O_CREAT | O_TRUNC;
    posix_spawn_file_actions_addopen(&actions, 1, request.outputFile.c_str(), flags, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, request.errorFile.c_str(), flags, 0644);
    // Nothing else of velkar's (or of whoever started it) reaches the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with the default signal actions and none blocked, whatever velkar set.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number itself, so the message is made from failed and not from
    // errno.
    if (failed) {
        *error = "velkar: cannot start " + request.argv[0] + ": " + std::strerror(failed);
        return std::nullopt;
    }
    // The child has not been waited for yet, so even if it has already ended its pid still names
    // it.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        *error = std::string("velkar: cannot watch a child (pidfd_open): ") + std::strerror(errno);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    fcntl(pidfd, F_SETFD, FD_CLOEXEC);
    return ChildProcess(pid, pidfd);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), pidfd_(other.pidfd_), reaped_(other.reaped_) {
    // With pid_ and pidfd_ at -1 the moved-from object neither kills the child nor closes the
    // descriptor when it is destroyed.
    other.pid_ = -1;
    other.pidfd_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        this->~ChildProcess();
        pid_ = other.pid_;
        pidfd_ = other.pidfd_;
        reaped_ = other.reaped_;
        other.pid_ = -1;
        other.pidfd_ = -1;
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (pidfd_ >= 0) close(pidfd_);
}

std::optional<ChildEnd> ChildProcess::poll() {
    if (pid_ <= 0 || reaped_) return std::nullopt;
    int status = 0;
    pid_t got = waitpid(pid_, &status, WNOHANG);
    // 0 means the child is still running and -1 that waitpid failed; both come back as nothing.
    if (got != pid_) return std::nullopt;
    reaped_ = true;
    ChildEnd end;
    if (WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

void ChildProcess::signal(int number) const {
    if (pid_ > 0 && !reaped_) kill(pid_, number);
}

std::string ShellQuoted(const std::string& arg) {
    // An empty argument is quoted too, as '', or the shell would lose it.
    if (!arg.empty() && arg.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789-_./=:,+@%") == std::string::npos)
        return arg;
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
    // and opens them again: it's becomes 'it'\''s'.
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace host
