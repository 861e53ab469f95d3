// landlock_rules_test.cpp - test side: the Landlock domain alone (no seccomp filter), by ABI:
// each right the table adds is in force from its ABI on and absent below it, and the grants
// reach exactly their paths.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "child_process.h"
#include "host/sandbox/landlock_abi.h"
#include "host/sandbox/landlock_rules.h"
#include "sandbox_fixture.h"

namespace {

using host::sandbox::PathAccess;
using host::sandbox::PathGrant;
using sandboxtest::ChildChecks;
using sandboxtest::SandboxFolders;

// A listening socket of the parent's for the child to connect to.
struct Listener {
    int fd = -1;
    // Holds either address family. The zero fill matters: it leaves the TCP port at 0 and the
    // first byte of sun_path at NUL, and both listen functions build on that.
    sockaddr_storage address{};
    socklen_t size = 0;
    ~Listener() {
        if (fd >= 0) close(fd);
    }
};

// Port 0 lets the kernel pick a free one, and getsockname writes the chosen port back into the
// address, where Connect finds it. Nobody calls accept: the listen queue is enough for connect to
// succeed.
void ListenTcp(Listener* l) {
    l->fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto* in = reinterpret_cast<sockaddr_in*>(&l->address);
    in->sin_family = AF_INET;
    in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    l->size = sizeof *in;
    ASSERT_EQ(bind(l->fd, reinterpret_cast<sockaddr*>(in), l->size), 0);
    ASSERT_EQ(getsockname(l->fd, reinterpret_cast<sockaddr*>(in), &l->size), 0);
    ASSERT_EQ(listen(l->fd, 4), 0);
}

// A NUL as the first byte of sun_path makes the name abstract, so no file appears and file rights
// play no part. The pid keeps the names of test runs side by side apart.
void ListenAbstract(Listener* l) {
    l->fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto* un = reinterpret_cast<sockaddr_un*>(&l->address);
    un->sun_family = AF_UNIX;
    std::string name = "velkar-sandbox-test-" + std::to_string(getpid());
    memcpy(un->sun_path + 1, name.data(), name.size());
    // The length ends the name, not a NUL: with pid 1234 it is 2 + 1 + 24 = 27 bytes. A full
    // sizeof would make the trailing zeros part of the name.
    l->size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ(bind(l->fd, reinterpret_cast<sockaddr*>(un), l->size), 0);
    ASSERT_EQ(listen(l->fd, 4), 0);
}

long Connect(const Listener& l) {
    int fd = socket(l.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    long result = connect(fd, reinterpret_cast<const sockaddr*>(&l.address), l.size);
    // close may overwrite errno, and the check needs the one connect left.
    int saved = errno;
    close(fd);
    errno = saved;
    return result;
}

// The folder of the secret is left out, which is what the Files case relies on. The cache folder
// is made here because the fixture doesn't make it and a required grant needs an existing path.
std::vector<PathGrant> FolderGrants(const SandboxFolders& f) {
    std::vector<PathGrant> grants = host::sandbox::SystemPathGrants();
    grants.push_back({f.app(), PathAccess::Read, "app folder", true});
    std::filesystem::create_directories(f.cache());
    grants.push_back({f.cache(), PathAccess::Everything, "shader cache folder", true});
    return grants;
}

// One right at the ABI that brings it and at the one before: in force, then absent.
struct RightCase {
    const char* name;
    int abi;    // the ABI that brings the right
    int error;  // the errno from that ABI on
    // Runs in the child once the domain is in force; 0 is success, -1 leaves the reason in errno.
    long (*probe)(const SandboxFolders&, const Listener&);
    // Runs in the parent before the child is made; null where the probe needs no socket.
    void (*listen)(Listener*);
};

const RightCase kRights[] = {
    {"Files", 1, EACCES,
     [](const SandboxFolders& f, const Listener&) {
         int fd = open(f.secret().c_str(), O_RDONLY | O_CLOEXEC);
         if (fd >= 0) close(fd);
         return fd < 0 ? -1L : 0L;
     },
     nullptr},
    {"RenameIntoAnotherFolder", 2, EXDEV,
     [](const SandboxFolders& f, const Listener&) {
         std::string from = f.cache() + "/a", into = f.cache() + "/sub/a";
         mkdir((f.cache() + "/sub").c_str(), 0700);
         close(open(from.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
         // Within the cache every right is granted; ABI 1 refuses any move between folders.
         return static_cast<long>(rename(from.c_str(), into.c_str()));
     },
     nullptr},
    {"Truncate", 3, EACCES,
     [](const SandboxFolders& f, const Listener&) {
         // The app folder is granted for reading only. Below ABI 3 Landlock doesn't handle
         // truncation, so the call really empties the file, which belongs to this test's own
         // temporary folders.
         return static_cast<long>(truncate(f.appFile().c_str(), 0));
     },
     nullptr},
    {"ConnectTcp", 4, EACCES, [](const SandboxFolders&, const Listener& l) { return Connect(l); },
     ListenTcp},
    {"SignalOutside", 6, EPERM,
     [](const SandboxFolders&, const Listener&) { return static_cast<long>(kill(getppid(), 0)); },
     nullptr},
    {"AbstractSocketOutside", 6, EPERM,
     [](const SandboxFolders&, const Listener& l) { return Connect(l); }, ListenAbstract},
};

void PrintTo(const RightCase& c, std::ostream* os) { *os << c.name << " (ABI " << c.abi << ")"; }

class LandlockRight : public testing::TestWithParam<std::tuple<RightCase, bool>> {};

TEST_P(LandlockRight, InForceFromItsAbi) {
    const RightCase& c = std::get<0>(GetParam());
    bool atItsAbi = std::get<1>(GetParam());
    // Rename within the domain is refused (EXDEV) only at ABI 1; the right is REFER, from 2 on
    // granted in the cache, so the row reads the other way round.
    bool refer = c.abi == 2;
    // ConnectTcp, for example, runs at ceiling 4 and must get EACCES, then at 3 and must connect.
    // For Files the lower ceiling is 0, where no right is in force and the secret opens.
    int ceiling = atItsAbi ? c.abi : c.abi - 1;
    // Asked for the lower half too, so a kernel too old for the right fails the test rather than
    // passing half of it.
    ASSERT_GE(host::sandbox::LandlockAbi(), c.abi);
    SandboxFolders folders;
    Listener listener;
    if (c.listen) c.listen(&listener);
    std::vector<PathGrant> grants = FolderGrants(folders);
    auto result = sandboxtest::RunChild(true, [&](const ChildChecks& checks) {
        host::sandbox::LandlockOutcome outcome;
        std::string error;
        if (!host::sandbox::RestrictToPaths(grants, ceiling, &outcome, &error))
            return checks.fail(error);
        checks.expect(outcome.abi == ceiling, "ABI " + std::to_string(outcome.abi));
        // The rename case gives refused = true at ceiling 1 and false at 2; the others give false
        // below their ABI and true at it.
        bool refused = refer ? !atItsAbi : atItsAbi;
        checks.expectAnswer(c.name, c.probe(folders, listener), refused ? c.error : 0, 0);
    });
    EXPECT_EQ(result.problems(), "");
}

INSTANTIATE_TEST_SUITE_P(ByAbi, LandlockRight,
                         testing::Combine(testing::ValuesIn(kRights), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<RightCase, bool>>& test) {
                             // Gives names such as ConnectTcpBelowAbi4, where the number is the
                             // ABI that brings the right and the ceiling used is 3. GoogleTest
                             // allows no spaces or dashes here.
                             const RightCase& c = std::get<0>(test.param);
                             return std::string(c.name) +
                                    (std::get<1>(test.param) ? "AtAbi" : "BelowAbi") +
                                    std::to_string(c.abi);
                         });

TEST(LandlockRules, AFileGrantReachesThatFileAlone) {
    SandboxFolders folders;
    std::vector<PathGrant> grants = {{folders.secret(), PathAccess::Read, "one file", true}};
    auto result = sandboxtest::RunChild(true, [&](const ChildChecks& checks) {
        host::sandbox::LandlockOutcome outcome;
        std::string error;
        if (!host::sandbox::RestrictToPaths(grants, host::sandbox::kAnyLandlockAbi, &outcome,
                                            &error))
            return checks.fail(error);
        // The answer is built straight after open, and close runs only on success, so a refusal's
        // errno isn't disturbed.
        auto opened = [](const std::string& path, int flags) {
            int fd = open(path.c_str(), flags | O_CLOEXEC);
            sandboxtest::Answer answer = fd < 0 ? -1L : 0L;
            if (fd >= 0) close(fd);
            return answer;
        };
        checks.expectAllowed("read the granted file", opened(folders.secret(), O_RDONLY));
        checks.expectRefused("read its neighbour", opened(folders.removable(), O_RDONLY), EACCES);
        checks.expectRefused("write the granted file", opened(folders.secret(), O_WRONLY), EACCES);
    });
    EXPECT_EQ(result.problems(), "");
}

TEST(LandlockRules, MissingPathsAreSkippedUnlessRequired) {
    SandboxFolders folders;
    auto result = sandboxtest::RunChild(true, [&](const ChildChecks& checks) {
        host::sandbox::LandlockOutcome outcome;
        std::string error;
        std::vector<PathGrant> grants = {{"/nonexistent-velkar", PathAccess::Read, "x", false},
                                         {folders.app(), PathAccess::Read, "app folder", true}};
        checks.expect(host::sandbox::RestrictToPaths(grants, 7, &outcome, &error),
                      "an optional missing path skipped: " + error);
        // The same path, now required: the call must fail, and its message must carry the grant's
        // label, the path and the system's text for ENOENT.
        grants = {{"/nonexistent-velkar", PathAccess::Read, "plug-in folder", true}};
        checks.expect(!host::sandbox::RestrictToPaths(grants, 7, &outcome, &error), "refused");
        checks.expect(error ==
                          "velkar: cannot confine the applet's process: plug-in folder "
                          "/nonexistent-velkar: No such file or directory",
                      "error: " + error);
    });
    EXPECT_EQ(result.problems(), "");
}

TEST(LandlockRules, SystemPathsAreTheTablesThatExist) {
    std::vector<PathGrant> grants = host::sandbox::SystemPathGrants();
    std::set<std::string> paths;
    for (const PathGrant& g : grants) {
        EXPECT_TRUE(std::filesystem::exists(g.path)) << g.path;
        EXPECT_EQ(g.access, PathAccess::Read) << g.path;
        EXPECT_FALSE(g.required) << g.path;
        paths.insert(g.path);
    }
    for (const char* path : {"/usr", "/etc/ld.so.cache", "/proc/self", "/sys/devices/system/cpu"})
        EXPECT_EQ(paths.count(path), 1u) << path;
    // Expected either way: /lib listed once where the machine has it, and not at all where it
    // doesn't.
    EXPECT_EQ(paths.count("/lib"), std::filesystem::exists("/lib") ? 1u : 0u);
    for (const auto& row : host::sandbox::SystemPathTable()) EXPECT_NE(row.why, nullptr);
}

}  // namespace
