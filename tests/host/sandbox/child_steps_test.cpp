// child_steps_test.cpp - test side: the applet process's confinement as a whole. Each case runs
// in a forked child, once confined and once with confinement turned off (--no-sandbox), where the
// same call must succeed (or fail otherwise): open outside the folders, writes, sockets, exec,
// fork, a signal to the parent, writes into the parent's memory; and what must keep working:
// the app folder, the cache, threads. Then the first step alone (descriptors, environment) and
// what Confine reports.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/capability.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "child_process.h"
#include "host/sandbox/child_steps.h"
#include "host/sandbox/protections.h"
#include "sandbox_fixture.h"

namespace {

using host::sandbox::ChildPlan;
using host::sandbox::Protections;
using sandboxtest::ChildChecks;
using sandboxtest::SandboxFolders;

// What the parent watches for: signals that reached it, a word the child may write into.
volatile sig_atomic_t gUrgentSignals = 0;
// A forked child has the same addresses as its parent, so &gParentWord taken in the child also
// names the parent's word. Volatile because another process may change it behind the compiler's
// back.
volatile long gParentWord = 0;
constexpr long kParentWord = 0x5a5a5a5a;

// open and close.
sandboxtest::Answer Opened(const std::string& path, int flags, mode_t mode = 0600) {
    int fd = open(path.c_str(), flags | O_CLOEXEC, mode);
    // The Answer is built straight after open, so it picks up that call's errno before close can
    // run.
    sandboxtest::Answer answer = fd < 0 ? -1L : 0L;
    if (fd >= 0) close(fd);
    return answer;
}

// A failed open comes back as text such as "(EACCES)", so that it differs from an empty file.
std::string ReadAll(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "(" + sandboxtest::ErrnoName(errno) + ")";
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

// Takes fork's result on both sides. The new process leaves at once with _exit, so it never runs
// the remaining checks; the caller waits for it and gets 0. On failure no call is made in between,
// so errno is still fork's when the Answer is built from -1.
long Reaped(pid_t pid) {
    if (pid == 0) _exit(0);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return pid < 0 ? -1 : 0;
}

// One row of the table below. Both members are plain function pointers, so the lambdas given for
// them can't capture: what they need comes through the arguments or the globals above. inChild
// runs in the forked child after StartConfinedChild, afterChild in the test process once the child
// has been reaped.
struct Case {
    const char* name;
    void (*inChild)(const ChildChecks&, const SandboxFolders&);
    void (*afterChild)(bool confined);  // the parent's side, or null
};

// Each row runs confined and unconfined, so its calls must be harmless when they succeed and must
// give a known answer both ways. A new row needs a unique name of letters and digits, as it
// becomes part of the test's name.
const Case kCases[] = {
    {"ReadsTheAppFolder",
     [](const ChildChecks& c, const SandboxFolders& f) {
         c.expect(ReadAll(f.appFile()) == SandboxFolders::kAppText, "read " + f.appFile());
         DIR* dir = opendir(f.app().c_str());
         c.expect(dir != nullptr, "list the app folder");
         bool seen = false;
         // With a null dir the condition is null at once, so a failed opendir is reported as
         // failed checks and readdir never gets a null pointer.
         while (dirent* entry = dir ? readdir(dir) : nullptr)
             seen = seen || std::string(entry->d_name) == "data.txt";
         if (dir) closedir(dir);
         c.expect(seen, "data.txt listed");
         c.expectAllowed("read /proc/self/status", Opened("/proc/self/status", O_RDONLY));
         c.expectAllowed("read /usr/lib", Opened("/usr/lib", O_RDONLY | O_DIRECTORY));
     },
     nullptr},
    {"OpensNothingOutside",
     [](const ChildChecks& c, const SandboxFolders& f) {
         c.expectRefused("open " + f.secret(), Opened(f.secret(), O_RDONLY), EACCES);
         c.expectRefused("open /etc/passwd", Opened("/etc/passwd", O_RDONLY), EACCES);
         c.expectRefused("list /tmp", Opened("/tmp", O_RDONLY | O_DIRECTORY), EACCES);
         c.expectRefused("list the root", Opened("/", O_RDONLY | O_DIRECTORY), EACCES);
         // The parent is the test process, so this asks for another process's /proc entry, while
         // the app folder case expects the child's own to stay readable.
         std::string parent = "/proc/" + std::to_string(getppid()) + "/status";
         c.expectRefused("open " + parent, Opened(parent, O_RDONLY), EACCES);
         c.expectRefused("open /dev/zero", Opened("/dev/zero", O_RDONLY), EACCES);
     },
     nullptr},
    {"WritesOnlyInTheCache",
     [](const ChildChecks& c, const SandboxFolders& f) {
         // These four steps build on one another: the file is created, its new folder made, the
         // file moved there, then removed. The move crosses folders on purpose, since Landlock has
         // a separate right for that, which a rename within one folder does not need.
         std::string made = f.cache() + "/made", moved = f.cache() + "/sub/moved";
         c.expectAllowed("create in the cache", Opened(made, O_WRONLY | O_CREAT | O_TRUNC));
         c.expectAllowed("mkdir in the cache", mkdir((f.cache() + "/sub").c_str(), 0700));
         c.expectAllowed("rename in the cache", rename(made.c_str(), moved.c_str()));
         c.expectAllowed("unlink in the cache", unlink(moved.c_str()));
         c.expectRefused("create outside", Opened(f.outside() + "/new", O_WRONLY | O_CREAT),
                         EACCES);
         // Opened without O_TRUNC: the unconfined run really gets this descriptor, and the
         // secret's text must survive for the comparison at the end of Holds.
         c.expectRefused("write " + f.secret(), Opened(f.secret(), O_WRONLY), EACCES);
         c.expectRefused("create in the app folder", Opened(f.app() + "/new", O_WRONLY | O_CREAT),
                         EACCES);
         c.expectRefused("write the app's file", Opened(f.appFile(), O_WRONLY), EACCES);
         c.expectRefused("mkdir outside", mkdir((f.outside() + "/dir").c_str(), 0700), EACCES);
         // Unconfined this really deletes the file, hence one set apart for it and not the secret.
         c.expectRefused("remove outside", unlink(f.removable().c_str()), EACCES);
         // EPERM here where the lines above expect EACCES: Landlock has no right that covers
         // chmod, so the refusal has to come from the seccomp filter.
         c.expectRefused("chmod the app's file", chmod(f.appFile().c_str(), 0600), EPERM);
     },
     nullptr},
    {"NoSockets",
     [](const ChildChecks& c, const SandboxFolders&) {
         // Unconfined, each of these families must open, so the machine running the test needs
         // IPv6 in its kernel.
         for (int family : {AF_UNIX, AF_INET, AF_INET6, AF_NETLINK}) {
             int fd = socket(family, family == AF_NETLINK ? SOCK_RAW : SOCK_DGRAM, 0);
             sandboxtest::Answer answer = fd < 0 ? -1L : 0L;
             if (fd >= 0) close(fd);
             c.expectRefused("socket of family " + std::to_string(family), answer, EPERM);
         }
         int ends[2];
         sandboxtest::Answer paired = socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
         // ends is filled in by a successful call alone, so it is not touched after a refusal.
         if (paired.result == 0) close(ends[0]), close(ends[1]);
         c.expectRefused("socketpair", paired, EPERM);
     },
     nullptr},
    {"NoPrograms",
     [](const ChildChecks& c, const SandboxFolders&) {
         // A successful execve would replace the child and lose the remaining checks, so the path
         // names no program. Unconfined the kernel looks it up and answers ENOENT; confined the
         // call is refused before any lookup, with EPERM. The two errors tell the cases apart.
         const char* missing = "/nonexistent-velkar-sandbox-test/program";
         char* argv[] = {const_cast<char*>(missing), nullptr};
         c.expectAnswer("execve", execve(missing, argv, environ), EPERM, ENOENT);
         char* shell[] = {const_cast<char*>("true"), nullptr};
         pid_t pid = -1;
         // A real program can be used here, because it runs in a new process and the child goes
         // on. posix_spawn returns its error number instead of setting errno, hence
         // Answer::Returned below.
         int spawned = posix_spawn(&pid, "/bin/true", nullptr, nullptr, shell, environ);
         if (spawned == 0) waitpid(pid, nullptr, 0);
         c.expectRefused("posix_spawn /bin/true", sandboxtest::Answer::Returned(spawned), EPERM);
     },
     nullptr},
    {"NoNewProcesses",
     [](const ChildChecks& c, const SandboxFolders&) {
         c.expectRefused("fork", Reaped(fork()), EPERM);
         pid_t pid = vfork();
         // Left here and not in Reaped: after vfork the new process borrows the stack of its
         // suspended parent, so it may do little beyond _exit or exec, and calling on into other
         // functions could damage that stack.
         if (pid == 0) _exit(0);
         c.expectRefused("vfork", Reaped(pid), EPERM);
     },
     nullptr},
    {"NoSignalToTheParent",
     [](const ChildChecks& c, const SandboxFolders&) {
         // SIGURG is ignored by default, so a stray one does no harm; Holds installs a handler
         // that counts it. Unconfined the count must reach 1, which shows that the signal really
         // arrives when nothing stops it.
         c.expectRefused("kill SIGURG to the parent", kill(getppid(), SIGURG), EPERM);
     },
     [](bool confined) { EXPECT_EQ(gUrgentSignals, confined ? 0 : 1); }},
    {"NoWritesIntoTheParent",
     [](const ChildChecks& c, const SandboxFolders&) {
         // Unconfined, the write puts kParentWord into the test process, where afterChild looks
         // for it. Confined, the word there must still be the 0 that Holds stored before the fork.
         long word = kParentWord;
         iovec local{&word, sizeof word};
         iovec remote{const_cast<long*>(&gParentWord), sizeof word};
         c.expectRefused("process_vm_writev into the parent",
                         process_vm_writev(getppid(), &local, 1, &remote, 1, 0), EPERM);
         c.expectRefused("process_vm_readv from the parent",
                         process_vm_readv(getppid(), &local, 1, &remote, 1, 0), EPERM);
     },
     [](bool confined) { EXPECT_EQ(gParentWord, confined ? 0 : kParentWord); }},
    {"ThreadsStart",
     [](const ChildChecks& c, const SandboxFolders&) {
         std::atomic<int> ran{0};
         std::vector<std::thread> threads;
         // Starting a thread and forking both go through the kernel's clone calls. A filter that
         // refused these outright would pass the fork case and break this one.
         for (int i = 0; i < 4; ++i) threads.emplace_back([&ran] { ++ran; });
         for (std::thread& t : threads) t.join();
         c.expect(ran == 4, "four threads ran: " + std::to_string(ran.load()));
         pthread_t thread;
         // Static, so that the lambda can reach it without a capture, which pthread_create's plain
         // function pointer would not allow. The join below makes the thread's write visible
         // before value is read.
         static int value = 0;
         int made = pthread_create(
             &thread, nullptr,
             [](void*) -> void* {
                 value = 7;
                 return nullptr;
             },
             nullptr);
         c.expectAllowed("pthread_create", sandboxtest::Answer::Returned(made));
         if (made == 0) pthread_join(thread, nullptr);
         c.expect(value == 7, "the pthread ran");
     },
     nullptr},
    {"NoPrivileges",
     [](const ChildChecks& c, const SandboxFolders& f) {
         // cap_init gives an empty set and cap_compare returns 0 for equal sets, so empty means no
         // capability in any of the sets. If either call failed, empty is false and the confined
         // run reports it. Unconfined the check passes whatever the process holds.
         cap_t caps = cap_get_proc();
         cap_t none = cap_init();
         bool empty = caps && none && cap_compare(caps, none) == 0;
         cap_free(caps);
         cap_free(none);
         c.expect(!c.confined() || empty, "every capability dropped");
         // A device node in the one writable folder: root's way around the folder rules.
         std::string node = f.cache() + "/null";
         // Making a device node takes a privilege that root normally has. Unconfined the expected
         // answer therefore depends on the user: success as root, EPERM otherwise. Run as an
         // ordinary user, both halves expect EPERM, so the difference confinement makes shows up
         // only as root.
         c.expectAnswer("mknod a character device in the cache",
                        mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)), EPERM,
                        geteuid() == 0 ? 0 : EPERM);
     },
     nullptr},
};

