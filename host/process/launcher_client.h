// launcher_client.h - host side, velkar: starting velkar_applet and asking it for processes.
//
// velkar starts the launcher with posix_spawn as its first act (StartLauncherEarly, from main)
// when its command line may run an applet, so that the launcher's loading overlaps velkar's own
// start-up; a program that did not (a command that runs none, a test running velkar's command
// line in-process) starts it on first use. velkar itself never
// forks: a process with Mesa's or SDL's threads that forks can hang its child.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace host {

class LauncherClient {
  public:
    // Spawns the launcher at path; null and a one-line error when it cannot start.
    static std::unique_ptr<LauncherClient> Spawn(const std::string& path, std::string* error);
    ~LauncherClient();  // closes the socket: the launcher kills what is left and exits
    LauncherClient(const LauncherClient&) = delete;
    LauncherClient& operator=(const LauncherClient&) = delete;

    // A new child with these descriptors (launcher_protocol.h's order; still the caller's
    // afterwards): its pid, or -1 and a one-line error.
    pid_t launch(int channel, int frames, int output, std::string* error);
    // The socket, for a poll: readable when an end may be waiting.
    int fd() const { return socket_; }
    // The end of child pid, when the launcher has reported it: its wait status.
    bool ended(pid_t pid, int* status);
    // Reads what the launcher sent, waiting at most timeoutMs (0: only looks). False when the
    // launcher is gone.
    bool pump(int timeoutMs);
    pid_t pid() const { return pid_; }
    bool alive() const { return socket_ >= 0; }

  private:
    LauncherClient(int socket, pid_t pid) : socket_(socket), pid_(pid) {}
    int socket_;
    pid_t pid_;
    uint32_t nextRun_ = 1;
    struct End {
        pid_t pid;
        int status;
    };
    std::deque<End> ends_;
    // The answer to the launch in flight.
    uint32_t awaiting_ = 0;
    pid_t launched_ = 0;
    int launchError_ = 0;
    bool answered_ = false;
};

// Where velkar_applet is: beside the program, in an installation's lib/velkar, or where the
// build made it.
std::string LauncherPath();

// The process's launcher (spawned on first use); null and why when it cannot be had.
LauncherClient* SharedLauncher(std::string* error);
// Spawns it now (velkar's main does, first thing); a failure is reported on first use.
void StartLauncherEarly();

}  // namespace host
