// presenter_stack_test.cpp - test side: a run's presenters stacked from its plan: which layers
// there are, that every call reaches the innermost one, what headless files it lists and which
// failures it reports.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/platform/screen.h"
#include "host/presenters/png_writer.h"
#include "host/presenters/presenter_stack.h"
#include "host_test_util.h"

namespace {

using hosttest::TempDir;

// A window stand-in: keeps what reaches it, writes nothing.
class KeepingWindow : public host::Presenter {
  public:
    // Takes any plan and leaves the error string alone, so if the stack's open fails in a test
    // using this window, the failure came from another layer.
    bool open(const host::RunPlan& plan, std::string*) override {
        openedFor = plan.app.name;
        return true;
    }
    void present(const host::ScreenView&, uint64_t frame) override { lastFrame = frame; }
    void finish(const host::ScreenView&, uint64_t frame) override { finishedAt = frame; }
    bool interactive() const override { return true; }
    // Ignores the timeout and returns at once with one press of the up arrow: KeyDown is the kind
    // of event, KeyUp the key. It appends rather than replaces, so a caller's empty vector ends up
    // with exactly one event only if the call arrives once and no layer adds input.
    void waitInput(int, std::vector<host::InputEvent>& events) override {
        events.push_back({host::InputKind::KeyDown, KeyUp});
    }
    void showStatus(const std::string& status) override { shownStatus = status; }
    // Only notes the request, as in "shot.png x2", so the relative path used by the test leaves no
    // file in the working directory.
    bool writePicture(const std::string& path, const host::ScreenView&, int scale,
                      std::string*) override {
        pictures.push_back(path + " x" + std::to_string(scale));
        return true;
    }
    // Hands out the address of its own member, which lets the test check that the very same object
    // comes back through the layers.
    host::InspectorModel* inspector() override { return &model; }

    std::string openedFor, shownStatus;
    uint64_t lastFrame = 0, finishedAt = 0;
    std::vector<std::string> pictures;
    host::InspectorModel model;
};

// The size must match the 6x4 screens the tests configure, and the app name becomes the stem of
// the PNG names, as in stacked-000002.png.
host::RunPlan Plan(const std::string& out) {
    host::RunPlan plan;
    plan.app.name = "stacked";
    plan.device.width = 6;
    plan.device.height = 4;
    plan.outDir = out;
    return plan;
}

struct StackCase {
    const char* name;
    bool capture;   // a capture file from the start
    bool terminal;  // headless on a terminal: a progress line
};

class StackAroundAWindow : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackAroundAWindow, EveryCallReachesTheWindow) {
    const StackCase& c = GetParam();
    TempDir dir;
    host::RunPlan plan = Plan(dir.path());
    if (c.capture) plan.captureFile = dir / "run.gif";
    // The stack is given the addresses of the window and the notices, so both are declared before
    // it and are destroyed after it.
    KeepingWindow window;
    hosttest::MemoryFile notices;
    host::PresenterStack stack(plan, &window, notices.get(), c.terminal ? stderr : nullptr);
    std::string error;
    ASSERT_TRUE(stack.open(plan, &error)) << error;
    host::Presenter& top = stack.top();
    EXPECT_EQ(window.openedFor, "stacked");
    host::Screen screen;
    ASSERT_TRUE(screen.configure(6, 4, 16, &error));
    top.present(screen.view(), 3);
    EXPECT_EQ(window.lastFrame, 3u);
    std::vector<host::InputEvent> events;
    top.waitInput(0, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, KeyUp);
    EXPECT_TRUE(top.interactive());
    top.showStatus("paused");
    EXPECT_EQ(window.shownStatus, "paused");
    EXPECT_TRUE(top.writePicture("shot.png", screen.view(), 2, &error));
    EXPECT_EQ(window.pictures, std::vector<std::string>{"shot.png x2"});
    EXPECT_EQ(top.inspector(), &window.model);
    // Frame 4 differs from the 3 presented above, so a finish wrongly forwarded as a present could
    // not pass the next check.
    top.finish(screen.view(), 4);
    EXPECT_EQ(window.finishedAt, 4u);
    // In a window the PNG presenter writes nothing, so nothing of it is listed.
    EXPECT_TRUE(stack.pngFiles().empty());
    EXPECT_TRUE(stack.errors().empty());
    // This is the name a headless run gives its final picture in the output folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "stacked.png"));
    // A capture asked for from the start is written when the run ends.
    EXPECT_EQ(std::filesystem::exists(dir / "run.gif"), c.capture);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Layers, StackAroundAWindow,
                         ::testing::Values(StackCase{"Window", false, false},
                                           StackCase{"WithCapture", true, false},
                                           StackCase{"TerminalIsNoMatterInAWindow", false, true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(StackHeadless, PngFilesAreListedAndTheLastIsTheFinalPicture) {
    TempDir dir;
    host::RunPlan plan = Plan(dir / "out");
    // With a shot every 2 frames, frames 1 to 4 leave numbered files for 2 and 4. Finishing adds
    // the unnumbered one, so frame 4 is written twice and three files are listed.
    plan.shotEvery = 2;
    // The null window is what makes the stack headless.
    host::PresenterStack stack(plan, nullptr, nullptr, stderr);
    std::string error;
    ASSERT_TRUE(stack.open(plan, &error)) << error;
    host::Screen screen;
    ASSERT_TRUE(screen.configure(6, 4, 32, &error));
    for (uint64_t frame = 1; frame <= 4; ++frame) stack.top().present(screen.view(), frame);
    stack.top().finish(screen.view(), 4);
    std::vector<std::string> expected = {dir / "out/stacked-000002.png",
                                         dir / "out/stacked-000004.png", dir / "out/stacked.png"};
    // Comparing vectors checks the order too: numbered shots as they were taken, then the final
    // picture.
    EXPECT_EQ(stack.pngFiles(), expected);
    EXPECT_EQ(stack.top().writtenFiles(), expected);
    EXPECT_FALSE(stack.top().interactive());
    // A shot goes through the stack to a PNG file.
    ASSERT_TRUE(stack.top().writePicture(dir / "out/shot.png", screen.view(), 3, &error)) << error;
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(host::ReadPng(dir / "out/shot.png", &w, &h, &rgb));
    // Scale 3 enlarges the 6x4 screen to 6 * 3 = 18 by 4 * 3 = 12 pixels.
    EXPECT_EQ(w, 18);
    EXPECT_EQ(h, 12);
}

TEST(StackHeadless, ACaptureThatCannotBeStartedFailsTheOpenNamingItsFile) {
    TempDir dir;
    host::RunPlan plan = Plan(dir / "out");
    // The parent folder is never created, so the capture file cannot be either, and this must show
    // at open rather than after a whole run.
    plan.captureFile = dir / "no such folder/run.gif";
    host::PresenterStack stack(plan, nullptr, nullptr, nullptr);
    std::string error;
    EXPECT_FALSE(stack.open(plan, &error));
    // Only the file name is looked for, which leaves the wording of the message free to change.
    EXPECT_NE(error.find("run.gif"), std::string::npos) << error;
}

}  // namespace
