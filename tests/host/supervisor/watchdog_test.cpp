// watchdog_test.cpp - test side: velkar's view of a child of the launcher that stamps a call
// and spins, or faults, with the applet process's signal handlers installed: the stuck call
// and how long it ran, every thread's backtrace taken from outside, the child's own answer
// where velkar does not attach, the report when neither comes, and the report of a fault
// written from the child's fault record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "host/process/channel.h"
#include "host/process/launcher_client.h"
#include "host/process/message_codec.h"
#include "host/supervisor/child_report.h"
#include "host/supervisor/watchdog.h"
#include "tests/host/process/test_child.h"

namespace {

// The child's objects as its maps show them (the applet's process sends the same at start).
std::vector<host::ChildObject> ObjectsFromMaps(pid_t pid) {
    // Each line reads "start-end perms offset dev inode path", with the two addresses in hex and
    // without 0x.
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<host::ChildObject> objects;
    std::map<std::string, size_t> index;
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream in(line);
        std::string range, perms, offset, dev, inode, path;
        in >> range >> perms >> offset >> dev >> inode >> path;
        // Anonymous mappings have no path, and the kernel's own, such as [stack], start with a
        // bracket: neither is an object with code to name.
        if (path.empty() || path[0] != '/') continue;
        uint64_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        uint64_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        auto it = index.find(path);
        if (it == index.end()) {
            // The size before the push is the position the new object is about to get, so this
            // line has to come first.
            index[path] = objects.size();
            objects.push_back(host::ChildObject{start, end, start, path});
            continue;
        }
        // A file is mapped in several pieces; the object spans them all. Pieces 0x1000-0x2000 and
        // 0x2000-0x5000 give 0x1000-0x5000, while the third value set above stays at the first
        // piece's start.
        host::ChildObject& o = objects[it->second];
        o.start = std::min(o.start, start);
        o.end = std::max(o.end, end);
    }
    return objects;
}

// A test calls launch() first, which leaves a child that has said hello, the channel to it, the
// region it shares with the test and the places of its objects. The tests then read the region's
// control part, as the supervisor would, and turn the facts into a report with places_. TearDown
// ends whatever child is left.
class Watched : public ::testing::Test {
  protected:
    // Returns void because gtest's ASSERT macros leave the function with a plain return.
    void launch(hosttest::TestChildAction action, int value = 0xE035) {
        std::string error;
        launcher_ = host::LauncherClient::Spawn(VELKAR_TEST_LAUNCHER, &error);
        ASSERT_TRUE(launcher_) << error;
        host::SharedLayout layout;
        layout.width = 16;
        layout.height = 16;
        layout.slots = 2;
        region_ = host::SharedRegion::Create(layout, &error);
        ASSERT_TRUE(region_) << error;
        int ends[2], output[2];
        ASSERT_TRUE(host::MakeChannelPair(ends, &error));
        ASSERT_EQ(pipe(output), 0);
        pid_ = launcher_->launch(ends[1], region_->fd(), output[1], &error);
        close(ends[1]);
        close(output[1]);
        close(output[0]);
        // Stored before the pid is checked, so that TearDown closes it even when the launch
        // failed.
        channel_ = ends[0];
        ASSERT_GT(pid_, 0) << error;
        ASSERT_TRUE(host::MessageWriter::For(hosttest::kTestOrderKind, hosttest::TestChildOrder{action, value})
                        .send(channel_));
        host::ReceivedMessage hello;
        std::string fault;
        // The hello proves that the child is up; only then do its maps list what the report has to
        // name.
        ASSERT_EQ(host::Receive(channel_, &hello, 10000, &fault), host::ReceiveResult::Message);
        places_.set(ObjectsFromMaps(pid_));
    }
    void TearDown() override {
        // The guard matters: kill() with -1 would signal every process this user may signal.
        if (pid_ > 0) kill(pid_, SIGKILL);
        if (channel_ >= 0) close(channel_);
    }
    // The stuck child's facts once its backtrace shows it in its spinning function (it may be on
    // its way there still when it has said hello).
    host::ChildReportFacts spinning(host::BacktraceWay way) {
        // Each try starts from fresh facts, so nothing of an earlier backtrace remains. After 100
        // tries the last facts are returned as they are, and the caller's own checks decide.
        host::ChildReportFacts facts;
        for (int i = 0; i < 100; ++i) {
            facts = stuckFacts();
            host::TakeStuckBacktraces(pid_, region_->control(), &facts, way);
            if (host::FormatChildReport(facts, places_).find("SpinInTestChild") != std::string::npos)
                break;
        }
        return facts;
    }
    // The snapshot is taken at the call, but the 10 seconds are a fixed value, not a measured one,
    // so that the report's text can be compared word for word.
    host::ChildReportFacts stuckFacts() {
        host::ChildReportFacts facts;
        facts.appName = "velkar_x";
        facts.commandLine = "velkar run velkar_x";
        facts.ending = host::ChildEnding::NotResponding;
        facts.snapshot = host::TakeSnapshot(region_->control());
        facts.stuckSeconds = 10;
        return facts;
    }

