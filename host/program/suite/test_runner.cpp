// test_runner.cpp - host side: velkar test's runs, in parallel, as velkar run subprocesses.
#include "host/program/suite/test_runner.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "host/platform/cpu_share.h"
#include "host/platform/stop_request.h"
#include "host/session/app_folder.h"

namespace host {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A run folder velkar test made holds this file, so that it may be emptied for the next run;
// a folder without it is someone else's and is left alone.
constexpr const char* kRunFolderMark = ".velkar-test-run";
// How long a run that was asked to stop (timeout, interrupt) has before it is killed.
constexpr double kStopGraceSeconds = 5;
// How long the runs have to end by themselves once velkar test is asked to stop (a terminal's
// ^C reaches them too) before they are asked to stop: two signals would end them at once.
constexpr double kStopPassOnSeconds = 2;

Clock::duration Seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

std::string ThisProgram() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? "velkar" : self.string();
}

// The run's folder emptied (when velkar test made it) or made. False and why otherwise.
bool PrepareRunFolder(const std::string& dir, std::string* error) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(dir, ec))) {
        if (!fs::is_directory(fs::symlink_status(dir, ec)) ||
            (!fs::exists(fs::path(dir) / kRunFolderMark, ec) && !fs::is_empty(dir, ec))) {
            *error = "velkar: " + dir +
                     " exists and was not made by velkar test; remove it or choose another --out";
            return false;
        }
        fs::remove_all(dir, ec);
    }
    fs::create_directories(dir, ec);
    std::ofstream mark(fs::path(dir) / kRunFolderMark);
    if (ec || !mark) {
        *error = "velkar: cannot make the run folder " + dir + (ec ? ": " + ec.message() : "");
        return false;
    }
    return true;
}

struct Active {
    size_t index;
    ChildProcess child;
    RunFolder folder;
    std::string appName;
    Clock::time_point started, deadline;
    std::optional<Clock::time_point> killAt;  // asked to stop: killed then
    bool timedOut = false;
};

double SecondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// One line for a run that did not pass, with the GL call that differs under it.
void ReportLine(FILE* err, bool terminal, const TestResult& r) {
    if (terminal) std::fputs("\r\033[K", err);
    std::fprintf(err, "velkar: %s %s: %s\n", OutcomeName(r.outcome), r.id().c_str(),
                 r.message.c_str());
    if (!r.glDifference.empty()) std::fprintf(err, "  %s\n", r.glDifference.c_str());
}

}  // namespace

int RunShare(int cores, int jobs, size_t runs) {
    // The runs at once are at most the runs there are: the cores are shared among those.
    size_t atOnce = std::min(static_cast<size_t>(std::max(jobs, 1)), std::max<size_t>(runs, 1));
    return std::max(1, cores / static_cast<int>(atOnce));
}

std::vector<std::string> RunArguments(const TestRun& run, const std::string& program,
                                      const std::string& appDir, const RunFolder& folder) {
    const TestDefinition& t = *run.test;
    // --no-config: no user setting (a screen, a scale, a profile of their own) reaches a test.
    std::vector<std::string> args = {program,       "run",        appDir,
                                     "--no-config", "--headless", "--virtual-time"};
    if (t.strict) args.push_back("--strict");
    if (!run.device.option.empty()) args.insert(args.end(), {"--device", run.device.option});
    if (!t.screen.empty()) args.insert(args.end(), {"--screen", t.screen});
    if (t.depth) args.insert(args.end(), {"--depth", std::to_string(t.depth)});
    if (!t.script.empty()) args.insert(args.end(), {"--script", t.script});
    if (!t.keys.empty()) args.insert(args.end(), {"--keys", t.keys});
    if (t.frames) args.insert(args.end(), {"--frames", std::to_string(t.frames)});
    args.insert(args.end(), {"--out", folder.dir, "--log", folder.log(), "--event-trace",
                             folder.eventTrace(), "--gl-trace", folder.glTrace()});
    return args;
}

std::string OutcomeCounts(const std::vector<TestResult>& results) {
    size_t counts[6] = {};
    for (const TestResult& r : results) ++counts[static_cast<int>(r.outcome)];
    std::string text =
        std::to_string(counts[0]) + " passed, " + std::to_string(counts[1]) + " failed";
    const char* words[6] = {"", "", "xfailed", "xpassed", "errors", "skipped"};
    for (int i = 2; i < 6; ++i)
        if (counts[i])
            text += ", " + std::to_string(counts[i]) + " " +
                    (i == 4 && counts[i] == 1 ? "error" : words[i]);
    return text;
}

std::string ProgressLine(size_t done, size_t total, size_t passed, size_t failed,
                         double elapsedSeconds) {
    std::string line = std::to_string(done) + " of " + std::to_string(total) +
                       " done: " + std::to_string(passed) + " passed, " + std::to_string(failed) +
                       " failed";
    if (done > 0 && done < total) {
        double left =
            elapsedSeconds / static_cast<double>(done) * static_cast<double>(total - done);
        line += left < 60
                    ? ", about " + std::to_string(static_cast<long>(std::ceil(left))) + " s left"
                    : ", about " + std::to_string(static_cast<long>(std::ceil(left / 60))) +
                          " min left";
    }
    return line;
}

