// leak_report_test.cpp - test side: the end-of-run report of what a module left behind.
//
// The probe leaks a 24-byte block at a line it logs and keeps "probe.dat" open; both must be
// reported, the block with its "file:line" tag, and --strict must make that a nonzero exit. The
// spine leaves nothing, and --strict passes it.
#include <regex>

#include "host/program/cli.h"
#include "host_test_util.h"

namespace {

using hosttest::MemoryFile;
using hosttest::TempDir;

// The probe's own folder copied with a probe.dat beside it.
std::string ProbeWithData(const TempDir& dir) {
    std::string app = dir / "probe";
    std::filesystem::copy(VELKAR_PROBE_APP_DIR, app, std::filesystem::copy_options::recursive);
    hosttest::WriteFile(app + "/probe.dat", "kept open");
    return app;
}

int LeakLine(const std::vector<std::string>& log) {
    std::regex line("probe leaked 24 bytes at line ([0-9]+)");
    for (const auto& l : log) {
        std::smatch m;
        if (std::regex_match(l, m, line)) return std::stoi(m[1]);
    }
    return -1;
}

TEST(LeakReport, TheProbesBlockAndFileAreReportedWithTheirTags) {
    TempDir dir;
    auto s = hosttest::Open(hosttest::LoadApp(ProbeWithData(dir)));
    ASSERT_TRUE(s);
    s->start();
    s->runFrames(3);
    s->stop();
    int line = LeakLine(s->logLines());
    ASSERT_GT(line, 0);
    EXPECT_EQ(hosttest::CountOf(s->logLines(), "probe keeps probe.dat: yes"), 1);
    auto held = s->held();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].kind, host::HeldItem::Kind::Object);
    EXPECT_EQ(held[0].what, "file probe.dat");
    EXPECT_EQ(held[0].refs, 1u);
    EXPECT_EQ(held[1].kind, host::HeldItem::Kind::Block);
    EXPECT_EQ(held[1].what, "probe_applet.cpp:" + std::to_string(line));
    EXPECT_EQ(held[1].size, 24u);
}

TEST(LeakReport, StrictMakesLeftoversAnExitStatus) {
    TempDir dir;
    std::string app = ProbeWithData(dir);
    for (bool strict : {false, true}) {
        MemoryFile out, err;
        std::vector<std::string> args = {"velkar", "run",          app,        "--headless",
                                         "--out",  dir / "out",    "--frames", "4",
                                         "--log",  dir / "log.txt"};
        if (strict) args.push_back("--strict");
        int status = host::RunCommandLine(args, out.get(), err.get());
        EXPECT_EQ(status, strict ? 3 : 0) << err.text();
        std::string report = err.text();
        EXPECT_NE(report.find("velkar: velkar_probe left 2 items behind:"), std::string::npos)
            << report;
        EXPECT_NE(report.find("  file probe.dat (1 reference)"), std::string::npos) << report;
        EXPECT_TRUE(std::regex_search(report, std::regex("  block of 24 bytes from "
                                                         "probe_applet\\.cpp:[0-9]+")))
            << report;
    }
}

TEST(LeakReport, TheSpineLeavesNothingAndPassesStrict) {
    TempDir dir;
    MemoryFile out, err;
    int status =
        host::RunCommandLine({"velkar", "run", VELKAR_SPINE_APP_DIR, "--headless", "--out",
                              dir / "out", "--frames", "4", "--log", dir / "log.txt", "--strict",
                              "--keys", "press 3; frames 2; suspend; wait 10; resume; frames 2"},
                             out.get(), err.get());
    EXPECT_EQ(status, 0) << err.text();
    EXPECT_EQ(err.text().find("left"), std::string::npos) << err.text();
}

}  // namespace
