// gl_trace_diff.cpp - host side: the first call where two GL traces differ.
#include "host/program/suite/gl_trace_diff.h"

namespace host {

namespace {

// The next line of text from at (without its newline); false at the end.
bool NextLine(const std::string& text, size_t* at, std::string* line) {
    if (*at >= text.size()) return false;
    size_t end = text.find('\n', *at);
    // A last line without a newline still counts; *at then lies past the end, and the next call
    // returns false.
    if (end == std::string::npos) end = text.size();
    *line = text.substr(*at, end - *at);
    *at = end + 1;
    return true;
}

bool IsSwap(const std::string& line) { return line.rfind("eglSwapBuffers(", 0) == 0; }

}  // namespace

GlTraceDifference CompareGlTraces(const std::string& actual, const std::string& expected) {
    GlTraceDifference d;
    size_t a = 0, e = 0;
    int frame = 1, call = 0;
    // Both traces advance one line a turn, so the first mismatch ends the walk and nothing is
    // realigned after it.
    for (;;) {
        std::string lineA, lineE;
        bool moreA = NextLine(actual, &a, &lineA), moreE = NextLine(expected, &e, &lineE);
        if (!moreA && !moreE) {
            d.identical = true;
            return d;
        }
        ++call;
        // One trace ending before the other is a difference too; the ended side is reported as "".
        if (moreA != moreE || lineA != lineE) {
            d.frame = frame;
            d.call = call;
            d.actual = moreA ? lineA : "";
            d.expected = moreE ? lineE : "";
            return d;
        }
        // The lines are equal here, so looking at one is enough. The swap is the last call of its
        // frame: if it is call 4 of frame 1, the next line is call 1 of frame 2.
        if (IsSwap(lineA)) {
            ++frame;
            call = 0;
        }
    }
}

std::string GlTraceDifference::message() const {
    if (identical)
        return "the GL calls are those that made the expected pictures (the trace shows vertex "
               "arrays only as pointers: what differs is in data it does not show)";
    std::string where = "frame " + std::to_string(frame) + ", call " + std::to_string(call) + ": ";
    if (actual.empty()) return where + "the run made no more calls; expected " + expected;
    if (expected.empty()) return where + actual + " is past the end of the expected trace";
    return where + actual + " differs; expected " + expected;
}

}  // namespace host
