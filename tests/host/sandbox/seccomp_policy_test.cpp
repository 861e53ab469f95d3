// seccomp_policy_test.cpp - test side: every row of the seccomp policy, called with harmless
// arguments under the filter alone, answers its errno; without the filter the same call answers
// something else, so each check can fail.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <tuple>

#include "child_process.h"
#include "host/sandbox/seccomp_filter.h"
#include "host/sandbox/seccomp_policy.h"

namespace {

using host::sandbox::RefuseWhen;
using host::sandbox::SeccompPolicy;
using host::sandbox::SeccompRule;

// The folder doesn't exist, so without the filter a path call ends in ENOENT and changes nothing
// on the machine. With it the answer is EPERM, since seccomp acts before the kernel looks the path
// up.
constexpr const char* kNowhere = "/nonexistent-velkar-sandbox-test/x";

// A call that made a process: the new one ends at once, the caller reaps it.
long Reaped(long pid) {
    // _exit skips exit handlers and buffered output copied from the caller, which would otherwise
    // run or be written twice.
    if (pid == 0) _exit(0);
    // __WALL waits for a child whatever signal it was set to send on exit. Reaping leaves no
    // zombie behind for the probes that follow.
    if (pid > 0) waitpid(static_cast<pid_t>(pid), nullptr, __WALL);
    return pid;
}

// With all fields zero but exit_signal, clone3 acts like fork: no shared memory and no stack of
// its own, so the child returns here on a copy and ends in Reaped.
long Clone3() {
    clone_args args{};
    args.exit_signal = SIGCHLD;
    return Reaped(syscall(SYS_clone3, &args, sizeof args));
}

// Until it exits, a vfork child runs on the caller's own stack while the caller waits. It must not
// return from this function, so it ends here instead of in Reaped, which then only sees the
// caller's side.
long Vfork() {
    pid_t pid = vfork();
    if (pid == 0) _exit(0);
    return Reaped(pid);
}

// Reduces a descriptor to 0 so that the table can state success with one value, and keeps probes
// from piling up open descriptors. On failure nothing is called, which leaves errno as the probe's
// call set it.
long Closed(long fd) {
    if (fd >= 0) close(static_cast<int>(fd));
    return fd < 0 ? -1 : 0;
}

long SocketPair() {
    int ends[2];
    long result = socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
    if (result == 0) {
        close(ends[0]);
        close(ends[1]);
    }
    return result;
}

// A program that exists would replace the child and end the run at this probe. The missing one
// gives ENOENT without the filter and EPERM with it, so both runs go on to the next row.
long Execve() {
    char* argv[] = {const_cast<char*>(kNowhere), nullptr};
    return execve(kNowhere, argv, environ);
}

long Execveat() {
    char* argv[] = {const_cast<char*>(kNowhere), nullptr};
    return syscall(SYS_execveat, AT_FDCWD, kNowhere, argv, environ, 0);
}

// A signal-queue record as another process may send it (si_code SI_QUEUE); signal 0 only asks
// whether the target could be reached.
long Queue(pid_t target, bool thread) {
    siginfo_t info{};
    info.si_code = SI_QUEUE;
    info.si_pid = getpid();
    info.si_uid = getuid();
    return thread ? syscall(SYS_rt_tgsigqueueinfo, target, target, 0, &info)
                  : syscall(SYS_rt_sigqueueinfo, target, 0, &info);
}

// The new limit is null, so the call only reads. A target of 0 means the caller itself, which is
// the row that must stay allowed.
long Prlimit(pid_t target) {
    rlimit old{};
    return syscall(SYS_prlimit64, target, RLIMIT_NOFILE, nullptr, &old);
}

// Looks the number up through libseccomp, so no SYS_ constant is needed for a newer call such as
// fchmodat2. The last two arguments are mode 0 and flags 0; fchmodat takes no flags and ignores
// the fourth.
long ByName(const char* name) {
    return syscall(seccomp_syscall_resolve_name(name), AT_FDCWD, kNowhere, 0, 0);
}

// getpid through the i386 entry: ENOSYS as an answer, not errno.
long I386Getpid() {
    long result;
    __asm__ volatile("int $0x80" : "=a"(result) : "a"(20L) : "memory");
    // No libc wrapper is involved, so the kernel's negative error has to be unpacked by hand: -38
    // becomes errno 38 (ENOSYS) and a result of -1. Errors lie in -4095 to -1.
    if (result < 0 && result > -4096) {
        errno = static_cast<int>(-result);
        return -1;
    }
    return result;
}

struct Probe {
    const char* call;  // the row's call ("" for the foreign-ABI rule)
    // Compared only for rules whose condition is RefuseWhen::Equals; for the others Covers doesn't
    // look at it.
    uint64_t value;    // the row's value, for rows told apart by it (prctl)
    const char* label;
    long (*run)();
    int unconfined;  // errno without the filter (0: succeeds)
    int confined;    // errno under it (0: allowed)
};

// Arguments are picked so that the unfiltered call does little: null pointers, descriptor -1,
// signal 0, unknown commands. Rows with confined 0 are the calls that must get through, such as
// kill to itself beside kill to the parent, and show that a rule isn't too wide. The list is built
// once, on first use, and its rows run in this order within one child.
const std::vector<Probe>& Probes() {
    static const std::vector<Probe> probes = {
        {"clone3", 0, "clone3 of a process", Clone3, 0, ENOSYS},
        {"clone", 0, "clone without CLONE_THREAD",
         [] { return Reaped(syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0)); }, 0, EPERM},
        {"fork", 0, "fork", [] { return Reaped(syscall(SYS_fork)); }, 0, EPERM},
        {"vfork", 0, "vfork", Vfork, 0, EPERM},
        {"execve", 0, "execve of a missing program", Execve, ENOENT, EPERM},
        {"execveat", 0, "execveat of a missing program", Execveat, ENOENT, EPERM},
        {"ptrace", 0, "ptrace PEEKDATA of the parent",
         [] { return syscall(SYS_ptrace, PTRACE_PEEKDATA, getppid(), 0, 0); }, ESRCH, EPERM},
        {"socket", 0, "socket AF_UNIX", [] { return Closed(socket(AF_UNIX, SOCK_STREAM, 0)); }, 0,
         EPERM},
        {"socket", 0, "socket AF_INET", [] { return Closed(socket(AF_INET, SOCK_DGRAM, 0)); }, 0,
         EPERM},
        {"socket", 0, "socket AF_NETLINK", [] { return Closed(socket(AF_NETLINK, SOCK_RAW, 0)); },
         0, EPERM},
        {"socketpair", 0, "socketpair AF_UNIX", SocketPair, 0, EPERM},
        {"mount", 0, "mount on a missing folder",
         [] { return syscall(SYS_mount, "none", kNowhere, "tmpfs", 0, nullptr); }, ENOENT, EPERM},
        {"unshare", 0, "unshare of nothing", [] { return syscall(SYS_unshare, 0); }, 0, EPERM},
        {"setns", 0, "setns on no descriptor", [] { return syscall(SYS_setns, -1, 0); }, EBADF,
         EPERM},
        {"bpf", 0, "bpf with an unknown command", [] { return syscall(SYS_bpf, -1, nullptr, 0); },
         EINVAL, EPERM},
        {"perf_event_open", 0, "perf_event_open without attributes",
         [] { return syscall(SYS_perf_event_open, nullptr, 0, -1, -1, 0); }, EFAULT, EPERM},
        {"userfaultfd", 0, "userfaultfd with unknown flags",
         [] { return syscall(SYS_userfaultfd, ~0); }, EINVAL, EPERM},
        {"io_uring_setup", 0, "io_uring_setup without parameters",
         [] { return syscall(SYS_io_uring_setup, 1, nullptr); }, EFAULT, EPERM},
        {"process_vm_readv", 0, "process_vm_readv of nothing from the parent",
         [] { return syscall(SYS_process_vm_readv, getppid(), nullptr, 0, nullptr, 0, 0); }, 0,
         EPERM},
        {"process_vm_writev", 0, "process_vm_writev of nothing to the parent",
         [] { return syscall(SYS_process_vm_writev, getppid(), nullptr, 0, nullptr, 0, 0); }, 0,
         EPERM},
        {"pidfd_open", 0, "pidfd_open of the parent",
         [] { return Closed(syscall(SYS_pidfd_open, getppid(), 0)); }, 0, EPERM},
        {"pidfd_send_signal", 0, "pidfd_send_signal on no descriptor",
         [] { return syscall(SYS_pidfd_send_signal, -1, 0, nullptr, 0); }, EBADF, EPERM},
        {"prctl", PR_SET_PDEATHSIG, "prctl PR_SET_PDEATHSIG",
         [] { return static_cast<long>(prctl(PR_SET_PDEATHSIG, SIGKILL)); }, 0, EPERM},
        {"prctl", PR_SET_DUMPABLE, "prctl PR_SET_DUMPABLE",
         [] { return static_cast<long>(prctl(PR_SET_DUMPABLE, 1)); }, 0, EPERM},
        {"prctl", PR_SET_PTRACER, "prctl PR_SET_PTRACER with a bad tracer",
         [] { return static_cast<long>(prctl(PR_SET_PTRACER, -5)); }, EINVAL, EPERM},
        {"prctl", 0, "prctl PR_SET_NAME",
         [] { return static_cast<long>(prctl(PR_SET_NAME, "probe")); }, 0, 0},
        {"kill", 0, "kill 0 to the parent", [] { return static_cast<long>(kill(getppid(), 0)); }, 0,
         EPERM},
        {"kill", 0, "kill 0 to the process group", [] { return static_cast<long>(kill(0, 0)); }, 0,
         EPERM},
        {"kill", 0, "kill 0 to every process", [] { return static_cast<long>(kill(-1, 0)); }, 0,
         EPERM},
        {"kill", 0, "kill 0 to itself", [] { return static_cast<long>(kill(getpid(), 0)); }, 0, 0},
        {"tkill", 0, "tkill 0 to the parent", [] { return syscall(SYS_tkill, getppid(), 0); }, 0,
         EPERM},
        {"tkill", 0, "tkill 0 to its main thread", [] { return syscall(SYS_tkill, getpid(), 0); },
         0, 0},
        {"tgkill", 0, "tgkill 0 to the parent",
         [] { return syscall(SYS_tgkill, getppid(), getppid(), 0); }, 0, EPERM},
        {"tgkill", 0, "tgkill 0 to its own thread",
         [] { return syscall(SYS_tgkill, getpid(), gettid(), 0); }, 0, 0},
        {"rt_sigqueueinfo", 0, "rt_sigqueueinfo 0 to the parent",
         [] { return Queue(getppid(), false); }, 0, EPERM},
        {"rt_sigqueueinfo", 0, "rt_sigqueueinfo 0 to itself", [] { return Queue(getpid(), false); },
         0, 0},
        {"rt_tgsigqueueinfo", 0, "rt_tgsigqueueinfo 0 to the parent",
         [] { return Queue(getppid(), true); }, 0, EPERM},
        {"rt_tgsigqueueinfo", 0, "rt_tgsigqueueinfo 0 to itself",
         [] { return Queue(getpid(), true); }, 0, 0},
        {"prlimit64", 0, "prlimit64 read of the parent's", [] { return Prlimit(getppid()); }, 0,
         EPERM},
        {"prlimit64", 0, "prlimit64 read of its own, as 0", [] { return Prlimit(0); }, 0, 0},
        {"truncate", 0, "truncate of a missing file",
         [] { return static_cast<long>(truncate(kNowhere, 0)); }, ENOENT, EPERM},
        {"chmod", 0, "chmod of a missing file", [] { return syscall(SYS_chmod, kNowhere, 0); },
         ENOENT, EPERM},
        {"fchmod", 0, "fchmod of no descriptor", [] { return syscall(SYS_fchmod, -1, 0); }, EBADF,
         EPERM},
        {"fchmodat", 0, "fchmodat of a missing file", [] { return ByName("fchmodat"); }, ENOENT,
         EPERM},
        {"fchmodat2", 0, "fchmodat2 of a missing file", [] { return ByName("fchmodat2"); }, ENOENT,
         EPERM},
        {"chown", 0, "chown of a missing file", [] { return syscall(SYS_chown, kNowhere, -1, -1); },
         ENOENT, EPERM},
        {"fchown", 0, "fchown of no descriptor", [] { return syscall(SYS_fchown, -1, -1, -1); },
         EBADF, EPERM},
        {"lchown", 0, "lchown of a missing file",
         [] { return syscall(SYS_lchown, kNowhere, -1, -1); }, ENOENT, EPERM},
        {"fchownat", 0, "fchownat of a missing file",
         [] { return syscall(SYS_fchownat, AT_FDCWD, kNowhere, -1, -1, 0); }, ENOENT, EPERM},
        {"setxattr", 0, "setxattr of a missing file",
         [] { return syscall(SYS_setxattr, kNowhere, "user.v", "", 0, 0); }, ENOENT, EPERM},
        {"lsetxattr", 0, "lsetxattr of a missing file",
         [] { return syscall(SYS_lsetxattr, kNowhere, "user.v", "", 0, 0); }, ENOENT, EPERM},
        {"fsetxattr", 0, "fsetxattr of no descriptor",
         [] { return syscall(SYS_fsetxattr, -1, "user.v", "", 0, 0); }, EBADF, EPERM},
        {"removexattr", 0, "removexattr of a missing file",
         [] { return syscall(SYS_removexattr, kNowhere, "user.v"); }, ENOENT, EPERM},
        {"lremovexattr", 0, "lremovexattr of a missing file",
         [] { return syscall(SYS_lremovexattr, kNowhere, "user.v"); }, ENOENT, EPERM},
        {"fremovexattr", 0, "fremovexattr of no descriptor",
         [] { return syscall(SYS_fremovexattr, -1, "user.v"); }, EBADF, EPERM},
        {"keyctl", 0, "keyctl with an unknown operation", [] { return syscall(SYS_keyctl, -1); },
         EOPNOTSUPP, EPERM},
        {"add_key", 0, "add_key without a type",
         [] { return syscall(SYS_add_key, nullptr, nullptr, nullptr, 0, 0); }, EFAULT, EPERM},
        {"request_key", 0, "request_key without a type",
         [] { return syscall(SYS_request_key, nullptr, nullptr, nullptr, 0); }, EFAULT, EPERM},
        {"", 0, "getpid through int 0x80 (i386)", I386Getpid, 0,
         host::sandbox::SeccompForeignAbiRule().error},
    };
    return probes;
}

