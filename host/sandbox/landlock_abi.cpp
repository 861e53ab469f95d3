// landlock_abi.cpp - host side, applet process: the per-ABI table of Landlock's rights and the
// kernel's version, asked once.
#include "host/sandbox/landlock_abi.h"

#include <errno.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

#include "host/sandbox/valgrind_check.h"

namespace host::sandbox {

namespace {

// Turns a Landlock ABI number into what it can refuse, the attribute size to pass and the names to
// show, and asks the kernel for its own number. Each table row holds what its version adds, so
// lookups add up rows from the oldest and stop at the first that is too new. Rows must therefore
// stay in ascending order, with the newest last.
constexpr uint64_t kAbi1Fs = kFsExecute | kFsWriteFile | kFsReadFile | kFsReadDir | kFsRemoveDir |
                             kFsRemoveFile | kFsMakeChar | kFsMakeDir | kFsMakeReg | kFsMakeSock |
                             kFsMakeFifo | kFsMakeBlock | kFsMakeSym;

struct Probe {
    int abi = 0;
    std::string missing;
};

Probe AskKernel() {
    Probe probe;
    // With the version flag, a null attribute and size 0, the call returns the ABI number and
    // makes no ruleset, so there is no descriptor to close.
    long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, kCreateRulesetVersion);
    if (abi >= 1) {
        probe.abi = static_cast<int>(abi);
    } else if (errno == EOPNOTSUPP) {
        probe.missing = "turned off at boot (not in the kernel's lsm= list)";
    } else if (UnderValgrind()) {
        probe.missing = "not passed on by valgrind";
    } else {
        probe.missing = "not in this kernel";
    }
    return probe;
}

}  // namespace

const std::vector<LandlockAbiRow>& LandlockAbiTable() {
    static const std::vector<LandlockAbiRow> table = {
        {1, kAbi1Fs, 0, 0, "files",
         "reading, writing, running, making and removing files and folders, outside the rules' "
         "folders"},
        {2, kFsRefer, 0, 0, nullptr,
         "linking or renaming a file into another folder (ABI 1 refuses every such move)"},
        {3, kFsTruncate, 0, 0, nullptr, "cutting a file short (truncate, O_TRUNC)"},
        {4, 0, kNetBindTcp | kNetConnectTcp, 0, "TCP", "binding and connecting TCP sockets"},
        {5, kFsIoctlDev, 0, 0, nullptr, "ioctl on device files opened after confinement"},
        {6, 0, 0, kScopeSignal | kScopeAbstractUnixSocket, "signals, abstract sockets",
         "signals to processes and connections to abstract unix sockets outside the domain"},
        {7, 0, 0, 0, nullptr, "audit logging of refusals (no new right)"},
    };
    return table;
}

int NewestKnownLandlockAbi() { return LandlockAbiTable().back().abi; }

LandlockRights LandlockRightsFor(int abi) {
    LandlockRights rights;
    for (const LandlockAbiRow& row : LandlockAbiTable()) {
        if (row.abi > abi) break;
        // ABI 3 gathers rows 1 to 3: file bits 0 to 14, and no network or scope bits.
        rights.fs |= row.fs;
        rights.net |= row.net;
        rights.scoped |= row.scoped;
    }
    return rights;
}

size_t LandlockRulesetSize(int abi) {
    if (abi >= 6) return sizeof(LandlockRulesetAttr);
    // The fields are 8 bytes each, so ABIs below 4 get 8, ABIs 4 and 5 get 16, and 6 and up get
    // 24.
    if (abi >= 4) return offsetof(LandlockRulesetAttr, scoped);
    return offsetof(LandlockRulesetAttr, handledAccessNet);
}

std::string LandlockProtectionNames(int abi) {
    std::string names;
    for (const LandlockAbiRow& row : LandlockAbiTable()) {
        if (row.abi > abi) break;
        // A refinement has no name of its own, so ABI 5 gives the same "files, TCP" as ABI 4.
        if (!row.names) continue;
        if (!names.empty()) names += ", ";
        names += row.names;
    }
    return names;
}

int LandlockAbi(std::string* missing) {
    // The first answer is kept, so later calls do not ask the kernel again. The reason is empty
    // when Landlock is there.
    static const Probe probe = AskKernel();
    if (missing) *missing = probe.missing;
    return probe.abi;
}

}  // namespace host::sandbox