    std::unique_ptr<host::LauncherClient> launcher_;
    std::unique_ptr<host::SharedRegion> region_;
    host::ChildPlaces places_;
    int channel_ = -1;
    // -1 stands for no child to end, both before a launch and after a test has seen the child's
    // end.
    pid_t pid_ = -1;
};

TEST_F(Watched, TheStampNamesTheCallAndHowLongItHasRun) {
    launch(hosttest::kChildSpinStamped);
    host::CallSnapshot call = host::ReadCallStamp(region_->control());
    ASSERT_TRUE(call.known);
    EXPECT_EQ(call.kind, host::CallKind::Event);
    EXPECT_EQ(call.code, 0x0100);
    EXPECT_EQ(call.word, 0xE035);
    EXPECT_EQ(call.clockMs, 20u);
    // 3500000000 ns after the stamp are 3500 ms.
    EXPECT_EQ(host::CallRunningMs(call, call.sinceNs + 3500000000ull), 3500u);
    // Times are unsigned: a plain subtraction would wrap round to a huge running time and make a
    // fresh call look stuck.
    EXPECT_EQ(host::CallRunningMs(call, call.sinceNs - 1), 0u);  // a clock behind the stamp
    EXPECT_EQ(host::DescribeCall(call), "EvtKey (key 0xE035)");
    // A stamp that is known but holds no call has been running for no time, however late the
    // clock.
    host::CallSnapshot none;
    none.known = true;
    EXPECT_EQ(host::CallRunningMs(none, call.sinceNs + 3500000000ull), 0u);
}

TEST_F(Watched, AStuckCallIsReportedWithEveryThreadsBacktraceTakenFromOutside) {
    launch(hosttest::kChildSpinStamped);
    host::ChildReportFacts facts = spinning(host::BacktraceWay::Attach);
    ASSERT_FALSE(facts.threads.empty()) << facts.backtraceMissing;
    std::string report = host::FormatChildReport(facts, places_);
    for (const std::string& part :
         {std::string("velkar: velkar_x not responding in EvtKey (key 0xE035) for 10 s\n"),
          "backtrace (thread " + std::to_string(pid_) + ", ", std::string("SpinInTestChild"),
          std::string("velkar_test_launcher+0x"),
          std::string("last events (time ms, code, word, long, answer):\n"
                      "  20 0x0100 0xE035 0x00000000 -  EvtKey, being handled\n"),
          std::string("command line: velkar run velkar_x\n")})
        EXPECT_NE(report.find(part), std::string::npos) << part << "\n---\n" << report;
    // Released again: the child can still be asked (and answers) afterwards.
    host::ChildReportFacts again = stuckFacts();
    // The child has to run code of its own to answer, which a thread left stopped by the attach
    // could not do.
    host::TakeStuckBacktraces(pid_, region_->control(), &again, host::BacktraceWay::AskTheChild);
    EXPECT_FALSE(again.fallbackFrames.empty()) << again.backtraceMissing;
}

