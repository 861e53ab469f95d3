// thread_backtraces_test.cpp - test side: velkar unwinds every thread of a spinning process of
// the launcher's from outside, names the function each spins in, and leaves it running.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "host/process/channel.h"
#include "host/process/launcher_client.h"
#include "host/process/message_codec.h"
#include "host/supervisor/memory_sample.h"
#include "host/supervisor/thread_backtraces.h"
#include "tests/host/process/test_child.h"

namespace {

bool Mentions(const host::ThreadBacktrace& thread, const std::string& function) {
    for (const host::FrameAddress& f : thread.frames)
        if (f.function.find(function) != std::string::npos) return true;
    return false;
}

std::string Shown(const host::ThreadBacktrace& thread) {
    std::string text;
    for (const host::FrameAddress& f : thread.frames) text += "  " + f.function + "\n";
    return text;
}

int ThreadCount(pid_t pid) {
    DIR* d = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
    if (!d) return 0;
    int n = 0;
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

char StateOf(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return '?';
    char text[512] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    std::string line(text, n);
    size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

TEST(ThreadBacktraces, NameWhereEachThreadOfASpinningProcessIsAndLeaveItRunning) {
    std::string error;
    auto launcher = host::LauncherClient::Spawn(VELKAR_TEST_LAUNCHER, &error);
    ASSERT_TRUE(launcher) << error;
    int ends[2], output[2];
    ASSERT_TRUE(host::MakeChannelPair(ends, &error));
    ASSERT_EQ(pipe(output), 0);
    pid_t pid = launcher->launch(ends[1], output[0], output[1], &error);
    ASSERT_GT(pid, 0) << error;
    close(ends[1]);
    ASSERT_TRUE(host::MessageWriter::For(hosttest::kTestOrderKind, hosttest::TestChildOrder{hosttest::kChildSpinThreads, 0})
                    .send(ends[0]));
    host::ReceivedMessage hello;
    std::string fault;
    ASSERT_EQ(host::Receive(ends[0], &hello, 10000, &fault), host::ReceiveResult::Message);
    // Both threads are up once the second one shows in /proc.
    for (int i = 0; i < 500 && ThreadCount(pid) < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Either thread may still be on its way into its function (the first one returning from
    // starting the second): look again a few times.
    std::vector<host::ThreadBacktrace> threads;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(host::CaptureThreadBacktraces(pid, 32, &threads, &error)) << error;
        if (threads.size() == 2 && Mentions(threads[0], "SpinInTestChild") &&
            Mentions(threads[1], "SpinOnSecondThread"))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0].tid, pid);  // the event thread first
    EXPECT_TRUE(Mentions(threads[0], "SpinInTestChild")) << Shown(threads[0]);
    EXPECT_TRUE(Mentions(threads[1], "SpinOnSecondThread")) << Shown(threads[1]);
    // Released: it runs on (R), neither stopped nor traced.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(StateOf(pid), 'R');
    uint64_t resident = 0;
    EXPECT_TRUE(host::ReadPrivateResident(pid, &resident));
    EXPECT_GT(resident, 0u);
    kill(pid, SIGKILL);
    close(ends[0]);
    close(output[0]);
    close(output[1]);
}

TEST(ThreadBacktraces, OfAProcessThatIsGoneAreNone) {
    std::vector<host::ThreadBacktrace> threads;
    std::string why;
    EXPECT_FALSE(host::CaptureThreadBacktraces(999999999, 8, &threads, &why));
    EXPECT_FALSE(why.empty());
}

}  // namespace