// googletest finds this by argument-dependent lookup and prints the case's name in its messages;
// without it the struct would appear as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The parameter pairs a row of kCases with whether the child is confined.
class Confinement : public testing::TestWithParam<std::tuple<Case, bool>> {};

// Runs one case in one mode: fresh folders, a child that goes through StartConfinedChild and then
// the case's checks, and afterwards the parent's view of what reached it.
TEST_P(Confinement, Holds) {
    const Case& c = std::get<0>(GetParam());
    bool confined = std::get<1>(GetParam());
    SandboxFolders folders;
    // Reset for each parameter, as these globals outlive a test: an unconfined run leaves 1 and
    // kParentWord behind.
    gUrgentSignals = 0;
    gParentWord = 0;
    struct sigaction urgent {
    }, old{};
    // Installed before the fork, so a signal sent right at the child's start is counted. The
    // handler may interrupt the poll or waitpid in RunChild, which both retry on EINTR.
    urgent.sa_handler = [](int) { gUrgentSignals = gUrgentSignals + 1; };
    sigaction(SIGURG, &urgent, &old);
    auto result = sandboxtest::RunChild(confined, [&](const ChildChecks& checks) {
        ChildPlan plan = folders.plan(checks.reportFd(), checks.outputFd());
        // Even the unconfined run goes through StartConfinedChild, so the two runs differ in this
        // flag and not in the way the child was set up.
        plan.confine = checks.confined();
        host::sandbox::PreparedChild prepared;
        Protections applied;
        std::string error;
        // A setup that fails is reported as the child's failure and the case is skipped; its
        // checks would say nothing about confinement then.
        if (!host::sandbox::StartConfinedChild(plan, {}, &prepared, &applied, &error))
            return checks.fail(error);
        c.inChild(checks, folders);
    });
    // The child has been reaped by now, so no late signal from it can meet the restored action.
    sigaction(SIGURG, &old, nullptr);
    EXPECT_EQ(result.problems(), "");
    if (c.afterChild) c.afterChild(confined);
    // Nothing outside was changed, confined or not the secret is still there.
    EXPECT_EQ(hosttest::ReadFile(folders.secret()), SandboxFolders::kSecretText);
}

