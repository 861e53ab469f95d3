// crash_report_test.cpp - test side: an applet that faults ends velkar with a report (signal,
// place, function, backtrace, last events, command line) on stderr and in OUT/APP-crash.txt, and
// exit status 5; the crash module faults a different way on each of keys 5 to 9.
#include <signal.h>
#include <sys/wait.h>

#include "host/program/cli.h"
#include "host_test_util.h"

namespace {

using hosttest::TempDir;

using hosttest::Outcome;
using hosttest::RunProgram;

struct CrashCase {
    const char* key;
    const char* code;  // the key's
    const char* signal;
    const char* function;  // where the report must place the fault
};

class CrashReport : public ::testing::TestWithParam<CrashCase> {};

// In the sanitizer build the sanitizers catch a division by zero (UBSan) and a bad memory access
// (ASan) before the signal is raised, and report them in their own way.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizersTakeFaults = true;
#else
constexpr bool kSanitizersTakeFaults = false;
#endif

TEST_P(CrashReport, NamesTheSignalThePlaceTheEventsAndTheCommandLine) {
    const CrashCase& c = GetParam();
    std::string signal = c.signal;
    if (kSanitizersTakeFaults && (signal.rfind("SIGFPE", 0) == 0 || signal.rfind("SIGSEGV", 0) == 0))
        GTEST_SKIP() << "the sanitizers report " << signal.substr(0, 7) << " themselves";
    TempDir dir;
    std::string keys = std::string("frames 2; tap 1; wait 5; tap ") + c.key;
    Outcome o =
        RunProgram("run velkar_crash --headless --out " + dir / "out" + " --keys '" + keys + "'");
    EXPECT_EQ(o.status, 5) << o.err;
    for (const std::string& part : {
             std::string("velkar: velkar_crash crashed: ") + c.signal,
             std::string("\n  in "),
             std::string("backtrace:\n  #0 "),
             std::string(c.function),
             std::string("velkar_crash.so+0x"),
             // velkar's own functions by their linker names (c++filt reads them).
             std::string(" in _ZN4host7Session4Impl7deliver"),
             // The events with their times: start, the key 1 tapped, the fatal press last.
             std::string("last events (time ms, code, word, long, answer):\n"
                         "  0 0x0000 0x0000 0x00000000 1  EvtAppStart\n"
                         "  20 0x0101 0xE022 0x00000000 1  EvtKeyPress\n"
                         "  20 0x0100 0xE022 0x00000000 0  EvtKey\n"),
             std::string(" 0x0101 ") + c.code + " 0x00000000 -  EvtKeyPress, being handled\n",
             // The handset it ran on, then how it was run.
             "device: default (the common feature phone, 176x220x16)\ncommand line: " +
                 std::string(VELKAR_PROGRAM) + " run velkar_crash --headless --out " +
                 dir / "out" + " --keys '" + keys + "'\n",
             "velkar: wrote " + dir / "out/velkar_crash-crash.txt\n",
             std::string("velkar: exit status 5: the applet crashed\n"),
         })
        EXPECT_NE(o.err.find(part), std::string::npos) << part << "\n---\n" << o.err;
    // The file holds the report as printed, from its first line to the command line.
    std::string file = hosttest::ReadFile(dir / "out/velkar_crash-crash.txt");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.rfind("velkar: velkar_crash crashed: ", 0), 0u) << file;
    EXPECT_NE(o.err.find(file), std::string::npos) << file;
    EXPECT_EQ(file.substr(file.rfind('\n', file.size() - 2) + 1, 14), "command line: ");
}

INSTANTIATE_TEST_SUITE_P(Faults, CrashReport,
                         ::testing::Values(CrashCase{"5", "0xE026", "SIGBUS", "ReadPastMappedFile"},
                                           CrashCase{"6", "0xE027", "SIGILL", "FaultOnPurpose"},
                                           CrashCase{"7", "0xE028", "SIGABRT", "FaultOnPurpose"},
                                           CrashCase{"8", "0xE029", "SIGFPE", "FaultOnPurpose"},
                                           CrashCase{"9", "0xE02A",
                                                     "SIGSEGV (bad memory access) at address 0x0\n",
                                                     "FaultOnPurpose"}),
                         [](const auto& test) { return std::string("key") + test.param.key; });

TEST(CrashGuard, ARunWithoutAFaultLeavesNoReportAndTheHandlersAsTheyWere) {
    TempDir dir;
    struct sigaction before {};
    sigaction(SIGSEGV, nullptr, &before);
    hosttest::MemoryFile out, err;
    int status = host::RunCommandLine({"velkar", "run", "velkar_crash", "--headless", "--out",
                                       dir / "out", "--keys", "frames 2; tap 4"},
                                      out.get(), err.get());
    EXPECT_EQ(status, 0) << err.text();
    EXPECT_FALSE(std::filesystem::exists(dir / "out/velkar_crash-crash.txt"));
    struct sigaction after {};
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
