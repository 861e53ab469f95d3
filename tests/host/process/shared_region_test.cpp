// shared_region_test.cpp - test side: the shared frames are sized and sealed before the child
// maps them; neither side can resize them afterwards, and the child refuses a region that is
// not of the size or seals it expects.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "host/process/shared_region.h"

namespace {

// These tests look at the shared memory from both sides: Create makes a region that is sized and
// sealed, and Attach maps a descriptor only if it fits the layout the caller expects. Layout
// supplies a usable default, so a case names just what it changes. Both mappings live in one
// process here, which is enough because they share the same pages. The refusal cases build their
// memory file by hand, so that size and seals can be wrong one at a time.
host::SharedLayout Layout(int width = 176, int height = 220, int depth = 16, int slots = 4) {
    host::SharedLayout layout;
    layout.width = width;
    layout.height = height;
    layout.depth = depth;
    layout.slots = slots;
    return layout;
}

TEST(SharedRegion, IsSizedForTheScreenWithEachBufferOnItsOwnPages) {
    for (auto layout : {Layout(), Layout(480, 800, 32, 3), Layout(1, 1, 16, 1)}) {
        std::string error;
        auto region = host::SharedRegion::Create(layout, &error);
        ASSERT_TRUE(region) << error;
        EXPECT_EQ(layout.slotOffset(0) % 4096, 0u);
        EXPECT_EQ(layout.slotOffset(1) % 4096, 0u);
        // Both offsets are multiples of 4096, so a slot takes whole pages. At 176x220 the 16-bit
        // pixels fill 77440 bytes, and the next slot starts at least 77824 bytes (19 pages) on;
        // even a single pixel takes a full page.
        EXPECT_GE(layout.slotOffset(1) - layout.slotOffset(0), layout.frameBytes());
        // Seeking to the end of a memory file gives its size.
        EXPECT_EQ(lseek(region->fd(), 0, SEEK_END), static_cast<off_t>(layout.totalBytes()));
        EXPECT_EQ(region->control().magic, host::kSharedMagic);
        EXPECT_EQ(region->control().slots, static_cast<uint32_t>(layout.slots));
        // The last byte of the last buffer is there to write.
        region->slot(layout.slots - 1)[layout.frameBytes() - 1] = 0x5A;
    }
}

TEST(SharedRegion, CannotBeShrunkGrownOrUnsealedOnceMade) {
    std::string error;
    auto region = host::SharedRegion::Create(Layout(), &error);
    ASSERT_TRUE(region) << error;
    int fd = region->fd();
    off_t size = lseek(fd, 0, SEEK_END);
    // Shrinking matters most: touching a mapped page beyond the new end of the file would raise
    // SIGBUS in whichever process did it.
    EXPECT_NE(ftruncate(fd, 0), 0);
    EXPECT_EQ(errno, EPERM);
    EXPECT_NE(ftruncate(fd, size * 2), 0);
    EXPECT_EQ(errno, EPERM);
    // Without mode flags fallocate extends the file, so it is a second way to grow it that the
    // seal has to stop.
    EXPECT_NE(fallocate(fd, 0, size, 4096), 0);
    EXPECT_NE(fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE), 0);  // F_SEAL_SEAL: no seal more either
    // The errno tells which rule refused. With further seals still permitted, F_SEAL_WRITE would
    // fail with EBUSY because of the writable mapping.
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(lseek(fd, 0, SEEK_END), size);
    // Another mapping of the same descriptor (the child's) sees what this one writes.
    auto attached = host::SharedRegion::Attach(fd, Layout(), &error);
    ASSERT_TRUE(attached) << error;
    region->slot(2)[100] = 0x77;
    EXPECT_EQ(attached->slot(2)[100], 0x77);
    // The other direction: what is stored through the second mapping is read through the first.
    attached->control().published.store(5);
    EXPECT_EQ(region->control().published.load(), 5u);
}

struct Refusal {
    const char* what;
    host::SharedLayout expected;  // what the child thinks it was given
    bool sealed;
};

class Attach : public ::testing::TestWithParam<Refusal> {};

TEST_P(Attach, RefusesARegionNotMadeForIt) {
    const Refusal& r = GetParam();
    host::SharedLayout made = Layout();
    // Create seals what it makes, so an unsealed region has to be built here. Without
    // MFD_ALLOW_SEALING the file would refuse the seals added below.
    int fd = memfd_create("test", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    ASSERT_GE(fd, 0);
    // The size has to be set before the seals, which would block it.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(made.totalBytes())), 0);
    if (r.sealed) {
        ASSERT_EQ(fcntl(fd, F_ADD_SEALS, host::SharedRegionSeals()), 0);
    }
    std::string error;
    EXPECT_FALSE(host::SharedRegion::Attach(fd, r.expected, &error)) << r.what;
    EXPECT_FALSE(error.empty());
    close(fd);
}

INSTANTIATE_TEST_SUITE_P(Regions, Attach,
                         ::testing::Values(Refusal{"not sealed", Layout(), false},
                                           Refusal{"another screen size", Layout(240, 320), true},
                                           Refusal{"another depth", Layout(176, 220, 32), true},
                                           Refusal{"more slots", Layout(176, 220, 16, 5), true},
                                           Refusal{"no valid layout", Layout(0, 0), true}),
                         [](const auto& test) { return "case" + std::to_string(test.index); });

TEST(SharedRegion, GivesSmallScreensMoreSlotsWithinItsBudget) {
    struct Row {
        int width, height, depth, slots;
    };
    for (const Row& r : {Row{176, 220, 16, 53}, Row{480, 800, 16, 5}, Row{480, 800, 32, 4},
                         Row{4096, 4096, 32, 4}, Row{1, 1, 16, 64}}) {
        EXPECT_EQ(host::SharedLayout::SlotsFor(r.width, r.height, r.depth), r.slots)
            << r.width << "x" << r.height << "x" << r.depth;
        host::SharedLayout layout = Layout(r.width, r.height, r.depth, r.slots);
        EXPECT_TRUE(layout.valid());
        // Four slots are given even to the largest screen here, where four frames of 4096x4096 at
        // 32 bits come to 256 MiB. The budget is therefore checked only for rows above four, and
        // without the control bytes.
        if (r.slots > 4) {
            EXPECT_LE(layout.totalBytes() - layout.ControlBytes(), host::kRingBytes);
        }
    }
}

TEST(SharedRegion, RefusesLayoutsItCannotHold) {
    std::string error;
    // Each layout breaks one limit: no width, too wide, an unsupported depth, no slots, and one
    // slot more than the maximum.
    for (auto layout : {Layout(0, 10), Layout(5000, 10), Layout(10, 10, 24), Layout(10, 10, 16, 0),
                        Layout(10, 10, 16, host::kMaxFrameSlots + 1)})
        EXPECT_FALSE(host::SharedRegion::Create(layout, &error));
}

}  // namespace