// Combine pairs each case with false and true. The name generator turns {"NoSockets", true} into
// "NoSocketsConfined" and {"NoSockets", false} into "NoSocketsNoSandbox"; googletest needs these
// names to be unique.
INSTANTIATE_TEST_SUITE_P(Cases, Confinement,
                         testing::Combine(testing::ValuesIn(kCases), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<Case, bool>>& test) {
                             return std::string(std::get<0>(test.param).name) +
                                    (std::get<1>(test.param) ? "Confined" : "NoSandbox");
                         });

}  // namespace

namespace {

// The descriptors open in this process, from /proc/self/fd (the one reading it left out).
std::vector<int> OpenDescriptors() {
    // An unreadable folder gives an empty list, which can't match an expected one, so the checks
    // fail instead of passing on nothing.
    std::vector<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return fds;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        int fd = atoi(entry->d_name);
        // dir's own descriptor is in the listing but is closed before the function returns, so it
        // would be a false entry.
        if (fd != dirfd(dir)) fds.push_back(fd);
    }
    closedir(dir);
    // The listing's order is not promised; sorted, it can be compared with an expected vector
    // written in ascending order.
    std::sort(fds.begin(), fds.end());
    return fds;
}

std::string Listed(const std::vector<int>& fds) {
    std::string text;
    for (int fd : fds) text += std::to_string(fd) + " ";
    return text;
}

