// command_test.cpp - host side: velkar test, the suite runner: its command line, then the
// definitions read, the runs made (test_runner.h), the summary and the reports; and --merge,
// the reports of several shards made one.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

#include "host/platform/cpu_share.h"
#include "host/platform/stop_request.h"
#include "host/program/commands.h"
#include "host/program/suite/suite_html.h"
#include "host/program/suite/suite_junit.h"
#include "host/program/suite/test_definition.h"
#include "host/program/suite/test_runner.h"
#include "host/program/suite/test_selection.h"

namespace host {

namespace fs = std::filesystem;

namespace {

const char kTestUsage[] =
    "usage: velkar test [PATH...] [options]     run the test definitions in PATH (files, or\n"
    "                                           folders searched for *.test.toml; default .)\n"
    "       velkar test --merge INPUT... [--junit FILE] [--html DIR]\n"
    "                                           one report of several shards' JUnit files\n"
    "                                           and HTML report folders\n";

const char kTestFooter[] =
    "Each run is a headless velkar run of its own (--no-config: no user setting reaches it)\n"
    "on each of the test's devices, writing into OUT/TEST/DEVICE/.\n"
    "outcomes: pass, fail, xfail (failed as expected), xpass (passed, expected to fail: fails\n"
    "  the suite), error (the run could not be made), skip\n"
    "exit status: 0 everything passed, xfailed or was skipped; 1 a run could not be made;\n"
    "  2 a bad definition or command line (nothing runs); 4 a test failed or xpassed (a\n"
    "  picture that differs or has no expectation, a leak under strict, a crash, a timeout);\n"
    "  1 comes before 4\n";

class TestHelpFormatter : public CLI::Formatter {
  public:
    TestHelpFormatter() { column_width(26); }
    std::string make_usage(const CLI::App*, std::string) const override { return kTestUsage; }
    std::string make_description(const CLI::App*) const override { return ""; }
    std::string make_positionals(const CLI::App*) const override { return ""; }
};

struct TestCommandLine {
    std::vector<std::string> paths;
    std::vector<std::string> only;
    int jobs = 0;
    std::string shard, junit, html, outDir = SuiteOptions().outDir;
    bool update = false, missing = false, list = false, merge = false;
};

void Bad(FILE* err, const std::string& what) {
    std::fprintf(err, "velkar: %s (velkar test --help shows the options)\n", what.c_str());
}

// The JUnit file and the HTML report, each when asked for; false when one could not be written.
bool WriteReports(const std::vector<ReportRun>& runs, const std::string& junit,
                  const std::string& html, FILE* out, FILE* err) {
    std::string error;
    bool written = true;
    if (!junit.empty()) {
        std::vector<TestResult> results;
        for (const ReportRun& r : runs) results.push_back(r.result);
        if (WriteSuiteJUnit(junit, results, &error)) {
            std::fprintf(out, "velkar: wrote %s\n", junit.c_str());
        } else {
            std::fprintf(err, "%s\n", error.c_str());
            written = false;
        }
    }
    if (!html.empty()) {
        if (WriteHtmlReport(html, runs, &error)) {
            std::fprintf(out, "velkar: wrote %s\n", (fs::path(html) / "index.html").c_str());
        } else {
            std::fprintf(err, "%s\n", error.c_str());
            written = false;
        }
    }
    return written;
}

// The summary, the reports; answers the exit status.
int Report(const std::vector<TestResult>& results, const std::string& junit,
           const std::string& html, const std::string& after, FILE* out, FILE* err) {
    std::set<std::string> tests;
    for (const TestResult& r : results) tests.insert(r.file + "\n" + r.test);
    std::fprintf(out, "velkar: %s (%zu run%s of %zu test%s%s)\n", OutcomeCounts(results).c_str(),
                 results.size(), results.size() == 1 ? "" : "s", tests.size(),
                 tests.size() == 1 ? "" : "s", after.c_str());
    std::vector<ReportRun> runs;
    for (const TestResult& r : results)
        runs.push_back(html.empty() ? ReportRun{r, {}} : ReportRunOf(r));
    return WriteReports(runs, junit, html, out, err) ? SuiteExitStatus(results) : 1;
}

int Merge(const TestCommandLine& c, FILE* out, FILE* err) {
    if (c.paths.empty()) {
        Bad(err, "--merge needs the shards' JUnit files or HTML report folders");
        return 2;
    }
    if (c.junit.empty() && c.html.empty()) {
        Bad(err, "--merge needs --junit FILE or --html DIR to write");
        return 2;
    }
    std::vector<ReportRun> runs;
    std::map<std::string, std::string> seen;  // run id -> the input it came from
    for (const std::string& input : c.paths) {
        // The report is written anew: it cannot also be what is read.
        std::error_code ec;
        if (!c.html.empty() &&
            fs::weakly_canonical(input, ec) == fs::weakly_canonical(c.html, ec)) {
            Bad(err, "--merge cannot write its report over its input " + input);
            return 2;
        }
        std::string error;
        std::vector<ReportRun> more;
        if (fs::is_directory(input, ec)) {
            if (!ReadHtmlReport(input, &more, &error)) {
                std::fprintf(err, "%s\n", error.c_str());
                return 2;
            }
        } else {
            std::vector<TestResult> results;
            if (!ReadSuiteJUnit(input, &results, &error)) {
                std::fprintf(err, "%s\n", error.c_str());
                return 2;
            }
            for (TestResult& r : results) more.push_back(ReportRun{std::move(r), {}});
        }
        for (ReportRun& run : more) {
            std::string id = run.result.file + "\n" + run.result.id();
            auto [at, added] = seen.emplace(id, input);
            if (!added) {
                std::fprintf(err, "velkar: %s is in both %s and %s (the same shard twice?)\n",
                             run.result.id().c_str(), at->second.c_str(), input.c_str());
                return 2;
            }
            runs.push_back(std::move(run));
        }
    }
    std::stable_sort(runs.begin(), runs.end(), [](const ReportRun& a, const ReportRun& b) {
        const TestResult &x = a.result, &y = b.result;
        return std::tie(x.file, x.test, x.device) < std::tie(y.file, y.test, y.device);
    });
    std::vector<TestResult> results;
    for (const ReportRun& r : runs) results.push_back(r.result);
    std::fprintf(out, "velkar: %s (%zu runs from %zu inputs)\n", OutcomeCounts(results).c_str(),
                 results.size(), c.paths.size());
    return WriteReports(runs, c.junit, c.html, out, err) ? SuiteExitStatus(results) : 1;
}

// Two runs that would write their expectations into one folder, refused before anything runs.
std::string SharedExpectations(const std::vector<TestRun>& runs) {
    std::map<std::string, const TestRun*> writers;
    for (const TestRun& run : runs) {
        if (!run.test->xfail.empty() || !run.test->skip.empty()) continue;  // they write none
        auto [at, added] =
            writers.emplace(fs::path(run.expectDir).lexically_normal().string(), &run);
        if (!added)
            return "velkar: " + at->second->test->name + " (" + at->second->device.label +
                   ") and " + run.test->name + " (" + run.device.label +
                   ") would both write their " + "expectations into " + run.expectDir +
                   "; give one of them its own expect";
    }
    return "";
}

}  // namespace

int TestCommand(const std::vector<std::string>& argv, FILE* out, FILE* err) {
    TestCommandLine c;
    CLI::App app("velkar test", "velkar test");
    app.formatter(std::make_shared<TestHelpFormatter>());
    app.footer(kTestFooter);
    app.set_help_flag("-h,--help", "this text");
    app.add_option("PATH", c.paths, "definition files or folders");
    app.add_option_function<std::string>(
           "-j,--jobs",
           [&c](const std::string& v) {
               if (v.empty() || v.size() > 4 ||
                   v.find_first_not_of("0123456789") != std::string::npos || std::stoi(v) < 1 ||
                   std::stoi(v) > 1024)
                   throw CLI::ValidationError("-j needs a count of runs from 1 to 1024, not '" + v +
                                              "'");
               c.jobs = std::stoi(v);
           },
           "runs at once (default: the cores, " + std::to_string(UsableCores()) + " here)")
        ->type_name("N");
    app.add_option("--shard", c.shard, "run shard K of N: a stable share of the runs")
        ->type_name("K/N");
    app.add_option("--only", c.only,
                   "only the tests whose name (or NAME/DEVICE)\nmatches PATTERN "
                   "(shell wildcards; repeatable)")
        ->type_name("PATTERN");
    app.add_flag("--update", c.update,
                 "write every run's pictures and GL trace as\nits expectations");
    app.add_flag("--missing", c.missing, "write only the expectations that are missing");
    app.add_option("--junit", c.junit, "write the results as JUnit XML")->type_name("FILE");
    app.add_option("--html", c.html, "write an HTML report into DIR (DIR/index.html)")
        ->type_name("DIR");
    app.add_option("--out", c.outDir, "where the runs write (default " + c.outDir + "/)")
        ->type_name("DIR");
    app.add_flag("--list", c.list, "list the runs that would be made, and stop");
    app.add_flag("--merge", c.merge, "merge the reports of several shards");

    std::vector<std::string> args(argv.begin() + std::min<size_t>(2, argv.size()), argv.end());
    std::reverse(args.begin(), args.end());
    try {
        app.parse(args);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help("velkar test").c_str(), out);
        return 0;
    } catch (const CLI::ParseError& e) {
        Bad(err, e.what());
        return 2;
    }
    if (c.update && c.missing) {
        Bad(err, "--update and --missing exclude each other");
        return 2;
    }
    if (c.outDir.empty()) {
        Bad(err, "--out needs a folder");
        return 2;
    }
    if (c.merge) {
        if (c.update || c.missing || c.list || !c.shard.empty() || !c.only.empty() || c.jobs) {
            Bad(err, "--merge takes only the inputs, --junit and --html");
            return 2;
        }
        return Merge(c, out, err);
    }
    Shard shard;
    std::string error;
    if (!c.shard.empty() && !ParseShard(c.shard, &shard, &error)) {
        Bad(err, error);
        return 2;
    }

