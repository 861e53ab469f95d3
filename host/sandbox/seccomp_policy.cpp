// seccomp_policy.cpp - host side, applet process: the table of refused system calls.
#include "host/sandbox/seccomp_policy.h"

#include <errno.h>
#include <sched.h>
#include <sys/prctl.h>

namespace host::sandbox {

namespace {

// Holds the one table of refused system calls and the answer for calls of a foreign ABI, as plain
// data that LoadSeccompPolicy turns into filter rules. Both functions return a reference to a
// static built on the first call and constant from then on, so the references stay valid. The
// strings shared by several rows come first; they explain a row and play no part in matching. Rows
// answer EPERM, except clone3, which answers ENOSYS to trigger a fallback.
constexpr const char* kNewProcess =
    "a new process: the applet may start threads, never processes (a copy of the host that "
    "forked would write the same outputs)";
// The rows with this reason compare argument 0, the target process, with the process's own pid.
// For kill, 0 and negative targets name process groups or every process; they differ from the pid,
// so they are refused as well.
constexpr const char* kSignal =
    "a signal to another process (velkar, the launcher, anything of the user's); raise, abort "
    "and signals between the applet's own threads name the process itself and stay allowed";
// These rows have no condition, so they also hold for files the applet made itself in a folder it
// may write. The forms by path, by link and by descriptor are each listed, since any one left out
// would still do the change.
constexpr const char* kMetadata =
    "changing a file's mode, owner or extended attributes, which Landlock does not cover: the "
    "process runs as the user and owns the user's files";

}  // namespace

// A row reads: call name, errno, condition, argument index, value, reason. For clone, argument 0
// holds the flags: a new thread has CLONE_THREAD set and passes, while a fork made through clone
// has it clear and gets EPERM.
const std::vector<SeccompRule>& SeccompPolicy() {
    using W = RefuseWhen;
    // A call may have several rows, and a match on any one refuses it: the prctl rows each name
    // one option in argument 0, and its other options pass. Conditions see only the argument
    // values, not memory they point to, so a call whose harm depends on pointed-to data has to be
    // refused outright. A new row needs a name libseccomp knows, or LoadSeccompPolicy fails as a
    // whole.
    static const std::vector<SeccompRule> table = {
        {"clone3", ENOSYS, W::Always, 0, 0,
         "looks absent, so the C library falls back to clone, whose flags the filter can read "
         "(clone3 keeps them in memory a filter cannot see); EPERM here would make thread "
         "creation fail and llvmpipe hang at its first draw"},
        {"clone", EPERM, W::FlagClear, 0, CLONE_THREAD, kNewProcess},
        {"fork", EPERM, W::Always, 0, 0, kNewProcess},
        {"vfork", EPERM, W::Always, 0, 0, kNewProcess},
        {"execve", EPERM, W::Always, 0, 0, "running another program"},
        {"execveat", EPERM, W::Always, 0, 0, "running another program"},
        {"ptrace", EPERM, W::Always, 0, 0, "tracing another process, or reading its memory"},
        {"socket", EPERM, W::Always, 0, 0,
         "a socket of any family: the channel to velkar, made before, is the only one"},
        {"socketpair", EPERM, W::Always, 0, 0, "a socket of any family, paired"},
        {"mount", EPERM, W::Always, 0, 0, "changing what the file system shows"},
        {"unshare", EPERM, W::Always, 0, 0, "new namespaces, where the filter's view ends"},
        {"setns", EPERM, W::Always, 0, 0, "entering another process's namespaces"},
        {"bpf", EPERM, W::Always, 0, 0, "loading programs into the kernel, reading its maps"},
        {"perf_event_open", EPERM, W::Always, 0, 0,
         "watching other processes and the kernel through performance counters"},
        {"userfaultfd", EPERM, W::Always, 0, 0,
         "holding the kernel at a page fault, a common aid to kernel exploits"},
        {"io_uring_setup", EPERM, W::Always, 0, 0,
         "a ring whose operations (sockets, opens) never pass through the filter"},
        {"process_vm_readv", EPERM, W::Always, 0, 0, "reading another process's memory"},
        {"process_vm_writev", EPERM, W::Always, 0, 0, "writing another process's memory"},
        {"pidfd_open", EPERM, W::Always, 0, 0, "a handle on another process"},
        {"pidfd_send_signal", EPERM, W::Always, 0, 0, "a signal through a process handle"},
        {"prctl", EPERM, W::Equals, 0, PR_SET_PDEATHSIG,
         "the death signal set before confinement stays: velkar's end ends the applet"},
        {"prctl", EPERM, W::Equals, 0, PR_SET_DUMPABLE,
         "stays dumpable, so velkar can read its memory and stacks for a report"},
        {"prctl", EPERM, W::Equals, 0, PR_SET_PTRACER, "no tracer of the applet's choosing"},
        {"kill", EPERM, W::NotSelf, 0, 0, kSignal},
        {"tkill", EPERM, W::NotSelf, 0, 0,
         "the old per-thread signal, which names no process: allowed to the main thread only"},
        {"tgkill", EPERM, W::NotSelf, 0, 0, kSignal},
        {"rt_sigqueueinfo", EPERM, W::NotSelf, 0, 0, kSignal},
        {"rt_tgsigqueueinfo", EPERM, W::NotSelf, 0, 0, kSignal},
        {"prlimit64", EPERM, W::NotZero, 0, 0,
         "another process's limits (velkar's open files, memory or CPU time would end it); the C "
         "library's getrlimit and setrlimit name the caller as 0"},
        {"truncate", EPERM, W::Always, 0, 0,
         "cutting a file short by name, which Landlock before ABI 3 cannot refuse; ftruncate of "
         "a file opened for writing stays"},
        {"chmod", EPERM, W::Always, 0, 0, kMetadata},
        {"fchmod", EPERM, W::Always, 0, 0, kMetadata},
        {"fchmodat", EPERM, W::Always, 0, 0, kMetadata},
        {"fchmodat2", EPERM, W::Always, 0, 0, kMetadata},
        {"chown", EPERM, W::Always, 0, 0, kMetadata},
        {"fchown", EPERM, W::Always, 0, 0, kMetadata},
        {"lchown", EPERM, W::Always, 0, 0, kMetadata},
        {"fchownat", EPERM, W::Always, 0, 0, kMetadata},
        {"setxattr", EPERM, W::Always, 0, 0, kMetadata},
        {"lsetxattr", EPERM, W::Always, 0, 0, kMetadata},
        {"fsetxattr", EPERM, W::Always, 0, 0, kMetadata},
        {"removexattr", EPERM, W::Always, 0, 0, kMetadata},
        {"lremovexattr", EPERM, W::Always, 0, 0, kMetadata},
        {"fremovexattr", EPERM, W::Always, 0, 0, kMetadata},
        {"keyctl", EPERM, W::Always, 0, 0,
         "the user's kernel keyrings, reachable through the inherited session keyring"},
        {"add_key", EPERM, W::Always, 0, 0, "the user's kernel keyrings"},
        {"request_key", EPERM, W::Always, 0, 0, "the user's kernel keyrings"},
    };
    return table;
}

// One answer covers every foreign call whatever its name, because numbers differ between ABIs and
// the table's rows are resolved for the native one. A getpid made through int 0x80 on x86-64 thus
// gets ENOSYS, though the native getpid is allowed.
const ForeignAbiRule& SeccompForeignAbiRule() {
    static const ForeignAbiRule rule = {
        ENOSYS,
        "system calls of another ABI (int 0x80, x32) look absent: the applet is a module of the "
        "process's own ABI, and the filter would otherwise have to name every call twice"};
    return rule;
}

}  // namespace host::sandbox
