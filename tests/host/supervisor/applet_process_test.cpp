// applet_process_test.cpp - test side: velkar's side of an applet run on launcher children that
// speak the applet process's protocol and end each way a run can end: the run's own end (its
// pictures, output and facts handled), a crash after it, a quit, a crash, a kill velkar did not
// send, a malformed message, a scribbled ring, a call that does not return, memory past the
// limit, and velkar's own stop; with what the child prints on its own output.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "host/supervisor/applet_process.h"

namespace {

// Starts a child through the launcher for each plan text, pumps it until the run stops, and
// compares the final state, the facts and the report with what that plan should cause. While
// pumping, the child's frames, output and closing notes are handed to a sink that records them,
// and they are checked once the run is over. A fresh launcher, child and sink serve each plan, so
// one ending cannot affect another.
struct Recording : host::AppletProcessSink {
    std::vector<uint64_t> frames;
    std::vector<uint16_t> firstPixels;
    std::string err;
    std::vector<std::string> childLines;
    bool ended = false;
    std::vector<std::string> notes;
    void frame(const host::ScreenView& screen, const host::FrameSlotInfo& info) override {
        frames.push_back(info.frame);
        // One 16-bit pixel per picture is enough: the finishing plans expect it to equal the frame
        // number, so pixels paired with the wrong frame would show.
        firstPixels.push_back(static_cast<const uint16_t*>(screen.pixels)[0]);
    }
    void output(host::OutputStream stream, const std::string& bytes) override {
        // Only the error stream is kept; bytes from any other stream are dropped.
        if (stream == host::OutputStream::Err) err += bytes;
    }
    // Refuses each picture with an error text, so no run here can have a picture kept.
    bool picture(const host::ScreenView&, const host::PictureRecord&, const std::string&,
                 std::string*, std::string* error) override {
        *error = "none here";
        return false;
    }
    void held(const host::HeldItem&) override {}
    void finished(const host::FromChild& m) override {
        ended = true;
        notes = m.notes;
    }
    void childOutput(const std::string& line) override { childLines.push_back(line); }
    bool inspector(const std::string&, std::string*) override { return true; }
    void status(const std::string&) override {}
    void notice(const std::string&) override {}
    void failed(int, const std::string&) override {}
};

// The plan is both the text given to the child and the key for the test's special cases. Rows that
// do not finish as Ended still have to fill in an ending and a first line, but those are not
// compared.
struct Case {
    const char* plan;
    host::AppletState state;
    host::ChildEnding ending;  // when Ended
    const char* firstLine;     // how the report begins, when Ended
};

class Run : public ::testing::TestWithParam<Case> {};

TEST_P(Run, EndsAsTheChildDidAndIsReportedSo) {
    const Case& c = GetParam();
    std::string error;
    auto launcher = host::LauncherClient::Spawn(VELKAR_TEST_LAUNCHER, &error);
    ASSERT_TRUE(launcher) << error;
    host::AppletProcessSettings settings;
    settings.layout.width = 16;
    settings.layout.height = 16;
    // With two slots, the five frames of the finishing plans cannot all be held at once, so slots
    // have to be used again.
    settings.layout.slots = 2;
    settings.planText = c.plan;
    settings.appName = "velkar_x";
    settings.commandLine = "velkar run velkar_x";
    // The limit is under one second, in keeping with the "for 0 s" in the reports of the children
    // that stop responding.
    settings.watchdogMs = 300;
    // Shifting by 20 multiplies by 1,048,576, so the limit is 200 MiB, or 209,715,200 bytes.
    settings.memoryLimit = 200u << 20;
    // A plain pointer is passed, and the launcher stays owned here. It is declared before the
    // process, so it is destroyed after it.
    settings.launcher = launcher.get();
    auto process = host::AppletProcess::Start(settings, &error);
    ASSERT_TRUE(process) << error;
    Recording sink;
    // A child that never ends cannot hang the test: after a minute the loop gives up with the
    // state still Starting or Running, and the state comparison fails.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    host::AppletState state = host::AppletState::Starting;
    bool stopped = false;
    while (std::chrono::steady_clock::now() < until) {
        state = process->pump(100, sink);
        if (state != host::AppletState::Starting && state != host::AppletState::Running) break;
        // The stop waits for Running, so that it hits a started applet, and the flag sends it only
        // once although the loop may see Running many times.
        if (std::string(c.plan) == "stop" && state == host::AppletState::Running && !stopped) {
            process->kill();  // SIGINT in velkar: the child ends at once
            stopped = true;
        }
    }
    // After the run's own end: what became of the child (a crash on its way out counts).
    if (state == host::AppletState::Finished) state = process->settle(5000);
    // The enums are compared as integers so that a failure prints readable values, along with the
    // plan and the report.
    ASSERT_EQ(static_cast<int>(state), static_cast<int>(c.state)) << c.plan << "\n" << process->report();
    if (c.state == host::AppletState::Ended) {
        EXPECT_EQ(static_cast<int>(process->facts().ending), static_cast<int>(c.ending));
        std::string report = process->report();
        // Only the beginning is compared, which lets the memory row stop before the amount used.
        EXPECT_EQ(report.rfind(c.firstLine, 0), 0u) << report;
        EXPECT_NE(report.find("command line: velkar run velkar_x\n"), std::string::npos);
    }
    // Both plans complete their run before the child exits, so a crash on the way out must not
    // lose the frames, output or notes already delivered.
    if (std::string(c.plan) == "finish" || std::string(c.plan) == "crash after finish") {
        EXPECT_TRUE(sink.ended);
        EXPECT_EQ(sink.frames, (std::vector<uint64_t>{1, 2, 3, 4, 5}));
        EXPECT_EQ(sink.firstPixels, (std::vector<uint16_t>{1, 2, 3, 4, 5}));
        EXPECT_EQ(sink.err, "test child: hello\n");
        EXPECT_EQ(sink.notes, std::vector<std::string>{"a note"});
    }
    if (std::string(c.plan) == "garbage") {
        // Has to be fatal, since the next line reads the first element.
        ASSERT_FALSE(sink.childLines.empty());
        EXPECT_EQ(sink.childLines[0], "printed by the child");
    }
}

// Tests are named by index because plan texts contain spaces, which test names do not allow:
// "finish" is case0 and "stop" is case10. Adding a row in the middle renumbers those after it. The
// "stop" row expects Interrupted, while "killed", a signal velkar did not send, expects Ended.
INSTANTIATE_TEST_SUITE_P(
    Endings, Run,
    ::testing::Values(
        Case{"finish", host::AppletState::Finished, host::ChildEnding::Crashed, ""},
        Case{"crash after finish", host::AppletState::Ended, host::ChildEnding::Crashed,
             "velkar: velkar_x crashed: SIGSEGV (bad memory access) at address 0x0\n"},
        Case{"quit", host::AppletState::Ended, host::ChildEnding::Quit,
             "velkar: velkar_x quit during EvtKey (key 0xE042) (exit status 0)\n"},
        Case{"crash", host::AppletState::Ended, host::ChildEnding::Crashed,
             "velkar: velkar_x crashed: SIGSEGV (bad memory access) at address 0x0\n"},
        Case{"killed", host::AppletState::Ended, host::ChildEnding::Killed,
             "velkar: velkar_x was killed (SIGKILL, not sent by velkar): most likely the kernel "
             "ran out of memory and stopped the applet's process first\n"},
        Case{"malformed", host::AppletState::Ended, host::ChildEnding::Malformed,
             "velkar: velkar_x sent velkar a malformed message (a message of unknown kind 999); "
             "stopped\n"},
        Case{"scribble", host::AppletState::Ended, host::ChildEnding::Malformed,
             "velkar: velkar_x sent velkar a malformed message (its frame count ran outside the "
             "ring); stopped\n"},
        Case{"spin", host::AppletState::Ended, host::ChildEnding::NotResponding,
             "velkar: velkar_x not responding in EvtKey (key 0xE042) for 0 s\n"},
        Case{"memory", host::AppletState::Ended, host::ChildEnding::OverMemory,
             "velkar: velkar_x used "},
        Case{"garbage", host::AppletState::Ended, host::ChildEnding::NotResponding,
             "velkar: velkar_x not responding in EvtKey (key 0xE042) for 0 s\n"},
        Case{"stop", host::AppletState::Interrupted, host::ChildEnding::Crashed, ""}),
    [](const auto& test) { return "case" + std::to_string(test.index); });

}  // namespace
