// applet_process_run_test.cpp - test side: whatever the applet does, velkar stays to report it.
//
// The rogue module does one thing no applet should per key; each row runs velkar on it
// through its own applet process and checks what the user sees: the exit status, the report's
// lines, the crash report file, and for the confined calls the applet's own log of their
// answers. Then: every output finished when the applet crashes (the capture with its trailer,
// the recording, JUnit with the failure), and kill -9 of velkar leaves no process behind.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "host_test_util.h"
#include "presenters/animation_decode.h"
#include "tests/host/rogue/rogue_keys.h"

namespace {

using hosttest::TempDir;

using hosttest::Outcome;
using hosttest::RunProgram;

std::string Hex(uint16_t key) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", key);
    return text;
}

struct Row {
    const char* what;
    uint16_t key;
    const char* options;    // added to the run's
    int status;             // velkar's exit status
    const char* expected;   // in its standard error
    bool crashFile;         // OUT/velkar_rogue-crash.txt written
};

class Hostile : public ::testing::TestWithParam<Row> {};

TEST_P(Hostile, IsReportedByVelkarWhichStays) {
    const Row& r = GetParam();
    TempDir dir;
    std::string keys = "frames 2; key " + Hex(r.key) + "; frames 3";
    Outcome o = RunProgram("run velkar_rogue --headless --out " + dir / "out" + " " +
                           r.options + " --keys '" + keys + "'");
    EXPECT_EQ(o.status, r.status) << r.what << "\n" << o.err;
    EXPECT_NE(o.err.find(r.expected), std::string::npos) << r.what << "\n---\n" << o.err;
    bool crashFile = std::filesystem::exists(dir / "out/velkar_rogue-crash.txt");
    EXPECT_EQ(crashFile, r.crashFile) << r.what;
    if (crashFile) {
        std::string file = hosttest::ReadFile(dir / "out/velkar_rogue-crash.txt");
        EXPECT_NE(o.err.find(file), std::string::npos) << "the file is the report as printed";
        EXPECT_NE(file.find("command line: "), std::string::npos) << file;
        EXPECT_NE(o.err.find("velkar: wrote " + dir / "out/velkar_rogue-crash.txt"),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Hostile,
    ::testing::Values(
        // What used to end or hang velkar.
        Row{"spins in a handler", rogue::kSpinInHandler, "--watchdog 1", 6,
            "velkar: velkar_rogue not responding in EvtKey (key 0xE040) for 1 s\n"
            "backtrace (thread ",
            true},
        Row{"spins in a timer callback", rogue::kSpinInTimer, "--watchdog 1", 6,
            "velkar: velkar_rogue not responding in a timer callback for 1 s\n", true},
        Row{"calls exit(0)", rogue::kExit, "", 5,
            "velkar: velkar_rogue quit during EvtKey (key 0xE042) (exit status 0)\n", true},
        Row{"calls _exit(0)", rogue::kQuickExit, "", 5,
            "velkar: velkar_rogue quit during EvtKey (key 0xE043) (exit status 0)\n", true},
        Row{"aborts", rogue::kAbort, "", 5, "velkar: velkar_rogue crashed: SIGABRT (abort)\n",
            true},
        Row{"overruns a stack buffer", rogue::kStackOverrun, "", 5,
            "velkar: velkar_rogue crashed: SIGSEGV (bad memory access)", true},
        Row{"leaves a thread running at unload", rogue::kThreadAtUnload, "--strict", 3,
            "still in velkar_rogue's code at its unload (the module stays loaded)\n", false},
        Row{"allocates without end", rogue::kHugeAllocation, "--watchdog 0", 5,
            " of private memory, past its limit of ", true},
        // What it may not do, each refused with the answer it gets.
        Row{"opens /etc/passwd", rogue::kOpenPasswd, "", 0,
            "rogue open /etc/passwd: refused (Permission denied)\n", false},
        Row{"writes /tmp", rogue::kWriteTmp, "", 0,
            "rogue write /tmp: refused (Permission denied)\n", false},
        Row{"opens a socket", rogue::kSocket, "", 0,
            "rogue socket: refused (Operation not permitted)\n", false},
        Row{"makes a socket pair", rogue::kSocketPair, "", 0,
            "rogue socketpair: refused (Operation not permitted)\n", false},
        Row{"forks", rogue::kFork, "", 0, "rogue fork: refused (Operation not permitted)\n",
            false},
        Row{"execs", rogue::kExec, "", 0, "rogue exec: refused (Operation not permitted)\n",
            false},
        Row{"signals its parent", rogue::kSignalParent, "", 0,
            "rogue signal the parent: refused (Operation not permitted)\n", false},
        Row{"writes into its parent", rogue::kWriteParent, "", 0,
            "rogue write into the parent: refused (Operation not permitted)\n", false},
        Row{"resizes the shared frames", rogue::kResizeFrames, "", 0,
            "rogue resize the shared frames: refused (", false},
        // What it still may.
        Row{"starts and joins a thread", rogue::kThreadsWork, "", 0,
            "rogue thread ran: yes\n", false},
        Row{"signals itself", rogue::kSignalSelf, "", 0,
            "rogue got its own signal\nvelkar_rogue: rogue signal itself: allowed\n", false},
        // Unconfined on request, with a warning.
        Row{"opens /etc/passwd without the sandbox", rogue::kOpenPasswd, "--no-sandbox", 0,
            "velkar: warning: --no-sandbox: the applet runs unconfined", false}),
    [](const auto& test) {
        std::string name = test.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(AppletProcessRun, ACrashFinishesEveryOutputWithWhatHadCome) {
    TempDir dir;
    std::string keys = "frames 6; key " + Hex(rogue::kAbort);
    Outcome o = RunProgram("run velkar_rogue --headless --out " + dir / "out" + " --capture " +
                           dir / "run.gif" + " --record " + dir / "run.script" + " --junit " +
                           dir / "run.xml" + " --keys '" + keys + "'");
    EXPECT_EQ(o.status, 5) << o.err;
    // The capture is whole: the frames that came, and the trailer.
    hosttest::DecodedAnimation gif = hosttest::DecodeGif(dir / "run.gif");
    EXPECT_TRUE(gif.ok);
    EXPECT_FALSE(gif.frames.empty());
    std::string capture = hosttest::ReadFile(dir / "run.gif");
    ASSERT_FALSE(capture.empty());
    EXPECT_EQ(capture.back(), '\x3B');
    // The recording has the script up to the fatal key.
    std::string script = hosttest::ReadFile(dir / "run.script");
    EXPECT_NE(script.find("frames 6"), std::string::npos) << script;
    // JUnit says the run failed and why.
    std::string junit = hosttest::ReadFile(dir / "run.xml");
    EXPECT_NE(junit.find("<failure"), std::string::npos) << junit;
    EXPECT_NE(junit.find("crashed: SIGABRT"), std::string::npos) << junit;
}

TEST(AppletProcessRun, AHandsetAboveMesaIsOneLineAsInProcess) {
    // The device travels to the applet's process in the plan, where Mesa is asked for its
    // limits (under the confinement); the run that cannot be played faithfully is velkar's
    // failure in one line, exactly as in velkar's own process, and no crash.
    TempDir dir;
    std::ofstream(dir / "giant.toml")
        << "name = \"giant\"\ntitle = \"a handset asking too much\"\n\n[gl]\n"
           "extensions = \"GL_OES_fixed_point GL_OES_no_such_thing\"\n";
    const std::string line =
        "velkar: device 'giant': GL_EXTENSIONS names GL_OES_no_such_thing, which Mesa does not "
        "have\n";
    for (const char* way : {"", " --in-process"}) {
        Outcome o = RunProgram("run velkar_02 --headless --frames 3 --device " +
                               dir / "giant.toml" + " --out " + dir / "out" + way);
        EXPECT_EQ(o.status, 1) << way << o.err;
        EXPECT_EQ(o.err, line) << way;
        EXPECT_FALSE(std::filesystem::exists(dir / "out/velkar_02-crash.txt")) << way;
    }
}

// The processes below pid (its children, theirs, ...).
std::vector<pid_t> Descendants(pid_t pid) {
    std::vector<pid_t> all, todo{pid};
    while (!todo.empty()) {
        pid_t p = todo.back();
        todo.pop_back();
        std::ifstream children("/proc/" + std::to_string(p) + "/task/" + std::to_string(p) +
                               "/children");
        for (pid_t c; children >> c;) {
            all.push_back(c);
            todo.push_back(c);
        }
    }
    return all;
}

bool Alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    size_t close = line.rfind(')');
    return close == std::string::npos || line.size() < close + 3 || line[close + 2] != 'Z';
}

TEST(AppletProcessRun, KillingVelkarLeavesNoProcessBehind) {
    TempDir dir;
    pid_t velkar = fork();
    if (velkar == 0) {
        std::string keys = "frames 2; key " + Hex(rogue::kSpinInHandler);
        execl(VELKAR_PROGRAM, VELKAR_PROGRAM, "run", "velkar_rogue", "--headless",
              "--watchdog", "0", "--out", (dir / "out").c_str(), "--keys", keys.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(velkar, 0);
    // The launcher and the applet's process are there once the applet spins.
    std::vector<pid_t> below;
    for (int i = 0; i < 1000 && below.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        below = Descendants(velkar);
    }
    ASSERT_EQ(below.size(), 2u);
    kill(velkar, SIGKILL);
    waitpid(velkar, nullptr, 0);
    for (pid_t p : below) {
        bool gone = false;
        for (int i = 0; i < 1000 && !(gone = !Alive(p)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(gone) << "process " << p << " outlived velkar";
    }
}

}  // namespace

// The applet's launcher is a process of its own, started ahead only where an applet may run:
// the dynamic loader's log (one file a process started) shows which commands start it.
TEST(AppletProcessRun, OnlyACommandThatMayRunAnAppletStartsTheLauncher) {
    struct Case {
        const char* args;
        bool launcher;
    };
    const Case cases[] = {
        {"--version", false},
        {"--help", false},
        {"list", false},
        {"devices", false},
        {"trace /dev/null", false},
        {"run velkar_01 --headless --frames 1 --out OUT", true},
        {"velkar_01 --headless --frames 1 --out OUT", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        TempDir dir;
        std::string args = c.args;
        if (size_t at = args.find("OUT"); at != std::string::npos)
            args.replace(at, 3, dir / "out");
        std::string log = dir / "ld";
        std::string command = "env LD_DEBUG=libs LD_DEBUG_OUTPUT='" + log +
                              "' DISPLAY= WAYLAND_DISPLAY= VELKAR_NO_CONFIG=1 '" VELKAR_PROGRAM
                              "' " + args + " > /dev/null 2>&1";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << command;
        int processes = 0;
        bool launcher = false;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            if (entry.path().filename().string().rfind("ld.", 0) != 0) continue;
            ++processes;
            if (hosttest::ReadFile(entry.path().string()).find("velkar_applet") != std::string::npos)
                launcher = true;
        }
        EXPECT_GE(processes, 1) << command;
        EXPECT_EQ(launcher, c.launcher) << command;
    }
}