std::vector<TestResult> RunSuite(const std::vector<TestRun>& runs, const SuiteOptions& options,
                                 FILE* err, int* stopSignal) {
    const int jobs = options.jobs > 0 ? options.jobs : UsableCores();
    const int share = RunShare(UsableCores(), jobs, runs.size());
    const std::string program = options.program.empty() ? ThisProgram() : options.program;
    const bool terminal = isatty(fileno(err));
    const std::vector<std::string> searchDirs = AppSearchDirs();
    std::vector<std::optional<TestResult>> results(runs.size());
    std::vector<Active> active;
    size_t next = 0, done = 0, passed = 0, failed = 0;
    const Clock::time_point began = Clock::now();
    std::optional<Clock::time_point> stoppedAt;  // when a stop signal was taken

    auto finish = [&](size_t index, TestResult result) {
        ++done;
        if (result.outcome == Outcome::Pass) ++passed;
        if (FailsSuite(result.outcome)) ++failed;
        if (result.outcome != Outcome::Pass) ReportLine(err, terminal, result);
        results[index] = std::move(result);
    };
    auto start = [&](size_t index) {
        const TestRun& run = runs[index];
        TestResult r;
        r.suite = run.test->suite;
        r.file = run.test->file;
        r.test = run.test->name;
        r.device = run.device.label;
        r.app = run.test->app;
        if (!run.test->skip.empty()) {
            r.outcome = Outcome::Skip;
            r.reason = run.test->skip;
            r.message = "skipped: " + run.test->skip;
            return finish(index, r);
        }
        std::string error;
        std::optional<AppFolder> app = FindApp(run.test->app, searchDirs, &error);
        RunFolder folder{(fs::path(options.outDir) / run.test->name / run.device.label).string()};
        if (app && PrepareRunFolder(folder.dir, &error)) {
            std::vector<std::string> args = RunArguments(run, program, app->dir, folder);
            // The run's paths are as velkar test was given them, from where it runs: the line
            // goes there first, so that it reproduces the run from any shell.
            std::error_code ec;
            r.command = "cd " + ShellQuoted(fs::current_path(ec).string()) + " &&";
            for (const std::string& a : args) r.command += " " + ShellQuoted(a);
            r.outDir = folder.dir;
            r.log = folder.log();
            r.eventTrace = folder.eventTrace();
            r.glTrace = folder.glTrace();
            r.output = folder.output();
            r.errors = folder.errors();
            SpawnRequest request;
            request.argv = args;
            request.set = {{kCpuShareVariable, std::to_string(share)}};
            request.outputFile = folder.output();
            request.errorFile = folder.errors();
            if (std::optional<ChildProcess> child = ChildProcess::Start(request, &error)) {
                Clock::time_point now = Clock::now();
                active.push_back(Active{index, std::move(*child), folder, app->name, now,
                                        now + Seconds(run.test->timeoutSeconds), std::nullopt,
                                        false});
                results[index] = std::move(r);  // filled in when it ends
                return;
            }
        }
        r.outcome = Outcome::Error;
        r.message = Unprefixed(error);
        finish(index, r);
    };

    while (next < runs.size() || !active.empty()) {
        if (!stoppedAt && StopRequested()) stoppedAt = Clock::now();
        while (!stoppedAt && next < runs.size() && active.size() < static_cast<size_t>(jobs))
            start(next++);
        if (stoppedAt) {
            next = runs.size();  // nothing more starts
            if (Clock::now() >= *stoppedAt + Seconds(kStopPassOnSeconds))
                for (Active& a : active)
                    if (!a.killAt) {
                        a.child.signal(SIGTERM);
                        a.killAt = Clock::now() + Seconds(kStopGraceSeconds);
                    }
        }
        std::vector<pollfd> fds;
        for (const Active& a : active) fds.push_back({a.child.pidfd(), POLLIN, 0});
        if (!stoppedAt && StopWakeFd() >= 0) fds.push_back({StopWakeFd(), POLLIN, 0});
        if (!fds.empty()) ::poll(fds.data(), fds.size(), 200);
        for (size_t i = 0; i < active.size();) {
            Active& a = active[i];
            std::optional<ChildEnd> end = a.child.poll();
            Clock::time_point now = Clock::now();
            if (!end) {
                if (!a.killAt && now >= a.deadline) {
                    a.timedOut = true;
                    a.child.signal(SIGTERM);
                    a.killAt = now + Seconds(kStopGraceSeconds);
                } else if (a.killAt && now >= *a.killAt) {
                    a.child.signal(SIGKILL);
                }
                ++i;
                continue;
            }
            TestResult r = std::move(*results[a.index]);
            r.seconds = SecondsSince(a.started);
            RunEnd runEnd;
            runEnd.end = *end;
            runEnd.timedOut = a.timedOut;
            runEnd.interrupted = stoppedAt && end->exitStatus != 0 && !a.timedOut;
            JudgeRun(runs[a.index], a.folder, a.appName, runEnd, options.writes, &r);
            size_t index = a.index;
            active.erase(active.begin() + static_cast<long>(i));
            finish(index, std::move(r));
        }
        if (terminal) {
            std::fprintf(
                err, "\r\033[Kvelkar: %s",
                ProgressLine(done, runs.size(), passed, failed, SecondsSince(began)).c_str());
            std::fflush(err);
        }
    }
    if (terminal) std::fputs("\r\033[K", err);
    *stopSignal = stoppedAt ? StopSignal() : 0;
    std::vector<TestResult> out;
    for (std::optional<TestResult>& r : results)
        if (r) out.push_back(std::move(*r));
    return out;
}

}  // namespace host