// A probe stands for a rule when errno and call name agree, and for an Equals rule the value as
// well: the PR_SET_DUMPABLE probe can't cover an Equals row for PR_SET_PTRACER. Under another
// condition several probes, such as the three for socket, may cover one rule.
bool Covers(const Probe& probe, const SeccompRule& rule) {
    return probe.confined == rule.error && std::string(probe.call) == rule.call &&
           (rule.when != RefuseWhen::Equals || probe.value == rule.value);
}

TEST(SeccompPolicy, EveryRowIsDescribedAndKnownToLibseccomp) {
    // One call may have several rows, so the key is call, condition and value together; only a
    // full repeat fails.
    std::set<std::tuple<std::string, RefuseWhen, uint64_t>> seen;
    for (const SeccompRule& rule : SeccompPolicy()) {
        SCOPED_TRACE(rule.call);
        EXPECT_NE(seccomp_syscall_resolve_name(rule.call), __NR_SCMP_ERROR);
        // clone3 is expected to answer ENOSYS: its flags sit in a struct in memory, which a
        // seccomp filter can't read, and glibc takes ENOSYS as the sign to fall back to clone,
        // whose flags are an argument.
        EXPECT_TRUE(rule.error == EPERM || rule.error == ENOSYS);
        ASSERT_NE(rule.why, nullptr);
        EXPECT_GT(std::string(rule.why).size(), 10u);
        EXPECT_TRUE(seen.insert({rule.call, rule.when, rule.value}).second) << "twice";
    }
}

