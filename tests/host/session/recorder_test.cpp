// recorder_test.cpp - test side: the header of a --record script: the app, the screen and, on a
// device other than the default, the device, so that the replay line plays the same handset.
#include <gtest/gtest.h>

#include <string>

#include "host/session/recorder.h"

namespace {

// A plan's device and clock, and the exact header text expected for them. A paced plan gets a
// second line with the replay command; a virtual one gets the first line alone.
struct HeaderCase {
    const char* device;
    bool paced;
    std::string header;
};

class RecordingHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(RecordingHeaders, NameTheAppTheScreenAndADeviceOffTheDefault) {
    const HeaderCase& c = GetParam();
    host::RunPlan plan;
    plan.app.name = "velkar_02";
    plan.device.name = c.device;
    // The size is set by hand, so the 240x320 in the expected text does not rest on the device's
    // name.
    plan.device.width = 240;
    plan.device.height = 320;
    plan.clock = c.paced ? host::RunClock::Paced : host::RunClock::Virtual;
    EXPECT_EQ(host::RecordingHeader(plan), c.header);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingHeaders,
    ::testing::Values(
        HeaderCase{"default", true,
                   "# velkar --record: velkar_02, screen 240x320, depth 16\n"
                   "# replay: velkar run velkar_02 --headless --screen 240x320 --depth 16 "
                   "--script FILE\n"},
        HeaderCase{"default", false, "# velkar --record: velkar_02, screen 240x320, depth 16\n"},
        HeaderCase{"keypad-large", true,
                   "# velkar --record: velkar_02 on keypad-large, screen 240x320, depth 16\n"
                   "# replay: velkar run velkar_02 --headless --device keypad-large --screen "
                   "240x320 --depth 16 --script FILE\n"},
        HeaderCase{"keypad-large", false,
                   "# velkar --record: velkar_02 on keypad-large, screen 240x320, depth 16\n"}),
    [](const ::testing::TestParamInfo<HeaderCase>& tested) {
        // Test names may hold only letters, digits and underscores, so the hyphen in keypad-large
        // rules out using the device name. The index stands in for it: the two default cases must
        // stay first, or the labels become wrong or collide.
        return std::string(tested.param.paced ? "paced_" : "virtual_") +
               (tested.index < 2 ? "default" : "device");
    });

}  // namespace