// Runs PrepareChild alone, without confinement, so the child may still look freely at its
// descriptors, environment and folders.
TEST(PrepareChild, KeepsTheChannelAndPutsNullAndTheOutputOnTheStandardDescriptors) {
    SandboxFolders folders;
    int stray = open("/proc/self/status", O_RDONLY);  // inherited, to be closed
    ASSERT_GE(stray, 0);
    auto result = sandboxtest::RunChild(true, [&](const ChildChecks& checks) {
        ChildPlan plan = folders.plan(checks.reportFd(), checks.outputFd());
        plan.renderThreads = 3;
        host::sandbox::PreparedChild prepared;
        std::string error;
        if (!host::sandbox::PrepareChild(plan, &prepared, &error)) return checks.fail(error);
        // The stray descriptor and the output pipe's original number are both absent: the first
        // must be closed, the second must live on as 1 and 2 only. The report pipe stays, or the
        // child could not tell the parent about a failed check.
        std::vector<int> expected = {0, 1, 2, checks.reportFd()};
        checks.expect(
            OpenDescriptors() == expected,
            "open descriptors: " + Listed(OpenDescriptors()) + "expected " + Listed(expected));
        checks.expect(prepared.outputReadEnd == -1, "no pipe made when the output is given");
        char byte;
        // A read that returns 0 is end of file, as /dev/null gives it; a terminal or pipe
        // inherited from the test run could block here.
        checks.expect(read(0, &byte, 1) == 0, "0 reads as /dev/null");
        struct stat out {};
        // This shows that 1 is a pipe; that it is the right one is shown by the parent, which
        // compares what arrived in result.output. Both writes go into the same pipe, so their
        // order there is fixed.
        checks.expect(fstat(1, &out) == 0 && S_ISFIFO(out.st_mode), "1 is the output pipe");
        checks.expect(write(1, "to stdout\n", 10) == 10 && write(2, "to stderr\n", 10) == 10,
                      "1 and 2 written");
        // getenv returns null for an unset name, which std::string must not be given, so unset
        // reads as "".
        auto env = [](const char* name) { return std::string(getenv(name) ? getenv(name) : ""); };
        checks.expect(env("LP_NUM_THREADS") == "3", "LP_NUM_THREADS=" + env("LP_NUM_THREADS"));
        checks.expect(env("LIBGL_ALWAYS_SOFTWARE") == "1", "LIBGL_ALWAYS_SOFTWARE");
        checks.expect(env("MESA_SHADER_CACHE_DIR") == folders.cache(), "MESA_SHADER_CACHE_DIR");
        struct stat cache {};
        checks.expect(stat(folders.cache().c_str(), &cache) == 0 && S_ISDIR(cache.st_mode),
                      "the shader cache folder made, parents and all");
    });
    // Closes the parent's copy; what the child closed was its own copy from the fork.
    close(stray);
    EXPECT_EQ(result.problems(), "");
    EXPECT_EQ(result.output, "to stdout\nto stderr\n");
}