// Checks both ways: each rule needs a probe, and each refused probe apart from the i386 one needs
// a rule. A new policy row therefore fails here until Probes has a row for it.
TEST(SeccompPolicy, EveryRowHasARefusedProbe) {
    for (const SeccompRule& rule : SeccompPolicy()) {
        bool covered = false;
        for (const Probe& probe : Probes()) covered = covered || Covers(probe, rule);
        EXPECT_TRUE(covered) << rule.call << " " << rule.value << " has no probe";
    }
    for (const Probe& probe : Probes()) {
        // Two kinds start as settled: the i386 probe, whose empty name is no policy row, and
        // allowed probes, whose errno 0 matches no rule.
        bool ruled = *probe.call == '\0' || probe.confined == 0;
        for (const SeccompRule& rule : SeccompPolicy()) ruled = ruled || Covers(probe, rule);
        EXPECT_TRUE(ruled) << probe.label << " probes no row";
        // A refusal with the same errno the kernel gives anyway would pass with no filter loaded.
        if (probe.confined != 0) {
            EXPECT_NE(probe.confined, probe.unconfined) << probe.label << " could not fail";
        }
    }
}

// Each probe in one child, with the filter (confined) or without.
class SeccompProbe : public testing::TestWithParam<bool> {};

TEST_P(SeccompProbe, EachCallAnswersAsTheTableSays) {
    bool confined = GetParam();
    auto result = sandboxtest::RunChild(confined, [](const sandboxtest::ChildChecks& checks) {
        if (checks.confined()) {
            std::string error;
            // getpid() is called in the child, so the pid handed over is its own and not the test
            // program's; the rows aimed at itself must be allowed.
            if (!host::sandbox::LoadSeccompPolicy(getpid(), &error)) return checks.fail(error);
        }
        for (const Probe& probe : Probes()) {
            sandboxtest::Answer answer = probe.run();
            // Probe lists the unconfined errno first, while expectAnswer takes the confined one
            // first.
            checks.expectAnswer(probe.label, answer, probe.confined, probe.unconfined);
        }
    });
    EXPECT_EQ(result.problems(), "");
}