    std::vector<TestDefinition> tests;
    if (!LoadTestDefinitions(c.paths.empty() ? std::vector<std::string>{"."} : c.paths, &tests,
                             &error)) {
        std::fprintf(err, "%s\n", error.c_str());
        return 2;
    }
    if (tests.empty()) {
        std::string where;
        for (const std::string& p : c.paths.empty() ? std::vector<std::string>{"."} : c.paths)
            where += (where.empty() ? "" : ", ") + p;
        std::fprintf(err,
                     "velkar: no test definitions in %s (files named *%s, or named on the "
                     "command line)\n",
                     where.c_str(), kDefinitionSuffix);
        return 2;
    }
    if (!c.only.empty() && SelectRuns(ExpandRuns(tests), c.only, Shard()).empty()) {
        Bad(err, "--only matches no test");
        return 2;
    }
    std::vector<TestRun> runs = SelectRuns(ExpandRuns(tests), c.only, shard);
    if (c.list) {
        for (const TestRun& run : runs)
            std::fprintf(out, "%s (%s)\n", run.test->name.c_str(), run.device.label.c_str());
        return 0;
    }
    if (runs.empty()) std::fprintf(err, "velkar: note: shard %s has no runs\n", c.shard.c_str());
    if (c.update || c.missing) {
        if (std::string shared = SharedExpectations(runs); !shared.empty()) {
            std::fprintf(err, "%s\n", shared.c_str());
            return 2;
        }
    }

    SuiteOptions options;
    options.outDir = c.outDir;
    options.jobs = c.jobs;
    options.writes = c.update    ? ExpectationWrites::All
                     : c.missing ? ExpectationWrites::Missing
                                 : ExpectationWrites::None;
    auto began = std::chrono::steady_clock::now();
    int stopSignal = 0;
    std::vector<TestResult> results = RunSuite(runs, options, err, &stopSignal);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    char after[64];
    std::snprintf(after, sizeof after, " in %.1f s", seconds);
    std::string note = after;
    if (!c.shard.empty()) note += ", shard " + c.shard;
    int status = Report(results, c.junit, c.html, note, out, err);
    if (stopSignal)
        std::fprintf(err,
                     "velkar: velkar test was stopped by %s; the runs not made are not in "
                     "the results\n",
                     StopSignalName(stopSignal));
    // Stopped by a signal, the program ends by it once the reports are written (main.cpp).
    return status;
}

}  // namespace host