TEST_F(Watched, WithoutAnAttachTheEventThreadAnswersForItself) {
    launch(hosttest::kChildSpinStamped);
    host::ChildReportFacts facts = spinning(host::BacktraceWay::AskTheChild);
    // The two ways fill different fields: an attach gives threads, the child's own answer gives
    // fallbackFrames, and the report words its heading accordingly.
    EXPECT_TRUE(facts.threads.empty());
    ASSERT_FALSE(facts.fallbackFrames.empty()) << facts.backtraceMissing;
    std::string report = host::FormatChildReport(facts, places_);
    EXPECT_NE(report.find("backtrace (the event thread's own answer):\n  #0 "), std::string::npos)
        << report;
    EXPECT_NE(report.find("SpinInTestChild"), std::string::npos) << report;
    // The child collects its answer inside its request handler, whose own frame must not show up
    // in the report.
    EXPECT_EQ(report.find("OnBacktraceRequest"), std::string::npos) << report;
}

TEST_F(Watched, AChildThatDoesNotAnswerIsReportedWithoutABacktrace) {
    launch(hosttest::kChildIgnoreAsk);
    // spinning() would not do here: no backtrace ever comes, so it would wait out the time limit
    // on each of its 100 tries.
    host::ChildReportFacts facts = stuckFacts();
    host::TakeStuckBacktraces(pid_, region_->control(), &facts, host::BacktraceWay::AskTheChild);
    EXPECT_TRUE(facts.fallbackFrames.empty());
    std::string report = host::FormatChildReport(facts, places_);
    EXPECT_NE(report.find("backtrace missing: the applet's event thread did not answer within "
                          "500 ms\n"),
              std::string::npos)
        << report;
}

TEST_F(Watched, AFaultIsReportedFromTheChildsOwnRecordAndItsWaitStatus) {
    launch(hosttest::kChildFault);
    // Sent only after launch() has read the child's maps, which can no longer be read once it is
    // dead.
    ASSERT_TRUE(host::SendMessage(channel_, 2, "go", 2));
    int status = 0;
    // Bounded to 1000 rounds. A status still at 0 afterwards reads as a normal exit, which the
    // next check refuses.
    for (int i = 0; i < 1000 && !launcher_->ended(pid_, &status); ++i) launcher_->pump(20);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    // The child has ended and its pid may be given to another process, so TearDown must not signal
    // it.
    pid_ = -1;
    host::ChildReportFacts facts;
    facts.appName = "velkar_x";
    facts.commandLine = "velkar run velkar_x";
    facts.ending = host::ChildEnding::Crashed;
    facts.waitStatus = status;
    // The region is mapped here too, so the record the child wrote while faulting outlives it.
    facts.snapshot = host::TakeSnapshot(region_->control());
    EXPECT_EQ(facts.snapshot.fault.stage, 2);
    std::string report = host::FormatChildReport(facts, places_);
    // Offsets are compared only as far as "0x", since they change with every build of the
    // launcher.
    for (const std::string& part :
         {std::string("velkar: velkar_x crashed: SIGSEGV (bad memory access) at address 0x0\n"
                      "  in velkar_test_launcher+0x"),
          std::string("FaultInTestChild"), std::string("backtrace:\n  #0 velkar_test_launcher+0x"),
          std::string("  20 0x0100 0xE035 0x00000000 -  EvtKey, being handled\n")})
        EXPECT_NE(report.find(part), std::string::npos) << part << "\n---\n" << report;
    EXPECT_EQ(host::ExitStatusFor(facts.ending), 5);
}