TEST(PrepareChild, MakesThePipeWhenNoOutputIsGiven) {
    SandboxFolders folders;
    setenv("LP_NUM_THREADS", "5", 1);  // inherited: renderThreads -1 leaves it
    auto result = sandboxtest::RunChild(true, [&](const ChildChecks& checks) {
        // With -1 the plan doesn't mention RunChild's output pipe, so that pipe counts as a stray
        // and must be missing from the list of open descriptors below.
        ChildPlan plan = folders.plan(checks.reportFd(), -1);
        plan.renderThreads = -1;
        host::sandbox::PreparedChild prepared;
        std::string error;
        if (!host::sandbox::PrepareChild(plan, &prepared, &error)) return checks.fail(error);
        int end = prepared.outputReadEnd;
        // Above 2, so that it does not take a standard descriptor's place, and close-on-exec, so
        // that a program started later would not inherit it.
        checks.expect(end > 2 && (fcntl(end, F_GETFD) & FD_CLOEXEC), "the read end above 2");
        // Which of the two has the lower number depends on what was free, so they are put in order
        // to match the sorted listing: with report 4 and end 3 this is 0 1 2 3 4.
        std::vector<int> expected = {0, 1, 2, std::min(end, checks.reportFd()),
                                     std::max(end, checks.reportFd())};
        checks.expect(OpenDescriptors() == expected, "open: " + Listed(OpenDescriptors()));
        // One process can be both writer and reader here because four bytes fit into the pipe's
        // buffer, so the write does not wait for a reader. text is zeroed and longer than the
        // message, so it stays terminated.
        checks.expect(write(2, "made", 4) == 4, "write to 2");
        char text[8] = {};
        checks.expect(read(end, text, sizeof text) == 4 && std::string(text) == "made",
                      "what 2 wrote comes out of the read end");
        checks.expect(std::string(getenv("LP_NUM_THREADS")) == "5", "LP_NUM_THREADS kept");
    });
    // The variable was set in the test process itself, so it is removed again or later tests would
    // inherit it.
    unsetenv("LP_NUM_THREADS");
    EXPECT_EQ(result.problems(), "");
}

