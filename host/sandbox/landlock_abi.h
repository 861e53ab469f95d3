// landlock_abi.h - host side, applet process: the kernel's Landlock interface and what each ABI
// version of it can refuse.
//
// Debian 12's kernel headers stop at ABI 2, so the interface is declared here, every version in
// one place. The kernel is asked for its version once per process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::sandbox {

// File rights (handled_access_fs), by the ABI that brought them.
constexpr uint64_t kFsExecute = 1ULL << 0;     // ABI 1
constexpr uint64_t kFsWriteFile = 1ULL << 1;   // ABI 1
constexpr uint64_t kFsReadFile = 1ULL << 2;    // ABI 1
constexpr uint64_t kFsReadDir = 1ULL << 3;     // ABI 1
constexpr uint64_t kFsRemoveDir = 1ULL << 4;   // ABI 1
constexpr uint64_t kFsRemoveFile = 1ULL << 5;  // ABI 1
constexpr uint64_t kFsMakeChar = 1ULL << 6;    // ABI 1
constexpr uint64_t kFsMakeDir = 1ULL << 7;     // ABI 1
constexpr uint64_t kFsMakeReg = 1ULL << 8;     // ABI 1
constexpr uint64_t kFsMakeSock = 1ULL << 9;    // ABI 1
constexpr uint64_t kFsMakeFifo = 1ULL << 10;   // ABI 1
constexpr uint64_t kFsMakeBlock = 1ULL << 11;  // ABI 1
constexpr uint64_t kFsMakeSym = 1ULL << 12;    // ABI 1
constexpr uint64_t kFsRefer = 1ULL << 13;      // ABI 2: link and rename into another folder
constexpr uint64_t kFsTruncate = 1ULL << 14;   // ABI 3
constexpr uint64_t kFsIoctlDev = 1ULL << 15;   // ABI 5
// The rights that mean something on a file that is not a folder; a rule for such a file may
// carry no others.
constexpr uint64_t kFsFileRights =
    kFsExecute | kFsWriteFile | kFsReadFile | kFsTruncate | kFsIoctlDev;

// Network rights (handled_access_net), ABI 4.
constexpr uint64_t kNetBindTcp = 1ULL << 0;
constexpr uint64_t kNetConnectTcp = 1ULL << 1;

// Scopes (scoped), ABI 6: nothing outside the domain is reached.
constexpr uint64_t kScopeAbstractUnixSocket = 1ULL << 0;
constexpr uint64_t kScopeSignal = 1ULL << 1;

// The system call interface.
constexpr uint32_t kCreateRulesetVersion = 1U << 0;  // landlock_create_ruleset flag
constexpr int kRulePathBeneath = 1;                  // landlock_add_rule type

struct LandlockRulesetAttr {
    uint64_t handledAccessFs = 0;
    uint64_t handledAccessNet = 0;  // read by ABI 4 and newer
    uint64_t scoped = 0;            // read by ABI 6 and newer
};

struct __attribute__((packed)) LandlockPathBeneathAttr {
    uint64_t allowedAccess = 0;
    int32_t parentFd = -1;
};

// One ABI version: what it adds to the one before, and the words that name the new kind of
// protection when telling the user (none for a refinement of one already named).
struct LandlockAbiRow {
    int abi;
    uint64_t fs, net, scoped;
    const char* names;
    const char* why;
};

// Every ABI this host knows, oldest first.
const std::vector<LandlockAbiRow>& LandlockAbiTable();
// The newest ABI in the table; a newer kernel is used as that one.
int NewestKnownLandlockAbi();

// What an ABI can refuse: the sum of its row and every older one.
struct LandlockRights {
    uint64_t fs = 0, net = 0, scoped = 0;
};
LandlockRights LandlockRightsFor(int abi);
// The byte size of the ruleset attribute an ABI reads (older kernels read a shorter one).
size_t LandlockRulesetSize(int abi);
// "files, TCP, signals, abstract sockets": the named protections of an ABI, oldest first.
std::string LandlockProtectionNames(int abi);

// The kernel's Landlock ABI, asked once: 0 when the kernel has none or it is turned off, with the
// reason in *missing ("not in this kernel", "turned off at boot").
int LandlockAbi(std::string* missing = nullptr);

}  // namespace host::sandbox
