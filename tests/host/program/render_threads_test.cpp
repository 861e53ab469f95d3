// render_threads_test.cpp - test side: llvmpipe's thread count, chosen or asked for, changes
// no picture.
//
// The thread count is fixed once a process starts Mesa, so each count runs the velkar program
// in a process of its own; the frames it writes must be the same files byte for byte.
#include <sys/wait.h>

#include <cstdlib>

#include "host/graphics/render_threads.h"
#include "host/program/cli.h"
#include "host_test_util.h"

namespace {

using hosttest::ReadFile;
using hosttest::TempDir;

TEST(RenderThreads, TheRuleForScreensAndMachines) {
    struct Case {
        int width, height, depth, cores, threads;
    } cases[] = {
        {176, 220, 16, 16, 0},   // handset screens: the calling thread
        {240, 320, 16, 16, 0},
        {240, 320, 32, 16, 0},
        {480, 800, 16, 16, 8},   // a big screen: workers, up to the most worth having
        {480, 800, 16, 4, 3},    // no more than the cores leave beside the calling thread
        {480, 800, 16, 2, 0},    // two cores: the calling thread only
        {1, 1, 16, 64, 0},
        {4096, 4096, 32, 64, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::AutoRenderThreads(c.width, c.height, c.depth, c.cores), c.threads)
            << c.width << "x" << c.height << " at " << c.depth << " bits on " << c.cores
            << " cores";
}

TEST(RenderThreads, NeverOneWorkerAndNeverFewerForMorePixels) {
    // One worker is the calling thread's work plus a hand-off; more pixels never get fewer.
    for (int cores : {1, 2, 3, 8, 15, 64}) {
        int last = 0;
        for (int side = 16; side <= 2048; side += 16) {
            int threads = host::AutoRenderThreads(side, side, 16, cores);
            EXPECT_NE(threads, 1) << side << " on " << cores;
            EXPECT_GE(threads, last) << side << " on " << cores;
            EXPECT_LT(threads, std::max(cores, 2)) << side << " on " << cores;
            last = threads;
        }
    }
    EXPECT_GE(host::UsableCores(), 1);
}

TEST(RenderThreads, TheOptionTakesAutoOrACount) {
    for (const char* bad : {"-1", "x", "33", ""}) {
        hosttest::MemoryFile out, err;
        int status = host::RunCommandLine(
            {"velkar", "run", VELKAR_SPINE_APP_DIR, "--headless", "--render-threads", bad},
            out.get(), err.get());
        EXPECT_EQ(status, 2) << bad;
        EXPECT_NE(err.text().find("--render-threads"), std::string::npos) << err.text();
    }
}

TEST(RenderThreads, TheOptionRunsWithAutoOrACount) {
    for (const char* good : {"auto", "0", "3"}) {
        hosttest::MemoryFile out, err;
        hosttest::TempDir dir;
        int status = host::RunCommandLine({"velkar", "run", VELKAR_SPINE_APP_DIR, "--headless",
                                           "--frames", "1", "--out", dir.path(),
                                           "--render-threads", good},
                                          out.get(), err.get());
        EXPECT_EQ(status, 0) << good << ": " << err.text();
    }
}

TEST(RenderThreads, TheRequestOrAUsersLpNumThreadsGoesToMesa) {
    // What Mesa reads when its display starts: the request, unless the user set a value.
    unsetenv("LP_NUM_THREADS");
    host::RequestRenderThreads(5);
    EXPECT_EQ(host::ApplyRenderThreads(), 5);
    EXPECT_STREQ(getenv("LP_NUM_THREADS"), "5");
    setenv("LP_NUM_THREADS", "3", 1);
    host::RequestRenderThreads(0);
    EXPECT_EQ(host::ApplyRenderThreads(), 3);
    EXPECT_STREQ(getenv("LP_NUM_THREADS"), "3");
    // Auto: the rule for the planned screen on this machine's cores (within a share).
    unsetenv("LP_NUM_THREADS");
    unsetenv(host::kCpuShareVariable);
    host::RequestRenderThreads(host::kRenderThreadsAuto);
    host::PlanRenderThreadsFor(480, 800, 16);
    EXPECT_EQ(host::ApplyRenderThreads(),
              host::AutoRenderThreads(480, 800, 16, host::UsableCores()));
    unsetenv("LP_NUM_THREADS");
    setenv(host::kCpuShareVariable, "3", 1);
    EXPECT_EQ(host::ApplyRenderThreads(), std::min(2, host::AutoRenderThreads(480, 800, 16, host::UsableCores())));
    EXPECT_STREQ(getenv("LP_NUM_THREADS"), host::UsableCores() >= 3 ? "2" : "0");
    unsetenv(host::kCpuShareVariable);
    // Given inputs (read on the other side of a process split): the same rule.
    host::RenderThreadInputs given;
    given.width = 480;
    given.height = 800;
    given.usableCores = 16;
    EXPECT_EQ(host::ApplyRenderThreads(given), 8);
    EXPECT_STREQ(getenv("LP_NUM_THREADS"), "8");
    unsetenv("LP_NUM_THREADS");
}

TEST(RenderThreads, TheInputsAreReadFromTheProcessAndTheMachine) {
    unsetenv("LP_NUM_THREADS");
    unsetenv(host::kCpuShareVariable);
    host::RenderThreadInputs in = host::ReadRenderThreadInputs(480, 800, 32, host::kRenderThreadsAuto);
    EXPECT_EQ(in.width, 480);
    EXPECT_EQ(in.height, 800);
    EXPECT_EQ(in.depth, 32);
    EXPECT_EQ(in.request, host::kRenderThreadsAuto);
    EXPECT_EQ(in.usableCores, host::UsableCores());
    EXPECT_EQ(in.share, 0);
    EXPECT_EQ(in.userThreads, -1);
    setenv(host::kCpuShareVariable, "3", 1);
    EXPECT_EQ(host::ReadRenderThreadInputs(480, 800, 16, 0).share, 3);
    setenv(host::kCpuShareVariable, "three", 1);  // not a count: no share
    EXPECT_EQ(host::ReadRenderThreadInputs(480, 800, 16, 0).share, 0);
    unsetenv(host::kCpuShareVariable);
    setenv("LP_NUM_THREADS", "6", 1);
    EXPECT_EQ(host::ReadRenderThreadInputs(480, 800, 16, 0).userThreads, 6);
    unsetenv("LP_NUM_THREADS");
}

TEST(RenderThreads, TheRunsShareCapsTheWorkers) {
    struct Case {
        int width, height, depth, cores, share, threads;
    } cases[] = {
        {480, 800, 16, 15, 0, 8},   // no share: the most worth having
        {480, 800, 16, 15, 15, 8},
        {480, 800, 16, 15, 4, 3},   // velkar test's share: 4 cores for this run
        {480, 800, 16, 15, 3, 2},
        {480, 800, 16, 15, 2, 0},   // one worker is no gain: the calling thread alone
        {480, 800, 16, 15, 1, 0},
        {480, 800, 16, 4, 12, 3},   // a share above the affinity: the affinity
        {240, 320, 16, 15, 8, 0},   // a handset screen: the calling thread, whatever the share
        {4096, 4096, 32, 64, 6, 5},
    };
    for (const Case& c : cases) {
        host::RenderThreadInputs in;
        in.width = c.width;
        in.height = c.height;
        in.depth = c.depth;
        in.usableCores = c.cores;
        in.share = c.share;
        EXPECT_EQ(host::ChooseRenderThreads(in), c.threads)
            << c.width << "x" << c.height << " on " << c.cores << " cores, share " << c.share;
    }
}

TEST(RenderThreads, TheUsersCountAndARequestComeBeforeTheRule) {
    host::RenderThreadInputs in;
    in.width = 480;
    in.height = 800;
    in.usableCores = 15;
    in.share = 2;
    in.request = 5;
    EXPECT_EQ(host::ChooseRenderThreads(in), 5);  // asked for, whatever the share
    in.request = 99;
    EXPECT_EQ(host::ChooseRenderThreads(in), host::kMostRenderThreads);
    in.userThreads = 11;
    EXPECT_EQ(host::ChooseRenderThreads(in), 11);  // LP_NUM_THREADS wins over both
}

// The velkar program's files for a run with LP_NUM_THREADS left to the option.
std::string RunProgram(const std::string& app, const std::string& threads, const TempDir& dir) {
    std::string out = dir / ("t" + threads);
    std::string command = "env -u LP_NUM_THREADS DISPLAY= WAYLAND_DISPLAY= '" VELKAR_PROGRAM
                          "' run '" + app + "' --headless --frames 6 --shot-every 2 --screen "
                          "480x800 --log /dev/null --render-threads " + threads + " --out '" +
                          out + "' > /dev/null";
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    return out;
}

void ExpectSamePictures(const std::string& app) {
    TempDir dir;
    std::string name = std::filesystem::path(app).filename().string();
    std::string one = RunProgram(app, "0", dir);
    for (const char* threads : {"2", "5"}) {
        std::string many = RunProgram(app, threads, dir);
        for (const char* file : {"-000002.png", "-000004.png", "-000006.png", ".png"}) {
            std::string a = ReadFile(one + "/" + name + file);
            std::string b = ReadFile(many + "/" + name + file);
            EXPECT_FALSE(a.empty()) << name << file;
            EXPECT_TRUE(a == b) << name << file << " differs with " << threads << " threads";
        }
    }
}

TEST(RenderThreads, CubePicturesAreTheSameWithOneThreadOrSeveral) {
    ExpectSamePictures(VELKAR_02_APP_DIR);
}

TEST(RenderThreads, SkyboxPicturesAreTheSameWithOneThreadOrSeveral) {
    ExpectSamePictures(VELKAR_03_APP_DIR);
}

}  // namespace
