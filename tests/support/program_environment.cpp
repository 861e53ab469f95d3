// program_environment.cpp - test side: the environment of a test program that runs velkar, set
// before main: no display (without an app velkar would open its home screen) and none of the
// user's settings (VELKAR_NO_CONFIG: a user's config.toml never changes a test's run).
//
// Set here rather than with ctest's ENVIRONMENT property: gtest_discover_tests splits a list of
// several variables into separate properties, and all but the first were lost.
#include <stdlib.h>

namespace {

const bool kSet = [] {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    setenv("VELKAR_NO_CONFIG", "1", 1);
    return true;
}();

}  // namespace
