// gl_trace_diff.h - host side: where two GL traces (--gl-trace's text) part: the first call of a
// run that differs from the trace kept with its expected pictures, by frame and call.
//
// A frame's calls end with its eglSwapBuffers: frame 1 is everything up to the first swap.
#pragma once

#include <string>

namespace host {

// The GL trace kept in an expectations folder beside the pictures it made.
constexpr const char* kExpectedGlTraceName = "gl-trace.txt";

struct GlTraceDifference {
    bool identical = false;   // no call differs
    int frame = 0, call = 0;  // where the first difference is (1-based)
    std::string actual;       // the run's call there ("" when its trace ended before)
    std::string expected;     // the kept trace's call there ("" when it ended before)
    // One line: "frame 12, call 37: glTexImage2D(...) differs; expected glTexImage2D(...)",
    // or what it means that the traces are the same.
    std::string message() const;
};

// Compare the traces' texts line by line.
GlTraceDifference CompareGlTraces(const std::string& actual, const std::string& expected);

}  // namespace host
