// launcher_loop.cpp - host side, the launcher process: fork, reap, report, exit on end of file.
#include "host/process/launcher_loop.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "host/process/channel.h"
#include "host/process/launcher_protocol.h"
#include "host/process/message_codec.h"

namespace host {

// LauncherMain checks the parent's pid, then hands the socket to RunLauncher, which sleeps in one
// poll on that socket and on a signalfd for SIGCHLD. A launch message becomes a fork: the launcher
// answers with the pid, while the child goes through RunChild and leaves by _exit. Reap reports
// the ends. StayWithParent runs in the launcher and again after each fork, since a child does not
// inherit the death signal setting.
bool StayWithParent(int parentPid) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
    // The parent may have died before the request: then nobody will ever send the signal.
    return getppid() == parentPid;
}

namespace {

template <class T>
void Answer(int socket, uint32_t kind, const T& record) {
    MessageWriter::For(kind, record).send(socket);
}

// Reaps every child that has ended and reports it.
void Reap(int socket, std::set<pid_t>& children) {
    for (;;) {
        int status = 0;
        // SIGCHLDs that arrive together merge into one, so one wake-up may stand for several
        // children. waitpid gives 0 when the rest still run and -1 when there are none.
        pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid <= 0) return;
        children.erase(pid);
        Answer(socket, kEnded, EndedRecord{pid, status});
    }
}

int RunChild(int socket, int signals, const sigset_t& before, pid_t launcher,
             const ChildEntry& entry, ReceivedMessage& request) {
    if (!StayWithParent(launcher)) _exit(1);
    close(socket);
    close(signals);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    signal(SIGCHLD, SIG_DFL);
    int channel = request.takeFd(kLaunchChannel);
    int frames = request.takeFd(kLaunchFrames);
    int output = request.takeFd(kLaunchOutput);
    // _exit skips the exit handlers and stdio buffers copied from the launcher, and keeps the
    // child out of the launcher's loop.
    _exit(entry(channel, frames, output));
}

}  // namespace

int RunLauncher(int socket, const ChildEntry& entry) {
    sigset_t chld, before;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    // Blocked before the signalfd exists and before any fork, so that a child's end stays pending
    // for the poll instead of being dropped by the default action.
    sigprocmask(SIG_BLOCK, &chld, &before);
    int signals = signalfd(-1, &chld, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signals < 0) return 1;
    std::set<pid_t> children;
    pid_t self = getpid();
    ReceivedMessage message;
    for (;;) {
        pollfd watched[2] = {{socket, POLLIN, 0}, {signals, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (watched[1].revents & POLLIN) {
            signalfd_siginfo info;
            // Emptied before reaping: a child that ends after this makes the descriptor readable
            // again.
            while (read(signals, &info, sizeof info) == sizeof info) {
            }
            Reap(socket, children);
        }
        if (!(watched[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        std::string fault;
        ReceiveResult got = Receive(socket, &message, 0, &fault);
        if (got == ReceiveResult::Nothing) continue;
        if (got != ReceiveResult::Message) break;  // velkar is gone (or mad): end
        LaunchRecord launch;
        MessageReader reader(message.payload(), message.bytes());
        if (message.kind() != kLaunch || !reader.record(&launch) ||
            message.fdCount() != kLaunchFdCount) {
            message.closeFds();
            continue;
        }
        pid_t pid = fork();
        if (pid == 0) RunChild(socket, signals, before, self, entry, message);
        // Saved at once, since closing descriptors may change errno.
        int forkError = errno;
        // Closed whether or not the fork worked: a copy of the output pipe's write end left open
        // here would keep velkar from seeing end of file.
        message.closeFds();
        if (pid < 0) {
            Answer(socket, kLaunchFailed, LaunchFailedRecord{launch.run, forkError});
            continue;
        }
        children.insert(pid);
        // Sent before Reap can run again, so the pid goes out ahead of the same child's end.
        Answer(socket, kLaunched, LaunchedRecord{launch.run, pid});
    }
    // velkar has gone: nothing of a run may outlive it.
    for (pid_t pid : children) kill(pid, SIGKILL);
    while (!children.empty()) {
        int status;
        pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) break;
        children.erase(pid);
    }
    close(signals);
    return 0;
}

int LauncherMain(int argc, char** argv, const ChildEntry& entry) {
    if (argc < 2) {
        std::fprintf(stderr, "velkar_applet: started by velkar only\n");
        return 2;
    }
    char* end = nullptr;
    long parent = std::strtol(argv[1], &end, 10);
    // "12x" stops at the x and an empty argument gives 0, so both are refused, as is pid 1.
    if (!end || *end || parent <= 1) {
        std::fprintf(stderr, "velkar_applet: started by velkar only\n");
        return 2;
    }
    if (!StayWithParent(static_cast<int>(parent))) return 0;
    // A file size limit makes the applet's writes fail (EFBIG) rather than end its process.
    signal(SIGXFSZ, SIG_IGN);
    return RunLauncher(kLauncherSocketFd, entry);
}

}  // namespace host
