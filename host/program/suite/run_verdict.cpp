// run_verdict.cpp - host side: judging one finished run of a test.
#include "host/program/suite/run_verdict.h"

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "host/platform/input_file.h"
#include "host/platform/output_file.h"
#include "host/program/expectations.h"
#include "host/program/suite/gl_trace_diff.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// Traces and outputs are read for comparison up to this size.
constexpr uint64_t kMostTraceBytes = 256u << 20;

// A file that cannot be read counts as empty, so judging goes on without it.
std::string ReadText(const std::string& path) {
    std::string error;
    std::optional<std::string> text = ReadInputFile(path, kMostTraceBytes, "a run's file", &error);
    return text ? *text : "";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The first line velkar wrote to say what went wrong.
std::string FirstComplaint(const std::string& errors) {
    // Notes carry the same prefix but are no complaint, so they are passed over.
    for (const std::string& line : Lines(errors))
        if (line.rfind("velkar: ", 0) == 0 && line.rfind("velkar: note: ", 0) != 0) return line;
    // With no line of velkar's own, the last line written is the best account there is; no lines
    // at all give "".
    std::vector<std::string> lines = Lines(errors);
    return lines.empty() ? "" : lines.back();
}

// What velkar run said it left behind: its first line, then the items.
std::string LeftBehind(const std::string& errors) {
    // Joins an indented list to its heading: "velkar: the app left 2 things:", "  a" and "  b"
    // become "velkar: the app left 2 things: a; b". Until the heading is found text is empty and
    // other lines are skipped; after it, the first line without the indent ends the list.
    std::string text;
    for (const std::string& line : Lines(errors)) {
        if (text.empty()) {
            if (line.find(" left ") != std::string::npos && line.rfind("velkar: ", 0) == 0)
                text = line;
            continue;
        }
        if (line.rfind("  ", 0) != 0) break;
        text += (text.back() == ':' ? " " : "; ") + line.substr(2);
    }
    return text.empty() ? FirstComplaint(errors) : text;
}

// The pictures the run wrote into its folder, as it listed them ("velkar: wrote FILE").
std::vector<std::string> WrittenPictures(const RunFolder& folder) {
    std::vector<std::string> pictures;
    for (const std::string& line : Lines(ReadText(folder.output()))) {
        const std::string prefix = "velkar: wrote ";
        if (line.rfind(prefix, 0) != 0) continue;
        std::string path = line.substr(prefix.size());
        fs::path p(path);
        // Paths are compared as written, not resolved, so a picture counts only when it was listed
        // with the folder spelled as in folder.dir.
        if (p.extension() == ".png" && p.parent_path() == fs::path(folder.dir))
            pictures.push_back(path);
    }
    return pictures;
}

// sigabbrev_np gives the name without its SIG, such as SEGV, and null for a number it does not
// know.
std::string SignalName(int number) {
    const char* abbrev = sigabbrev_np(number);
    return abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(number);
}

// Writes the expectations the run's pictures and trace make; false and the reason on failure.
bool WriteExpectations(const TestRun& run, const RunFolder& folder,
                       const std::vector<std::string>& pictures, ExpectationWrites writes,
                       int* written, std::string* error) {
    std::error_code ec;
    for (const std::string& picture : pictures) {
        fs::path expected = fs::path(run.expectDir) / fs::path(picture).filename();
        // symlink_status does not follow links, so even a link to nothing counts as present and is
        // left alone.
        if (writes == ExpectationWrites::Missing && fs::exists(fs::symlink_status(expected, ec)))
            continue;
        PictureCheck check = UpdatePicture(picture, run.expectDir);
        if (!check.passed) {
            *error = check.message;
            return false;
        }
        // Counts pictures only; the trace written below is not part of the number reported.
        ++*written;
    }
    fs::path trace = fs::path(run.expectDir) / kExpectedGlTraceName;
    if (writes == ExpectationWrites::Missing && fs::exists(fs::symlink_status(trace, ec)))
        return true;
    // With no pictures to write, nothing above has touched this folder, so it may not exist yet.
    fs::create_directories(run.expectDir, ec);
    std::optional<std::string> text =
        ReadInputFile(folder.glTrace(), kMostTraceBytes, "the run's GL trace", error);
    return text && WriteOutputFile(trace.string(), "the expected GL trace", *text, error);
}

}  // namespace

// Only Fail and Pass are turned round; an Error stays an Error, because a run that could not be
// judged does not show the expected failure. A Fail keeps its message, while a Pass gets a new one
// that says why it is a surprise.
void ApplyExpectedFailure(const TestDefinition& test, TestResult* result) {
    if (test.xfail.empty()) return;
    result->reason = test.xfail;
    if (result->outcome == Outcome::Fail) {
        result->outcome = Outcome::XFail;
    } else if (result->outcome == Outcome::Pass) {
        result->outcome = Outcome::XPass;
        result->message = "passed, but is expected to fail: " + test.xfail;
    }
}