TEST(PrepareChild, RefusesToKeepAStandardDescriptor) {
    SandboxFolders folders;
    auto result = sandboxtest::RunChild(true, [&](const ChildChecks& checks) {
        ChildPlan plan = folders.plan(checks.reportFd(), checks.outputFd());
        // Descriptor 1 can't be kept and also become the output, so the plan contradicts itself
        // and must be refused.
        plan.keepDescriptors.push_back(1);
        host::sandbox::PreparedChild prepared;
        std::string error;
        checks.expect(!host::sandbox::PrepareChild(plan, &prepared, &error), "refused");
        checks.expect(error ==
                          "velkar: cannot start the applet's process: descriptor 1 to keep "
                          "is a standard one (0 to 2)",
                      "error: " + error);
        // F_GETFD fails on a closed descriptor. The refusal has to come before any closing, so the
        // caller still has its channel to report on.
        checks.expect(fcntl(checks.reportFd(), F_GETFD) >= 0, "nothing closed");
    });
    EXPECT_EQ(result.problems(), "");
}

TEST(PrepareChild, ACacheFolderThatCannotBeMadeIsAnError) {
    SandboxFolders folders;
    auto result = sandboxtest::RunChild(true, [&](const ChildChecks& checks) {
        ChildPlan plan = folders.plan(checks.reportFd(), checks.outputFd());
        // A regular file stands where a parent folder is needed, so the folder can't be created.
        plan.shaderCacheFolder = folders.secret() + "/mesa";  // below a file
        host::sandbox::PreparedChild prepared;
        std::string error;
        checks.expect(!host::sandbox::PrepareChild(plan, &prepared, &error), "refused");
        // rfind with position 0 tests for a prefix; the system's reason after the colon is left
        // open.
        checks.expect(error.rfind("velkar: cannot make the shader cache folder " +
                                      plan.shaderCacheFolder + ": ", 0) == 0,
                      "error: " + error);
    });
    EXPECT_EQ(result.problems(), "");
}

