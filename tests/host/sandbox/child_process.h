// child_process.h - test side: running a check in a forked child (confined, or not for the
// comparison) and collecting what it found.
//
// The child reports each failed check as one line on a pipe and ends with _exit, so nothing of
// the test process (its gtest state, its leak check) runs twice. The same body runs confined and
// unconfined: a check that the confinement refuses something also shows that, without it, the
// call gives another answer, so no check passes for want of the thing it looks at.
#pragma once

#include <errno.h>

#include <functional>
#include <string>
#include <vector>

namespace sandboxtest {

// A call's answer: its result and, when that is -1, errno as the call left it. Made from the
// result as the argument of a check, so errno is read before anything else runs.
struct Answer {
    long result;
    int error;
    Answer(long r) : result(r), error(r == -1 ? errno : 0) {}  // NOLINT: implicit on purpose
    // For calls that return their error (posix_spawn, pthread_create).
    static Answer Returned(int error) { return error == 0 ? Answer(0) : Answer(-1, error); }

  private:
    Answer(long r, int e) : result(r), error(e) {}
};

// The child's side: checks that report to the parent.
class ChildChecks {
  public:
    ChildChecks(int reportFd, int outputFd, bool confined)
        : reportFd_(reportFd), outputFd_(outputFd), confined_(confined) {}
    bool confined() const { return confined_; }
    // The report pipe (to keep open through PrepareChild) and the write end of the output pipe.
    int reportFd() const { return reportFd_; }
    int outputFd() const { return outputFd_; }

    void fail(const std::string& what) const;
    void expect(bool ok, const std::string& what) const;
    // Confined the call must fail with confinedError (0: succeed); unconfined with
    // unconfinedError (0: succeed).
    void expectAnswer(const std::string& what, Answer answer, int confinedError,
                      int unconfinedError) const;
    // Refused with error when confined, succeeding when not.
    void expectRefused(const std::string& what, Answer answer, int confinedError) const {
        expectAnswer(what, answer, confinedError, 0);
    }
    // Succeeding either way.
    void expectAllowed(const std::string& what, Answer answer) const {
        expectAnswer(what, answer, 0, 0);
    }

  private:
    int reportFd_, outputFd_;
    bool confined_;
};

struct ChildResult {
    int status = -1;                    // waitpid's
    std::vector<std::string> failures;  // one line a failed check
    std::string output;                 // what arrived on the output pipe
    // "" when the child exited 0 with no failure, else everything that went wrong.
    std::string problems() const;
};

// Forks, runs body in the child, waits for it.
ChildResult RunChild(bool confined, const std::function<void(const ChildChecks&)>& body);

// errno's name ("EPERM") or "success" for 0.
std::string ErrnoName(int error);

}  // namespace sandboxtest
