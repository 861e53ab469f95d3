// snapshot_test.cpp - test side: a snapshot's text reads back to what was written, and a
// malformed one is refused in one line naming the file and the line at fault.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/session/snapshot.h"

namespace {

using host::FileIdentity;
using host::ReadSnapshot;
using host::Snapshot;
using host::WriteSnapshot;

// Writes a sample snapshot to text and reads it back, runs the same text through the script
// parser, and then damages one line at a time to see how reading fails. The sample feeds all three
// checks, and the table of damaged lines finds its targets by the text the sample produces.
// Changing the sample's file sizes, input commands or number of header lines therefore means
// changing the table too.
const std::string kHashA(64, 'a');
const std::string kHashB = std::string(63, '0') + "7";

// Builds a snapshot that must be accepted as it stands. One file has a space in its name and a
// size of 0, so the round trip covers both.
Snapshot Sample() {
    Snapshot s;
    s.version = "0.1.0";
    s.module = FileIdentity{"velkar_02.so", 123456, kHashA};
    s.files = {FileIdentity{"manifest.txt", 21, kHashB},
               FileIdentity{"textures/a b.tga", 0, kHashA}};
    s.frame = 412;
    s.plan.app.name = "velkar_02";
    s.plan.device.depth = 32;
    s.plan.maxFrames = 7;
    s.plan.keys = "tap up";  // the input is below, not in the plan
    s.input = "wait 1200\npress up\nwait 3\nrelease up\nframes 77\n";
    return s;
}

TEST(Snapshot, ReadsBackToWhatWasWritten) {
    Snapshot s = Sample();
    std::string text = WriteSnapshot(s);
    Snapshot back;
    std::string error;
    ASSERT_TRUE(ReadSnapshot(text, "s.txt", &back, &error)) << error << "\n" << text;
    EXPECT_EQ(back.version, s.version);
    EXPECT_EQ(back.module, s.module);
    ASSERT_EQ(back.files.size(), 2u);
    EXPECT_EQ(back.files[1], s.files[1]);
    EXPECT_EQ(back.frame, 412u);
    EXPECT_EQ(back.plan.app.name, "velkar_02");
    EXPECT_EQ(back.plan.device.depth, 32);
    EXPECT_EQ(back.plan.maxFrames, 7u);
    // The sample's plan did carry keys, so a false result here shows that they were left out of
    // the text.
    EXPECT_FALSE(back.plan.hasScript());
    EXPECT_EQ(back.input, s.input);
    // Writing the copy again must give identical text, which also covers written fields that are
    // not compared one by one above.
    EXPECT_EQ(WriteSnapshot(back), text);
}

// The whole text can be parsed, header included, because header lines start with '#', which a
// script treats as a comment. Only the five input lines become commands.
TEST(Snapshot, ItsInputIsAScriptAsItStands) {
    std::string text = WriteSnapshot(Sample());
    host::Script script;
    std::string error;
    ASSERT_TRUE(host::ParseScript(text, '\n', "s.txt", &script, &error)) << error;
    ASSERT_EQ(script.commands.size(), 5u);
    EXPECT_EQ(script.commands.front().op, host::ScriptCommand::Op::Wait);
    EXPECT_EQ(script.commands.back().op, host::ScriptCommand::Op::Frames);
    EXPECT_EQ(script.commands.back().count, 77u);
}

// One line of the sample replaced (or, with an empty replacement, removed): the error's line.
struct Broken {
    const char* name;
    const char* find;     // the start of the line to change
    const char* replace;  // its new text ("" removes it; "\x01" cuts the file there)
    // A 0 here means the line is worked out from where the changed text sits, which suits plan and
    // input lines placed after the fixed part of the header.
    int line;             // the line the error names
    const char* why;
};

const Broken kBroken[] = {
    {"not a snapshot", "# velkar snapshot", "# velkar snapshot 2", 1, "not a velkar snapshot"},
    {"no version", "# version:", "", 2, "expected \"# version: VERSION\""},
    {"the module's size signed", "# module:",
     "# module: +12 "
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
     " m.so",
     3, "the size '+12' is not a decimal number"},
    {"the module's hash short", "# module:", "# module: 12 abc m.so", 3, "not 64 lower-case hex"},
    {"the module's hash in capitals", "# module:",
     "# module: 12 AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA m.so", 3,
     "not 64 lower-case hex"},
    {"a file outside the folder", "# file: 21",
     "# file: 21 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa ../secret", 4,
     "is not a file inside the app folder"},
    {"an absolute file", "# file: 21",
     "# file: 21 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa /etc/passwd", 4,
     "is not a file inside the app folder"},
    {"a file named twice", "# file: 0",
     "# file: 21 0000000000000000000000000000000000000000000000000000000000000007 manifest.txt", 5,
     "manifest.txt is named twice"},
    {"the frame not a number", "# frame:", "# frame: 4x", 6, "the frame '4x' is not"},
    {"the frame missing", "# frame:", "", 6,
     "expected \"# file: SIZE SHA256 NAME\" or \"# frame: N\""},
    {"a plan line not a property", "# plan: app.name", "# plan: app.nome = \"x\"", 7,
     "unknown property 'app.nome'"},
    {"a plan value out of range", "# plan: device.screen.depth", "# plan: device.screen.depth = 24",
     0, "device.screen.depth needs"},
    {"a shot in the input", "press up", "shot x.png", 0, "writes no shots"},
    {"a bad command in the input", "press up", "press sideways", 0, "sideways"},
    {"cut inside its header", "# frame:", "\x01", 6, "ends before its header does"},
    {"cut before its input line", "# input", "\x01", 0, "ends before its \"# input\" line"},
};

TEST(Snapshot, AMalformedOneIsOneErrorNamingTheFileAndLine) {
    const std::string good = WriteSnapshot(Sample());
    for (const Broken& b : kBroken) {
        SCOPED_TRACE(b.name);
        size_t at = 0;
        // The title is the first line and has no newline before it, so the search below could not
        // find it; its offset stays 0.
        if (std::string(b.find) != "# velkar snapshot") {
            at = good.find(std::string("\n") + b.find);
            ASSERT_NE(at, std::string::npos);
            // Steps over the newline that anchored the search, so that the offset is the start of
            // the line itself.
            ++at;
        }
        size_t end = good.find('\n', at);
        // Counts the newlines before the line and adds one, as lines are numbered from 1.
        int line = 1 + static_cast<int>(std::count(good.begin(), good.begin() + at, '\n'));
        // Removing a line also drops its newline, or a blank line would remain and later numbers
        // would not shift. A replacement keeps the newline, and a cut drops the line and
        // everything after it.
        std::string text;
        if (std::string(b.replace) == "\x01")
            text = good.substr(0, at);
        else if (!*b.replace)
            text = good.substr(0, at) + good.substr(end + 1);
        else
            text = good.substr(0, at) + b.replace + good.substr(end);
        // The output starts filled in, not blank, so that the check on frame 412 at the end can
        // tell whether a failed read touched it.
        Snapshot out = Sample();
        std::string error;
        EXPECT_FALSE(ReadSnapshot(text, "snap.txt", &out, &error)) << text;
        int expected = b.line ? b.line : line;
        EXPECT_EQ(error.rfind("velkar: snap.txt line " + std::to_string(expected) + ": ", 0), 0u)
            << error;
        EXPECT_NE(error.find(b.why), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(out.frame, Sample().frame) << "a refused snapshot changes nothing";
    }
}

}  // namespace