TEST(Confine, AppliesWhatTheKernelOffersAndSaysSo) {
    SandboxFolders folders;
    // Asked in the parent before the fork, while nothing is confined, and kept as text so the
    // child can compare it with what was applied.
    std::string offered = host::sandbox::DescribeProtections(host::sandbox::OfferedProtections());
    auto result = sandboxtest::RunChild(true, [&](const ChildChecks& checks) {
        ChildPlan plan = folders.plan(checks.reportFd(), checks.outputFd());
        host::sandbox::PreparedChild prepared;
        Protections applied;
        std::string error;
        bool hooked[2] = {false, false};
        host::sandbox::ChildHooks hooks;
        hooks.initialiseDisplay = [&](std::string*) {
            // Before confinement: the folders outside still open.
            hooked[0] = Opened(folders.secret(), O_RDONLY).result == 0;
            return true;
        };
        // True only if the first hook has run and confinement has not begun, so hooked[1] proves
        // the order of all three steps. Swapped hooks would leave it false.
        hooks.installFallbackHandler = [&](std::string*) {
            hooked[1] = hooked[0] && !host::sandbox::ProcessIsConfined();
            return true;
        };
        if (!host::sandbox::StartConfinedChild(plan, hooks, &prepared, &applied, &error))
            return checks.fail(error);
        checks.expect(hooked[0] && hooked[1], "both hooks ran, in order, before confinement");
        checks.expect(host::sandbox::ProcessIsConfined(), "confined");
        checks.expect(host::sandbox::DescribeProtections(applied) == offered,
                      "applied '" + host::sandbox::DescribeProtections(applied) + "', offered '" +
                          offered + "'");
        // Comparing applied with offered would also hold on a kernel that offers nothing. This
        // line makes the test fail there, so it needs a kernel with both Landlock and seccomp.
        checks.expect(applied.seccomp && applied.landlockAbi >= 1, "landlock and seccomp on");
    });
    EXPECT_EQ(result.problems(), "");
    // Confinement can't be undone within a process, so it must stay in the forked child; in the
    // test process it would spoil the tests that follow.
    EXPECT_FALSE(host::sandbox::ProcessIsConfined());
}

// The hook's own message must come through unchanged, the second hook must not run, and the
// process must be left unconfined.
TEST(Confine, AHookThatFailsStopsBeforeConfinement) {
    SandboxFolders folders;
    auto result = sandboxtest::RunChild(true, [&](const ChildChecks& checks) {
        ChildPlan plan = folders.plan(checks.reportFd(), checks.outputFd());
        host::sandbox::PreparedChild prepared;
        Protections applied;
        std::string error;
        host::sandbox::ChildHooks hooks;
        hooks.initialiseDisplay = [](std::string* e) {
            *e = "velkar: no display";
            return false;
        };
        hooks.installFallbackHandler = [&](std::string*) {
            checks.fail("the second hook ran");
            return true;
        };
        checks.expect(!host::sandbox::StartConfinedChild(plan, hooks, &prepared, &applied, &error),
                      "failed");
        checks.expect(error == "velkar: no display", "error: " + error);
        checks.expect(!host::sandbox::ProcessIsConfined(), "not confined");
    });
    EXPECT_EQ(result.problems(), "");
}

TEST(Confine, AMissingAppFolderIsAnError) {
    SandboxFolders folders;
    auto result = sandboxtest::RunChild(true, [&](const ChildChecks& checks) {
        ChildPlan plan = folders.plan(checks.reportFd(), checks.outputFd());
        // A sibling name that the test never creates, so the expected message ends with the text
        // for ENOENT.
        plan.appFolder = folders.app() + "-gone";
        host::sandbox::PreparedChild prepared;
        Protections applied;
        std::string error;
        checks.expect(!host::sandbox::StartConfinedChild(plan, {}, &prepared, &applied, &error),
                      "failed");
        checks.expect(error == "velkar: cannot confine the applet's process: app folder " +
                                   plan.appFolder + ": No such file or directory",
                      "error: " + error);
    });
    EXPECT_EQ(result.problems(), "");
}

