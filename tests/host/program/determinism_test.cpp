// determinism_test.cpp - test side: on the virtual clock a run is a function of its input.
//
// The same app, options and script twice: identical GL traces, event traces, debug logs and
// PNG files, byte for byte. Run on the spine and on the real applets where they are built.
#include "host/program/cli.h"
#include "host_test_util.h"

namespace {

using hosttest::ReadFile;
using hosttest::TempDir;

struct Files {
    std::string gl, events, log, png, shot;
};

Files RunOnce(const std::string& app, const std::string& keys, const TempDir& dir,
              const std::string& tag) {
    std::string base = dir / tag;
    hosttest::MemoryFile out, err;
    int status = host::RunCommandLine(
        {"velkar", "run", app, "--headless", "--out", base, "--gl-trace", base + ".gl",
         "--event-trace", base + ".events", "--log", base + ".log", "--keys", keys},
        out.get(), err.get());
    EXPECT_EQ(status, 0) << err.text();
    std::string name = std::filesystem::path(app).filename().string();
    return {ReadFile(base + ".gl"), ReadFile(base + ".events"), ReadFile(base + ".log"),
            ReadFile(base + "/" + name + ".png"), ReadFile(base + "/mid.png")};
}

void ExpectSameTwice(const std::string& app, const std::string& keys) {
    TempDir dir;
    Files a = RunOnce(app, keys, dir, "a"), b = RunOnce(app, keys, dir, "b");
    EXPECT_FALSE(a.gl.empty());
    EXPECT_FALSE(a.events.empty());
    EXPECT_FALSE(a.png.empty());
    EXPECT_FALSE(a.shot.empty());
    EXPECT_TRUE(a.gl == b.gl) << app << ": GL traces differ";
    EXPECT_TRUE(a.events == b.events) << app << ": event traces differ";
    EXPECT_TRUE(a.log == b.log) << app << ": logs differ";
    EXPECT_TRUE(a.png == b.png) << app << ": final PNGs differ";
    EXPECT_TRUE(a.shot == b.shot) << app << ": shots differ";
}

const char kKeys[] =
    "frames 5; press up; wait 33; release up; shot mid.png; suspend; wait 10; resume; "
    "tap left; frames 7";

TEST(Determinism, SpineTwiceIsIdentical) { ExpectSameTwice(VELKAR_SPINE_APP_DIR, kKeys); }

TEST(Determinism, CubeTwiceIsIdentical) { ExpectSameTwice(VELKAR_02_APP_DIR, kKeys); }

TEST(Determinism, SkyboxTwiceIsIdentical) { ExpectSameTwice(VELKAR_03_APP_DIR, kKeys); }

}  // namespace
