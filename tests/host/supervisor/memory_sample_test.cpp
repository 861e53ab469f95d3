// memory_sample_test.cpp - test side: the private memory of a process, read from its status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "host/supervisor/memory_sample.h"

namespace {

// Checks the reading of a process's private memory at two levels. ParseRssAnon is fed status
// texts, good and bad, and ReadPrivateResident is run on this very process before and after it
// touches a large block.
struct StatusCase {
    const char* text;
    bool ok;
    uint64_t bytes;
};

class RssAnon : public ::testing::TestWithParam<StatusCase> {};

TEST_P(RssAnon, IsReadFromItsLineInKilobytes) {
    const StatusCase& c = GetParam();
    // A preset that no row expects, so a parse that reports success without storing a value fails
    // below.
    uint64_t bytes = 12345;
    EXPECT_EQ(host::ParseRssAnon(c.text, &bytes), c.ok) << c.text;
    if (c.ok) {
        EXPECT_EQ(bytes, c.bytes);
    }
}

// 20480 kB is expected as 20480 << 10 bytes. XRssAnon shows that the name must start its line, and
// the twenty nines exceed 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Lines, RssAnon,
    ::testing::Values(
        StatusCase{"Name:\tx\nRssAnon:\t   20480 kB\nRssFile:\t 100 kB\n", true, 20480ull << 10},
        StatusCase{"RssAnon:\t0 kB\n", true, 0},
        StatusCase{"VmRSS:\t100 kB\nRssFile:\t100 kB\n", false, 0},
        StatusCase{"XRssAnon:\t100 kB\n", false, 0},
        StatusCase{"RssAnon:\tlots kB\n", false, 0},
        StatusCase{"RssAnon:\t100 MB\n", false, 0},
        StatusCase{"RssAnon:\t99999999999999999999 kB\n", false, 0}),
    [](const auto& test) { return "case" + std::to_string(test.index); });

TEST(PrivateResident, GrowsWithTheMemoryAProcessTouches) {
    uint64_t before = 0, after = 0;
    ASSERT_TRUE(host::ReadPrivateResident(getpid(), &before));
    constexpr size_t kBytes = 64u << 20;
    std::unique_ptr<char[]> block(new char[kBytes]);
    std::memset(block.get(), 1, kBytes);
    ASSERT_TRUE(host::ReadPrivateResident(getpid(), &after));
    // 64 MB are touched and at least 60 MB must show.
    EXPECT_GE(after, before + kBytes - (4u << 20));
    EXPECT_NE(block[kBytes - 1], 0);
}

}  // namespace
