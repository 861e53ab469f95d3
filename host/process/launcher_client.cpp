// launcher_client.cpp - host side, velkar: the launcher spawned, asked and heard.
#include "host/process/launcher_client.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>

#include "host/platform/own_executable.h"
#include "host/process/channel.h"
#include "host/process/launcher_protocol.h"
#include "host/process/message_codec.h"

extern char** environ;

namespace host {

namespace {

// How long a launch may take to be answered before the launcher counts as stuck.
constexpr int kLaunchAnswerMs = 10000;

}  // namespace

std::string LauncherPath() {
    std::string dir = ProgramDir();
    for (const std::string& candidate :
         {dir + "velkar_applet", dir + "../lib/velkar/velkar_applet"})
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
#ifdef VELKAR_APPLET_PATH
    return VELKAR_APPLET_PATH;
#else
    return dir + "velkar_applet";
#endif
}

namespace {

// The launcher's environment: velkar's own, except that in a sanitizer build LeakSanitizer is
// off in the applet's processes (its check stops threads with ptrace, which confinement
// refuses; the in-process tests keep the leak checks).
std::vector<std::string> LauncherEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
#if defined(__SANITIZE_ADDRESS__)
    bool found = false;
    for (std::string& entry : env) {
        if (entry.rfind("ASAN_OPTIONS=", 0) != 0) continue;
        entry += ":detect_leaks=0";
        found = true;
    }
    if (!found) env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
#endif
    return env;
}

}  // namespace

std::unique_ptr<LauncherClient> LauncherClient::Spawn(const std::string& path,
                                                      std::string* error) {
    int ends[2];
    if (!MakeChannelPair(ends, error)) return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 onto kLauncherSocketFd clears close-on-exec there; the other end stays velkar's.
    posix_spawn_file_actions_adddup2(&actions, ends[1], kLauncherSocketFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The launcher starts with no signal blocked and default handlers for those velkar catches.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A process group of its own: the terminal's Ctrl-C is velkar's to take, not the applet's
    // (velkar then ends the run and the launcher with it).
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::string parent = std::to_string(getpid());
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(parent.c_str()), nullptr};
    pid_t pid = 0;
    std::vector<std::string> env = LauncherEnvironment();
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    int failed = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(ends[1]);
    if (failed) {
        close(ends[0]);
        if (error)
            *error = "velkar: cannot start " + path + ": " + std::strerror(failed) +
                     "; build it first (cmake --build build)";
        return nullptr;
    }
    return std::unique_ptr<LauncherClient>(new LauncherClient(ends[0], pid));
}

LauncherClient::~LauncherClient() {
    if (socket_ >= 0) close(socket_);
    // The launcher kills and reaps its children on end of file, then exits: reap it in turn.
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

bool LauncherClient::pump(int timeoutMs) {
    if (socket_ < 0) return false;
    ReceivedMessage message;
    std::string fault;
    for (int wait = timeoutMs;; wait = 0) {
        ReceiveResult got = Receive(socket_, &message, wait, &fault);
        if (got == ReceiveResult::Nothing) return true;
        if (got != ReceiveResult::Message) {
            close(socket_);
            socket_ = -1;
            return false;
        }
        MessageReader reader(message.payload(), message.bytes());
        switch (message.kind()) {
        case kEnded: {
            EndedRecord end;
            if (reader.record(&end)) ends_.push_back(End{end.pid, end.status});
            break;
        }
        case kLaunched: {
            LaunchedRecord r;
            if (reader.record(&r) && r.run == awaiting_) {
                launched_ = r.pid;
                answered_ = true;
            }
            break;
        }
        case kLaunchFailed: {
            LaunchFailedRecord r;
            if (reader.record(&r) && r.run == awaiting_) {
                launched_ = -1;
                launchError_ = r.error;
                answered_ = true;
            }
            break;
        }
        default:
            break;
        }
    }
}

pid_t LauncherClient::launch(int channel, int frames, int output, std::string* error) {
    int fds[kLaunchFdCount] = {channel, frames, output};
    awaiting_ = nextRun_++;
    answered_ = false;
    if (socket_ < 0 ||
        !MessageWriter::For(kLaunch, LaunchRecord{awaiting_, 0}).send(socket_, fds, kLaunchFdCount)) {
        if (error) *error = "velkar: the applet launcher has gone";
        return -1;
    }
    for (int waited = 0; !answered_ && waited < kLaunchAnswerMs; waited += 50)
        if (!pump(50)) break;
    if (!answered_) {
        if (error) *error = "velkar: the applet launcher did not answer";
        return -1;
    }
    if (launched_ < 0) {
        if (error)
            *error = std::string("velkar: cannot start the applet's process: ") +
                     std::strerror(launchError_);
        return -1;
    }
    return launched_;
}

bool LauncherClient::ended(pid_t pid, int* status) {
    for (auto it = ends_.begin(); it != ends_.end(); ++it) {
        if (it->pid != pid) continue;
        if (status) *status = it->status;
        ends_.erase(it);
        return true;
    }
    return false;
}

namespace {

std::mutex gLauncherMutex;
std::unique_ptr<LauncherClient> gLauncher;
std::string gLauncherError;
bool gLauncherTried = false;

void SpawnShared() {
    gLauncherTried = true;
    gLauncher = LauncherClient::Spawn(LauncherPath(), &gLauncherError);
}

}  // namespace

LauncherClient* SharedLauncher(std::string* error) {
    std::lock_guard<std::mutex> lock(gLauncherMutex);
    // A launcher that has gone (killed from outside) is replaced by a new one.
    if (gLauncher && !gLauncher->alive()) gLauncher.reset();
    if (!gLauncher && (!gLauncherTried || gLauncherError.empty())) SpawnShared();
    if (!gLauncher) {
        if (error) *error = gLauncherError;
        gLauncherTried = false;  // try again next time
        return nullptr;
    }
    return gLauncher.get();
}

void StartLauncherEarly() {
    std::lock_guard<std::mutex> lock(gLauncherMutex);
    if (!gLauncher) SpawnShared();
}

}  // namespace host
