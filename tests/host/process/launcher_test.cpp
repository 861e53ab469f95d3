// launcher_test.cpp - test side: the launcher forks one child per request with the descriptors
// it was given, reports each child's pid and wait status, kills its children when velkar's end
// closes, and its children die with it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "host/process/channel.h"
#include "host/process/launcher_client.h"
#include "host/process/message_codec.h"
#include "tests/host/process/test_child.h"

namespace {

using namespace std::chrono_literals;

// Each test starts a real launcher process with Spawn, has it fork children through Start, and
// then checks how they ended. Start sends an order over the child's channel and waits for its
// report, so once it succeeds the child is running and has read what to do. EndOf gets the wait
// status from the launcher and has to pump it for the status to arrive. Gone looks in /proc
// instead, so it also serves the tests in which the launcher itself is ended.
std::unique_ptr<host::LauncherClient> Spawn() {
    std::string error;
    auto launcher = host::LauncherClient::Spawn(VELKAR_TEST_LAUNCHER, &error);
    EXPECT_TRUE(launcher) << error;
    return launcher;
}

// One child of the test launcher, told what to do.
struct Child {
    // -1 stands for a descriptor not handed over yet, so the destructor closes the right ones even
    // when Start stopped at an early assertion.
    int channel = -1;
    int outputRead = -1;
    pid_t pid = -1;
    hosttest::TestChildReport report;
    ~Child() {
        if (channel >= 0) close(channel);
        if (outputRead >= 0) close(outputRead);
    }
};

void Start(host::LauncherClient& launcher, Child& child, hosttest::TestChildAction action,
           int value = 0) {
    int ends[2], output[2];
    std::string error;
    ASSERT_TRUE(host::MakeChannelPair(ends, &error)) << error;
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    // The orders used in these tests map no shared region, so any open descriptor can take the
    // place of the frames; the child just closes it.
    int frames = dup(0);
    child.pid = launcher.launch(ends[1], frames, output[1], &error);
    // The child has its own copies by now. If the test kept these open, reading the output would
    // never reach end of file after the child's death.
    close(ends[1]);
    close(output[1]);
    close(frames);
    // Stored before the pid is checked, so that Child closes both ends even if the launch failed.
    child.channel = ends[0];
    child.outputRead = output[0];
    ASSERT_GT(child.pid, 0) << error;
    ASSERT_TRUE(host::MessageWriter::For(hosttest::kTestOrderKind, hosttest::TestChildOrder{action, value})
                    .send(child.channel));
    host::ReceivedMessage message;
    std::string fault;
    ASSERT_EQ(host::Receive(child.channel, &message, 10000, &fault), host::ReceiveResult::Message);
    host::MessageReader reader(message.payload(), message.bytes());
    ASSERT_TRUE(reader.record(&child.report));
}

// The wait status the launcher reports for pid (waits up to a generous while).
int EndOf(host::LauncherClient& launcher, pid_t pid) {
    // -1 has its low seven bits set, so on Linux neither WIFEXITED nor WIFSIGNALED holds for it. A
    // status that never came thus fails the test, where a starting value of 0 would pass for a
    // normal exit.
    int status = -1;
    for (int i = 0; i < 1000 && !launcher.ended(pid, &status); ++i) launcher.pump(20);
    return status;
}

bool Gone(pid_t pid) {
    // 500 looks with 10 ms between them give a process about five seconds to end.
    for (int i = 0; i < 500; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        // A zombie has ended; its parent has not reaped it yet.
        size_t close = line.rfind(')');
        // The line reads like "12 (name) Z 1", and the name may itself hold spaces or brackets.
        // The state letter is therefore looked for two places after the last closing bracket.
        if (close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z')
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(Launcher, ForksAChildOfItsOwnThatGetsTheDescriptorsItWasGiven) {
    auto launcher = Spawn();
    ASSERT_TRUE(launcher);
    Child child;
    Start(*launcher, child, hosttest::kChildWrite);
    EXPECT_EQ(child.report.pid, child.pid);
    EXPECT_EQ(child.report.parent, launcher->pid());  // the launcher's child, not the test's
    char text[64] = {};
    // One byte is left unread in the zeroed buffer, so the text is always terminated for the
    // comparison.
    ASSERT_GT(read(child.outputRead, text, sizeof text - 1), 0);
    EXPECT_STREQ(text, "written by the child\n");
    int status = EndOf(*launcher, child.pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

struct Ending {
    const char* what;
    hosttest::TestChildAction action;
    // The argument sent with the order. It differs from expected in the killed row, where the
    // child gets 0 and the test's own SIGKILL decides the status.
    int value;
    bool signaled;
    int expected;  // exit status or signal
};

class ChildEnd : public ::testing::TestWithParam<Ending> {};

TEST_P(ChildEnd, IsReportedWithItsWaitStatus) {
    const Ending& e = GetParam();
    auto launcher = Spawn();
    ASSERT_TRUE(launcher);
    Child child;
    Start(*launcher, child, e.action, e.value);
    // A spinning child never ends by itself. The launcher is its parent, so the status still
    // reaches the test by way of the launcher.
    if (e.action == hosttest::kChildSpin) kill(child.pid, SIGKILL);
    int status = EndOf(*launcher, child.pid);
    if (e.signaled) {
        ASSERT_TRUE(WIFSIGNALED(status)) << e.what << ": " << status;
        EXPECT_EQ(WTERMSIG(status), e.expected);
    } else {
        ASSERT_TRUE(WIFEXITED(status)) << e.what << ": " << status;
        EXPECT_EQ(WEXITSTATUS(status), e.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ChildEnd,
    ::testing::Values(Ending{"exit 0", hosttest::kChildExit, 0, false, 0},
                      Ending{"exit 3", hosttest::kChildExit, 3, false, 3},
                      Ending{"SIGSEGV", hosttest::kChildSignal, SIGSEGV, true, SIGSEGV},
                      Ending{"SIGABRT", hosttest::kChildSignal, SIGABRT, true, SIGABRT},
                      Ending{"killed", hosttest::kChildSpin, 0, true, SIGKILL}),
    [](const auto& test) { return "case" + std::to_string(test.index); });

TEST(Launcher, KillsItsChildrenAndExitsWhenVelkarsEndCloses) {
    auto launcher = Spawn();
    ASSERT_TRUE(launcher);
    Child a, b;
    Start(*launcher, a, hosttest::kChildSpin);
    Start(*launcher, b, hosttest::kChildSpinThreads);
    // Read now, because the launcher object is gone after the reset.
    pid_t launcherPid = launcher->pid();
    launcher.reset();  // closes the socket and reaps the launcher
    EXPECT_TRUE(Gone(a.pid));
    EXPECT_TRUE(Gone(b.pid));
    EXPECT_TRUE(Gone(launcherPid));
}

TEST(Launcher, ItsChildrenDieWithItWhenItIsKilled) {
    auto launcher = Spawn();
    ASSERT_TRUE(launcher);
    Child child;
    Start(*launcher, child, hosttest::kChildSpin);
    // SIGKILL cannot be caught, so the launcher gets no chance to kill its children on the way
    // out, unlike when its socket closes.
    ASSERT_EQ(kill(launcher->pid(), SIGKILL), 0);
    EXPECT_TRUE(Gone(child.pid));
    // Its socket closes with it.
    for (int i = 0; i < 500 && launcher->alive(); ++i) launcher->pump(10);
    EXPECT_FALSE(launcher->alive());
    std::string error;
    int ends[2];
    ASSERT_TRUE(host::MakeChannelPair(ends, &error));
    // A dead launcher launches nothing, and says so in one line.
    EXPECT_EQ(launcher->launch(ends[1], ends[1], ends[1], &error), -1);
    EXPECT_NE(error.find("velkar: "), std::string::npos);
    close(ends[0]);
    close(ends[1]);
}

TEST(Launcher, RefusesToRunWithoutVelkarsPid) {
    std::string command = std::string(VELKAR_TEST_LAUNCHER) + " </dev/null >/dev/null 2>&1";
    // The shell passes on the launcher's exit status. A program it could not find would give 127,
    // which the check for 2 tells apart.
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