INSTANTIATE_TEST_SUITE_P(Filter, SeccompProbe, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& test) {
                             return test.param ? "Confined" : "Unconfined";
                         });

// Threads start under the filter (clone with CLONE_THREAD), and a thread's own signal reaches it.
TEST(SeccompPolicy, ThreadsAndOwnSignalsStillWork) {
    auto result = sandboxtest::RunChild(true, [](const sandboxtest::ChildChecks& checks) {
        std::string error;
        if (!host::sandbox::LoadSeccompPolicy(getpid(), &error)) return checks.fail(error);
        static int ran = 0;
        pthread_t thread;
        // pthread_create returns the error number and doesn't set errno, hence ErrnoName(started)
        // below.
        int started = pthread_create(
            &thread, nullptr,
            [](void*) -> void* {
                ran = 1;
                return nullptr;
            },
            nullptr);
        checks.expect(started == 0, "pthread_create: " + sandboxtest::ErrnoName(started));
        // The join orders the thread's write before the read of ran, so a plain int will do.
        if (started == 0) pthread_join(thread, nullptr);
        checks.expect(ran == 1, "the thread ran");
        static volatile sig_atomic_t caught = 0;
        // SIGURG is ignored by default, so a missing handler would fail the check instead of
        // killing the child. raise returns only after the handler has run, so caught can be read
        // straight away.
        signal(SIGURG, [](int) { caught = 1; });
        checks.expect(raise(SIGURG) == 0 && caught == 1, "raise reaches its own handler");
    });
    EXPECT_EQ(result.problems(), "");
}

}  // namespace
