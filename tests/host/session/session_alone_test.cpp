// session_alone_test.cpp - test side: the session library on its own, as a process that runs an
// applet links it: pictures and shots go to a frame sink of the test's own, and the program
// needs no window or picture library (this executable links velkar_host_session alone).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "elf_dynamic.h"
#include "host/session/run_loop.h"
#include "host/session/session.h"

namespace {

// Keeps what the session and the run loop hand it; writes nothing.
class RecordingSink : public host::FrameSink {
  public:
    void present(const host::ScreenView& screen, uint64_t frame) override {
        frames.push_back(frame);
        width = screen.width, height = screen.height;
    }
    void finish(const host::ScreenView&, uint64_t frame) override { finishedAt = frame; }
    bool writePicture(const std::string& path, const host::ScreenView& screen, int scale,
                      std::string* error) override {
        pictures.push_back(path + " " + std::to_string(screen.width) + "x" +
                           std::to_string(screen.height) + " x" + std::to_string(scale));
        if (refuse && error) *error = "velkar: cannot write " + path + ": refused";
        return !refuse;
    }

    bool refuse = false;
    std::vector<uint64_t> frames;
    std::vector<std::string> pictures;
    int width = 0, height = 0;
    uint64_t finishedAt = UINT64_MAX;
};

struct SpineRun {
    host::RunResult result;
    uint64_t swapped = 0;
};

SpineRun RunSpine(RecordingSink& sink, const std::string& keys) {
    std::string error;
    auto app = host::LoadAppFolder(VELKAR_SPINE_APP_DIR, &error);
    EXPECT_TRUE(app) << error;
    if (!app) return {};
    host::RunPlan plan;
    plan.app = *app;
    plan.device.width = 96;
    plan.device.height = 64;
    plan.outDir = "shots";
    plan.scale = 2;
    plan.keys = keys;
    host::RunHandles handles;
    handles.log = nullptr;
    handles.frames = &sink;
    auto session = host::Session::Open(plan, handles, &error);
    EXPECT_TRUE(session) << error;
    if (!session) return {};
    SpineRun done{host::RunSession(*session), session->framesSwapped()};
    session->stop();
    EXPECT_TRUE(session->held().empty());
    return done;
}

TEST(SessionAlone, EverySwapReachesTheSinkAndShotsGoThroughIt) {
    RecordingSink sink;
    SpineRun run = RunSpine(sink, "frames 3; shot a.png; frames 2; shot b.png");
    ASSERT_TRUE(run.result.ok) << run.result.error;
    EXPECT_EQ(run.swapped, 6u);  // the spine draws its first frame as it starts
    // One picture per swap, numbered by the swaps so far, at the session's screen size.
    std::vector<uint64_t> expected = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(sink.frames, expected);
    EXPECT_EQ(sink.width, 96);
    EXPECT_EQ(sink.height, 64);
    EXPECT_EQ(sink.finishedAt, 6u);
    // Shots land in the out folder, at the run's scale, in the script's order.
    std::vector<std::string> pictures = {"shots/a.png 96x64 x2", "shots/b.png 96x64 x2"};
    EXPECT_EQ(sink.pictures, pictures);
    std::vector<std::string> shots = {"shots/a.png", "shots/b.png"};
    EXPECT_EQ(run.result.shots, shots);
}

TEST(SessionAlone, AShotTheSinkCannotKeepEndsTheRunNamingTheLine) {
    RecordingSink sink;
    sink.refuse = true;
    SpineRun run = RunSpine(sink, "frames 1; shot a.png; frames 4");
    EXPECT_FALSE(run.result.ok);
    EXPECT_EQ(run.result.error, "velkar: --keys line 2: cannot write shots/a.png: refused");
    EXPECT_TRUE(run.result.shots.empty());
    EXPECT_EQ(run.swapped, 2u);  // the first frame and one more: those after the shot never ran
}

TEST(SessionAlone, NeedsNoWindowOrPictureLibrary) {
    velkar::test::ElfDynamic self;
    std::string error;
    ASSERT_TRUE(velkar::test::ReadElfDynamic("/proc/self/exe", self, error)) << error;
    bool egl = false;
    for (const std::string& lib : self.needed) {
        egl = egl || lib.rfind("libEGL.so", 0) == 0;
        for (const char* refused : {"libSDL", "libpng", "libgif", "libwebp", "libX11"})
            EXPECT_NE(lib.rfind(refused, 0), 0u) << "the session needs " << lib;
    }
    // Mesa's EGL is among them: the link's libraries do show up here.
    EXPECT_TRUE(egl) << "no libEGL among the needed libraries";
}

}  // namespace