// Scope 1 still lets a process trace its descendants; scope 2 asks for CAP_SYS_PTRACE and scope 3
// forbids attaching altogether. The rows keep the newline that the kernel's file ends with.
TEST(BacktraceWay, FollowsYamasPtraceScope) {
    struct Row {
        const char* scope;
        host::BacktraceWay way;
    };
    for (const Row& row : {Row{"", host::BacktraceWay::Attach}, Row{"0\n", host::BacktraceWay::Attach},
                           Row{"1\n", host::BacktraceWay::Attach},
                           Row{"2\n", host::BacktraceWay::AskTheChild},
                           Row{"3\n", host::BacktraceWay::AskTheChild}})
        EXPECT_EQ(host::BacktraceWayFor(row.scope), row.way) << row.scope;
}

struct EndingCase {
    host::ChildEnding ending;
    int status;  // a wait status
    // Includes the closing newline, as the comparison does.
    const char* firstLine;
    int exitStatus;
};

class Ending : public ::testing::TestWithParam<EndingCase> {};

// Every ending gets the same full set of facts, so a row also shows which of them its line leaves
// out: the abort names no call, and only the memory line gives the two sizes.
TEST_P(Ending, HasItsFirstLineAndExitStatus) {
    const EndingCase& c = GetParam();
    host::ChildReportFacts facts;
    facts.appName = "velkar_x";
    facts.commandLine = "velkar run velkar_x";
    facts.ending = c.ending;
    facts.waitStatus = c.status;
    facts.snapshot.call.known = true;
    facts.snapshot.call.kind = host::CallKind::Event;
    facts.snapshot.call.code = 0x0100;
    facts.snapshot.call.word = 0xE035;
    facts.privateBytes = 300u << 20;
    facts.limitBytes = 256u << 20;
    facts.fault = "a hello of protocol 9";
    // Left empty, since no first line expected here names a place in the code.
    host::ChildPlaces places;
    std::string report = host::FormatChildReport(facts, places);
    // The + 1 takes the newline in. Without a newline, npos + 1 is 0 and the empty string matches
    // no row.
    EXPECT_EQ(report.substr(0, report.find('\n') + 1), c.firstLine);
    EXPECT_EQ(host::ExitStatusFor(c.ending), c.exitStatus);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(host::ClosingLine(c.ending).rfind("velkar: exit status " + std::to_string(c.exitStatus) + ": ", 0), 0u);
}

// In a wait status the exit code sits in the second byte, so 3 << 8 is an exit with 3, while a
// bare signal number means death by that signal. The last row says 0 s because the test leaves
// stuckSeconds unset; it is also the one ending here with exit status 6 instead of 5.
INSTANTIATE_TEST_SUITE_P(
    Endings, Ending,
    ::testing::Values(
        EndingCase{host::ChildEnding::Quit, 0, "velkar: velkar_x quit during EvtKey (key 0xE035) (exit status 0)\n", 5},
        EndingCase{host::ChildEnding::Quit, 3 << 8, "velkar: velkar_x quit during EvtKey (key 0xE035) (exit status 3)\n", 5},
        EndingCase{host::ChildEnding::Crashed, SIGABRT, "velkar: velkar_x crashed: SIGABRT (abort)\n", 5},
        EndingCase{host::ChildEnding::Killed, SIGKILL,
                   "velkar: velkar_x was killed (SIGKILL, not sent by velkar): most likely the kernel "
                   "ran out of memory and stopped the applet's process first\n", 5},
        EndingCase{host::ChildEnding::OverMemory, SIGKILL,
                   "velkar: velkar_x used 300 MB of private memory, past its limit of 256 MB (the heap "
                   "budget and Mesa's own need); stopped\n", 5},
        EndingCase{host::ChildEnding::Malformed, SIGKILL,
                   "velkar: velkar_x sent velkar a malformed message (a hello of protocol 9); stopped\n", 5},
        EndingCase{host::ChildEnding::NotResponding, SIGKILL,
                   "velkar: velkar_x not responding in EvtKey (key 0xE035) for 0 s\n", 6}),
    [](const auto& test) { return "case" + std::to_string(test.index); });

}  // namespace
