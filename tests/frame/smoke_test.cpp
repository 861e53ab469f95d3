// smoke_test.cpp - test side: the spine module starts, ticks and tears down on the fake platform.
#include "module_test.h"

namespace velkar::test {
namespace {

class SpineSmoke : public ModuleTest {
  protected:
    SpineSmoke() : ModuleTest(VELKAR_SPINE_PATH, 0x0101FFFF) {}
};

TEST_F(SpineSmoke, StartsTicksAndTearsDown) {
    EXPECT_TRUE(start());
    EXPECT_EQ(platform_.pendingTimers(applet_), 1u);
    size_t mark = journal().size();
    platform_.advance(5);
    EXPECT_EQ(journal().count("eglSwapBuffers", mark), 1u);
    EXPECT_EQ(journal().count("glClear", mark), 1u);
    EXPECT_TRUE(journal().callsWithoutService().empty());
}

}  // namespace
}  // namespace velkar::test
