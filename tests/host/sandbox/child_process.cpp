// child_process.cpp - test side: the forked child, its report pipe and its output pipe.
#include "child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sandboxtest {

namespace {

// Carries on after a short write and retries on EINTR; another error ends it silently with the
// rest unsent, since a child has no second channel to report on.
void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// "a\nb\n" gives "a" and "b" with no empty entry at the end; a last line without its newline is
// still kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

// strerrorname_np returns null for a number it doesn't know; the decimal number then stands in.
std::string ErrnoName(int error) {
    if (error == 0) return "success";
    const char* name = strerrorname_np(error);
    return name ? name : std::to_string(error);
}

void ChildChecks::fail(const std::string& what) const { WriteAll(reportFd_, what + "\n"); }

void ChildChecks::expect(bool ok, const std::string& what) const {
    if (!ok) fail(what);
}

// Success is turned into error 0, so one comparison covers both outcomes. With confinedError EPERM
// and unconfinedError 0, a confined call that succeeds gives got 0, want EPERM, and is reported.
void ChildChecks::expectAnswer(const std::string& what, Answer answer, int confinedError,
                               int unconfinedError) const {
    int want = confined_ ? confinedError : unconfinedError;
    int got = answer.result == -1 ? answer.error : 0;
    if (got != want)
        fail(what + (confined_ ? " (confined)" : " (unconfined)") + ": " + ErrnoName(got) +
             ", expected " + ErrnoName(want));
}

// Output alone is no problem; it is added as context once something else went wrong. The initial
// status -1 does not count as an exit, so a child that never started is reported too.
std::string ChildResult::problems() const {
    std::string text;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        text += "child ended with wait status " + std::to_string(status) + "\n";
    for (const std::string& line : failures) text += line + "\n";
    if (!text.empty() && !output.empty()) text += "its output:\n" + output;
    return text;
}

ChildResult RunChild(bool confined, const std::function<void(const ChildChecks&)>& body) {
    ChildResult result;
    int report[2], output[2];
    if (pipe2(report, O_CLOEXEC) != 0) return result;
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(report[0]);
        close(report[1]);
        return result;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        close(output[0]);
        body(ChildChecks(report[1], output[1], confined));
        _exit(0);
    }
    // While the parent held these write ends, its reads would never see end of file and the loop
    // below would not finish.
    close(report[1]);
    close(output[1]);
    if (pid < 0) {
        close(report[0]);
        close(output[0]);
        result.failures.push_back(std::string("fork: ") + strerror(errno));
        return result;
    }
    std::string reported;
    // Both pipes are drained together: a child blocked on one full pipe while the parent waited on
    // the other would hang both.
    pollfd fds[2] = {{report[0], POLLIN, 0}, {output[0], POLLIN, 0}};
    std::string* into[2] = {&reported, &result.output};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                into[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips a negative descriptor, so the finished pipe no longer wakes the loop.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    // Reaped only after both pipes are drained, so the child can't be stuck on a full pipe here.
    while (waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
    }
    result.failures = Lines(reported);
    return result;
}

}  // namespace sandboxtest
