// landlock_abi_test.cpp - test side: the per-ABI table of Landlock rights against the kernel's
// own header (ABI 1 and 2) and against the running kernel, which takes exactly the rights the
// table gives its ABI.
#include <errno.h>
#include <gtest/gtest.h>
#include <linux/landlock.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

#include "host/sandbox/landlock_abi.h"

namespace {

using namespace host::sandbox;

// The ruleset the kernel makes from rights (and the attribute size of abi), or its errno.
int CreateRuleset(const LandlockRights& rights, int abi) {
    LandlockRulesetAttr attr;
    attr.handledAccessFs = rights.fs;
    attr.handledAccessNet = rights.net;
    attr.scoped = rights.scoped;
    long fd = syscall(SYS_landlock_create_ruleset, &attr, LandlockRulesetSize(abi), 0U);
    if (fd < 0) return -errno;
    close(static_cast<int>(fd));
    return 0;
}

// The bit above a mask's highest.
uint64_t NextBit(uint64_t mask) { return mask ? 1ULL << (64 - __builtin_clzll(mask)) : 1; }

TEST(LandlockAbi, DeclarationsMatchTheKernelHeader) {
    EXPECT_EQ(kFsExecute, LANDLOCK_ACCESS_FS_EXECUTE);
    EXPECT_EQ(kFsWriteFile, LANDLOCK_ACCESS_FS_WRITE_FILE);
    EXPECT_EQ(kFsReadFile, LANDLOCK_ACCESS_FS_READ_FILE);
    EXPECT_EQ(kFsReadDir, LANDLOCK_ACCESS_FS_READ_DIR);
    EXPECT_EQ(kFsRemoveDir, LANDLOCK_ACCESS_FS_REMOVE_DIR);
    EXPECT_EQ(kFsRemoveFile, LANDLOCK_ACCESS_FS_REMOVE_FILE);
    EXPECT_EQ(kFsMakeChar, LANDLOCK_ACCESS_FS_MAKE_CHAR);
    EXPECT_EQ(kFsMakeDir, LANDLOCK_ACCESS_FS_MAKE_DIR);
    EXPECT_EQ(kFsMakeReg, LANDLOCK_ACCESS_FS_MAKE_REG);
    EXPECT_EQ(kFsMakeSock, LANDLOCK_ACCESS_FS_MAKE_SOCK);
    EXPECT_EQ(kFsMakeFifo, LANDLOCK_ACCESS_FS_MAKE_FIFO);
    EXPECT_EQ(kFsMakeBlock, LANDLOCK_ACCESS_FS_MAKE_BLOCK);
    EXPECT_EQ(kFsMakeSym, LANDLOCK_ACCESS_FS_MAKE_SYM);
    EXPECT_EQ(kFsRefer, LANDLOCK_ACCESS_FS_REFER);
    EXPECT_EQ(kCreateRulesetVersion, LANDLOCK_CREATE_RULESET_VERSION);
    EXPECT_EQ(kRulePathBeneath, LANDLOCK_RULE_PATH_BENEATH);
    EXPECT_EQ(sizeof(LandlockPathBeneathAttr), sizeof(landlock_path_beneath_attr));
    EXPECT_EQ(LandlockRulesetSize(2), sizeof(landlock_ruleset_attr));
}

TEST(LandlockAbi, EachRowAddsRightsOfItsOwn) {
    int expected = 1;
    LandlockRights before;
    for (const LandlockAbiRow& row : LandlockAbiTable()) {
        SCOPED_TRACE(row.abi);
        EXPECT_EQ(row.abi, expected++);
        EXPECT_EQ(row.fs & before.fs, 0u);
        EXPECT_EQ(row.net & before.net, 0u);
        EXPECT_EQ(row.scoped & before.scoped, 0u);
        ASSERT_NE(row.why, nullptr);
        LandlockRights now = LandlockRightsFor(row.abi);
        EXPECT_EQ(now.fs, before.fs | row.fs);
        EXPECT_EQ(now.net, before.net | row.net);
        EXPECT_EQ(now.scoped, before.scoped | row.scoped);
        before = now;
    }
    EXPECT_EQ(NewestKnownLandlockAbi(), expected - 1);
    // A newer kernel is used as the newest ABI known.
    EXPECT_EQ(LandlockRightsFor(NewestKnownLandlockAbi() + 5).fs, before.fs);
    EXPECT_EQ(LandlockRightsFor(0).fs, 0u);
}

TEST(LandlockAbi, ProtectionNamesGrowWithTheAbi) {
    struct Case {
        int abi;
        const char* names;
    } cases[] = {
        {0, ""},
        {1, "files"},
        {3, "files"},
        {4, "files, TCP"},
        {5, "files, TCP"},
        {6, "files, TCP, signals, abstract sockets"},
        {7, "files, TCP, signals, abstract sockets"},
    };
    for (const Case& c : cases) EXPECT_EQ(LandlockProtectionNames(c.abi), c.names) << c.abi;
}

TEST(LandlockAbi, AskedOnceAndAsTheKernelAnswers) {
    long kernel = syscall(SYS_landlock_create_ruleset, nullptr, 0, kCreateRulesetVersion);
    std::string missing;
    int abi = LandlockAbi(&missing);
    EXPECT_EQ(abi, kernel > 0 ? kernel : 0);
    EXPECT_EQ(missing.empty(), abi > 0);
    EXPECT_EQ(LandlockAbi(), abi);
    // This machine's kernel has Landlock; the tests of the confinement rely on it.
    EXPECT_GE(abi, 1) << missing;
}

// The kernel takes every ABI's rights up to its own, and refuses the next bit of its own: the
// table says neither more nor less than the kernel does.
TEST(LandlockAbi, TheKernelTakesExactlyTheTablesRights) {
    int kernel = LandlockAbi();
    ASSERT_GE(kernel, 1);
    for (int abi = 1; abi <= std::min(kernel, NewestKnownLandlockAbi()); ++abi)
        EXPECT_EQ(CreateRuleset(LandlockRightsFor(abi), abi), 0) << "ABI " << abi;
    if (kernel > NewestKnownLandlockAbi()) return;  // the kernel knows rights the table does not
    LandlockRights rights = LandlockRightsFor(kernel);
    LandlockRights more = rights;
    more.fs |= NextBit(rights.fs);
    EXPECT_EQ(CreateRuleset(more, kernel), -EINVAL) << "file right " << NextBit(rights.fs);
    if (rights.net) {
        more = rights;
        more.net |= NextBit(rights.net);
        EXPECT_EQ(CreateRuleset(more, kernel), -EINVAL) << "network right";
    }
    if (rights.scoped) {
        more = rights;
        more.scoped |= NextBit(rights.scoped);
        EXPECT_EQ(CreateRuleset(more, kernel), -EINVAL) << "scope";
    }
}

}  // namespace
