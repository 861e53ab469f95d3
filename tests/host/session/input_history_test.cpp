// input_history_test.cpp - test side: the input a run was given, the scripts that bring a new
// run back to a frame or a time, and the undo rule for input past the point gone back to.
#include <gtest/gtest.h>

#include "host/session/input_history.h"

namespace {

using host::HistoryLine;
using host::InputEntry;
using host::InputHistory;

HistoryLine Line(HistoryLine::Kind kind, uint64_t ms, uint64_t frame, const char* command = "") {
    return HistoryLine{kind, InputEntry{ms, frame, command}};
}
const auto kInput = HistoryLine::Kind::Input;
const auto kReplay = HistoryLine::Kind::Replay;
const auto kReplayed = HistoryLine::Kind::Replayed;

const std::vector<InputEntry> kEntries = {
    {100, 90, "press up"}, {100, 90, "release up"}, {250, 230, "tap select"}};

TEST(InputHistory, TheScriptToAFrameReplaysTheInputGivenBeforeItThenRunsToIt) {
    struct Case {
        uint64_t frame;
        const char* script;
    };
    const Case cases[] = {
        {0, ""},
        {50, "frames 50\n"},
        {90, "frames 90\n"},  // the press came after frame 90: not yet
        {91, "wait 100\npress up\nrelease up\nframes 1\n"},
        {400, "wait 100\npress up\nrelease up\nwait 150\ntap select\nframes 170\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::ScriptToFrame(kEntries, c.frame), c.script) << c.frame;
}

TEST(InputHistory, TheScriptToATimeReplaysTheInputUpToItThenWaits) {
    EXPECT_EQ(host::ScriptToTime(kEntries, 0), "");
    EXPECT_EQ(host::ScriptToTime(kEntries, 99), "wait 99\n");
    EXPECT_EQ(host::ScriptToTime(kEntries, 100), "wait 100\npress up\nrelease up\n");
    EXPECT_EQ(host::ScriptToTime(kEntries, 1000),
              "wait 100\npress up\nrelease up\nwait 150\ntap select\nwait 750\n");
}

TEST(InputHistory, ReportLinesReadBackAndAnythingElseIsRefused) {
    for (const HistoryLine& line :
         {Line(kInput, 5, 4, "press 0xE031"), Line(kReplay, 0, 0, "suspend"),
          Line(kReplayed, 18446744073709551615ull, 7)}) {
        HistoryLine back;
        std::string text = host::FormatHistoryLine(line);
        ASSERT_TRUE(host::ParseHistoryLine(text, &back)) << text;
        EXPECT_EQ(back.kind, line.kind);
        EXPECT_EQ(back.entry.ms, line.entry.ms);
        EXPECT_EQ(back.entry.frame, line.entry.frame);
        EXPECT_EQ(back.entry.command, line.entry.command);
    }
    for (const char* bad :
         {"", "input", "input 1 2", "input 1 2 ", "input x 2 tap up", "input 1 2 tap up; shot x",
          "input 1 2 tap up # c", "replayed 1 2 3", "replayed 1", "output 1 2 tap up",
          "input 18446744073709551616 0 tap up", "input 1 2 tap\tup"}) {
        HistoryLine out;
        EXPECT_FALSE(host::ParseHistoryLine(bad, &out)) << bad;
    }
}

TEST(InputHistory, InputPastThePointGoneBackToIsKeptUntilNewInputIsGivenThere) {
    InputHistory h;
    h.startRun();
    h.take(Line(kReplayed, 0, 0));
    for (const InputEntry& e : kEntries) h.take(HistoryLine{kInput, e});
    h.reached(2000);
    EXPECT_EQ(h.all().size(), 3u);
    EXPECT_EQ(h.furthestMs(), 2000u);

    // Back to 120 ms: the new run replays the first two, the third is kept.
    h.startRun();
    h.take(Line(kReplay, 100, 90, "press up"));
    h.take(Line(kReplay, 100, 90, "release up"));
    h.take(Line(kReplayed, 120, 110));
    EXPECT_EQ(h.current().size(), 2u);
    EXPECT_TRUE(h.hasKept());
    ASSERT_EQ(h.all().size(), 3u);
    EXPECT_EQ(h.all()[2].command, "tap select");
    EXPECT_EQ(h.furthestMs(), 2000u) << "going forward may go as far as before";
    EXPECT_EQ(h.replayedFrame(), 110u);

    // New input there: the kept input is dropped, the new is the history's end.
    h.take(Line(kInput, 130, 120, "tap left"));
    EXPECT_FALSE(h.hasKept());
    ASSERT_EQ(h.all().size(), 3u);
    EXPECT_EQ(h.all()[2].command, "tap left");
    EXPECT_EQ(h.furthestMs(), 130u);
}

TEST(InputHistory, ARunThatEndsBeforeItsReplayIsOverLeavesTheHistoryAsItWas) {
    InputHistory h;
    h.startRun();
    h.take(Line(kReplayed, 0, 0));
    for (const InputEntry& e : kEntries) h.take(HistoryLine{kInput, e});
    // A reload whose module crashes after replaying one entry, then one that does not load.
    h.startRun();
    h.take(Line(kReplay, 100, 90, "press up"));
    h.startRun();
    h.startRun();
    h.take(Line(kReplay, 100, 90, "press up"));
    h.take(Line(kReplay, 100, 90, "release up"));
    h.take(Line(kReplay, 250, 230, "tap select"));
    h.take(Line(kReplayed, 300, 280));
    ASSERT_EQ(h.all().size(), 3u);
    EXPECT_EQ(h.all()[2].command, "tap select");
    EXPECT_FALSE(h.hasKept());
}

}  // namespace
