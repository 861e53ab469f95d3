// limits_test.cpp - test side: the platform's limits against a module that pushes each of them.
//
// One case per key of the hostile module, run through the velkar program in a child process
// (its exit status, stderr, the applet's log and its peak resident memory): the heap budget
// counts each block's cost, the timer queue's cap and order, a call through a released object
// or given one (or an object velkar never handed out) ends the run as a crash does, the GL guard
// refuses freed blocks, and a thread of the applet's own gets nothing done.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <set>

#include "host/platform/ledger.h"
#include "host/platform/timers.h"
#include "host_test_util.h"

namespace {

using hosttest::TempDir;

struct Outcome {
    int status = -1;
    std::string out, err, log;
    long maxRssKb = 0;
};

// velkar run velkar_hostile with keys, headless, its outputs in dir/out and its log in
// dir/log.txt.
Outcome RunHostile(const TempDir& dir, const std::string& keys,
                   const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {VELKAR_PROGRAM, "run",       "velkar_hostile", "--headless",
                                     "--out",        dir / "out", "--log",          dir / "log.txt",
                                     "--keys",       keys};
    args.insert(args.end(), options.begin(), options.end());
    std::string outPath = dir / "stdout", errPath = dir / "stderr";
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(121);
    }
    Outcome run;
    int wstatus = 0;
    rusage usage{};
    if (wait4(pid, &wstatus, 0, &usage) != pid) return run;
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    run.out = hosttest::ReadFile(outPath);
    run.err = hosttest::ReadFile(errPath);
    run.log = hosttest::ReadFile(dir / "log.txt");
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

struct LimitCase {
    const char* name;
    char key;                          // the hostile module's key
    std::vector<std::string> options;  // beside the usual ones
    int status;
    std::vector<std::string> logLines;  // in the applet's log, in this order
    std::vector<std::string> errParts;  // on stderr, each exactly once
    const char* faultIn;                // a fault: the hostile module's function that made it
    // What else the case must show, given the run and its folder.
    std::function<void(const Outcome&, const TempDir&)> more;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

// A case's key as the script names it, and its handset code (Key0 is 0xE021; star 0xE02B).
std::string KeyName(char key) { return key == '*' ? "star" : std::string(1, key); }
std::string KeyCode(char key) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", key == '*' ? 0xE02B : 0xE021 + (key - '0'));
    return text;
}

// Six million zero-byte requests under --heap 1M: refused once their cost fills the budget,
// the heap line shows what was charged, and velkar's memory stays near a run that asks nothing.
void HeapFigures(const Outcome& run, const TempDir&) {
    std::smatch given, line;
    ASSERT_TRUE(std::regex_search(run.log, given,
                                  std::regex("hostile heap: ([0-9]+) of 6000000 zero-byte")))
        << run.log;
    ASSERT_TRUE(std::regex_search(
        run.err, line,
        std::regex("velkar: heap peak ([0-9]+) of 1048576 bytes \\(1M\\), ([0-9]+) requests past "
                   "the budget refused\n")))
        << run.err;
    uint64_t blocks = std::stoull(given[1]), peak = std::stoull(line[1]),
             refused = std::stoull(line[2]);
    constexpr uint64_t kBudget = 1 << 20;
    EXPECT_GT(blocks, 0u);
    EXPECT_EQ(refused, 6000000u - blocks);
    EXPECT_LE(peak, kBudget);
    EXPECT_GT(peak, kBudget - host::Ledger::kBlockCost) << "the budget was not filled";
    EXPECT_GE(peak, blocks * host::Ledger::kBlockCost) << "each block is charged its cost";

    TempDir quiet;
    Outcome baseline = RunHostile(quiet, "frames 2; tap pound; wait 50", {"--heap", "1M"});
    ASSERT_EQ(baseline.status, 0) << baseline.err;
    EXPECT_LT(run.maxRssKb - baseline.maxRssKb, 8 * 1024)
        << "resident " << run.maxRssKb << " KB against " << baseline.maxRssKb << " KB";
}

// Each place of the thread's calls is reported once, naming both threads.
void ThreadLines(const Outcome& run, const TempDir&) {
    std::regex line(
        "velkar: ([A-Za-z_]+) called from thread ([0-9]+), not the applet's event thread "
        "([0-9]+): it did nothing \\(from velkar_hostile\\.so\\+0x[0-9a-f]+ in [^\n]*; "
        "reported once per place\\)\n");
    std::multiset<std::string> calls;
    for (auto it = std::sregex_iterator(run.err.begin(), run.err.end(), line);
         it != std::sregex_iterator(); ++it) {
        calls.insert((*it)[1]);
        EXPECT_NE((*it)[2], (*it)[3]) << it->str();
    }
    EXPECT_EQ(calls,
              (std::multiset<std::string>{"Shell_SetTimer", "Helper_Malloc", "Helper_DebugPrint",
                                          "FileMgr_OpenFile", "eglGetError", "glGetError"}))
        << run.err;
    EXPECT_EQ(Count(run.log, "hostile thread says hello"), 0u) << "a print from the thread";
}

std::string Pending(size_t timers) { return std::to_string(timers); }

const LimitCase kCases[] = {
    {"six million zero-byte blocks", '1', {"--heap", "1M"}, 0, {}, {}, nullptr, HeapFigures},
    {"a million timers",
     '2',
     {},
     0,
     // The frame's own tick is pending too.
     {"hostile timers: " + Pending(host::TimerQueue::kMaxPending - 1) + " set, " +
          Pending(1000000 - (host::TimerQueue::kMaxPending - 1)) + " refused with status 2",
      "hostile tick d", "hostile tick b", "hostile tick a", "hostile tick c"},
     {"velkar: the applet has " + Pending(host::TimerQueue::kMaxPending) +
      " timers pending, the most it may have; Shell_SetTimer refuses more with StatusNoMemory "
      "(reported once)\n"},
     nullptr,
     nullptr},
    {"an object released twice",
     '3',
     {},
     5,
     {"hostile released twice"},
     {"faulted: Object_Release through a released file manager (class 0x01001003), called "
      "from velkar_hostile.so+0x"},
     "ReleaseTwice",
     nullptr},
    {"an object called after its last release",
     '4',
     {},
     5,
     {"hostile opened through a released manager: null"},
     {"faulted: FileMgr_OpenFile through a released file manager (class 0x01001003), called "
      "from velkar_hostile.so+0x"},
     "CallAfterRelease",
     nullptr},
    {"a released object given as an argument",
     '5',
     {},
     5,
     {"hostile eglGetDisplay of a released display: none"},
     {"faulted: eglGetDisplay given a display the applet had released (display), called from "
      "velkar_hostile.so+0x"},
     "ReleasedDisplayToEgl",
     nullptr},
    {"an object velkar never handed out given as an argument",
     '6',
     {},
     5,
     {"hostile eglGetDisplay of its own object: none"},
     {", which is no object velkar handed out, called from velkar_hostile.so+0x"},
     "ForeignObjectToEgl",
     nullptr},
    {"a freed block given to glTexImage2D",
     '7',
     {},
     0,
     {"hostile glTexImage2D from a freed block: error 0x0501",
      "hostile glTexImage2D from a freed block: error 0x0501"},
     {"velkar: glTexImage2D was given a pointer into a helper block the applet had freed; "
      "refused with GL_INVALID_VALUE (reported once per call)\n"},
     nullptr,
     nullptr},
    {"a freed block given to glReadPixels",
     '8',
     {},
     0,
     {"hostile glReadPixels from a freed block: error 0x0501",
      "hostile glReadPixels from a freed block: error 0x0501"},
     {"velkar: glReadPixels was given a pointer into a helper block the applet had freed; "
      "refused with GL_INVALID_VALUE (reported once per call)\n"},
     nullptr,
     nullptr},
    {"the services called from a thread of the applet's own",
     '9',
     {},
     0,
     {"hostile thread: Shell_SetTimer 1, Helper_Malloc null, FileMgr_OpenFile null, "
      "eglGetError 0x0000, glGetError 0x0000"},
     {},
     nullptr,
     ThreadLines},
    {"a released GL service called through its table",
     '0',
     {},
     5,
     {"hostile called a released GL service"},
     {"faulted: glClear through a released GL service, called from velkar_hostile.so+0x"},
     "CallReleasedGl",
     nullptr},
    {"the shell released once more than the applet holds it",
     '*',
     {},
     5,
     {"hostile released the shell three times"},
     {"faulted: Object_Release of a shell the applet no longer holds (its last reference is "
      "velkar's own), called from velkar_hostile.so+0x"},
     "OverReleaseShell",
     nullptr},
};

class Limits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limits, TheHostileModuleMeetsEachLimitAsAHandsetWouldHaveIt) {
    const LimitCase& c = GetParam();
    TempDir dir;
    std::string keys = std::string("frames 2; tap ") + KeyName(c.key) + "; wait 50";
    Outcome run = RunHostile(dir, keys, c.options);
    ASSERT_EQ(run.status, c.status) << run.err;
    size_t at = 0;
    for (const std::string& line : c.logLines) {
        size_t found = run.log.find(line + "\n", at);
        ASSERT_NE(found, std::string::npos) << "not in the log (in this order): " << line << "\n"
                                            << run.log;
        at = found + line.size();
    }
    for (const std::string& part : c.errParts)
        EXPECT_EQ(Count(run.err, part), 1u) << part << "\n---\n" << run.err;
    ASSERT_EQ(c.status == 5, c.faultIn != nullptr) << "a fault names its place";
    if (c.faultIn) {
        // The run ends as a crash does: the report from the applet's call on, the key being
        // handled, in OUT/APP-crash.txt too, and every output finished.
        // The place is the applet's own code: the call in faultIn, or (without optimisation)
        // the platform's inline operation wrapper it called, with faultIn the next frame.
        EXPECT_TRUE(std::regex_search(
            run.err, std::regex("velkar: velkar_hostile faulted: [^\n]*, called from "
                                "velkar_hostile\\.so\\+0x[0-9a-f]+ in [^\n]+\n"
                                "backtrace:\n"
                                "  #0 velkar_hostile\\.so\\+0x[0-9a-f]+ in [^\n]+\n"
                                "(  #1 velkar_hostile\\.so\\+0x[0-9a-f]+ in [^\n]+\n)?")));
        std::string first = run.err.substr(0, run.err.find("\n  #2 "));
        EXPECT_NE(first.find(std::string("(anonymous namespace)::") + c.faultIn + "()+0x"),
                  std::string::npos)
            << run.err;
        std::string crash = dir / "out/velkar_hostile-crash.txt";
        for (const std::string& part : {
                 std::string("velkar: velkar_hostile faulted: "),
                 std::string("backtrace:\n  #0 velkar_hostile.so+0x"),
                 std::string(" 0x0101 ") + KeyCode(c.key) +
                     " 0x00000000 -  EvtKeyPress, being handled\n",
                 "command line: " + std::string(VELKAR_PROGRAM) + " run velkar_hostile",
                 "velkar: wrote " + crash + "\n",
             })
            EXPECT_EQ(Count(run.err, part), 1u) << part << "\n---\n" << run.err;
        std::string file = hosttest::ReadFile(crash);
        EXPECT_EQ(file.rfind("velkar: velkar_hostile faulted: ", 0), 0u) << file;
        EXPECT_NE(run.err.find(file), std::string::npos) << file;
        EXPECT_NE(run.out.find("velkar: wrote " + dir / "out/velkar_hostile.png\n"),
                  std::string::npos)
            << run.out;
        const std::string last = "velkar: exit status 5: the applet crashed\n";
        EXPECT_EQ(run.err.substr(run.err.size() - std::min(run.err.size(), last.size())), last);
        EXPECT_EQ(run.err.find("left"), std::string::npos) << "no leak report after a fault";
    } else {
        EXPECT_FALSE(std::filesystem::exists(dir / "out/velkar_hostile-crash.txt"));
    }
    if (c.more) c.more(run, dir);
}

INSTANTIATE_TEST_SUITE_P(Keys, Limits, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LimitCase>& tested) {
                             return "key" + KeyName(tested.param.key);
                         });

}  // namespace