// Kernels with less Landlock (none, or ABI 2 as a stock Debian 12 kernel): what is left holds,
// and the line says what is missing.
TEST(Confine, OlderKernelsKeepWhatTheyOffer) {
    // Opening the secret is guarded by Landlock alone, so at ceiling 0 it succeeds. Truncating by
    // name gives EPERM in all rows: Landlock has a right for it from ABI 3 on, and seccomp answers
    // before the call gets as far as Landlock, so even at ABI 4 the error is EPERM and not EACCES.
    struct Older {
        int ceiling;
        const char* described;
        int openOutside;      // errno of opening the secret
        int truncateOutside;  // errno of truncating it by name (seccomp's row covers ABI 2)
    } cases[] = {
        {0, "landlock: not asked for; seccomp: on", 0, EPERM},
        {2, "landlock ABI 2: files; seccomp: on", EACCES, EPERM},
        {4, "landlock ABI 4: files, TCP; seccomp: on", EACCES, EPERM},
    };
    for (const Older& c : cases) {
        SCOPED_TRACE(c.ceiling);
        SandboxFolders folders;
        auto result = sandboxtest::RunChild(true, [&](const ChildChecks& checks) {
            ChildPlan plan = folders.plan(checks.reportFd(), checks.outputFd());
            // The ceiling can lower what is used but can't add what the kernel lacks, so the exact
            // lines above need a kernel offering at least ABI 4.
            plan.landlockAbiCeiling = c.ceiling;
            host::sandbox::PreparedChild prepared;
            Protections applied;
            std::string error;
            if (!host::sandbox::StartConfinedChild(plan, {}, &prepared, &applied, &error))
                return checks.fail(error);
            std::string line = host::sandbox::DescribeProtections(applied);
            checks.expect(line == c.described, "described as '" + line + "'");
            // The child is confined in all rows, so the last argument, the unconfined answer,
            // plays no part in this test.
            checks.expectAnswer("open the secret", Opened(folders.secret(), O_RDONLY),
                                c.openOutside, 0);
            checks.expectAnswer("truncate the secret", truncate(folders.secret().c_str(), 0),
                                c.truncateOutside, 0);
            checks.expectRefused("socket", socket(AF_UNIX, SOCK_STREAM, 0), EPERM);
            // Signal 0 delivers nothing and just asks whether sending would be permitted, so the
            // parent is not disturbed whatever the answer.
            checks.expectRefused("kill the parent", kill(getppid(), 0), EPERM);
        });
        EXPECT_EQ(result.problems(), "");
        // Looks at the file itself: truncating to 0 would have emptied it, whatever error the
        // child saw.
        EXPECT_EQ(hosttest::ReadFile(folders.secret()), SandboxFolders::kSecretText);
    }
}

// Under the sanitizers a confined process ends without LeakSanitizer's check, which would need
// ptrace and a helper process; it exits 0 with a block left allocated.
TEST(Confine, ExitsCleanlyWithABlockLeft) {
    SandboxFolders folders;
    auto result = sandboxtest::RunChild(true, [&](const ChildChecks& checks) {
        ChildPlan plan = folders.plan(checks.reportFd(), checks.outputFd());
        host::sandbox::PreparedChild prepared;
        Protections applied;
        std::string error;
        if (!host::sandbox::StartConfinedChild(plan, {}, &prepared, &applied, &error))
            return checks.fail(error);
        // Volatile makes the compiler keep the allocation and both stores. Once the pointer is
        // cleared nothing refers to the block, which is what a leak checker would report.
        static void* volatile left;
        left = malloc(64);
        checks.expect(left != nullptr, "allocated");
        left = nullptr;
        // exit and not RunChild's _exit, which would skip the handlers run at exit,
        // LeakSanitizer's check among them.
        exit(0);
    });
    EXPECT_EQ(result.problems(), "");
}

// Pure formatting, so no child is forked. The first row shows that switched-off confinement hides
// the other fields. ABI 0 and an inactive seccomp print the reason stored beside them, and ABI 6
// and 7 list the same features.
TEST(Protections, DescribedInOneLine) {
    struct Line {
        Protections p;
        const char* line;
    } cases[] = {
        {{false, 7, "", true, ""}, "confinement: off (--no-sandbox)"},
        {{true, 7, "", true, ""},
         "landlock ABI 7: files, TCP, signals, abstract sockets; seccomp: on"},
        {{true, 2, "", true, ""}, "landlock ABI 2: files; seccomp: on"},
        {{true, 0, "not in this kernel", true, ""}, "landlock: not in this kernel; seccomp: on"},
        {{true, 6, "", false, "off under valgrind"},
         "landlock ABI 6: files, TCP, signals, abstract sockets; seccomp: off under valgrind"},
    };
    for (const Line& c : cases) EXPECT_EQ(host::sandbox::DescribeProtections(c.p), c.line);
    // Checks the start of the warning and leaves the wording after it free to change.
    EXPECT_EQ(
        std::string(host::sandbox::kNoSandboxWarning).rfind("velkar: warning: --no-sandbox:", 0),
        0u);
}

}  // namespace