// Judges in three steps: how the process ended, then its pictures if it ended by itself with
// status 0 or 3, then xfail. Each step may overwrite the outcome and message of the one before, so
// their order matters.
void JudgeRun(const TestRun& run, const RunFolder& folder, const std::string& appName,
              const RunEnd& end, ExpectationWrites writes, TestResult* result) {
    const TestDefinition& test = *run.test;
    std::string errors = ReadText(folder.errors());
    int status = end.end.exitStatus;
    result->outcome = Outcome::Pass;
    // A run that was stopped can also carry a signal or a status, so the timeout and the
    // interruption are asked about first; otherwise the stop itself would be reported as the
    // cause.
    if (end.timedOut) {
        result->outcome = Outcome::Fail;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", test.timeoutSeconds);
        result->message = "the run did not end within " + std::string(seconds) +
                          " s (the test's timeout) and was stopped";
    } else if (end.interrupted) {
        result->outcome = Outcome::Error;
        result->message = "velkar test was interrupted before the run ended";
    } else if (end.end.signal) {
        result->outcome = Outcome::Error;
        result->message = "the run ended by " + SignalName(end.end.signal);
    } else if (status == 1 || status == 2) {
        // The run could not be made: the app, the device or an output.
        result->outcome = Outcome::Error;
        result->message = Unprefixed(FirstComplaint(errors));
        if (result->message.empty()) result->message = "exit status " + std::to_string(status);
    } else if (status == 3) {
        // Something was left behind, but the run got to its end, so its pictures are still
        // compared below.
        result->outcome = Outcome::Fail;
        result->message = Unprefixed(LeftBehind(errors));
    } else if (status != 0) {
        // A crash (5), a watchdog's stop, anything else the applet made of the run.
        result->outcome = Outcome::Fail;
        std::string why = FirstComplaint(errors);
        result->message =
            "exit status " + std::to_string(status) + (why.empty() ? "" : ": " + Unprefixed(why));
    }
    // Other ends, a crash for example, are not compared: pictures cut short would only bury the
    // real cause under picture differences.
    bool ran = !end.timedOut && !end.interrupted && !end.end.signal && (status == 0 || status == 3);
    if (ran) {
        // Only what the run wrote: its last picture too is judged only when it is there.
        std::vector<std::string> listed = WrittenPictures(folder);
        std::string last = folder.dir + "/" + appName + ".png";
        std::vector<std::string> pictures = PicturesToCheck(
            {}, listed, std::find(listed.begin(), listed.end(), last) != listed.end() ? last : "");
        int written = 0;
        std::string why;
        // A test expected to fail writes no expectations: they are what it should come to.
        if (writes != ExpectationWrites::None && test.xfail.empty() &&
            !WriteExpectations(run, folder, pictures, writes, &written, &why)) {
            // Returning here skips ApplyExpectedFailure, which would change nothing: this branch
            // is reached only when xfail is empty.
            result->outcome = Outcome::Error;
            result->message = Unprefixed(why);
            return;
        }
        size_t failed = 0;
        std::string firstFailure;
        for (const std::string& picture : pictures) {
            // Pictures just written as expectations are compared as well, so every run fills
            // result->pictures in the same way.
            PictureCheck check = ComparePicture(picture, run.expectDir, test.tolerance, test.masks);
            std::error_code ec;
            // Only a failed check whose expected file is absent gets this message; other failures
            // keep what ComparePicture said.
            if (!check.passed && !fs::exists(fs::symlink_status(check.expected, ec)))
                check.message = "no expected picture " + check.expected +
                                " (velkar test --missing " + "writes it from " + picture + ")";
            PictureResult p;
            p.name = check.name;
            p.expected = check.expected;
            p.actual = check.actual;
            p.diff = check.diff;
            p.passed = check.passed;
            p.message = check.message;
            result->pictures.push_back(p);
            // failed goes up for each failure, but only the first one's message is kept.
            if (!check.passed && failed++ == 0) firstFailure = Unprefixed(check.message);
        }
        // A run without pictures has shown nothing, so it fails instead of passing with no
        // comparisons made.
        if (pictures.empty()) {
            failed = 1;
            firstFailure = "the run made no picture to compare with " + run.expectDir;
        }
        // Of the runs that get here only one with status 3 is already Fail, so only then is there
        // an earlier message to keep. Three failed pictures give the first one's message and "
        // (and 2 more)".
        if (failed) {
            // A leak's message stays first; the pictures follow it.
            result->message = (result->outcome == Outcome::Fail ? result->message + "; " : "") +
                              firstFailure +
                              (failed > 1 ? " (and " + std::to_string(failed - 1) + " more)" : "");
            result->outcome = Outcome::Fail;
            // The GL traces are compared only when pictures failed, to point at the call where the
            // drawing parted from the expected one.
            std::string expectedTrace = (fs::path(run.expectDir) / kExpectedGlTraceName).string();
            std::error_code ec;
            if (!fs::exists(expectedTrace, ec))
                result->glDifference = "no GL trace in " + run.expectDir +
                                       " to compare the run's calls with (velkar test --update "
                                       "writes one beside the pictures)";
            else
                result->glDifference =
                    CompareGlTraces(ReadText(folder.glTrace()), ReadText(expectedTrace)).message();
        } else if (written) {
            result->message = "wrote " + std::to_string(written) + " expected picture" +
                              (written == 1 ? "" : "s") + " into " + run.expectDir;
        }
    }
    // This comes last so that xfail covers a leak and a picture failure alike.
    ApplyExpectedFailure(test, result);
}

}  // namespace host
