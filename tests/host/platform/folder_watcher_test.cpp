// folder_watcher_test.cpp - test side: a change to the watched folder is told once, and only
// after its files have kept their sizes for the settling time, whether the new file was renamed
// over the old one or the old one was rewritten in place.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "host/platform/folder_watcher.h"
#include "test_files.h"

namespace {

using host::FolderWatcher;
using hosttest::TempDir;
using hosttest::WriteFile;

constexpr uint64_t kSettle = FolderWatcher::kSettleMs;

TEST(FolderWatcher, ANewFileRenamedOverTheOldIsToldOnceItHasSettled) {
    TempDir dir;
    WriteFile(dir / "m.so", "old");
    std::string error;
    auto w = FolderWatcher::Open(dir.path(), &error);
    ASSERT_TRUE(w) << error;
    EXPECT_FALSE(w->settled(0));  // nothing happened yet
    WriteFile(dir / ".m.so.new", "a new build");
    ASSERT_EQ(std::rename((dir / ".m.so.new").c_str(), (dir / "m.so").c_str()), 0);
    EXPECT_FALSE(w->settled(1000));
    EXPECT_TRUE(w->pending());
    EXPECT_FALSE(w->settled(1000 + kSettle - 1));
    EXPECT_TRUE(w->settled(1000 + kSettle));
    EXPECT_NE((" " + w->changedNames() + " ").find(" m.so "), std::string::npos)
        << w->changedNames();
    EXPECT_FALSE(w->settled(5000)) << "told twice";
    EXPECT_FALSE(w->pending());
}

TEST(FolderWatcher, AModuleRewrittenInPlaceSettlesOnlyAfterItsLastWrite) {
    TempDir dir;
    WriteFile(dir / "m.so", std::string(4096, 'a'));
    std::string error;
    auto w = FolderWatcher::Open(dir.path(), &error);
    ASSERT_TRUE(w) << error;
    // The linker's way: truncate, then write in pieces, with pauses between them.
    int fd = open((dir / "m.so").c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    std::string piece(1000, 'b');
    ASSERT_EQ(write(fd, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    EXPECT_FALSE(w->settled(0));
    EXPECT_FALSE(w->settled(kSettle - 50));
    ASSERT_EQ(write(fd, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    EXPECT_FALSE(w->settled(kSettle - 40)) << "a write restarts the wait";
    EXPECT_FALSE(w->settled(2 * kSettle - 50));
    close(fd);
    EXPECT_FALSE(w->settled(2 * kSettle - 40)) << "the close is an event too";
    EXPECT_FALSE(w->settled(3 * kSettle - 41));
    EXPECT_TRUE(w->settled(3 * kSettle - 40));
}

TEST(FolderWatcher, AFolderNobodyTouchesIsNeverToldAsChanged) {
    TempDir dir;
    WriteFile(dir / "m.so", "same");
    std::string error;
    auto w = FolderWatcher::Open(dir.path(), &error);
    ASSERT_TRUE(w) << error;
    for (uint64_t t = 0; t < 3000; t += 100) EXPECT_FALSE(w->settled(t)) << t;
}

TEST(FolderWatcher, AFolderThatIsNotThereIsOneLineNamingIt) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(FolderWatcher::Open(dir / "gone", &error));
    EXPECT_EQ(error.rfind("velkar: cannot watch " + (dir / "gone") + ": ", 0), 0u) << error;
}

}  // namespace
