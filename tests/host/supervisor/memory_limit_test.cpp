// memory_limit_test.cpp - test side: the applet process's memory limit covers what Mesa was
// measured to need (bench/mesa_memory.sh) at each screen, on top of the heap budget.
#include <gtest/gtest.h>

#include "host/supervisor/memory_limit.h"

namespace {

struct Measured {
    int width, height, depth, threads;
    uint64_t rssAnonKb;  // peak, velkar_03 in one process (velkar's own part included)
};

class MesaNeed : public ::testing::TestWithParam<Measured> {};

TEST_P(MesaNeed, CoversWhatWasMeasuredWithoutDoublingIt) {
    const Measured& m = GetParam();
    uint64_t need = host::MesaPrivateNeed(m.width, m.height, m.depth, m.threads);
    uint64_t measured = m.rssAnonKb << 10;
    EXPECT_GT(need, measured);
    // Room for textures on top, but not so much that a runaway applet goes unnoticed.
    EXPECT_LT(need, measured * 2 + (160ull << 20));
}

INSTANTIATE_TEST_SUITE_P(Screens, MesaNeed,
                         ::testing::Values(Measured{176, 220, 16, 0, 19792},
                                           Measured{480, 800, 32, 8, 27212},
                                           Measured{1080, 1920, 32, 8, 58616},
                                           Measured{2048, 2048, 16, 0, 73176},
                                           Measured{4096, 4096, 16, 8, 234816},
                                           Measured{4096, 4096, 32, 0, 332884}),
                         [](const auto& test) { return "case" + std::to_string(test.index); });

TEST(AppletMemoryLimit, IsTheHeapBudgetAboveMesasNeed) {
    uint64_t need = host::MesaPrivateNeed(176, 220, 16, 0);
    uint64_t limit = host::AppletMemoryLimit(256ull << 20, 176, 220, 16, 0);
    EXPECT_GE(limit, (256ull << 20) + need);
    EXPECT_GT(host::AppletMemoryLimit(1ull << 30, 176, 220, 16, 0), limit);
    EXPECT_GT(host::MesaPrivateNeed(176, 220, 16, 8), need);
    EXPECT_GT(host::MesaPrivateNeed(176, 220, 32, 0), need);
}

}  // namespace
