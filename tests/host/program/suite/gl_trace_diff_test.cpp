// gl_trace_diff_test.cpp - test side: where a run's GL trace parts from the one kept with its
// expectations, by frame (each ending with its eglSwapBuffers) and call.
#include <gtest/gtest.h>

#include "host/program/suite/gl_trace_diff.h"

namespace {

// Two frames of three calls each, the swap counted as its frame's third call. The cases below
// hard-code positions and whole lines from this text, so an edit here means changing their numbers
// and messages too.
const char kTrace[] =
    "eglInitialize(dpy1, null, null) = 1\n"
    "glClear(0x4100)\n"
    "eglSwapBuffers(dpy1, surf1) = 1\n"
    "glClear(0x4100)\n"
    "glTexImage2D(0x0DE1, 0, 0x1907, 2, 2, 0, 0x1907, 0x1401, 12:00000000000000aa)\n"
    "eglSwapBuffers(dpy1, surf1) = 1\n";

struct DiffCase {
    const char* what;
    // A std::string rather than a pointer, since some cases build their trace at run time.
    std::string actual;
    bool identical;
    // Both count from 1; an identical trace leaves them at 0, 0.
    int frame, call;
    const char* message;
};

class GlTraceDiffTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(GlTraceDiffTest, FirstCallThatDiffers) {
    const DiffCase& c = GetParam();
    // The order of the arguments matters: the run's trace comes first and the expected one second,
    // and the messages for a short and an overlong run depend on it.
    host::GlTraceDifference d = host::CompareGlTraces(c.actual, kTrace);
    EXPECT_EQ(d.identical, c.identical) << c.what;
    EXPECT_EQ(d.frame, c.frame) << c.what;
    EXPECT_EQ(d.call, c.call) << c.what;
    EXPECT_EQ(d.message(), c.message) << c.what;
}

std::string Replaced(const std::string& text, const std::string& what, const std::string& with) {
    std::string s = text;
    // Changes the first occurrence only. The text must contain what: otherwise find gives npos and
    // replace throws std::out_of_range.
    s.replace(s.find(what), what.size(), with);
    return s;
}

// Positions follow from the swaps: the short run stops after frame 1's swap, so the first call it
// lacks is frame 2, call 1, while a glFlush after the second swap is frame 3, call 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlTraceDiffTest,
    ::testing::Values(
        DiffCase{"the same", kTrace, true, 0, 0,
                 "the GL calls are those that made the expected pictures (the trace shows vertex "
                 "arrays only as pointers: what differs is in data it does not show)"},
        DiffCase{"the first call", Replaced(kTrace, "dpy1, null", "dpy1, ptr"), false, 1, 1,
                 "frame 1, call 1: eglInitialize(dpy1, ptr, null) = 1 differs; expected "
                 "eglInitialize(dpy1, null, null) = 1"},
        DiffCase{"texels in frame 2", Replaced(kTrace, "00000000000000aa", "00000000000000bb"),
                 false, 2, 2,
                 "frame 2, call 2: glTexImage2D(0x0DE1, 0, 0x1907, 2, 2, 0, 0x1907, 0x1401, "
                 "12:00000000000000bb) differs; expected glTexImage2D(0x0DE1, 0, 0x1907, 2, 2, 0, "
                 "0x1907, 0x1401, 12:00000000000000aa)"},
        DiffCase{"a run cut short",
                 "eglInitialize(dpy1, null, null) = 1\nglClear(0x4100)\n"
                 "eglSwapBuffers(dpy1, surf1) = 1\n",
                 false, 2, 1,
                 "frame 2, call 1: the run made no more calls; expected glClear(0x4100)"},
        DiffCase{"a run that goes on", std::string(kTrace) + "glFlush()\n", false, 3, 1,
                 "frame 3, call 1: glFlush() is past the end of the expected trace"},
        DiffCase{"an empty run", "", false, 1, 1,
                 "frame 1, call 1: the run made no more calls; expected eglInitialize(dpy1, null, "
                 "null) = 1"}));

}  // namespace
