// soak_test.cpp - test side: a few thousand random events per applet and seed, on the fake
// platform and (where built) on the host with Mesa. velkar_soak runs the long ones.
#include <gtest/gtest.h>

#include "soak_driver.h"

namespace velkar::robust {
namespace {

struct SoakCase {
    std::string applet;
    bool host;
    uint64_t seed;
    uint64_t events;
};
void PrintTo(const SoakCase& c, std::ostream* os) {
    *os << c.applet << (c.host ? " host" : " fake") << " seed " << c.seed;
}

std::vector<SoakCase> Cases() {
    std::vector<SoakCase> cases;
    for (const AppletCase& a : AllApplets()) {
        for (uint64_t seed : {1, 2, 3}) cases.push_back({a.name, false, seed, 4000});
        for (uint64_t seed : {1, 2}) cases.push_back({a.name, true, seed, 2500});
    }
    return cases;
}

class Soak : public ::testing::TestWithParam<SoakCase> {};

TEST_P(Soak, AccountingHoldsAfterEveryEvent) {
    const SoakCase& c = GetParam();
    SoakOptions options;
    options.seed = c.seed;
    options.events = c.events;
    options.lifetimeEvents = 700;  // several lifetimes, each ended by the final release
    TargetMaker make = c.host ? MakeHostTarget : MakeFakeTarget;
    SoakReport r = RunSoak(Applet(c.applet), make, options);
    EXPECT_TRUE(r.ok) << r.failure << "\nthe events before it:\n" << r.recent;
    EXPECT_EQ(r.events, c.events);
    EXPECT_EQ(r.lifetimes, (c.events + 699) / 700);
    EXPECT_GT(r.frames, 0u) << "the soak never let a frame run";
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SoakCase>& test) {
                             return test.param.applet + (test.param.host ? "_host" : "_fake") +
                                    "_seed" + std::to_string(test.param.seed);
                         });

// The control: the host tests' probe module leaks a block and arms a timer of its own that
// outlives it. The soak must catch it on both platforms, at the first check.
TEST(SoakControl, CatchesAModuleThatLeaksAndLeavesATimer) {
    AppletCase probe;
    probe.name = "velkar_probe";
    probe.classId = 0x0101FFFE;
    probe.modulePath = VELKAR_PROBE_PATH;
    probe.appDir = VELKAR_PROBE_APP_DIR;
    probe.drawsAtStart = true;
    for (TargetMaker make : {MakeFakeTarget, MakeHostTarget}) {
        SoakOptions options;
        options.events = 200;
        options.lifetimeEvents = 100;
        SoakReport r = RunSoak(probe, make, options);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.events, 1u) << "caught only at " << r.failure;
        EXPECT_NE(r.failure.find("timer"), std::string::npos) << r.failure;
        EXPECT_NE(r.failure.find("seed 1, event 1"), std::string::npos) << r.failure;
    }
}

}  // namespace
}  // namespace velkar::robust
