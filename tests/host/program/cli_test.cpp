// cli_test.cpp - test side: the velkar command line: loading errors, usage errors, list, run.
//
// Every failure to load is one line and a nonzero exit, never a crash: a missing folder, a
// folder without a manifest, a module without AEEMod_Load, one whose AEEMod_Load fails, a
// class the module refuses.
#include "host/program/cli.h"
#include "host/presenters/png_writer.h"
#include "host/program/command_table.h"
#include "host/sandbox/protections.h"
#include "host_test_util.h"

namespace {

using hosttest::MemoryFile;
using hosttest::TempDir;
using hosttest::WriteFile;

using hosttest::Outcome;
using hosttest::RunVelkar;

// A folder whose manifest names module (copied in from modulePath) and class.
std::string MakeApp(const TempDir& dir, const std::string& name, const std::string& modulePath,
                    const std::string& cls) {
    // TempDir's operator/ binds before +, so paths are built all through these tests as text + dir
    // / "name" without parentheses.
    std::string app = dir / name;
    std::filesystem::create_directories(app);
    // An empty modulePath leaves module.so out while the manifest still names it, which is how the
    // "gone" case reaches the missing module error. copy_file throws when its target exists, so a
    // name can be used only once within one TempDir.
    if (!modulePath.empty()) std::filesystem::copy_file(modulePath, app + "/module.so");
    WriteFile(app + "/manifest.txt",
              "# test app\nname = " + name + "\nclass = " + cls + "\nmodule = module.so\n");
    return app;
}

// Counts newline characters: "a\nb" gives 1 and an empty string gives 0. A result of 1 therefore
// also shows that something was printed.
int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The cases follow the order of loading: folder, manifest, module, entry point, AEEMod_Load's
// status, then the class. Each one gets past the steps before it, so it fails at its own step.
TEST(Cli, LoadFailuresAreOneLineAndANonzeroExit) {
    TempDir dir;
    // The spine module loads and has its entry point, so the "refused" case can fail only when its
    // class is asked for.
    std::string spineModule = std::string(VELKAR_SPINE_APP_DIR) + "/velkar_spine.so";
    // "empty" exists without a manifest, while "nowhere" is never created; the two must give
    // different messages.
    std::filesystem::create_directories(dir / "empty");
    struct Case {
        std::string app;
        std::string message;
    };
    // The messages are pieces searched for anywhere in stderr, so the parts that vary, such as a
    // module's path, can be left out. The last entry is a bare name, not a path, and is answered
    // by the lookup of apps by name.
    const Case cases[] = {
        {dir / "nowhere", "velkar: no app folder " + (dir / "nowhere")},
        {dir / "empty", "velkar: " + (dir / "empty") + " has no manifest.txt"},
        {MakeApp(dir, "gone", "", "0x0101FFFF"), "velkar: no module "},
        {MakeApp(dir, "noentry", VELKAR_NO_ENTRY_PATH, "0x0101FFFF"), "has no AEEMod_Load"},
        {MakeApp(dir, "failing", VELKAR_FAILING_LOAD_PATH, "0x0101FFFF"), "failed with status 2"},
        {MakeApp(dir, "refused", spineModule, "0x0101D5E6"), "refused class 0x0101D5E6"},
        {"no_such_app_name", "velkar: no app named no_such_app_name"},
    };
    for (const Case& c : cases) {
        Outcome o = RunVelkar({"run", c.app, "--headless", "--out", dir / "out"});
        // 1 marks a failure to load; a command line that is itself wrong gives 2, as
        // UsageErrorsExitTwo checks.
        EXPECT_EQ(o.status, 1) << c.app;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.app << ": " << o.err;
        EXPECT_EQ(Lines(o.err), 1) << o.err;
        // Nothing on stdout means no "velkar: wrote" line, so a run that failed to load reports no
        // picture.
        EXPECT_EQ(o.out, "");
    }
}

TEST(Cli, BadManifestLinesNameTheLine) {
    TempDir dir;
    std::filesystem::create_directories(dir / "bad");
    WriteFile(dir / "bad/manifest.txt", "name = bad\nclass = twelve\nmodule = m.so\n");
    Outcome o = RunVelkar({"run", dir / "bad", "--headless"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("manifest.txt line 2: class must be"), std::string::npos) << o.err;
}

TEST(Cli, UsageErrorsExitTwo) {
    TempDir dir;
    WriteFile(dir / "bad.script", "wait 5\n\nfly away\n");
    // The run cases that name an app name a good one, so status 2 can only come from the
    // arguments: a missing or out-of-range value, an unknown option, a pair that excludes each
    // other, or a script that cannot be read or parsed. In "tap up; tap nothing" one bad command
    // is enough to refuse the script, though the first is valid.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"dance"},
        {"run"},
        {"run", VELKAR_SPINE_APP_DIR, "--frames"},
        {"run", VELKAR_SPINE_APP_DIR, "--frames", "0"},
        {"run", VELKAR_SPINE_APP_DIR, "--depth", "24"},
        {"run", VELKAR_SPINE_APP_DIR, "--screen", "100"},
        {"run", VELKAR_SPINE_APP_DIR, "--screen", "0x5"},
        {"run", VELKAR_SPINE_APP_DIR, "--seconds", "-1"},
        {"run", VELKAR_SPINE_APP_DIR, "--scale", "99"},
        {"run", VELKAR_SPINE_APP_DIR, "--bogus"},
        {"run", VELKAR_SPINE_APP_DIR, "--headless", "--window"},
        {"run", VELKAR_SPINE_APP_DIR, "--real-time", "--virtual-time"},
        {"run", VELKAR_SPINE_APP_DIR, "--headless", "--script", dir / "bad.script"},
        {"run", VELKAR_SPINE_APP_DIR, "--headless", "--script", dir / "missing.script"},
        {"run", VELKAR_SPINE_APP_DIR, "--headless", "--keys", "tap up; tap nothing"},
        {"list", "extra"},
    };
    for (const auto& args : cases) {
        Outcome o = RunVelkar(args);
        // The first case has no arguments, so args[0] may be read only after the check for empty.
        EXPECT_EQ(o.status, 2) << (args.empty() ? "(none)" : args[0]) << " " << o.err;
        EXPECT_FALSE(o.err.empty());
    }
    // The loop asks only for some message, so the bad script is run once more to check the file
    // name, line and command it reports.
    Outcome o =
        RunVelkar({"run", VELKAR_SPINE_APP_DIR, "--headless", "--script", dir / "bad.script"});
    EXPECT_NE(o.err.find("bad.script line 3: unknown command 'fly'"), std::string::npos) << o.err;
}

// Every command comes from one table: each of its names is dispatched (answering with its own
// messages, never "unknown command"), an unknown one is answered with all of them, and --help's
// usage lists each.
TEST(Cli, EveryCommandIsDispatchedFromTheOneTable) {
    const std::vector<host::CommandRow>& table = host::CommandTable();
    // Stops here if the table is too short; with an empty one the loop below would check nothing
    // and pass.
    ASSERT_GE(table.size(), 5u);
    Outcome unknown = RunVelkar({"dance"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(Lines(unknown.err), 1) << unknown.err;
    Outcome help = RunVelkar({"--help"});
    for (const host::CommandRow& row : table) {
        EXPECT_NE(unknown.err.find(row.name), std::string::npos) << row.name << ": " << unknown.err;
        // The space after the name keeps a short command from being found inside a longer one that
        // starts with the same letters.
        EXPECT_NE(help.out.find(std::string("velkar ") + row.name + " "), std::string::npos)
            << row.name;
        // Each with an argument it refuses: its own answer, not the dispatcher's.
        Outcome own = RunVelkar({row.name, "--no-such-option", "x", "y"});
        EXPECT_EQ(own.err.find("unknown command"), std::string::npos) << row.name << ": " << own.err;
        // Any nonzero status will do, but a command that ignored arguments it does not know and
        // ended with 0 would be caught here.
        EXPECT_NE(own.status, 0) << row.name;
    }
    // These names are written out by hand because the loop above takes its expectations from the
    // table itself and could not notice a command dropped from it.
    for (const char* name : {"list", "config", "new", "run", "trace"})
        EXPECT_NE(host::FindCommand(name), nullptr) << name;
    EXPECT_EQ(host::FindCommand("dance"), nullptr);
}

TEST(Cli, HelpAndList) {
    Outcome help = RunVelkar({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option :
         {"--headless", "--window", "--frames", "--seconds", "--screen", "--depth", "--scale",
          "--script", "--keys", "--out", "--shot-every", "--log", "--event-trace", "--gl-trace",
          "--real-time", "--virtual-time", "--strict"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // Every status a run can end with, the applet's hang (6) too, and the options of its process.
    for (const char* status :
         {"0 done", "1 a failure", "2 a", "3 with --strict", "4 with --expect",
          "5 the applet crashed,", "6 a call into the applet did not return", "128+N"})
        EXPECT_NE(help.out.find(status), std::string::npos) << status;
    for (const char* option : {"--watchdog", "--in-process", "--no-sandbox"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    Outcome list = RunVelkar({"list"});
    EXPECT_EQ(list.status, 0);
    // The test program sits in the build's tests folder, beside the test apps.
    EXPECT_NE(list.out.find("velkar_spine"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("0x0101FFFF"), std::string::npos) << list.out;
}

TEST(Cli, HeadlessRunWritesAndPrintsItsPngs) {
    TempDir dir;
    // The numbers work together: a picture every 4 frames with a cap of 10 gives files at 4 and 8
    // and one at the end, and 40x30 at scale 2 makes each of them 80x60.
    Outcome o = RunVelkar({"run",
                           VELKAR_SPINE_APP_DIR,
                           "--headless",
                           "--out",
                           dir / "out",
                           "--shot-every",
                           "4",
                           "--frames",
                           "10",
                           "--screen",
                           "40x30",
                           "--depth",
                           "32",
                           "--scale",
                           "2",
                           "--log",
                           dir / "log.txt",
                           "--event-trace",
                           dir / "events.txt",
                           "--keys",
                           "frames 20; shot mid.png; shot end.png"});
    EXPECT_EQ(o.status, 0) << o.err;
    // --frames caps the script; the shots and the periodic files are printed.
    for (const std::string& f :
         {dir / "out/velkar_spine-000004.png", dir / "out/velkar_spine-000008.png",
          dir / "out/velkar_spine.png"}) {
        // The newline belongs to the search, so the printed path must end exactly there.
        EXPECT_NE(o.out.find("velkar: wrote " + f + "\n"), std::string::npos) << f << "\n" << o.out;
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        // Must stop the test on failure, since rgb[0] and rgb[1] below would otherwise read an
        // empty vector.
        ASSERT_TRUE(host::ReadPng(f, &w, &h, &rgb)) << f;
        EXPECT_EQ(w, 80);
        EXPECT_EQ(h, 60);
        EXPECT_EQ(rgb[0], 64);
        EXPECT_EQ(rgb[1], 128);
    }
    // Frame 12 is the next multiple of 4 and lies past the cap of 10.
    EXPECT_EQ(o.out.find("000012"), std::string::npos);
    // Stopped at frame 10, so the script never reached its shots.
    EXPECT_EQ(o.out.find("mid.png"), std::string::npos);
    EXPECT_NE(hosttest::ReadFile(dir / "log.txt").find("spine started\n"), std::string::npos);
    std::string events = hosttest::ReadFile(dir / "events.txt");
    // rfind with position 0 can match only at the very start, so this must be the trace's first
    // line; the event checked next may stand anywhere.
    EXPECT_EQ(events.rfind("0 0x0000 0x0000 0x00000000 1\n", 0), 0u) << events;
    EXPECT_NE(events.find("45 0x0001 0x0000 0x00000000 0\n"), std::string::npos) << events;
}

TEST(Cli, ScriptShotsAndFramesNoteWhenNothingIsArmed) {
    TempDir dir;
    Outcome o = RunVelkar({"run", VELKAR_SPINE_APP_DIR, "--headless", "--out", dir / "out",
                           "--log", dir / "log.txt", "--keys",
                           "frames 2; shot mid.png; shot end.png; press clr; frames 3"});
    // A frames command that ends early for want of a timer gives a note, not a failure, so the
    // status stays 0.
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("velkar: wrote " + dir / "out/mid.png"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("velkar: wrote " + dir / "out/end.png"), std::string::npos) << o.out;
    // clr cancels the spine's timer: the last frames command ends at once, with a note.
    EXPECT_NE(o.err.find("velkar: note: --keys line 5: frames 3 ended after 0: no timer is armed"),
              std::string::npos)
        << o.err;
    // A shot that cannot be written (its name is a folder in --out) fails the run.
    std::filesystem::create_directories(dir / "out/taken.png");
    Outcome bad =
        RunVelkar({"run", VELKAR_SPINE_APP_DIR, "--headless", "--out", dir / "out", "--log",
                   dir / "log.txt", "--keys", "frames 1; shot taken.png"});
    // The command line is valid and the failure comes while the script runs, hence 1 and not 2.
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("--keys line 2: cannot write " + dir / "out/taken.png"),
              std::string::npos)
        << bad.err;
}

}  // namespace

namespace {

// --opt value and --opt=value, and options without a command, all reach the same run.
TEST(Cli, ValueFormsAndTheImplicitRunCommand) {
    TempDir dir;
    // The third form starts with an option instead of a command and names the app between options.
    // The last gives --keys three times and --frames twice, and must still be accepted and write
    // one picture.
    const std::vector<std::vector<std::string>> forms = {
        {"run", VELKAR_SPINE_APP_DIR, "--headless", "--frames", "3", "--out", dir / "a"},
        {"run", VELKAR_SPINE_APP_DIR, "--headless", "--frames=3", "--out=" + dir / "a"},
        {"--headless", "--frames=3", VELKAR_SPINE_APP_DIR, "--out", dir / "a"},
        {"run", "--keys", "frames 1", VELKAR_SPINE_APP_DIR, "--keys=frames 2", "--headless",
         "--out", dir / "a", "--keys", "frames 9", "--frames", "9", "--frames", "3"},
    };
    for (const auto& args : forms) {
        Outcome o = RunVelkar(args);
        EXPECT_EQ(o.status, 0) << o.err;
        // Comparing the whole of stdout shows that one picture was written and nothing else
        // printed. args[1] exists in each of the forms.
        EXPECT_EQ(o.out, "velkar: wrote " + dir / "a/velkar_spine.png\n") << args[1];
        std::string log = o.err;
        EXPECT_NE(log.find("spine started"), std::string::npos) << log;
    }
}

}  // namespace

namespace {

// --screen takes named sizes (case ignored) as well as WxH; --landscape turns either.
TEST(Cli, ScreenPresetsAndLandscape) {
    TempDir dir;
    struct Case {
        std::vector<std::string> screen;
        int width, height;
    };
    // --landscape swaps the two sides rather than making the screen wide: 100x50 becomes 50x100.
    // It works before or after --screen, and on its own turns the default 176x220 into 220x176.
    const Case cases[] = {
        {{"--screen", "qvga"}, 240, 320},    {{"--screen=QVGA", "--landscape"}, 320, 240},
        {{"--screen", "square"}, 128, 128},  {{"--screen", "wvga"}, 480, 800},
        {{"--screen", "320x240"}, 320, 240}, {{"--landscape", "--screen", "100x50"}, 50, 100},
        {{"--landscape"}, 220, 176},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {
            "run", VELKAR_SPINE_APP_DIR, "--headless", "--frames", "1", "--out", dir / "o"};
        args.insert(args.end(), c.screen.begin(), c.screen.end());
        Outcome o = RunVelkar(args);
        // All cases write the same file, so a failed run must end the test here; going on would
        // measure the picture left by the case before.
        ASSERT_EQ(o.status, 0) << o.err;
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(host::ReadPng(dir / "o/velkar_spine.png", &w, &h, &rgb));
        EXPECT_EQ(w, c.width) << c.screen[0];
        EXPECT_EQ(h, c.height) << c.screen[0];
    }
    Outcome bad = RunVelkar({"run", VELKAR_SPINE_APP_DIR, "--headless", "--screen", "vga"});
    EXPECT_EQ(bad.status, 2);
    // The quotes matter, because a bare vga would also be found inside qvga, one of the names the
    // message offers.
    EXPECT_NE(bad.err.find("not 'vga'"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("qvga"), std::string::npos) << bad.err;
    Outcome help = RunVelkar({"--help"});
    for (const char* name :
         {"square", "mini", "keypad-smart", "qcif+", "qvga", "wqvga", "hvga", "nhd", "wvga",
          "--landscape"})
        EXPECT_NE(help.out.find(name), std::string::npos) << name;
}

}  // namespace

namespace {

// The velkar program itself, its output and status (for what depends on where it is built).
Outcome RunProgram(const std::string& args, const std::string& environment = "") {
    // The folder lasts for this call only; the return statement reads both output files into
    // strings before it goes out of scope.
    TempDir dir;
    // The line is run by a shell, so callers must quote arguments holding spaces or semicolons
    // themselves. environment is an assignment such as DISPLAY=:9731 and, standing before the
    // program, applies to this command alone.
    std::string command =
        environment + " " + VELKAR_PROGRAM + " " + args + " >" + dir / "out" + " 2>" + dir / "err";
    int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code, and WEXITSTATUS has a meaning only when
    // WIFEXITED holds. Otherwise the result is -1, which no real exit code (0 to 255) can equal.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, hosttest::ReadFile(dir / "out"),
            hosttest::ReadFile(dir / "err")};
}

TEST(Cli, ListShowsTheApplets_AndTheTestModulesOnlyWithAll) {
    Outcome list = RunProgram("list");
    ASSERT_EQ(list.status, 0) << list.err;
    // The space after the name makes this the whole name and not the start of a longer one. It
    // also shows that the list has content, so the two absences checked next mean something.
    EXPECT_NE(list.out.find("velkar_01 "), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("velkar_spine"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("test module"), std::string::npos) << list.out;
    Outcome all = RunProgram("list --all");
    EXPECT_NE(all.out.find("velkar_01 "), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("velkar_spine"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("velkar_probe"), std::string::npos) << all.out;
}

TEST(Cli, AppsAreFoundByNameOrTitleInAnyCase_AndNearMissesSuggested) {
    TempDir dir;
    struct Case {
        std::string typed;
        int status;
        std::string err;  // what stderr starts with
    };
    // The first two differ from the app's name and title only in case and must run. The next two
    // are one character off, a name cut short and a title with a 1 for an i, and get a suggestion;
    // qqqq is near nothing and is pointed to the list command.
    const Case cases[] = {
        {"VELKAR_SPINE", 0, "velkar_spine: spine start"},
        {"spine (TEST module)", 0, "velkar_spine: spine start"},
        {"velkar_spin", 1,
         "velkar: no app named velkar_spin; did you mean velkar_spine (Spine (test module))?\n"},
        {"Sp1ne (test module)", 1,
         "velkar: no app named Sp1ne (test module); did you mean velkar_spine"},
        {"qqqq", 1, "velkar: no app named qqqq; 'velkar list' shows the apps found\n"},
    };
    for (const Case& c : cases) {
        Outcome o = RunVelkar({"run", c.typed, "--headless", "--frames", "1", "--out", dir / "o"});
        EXPECT_EQ(o.status, c.status) << c.typed << ": " << o.err;
        // Only the start of stderr is compared: a run that succeeds goes on to print more of the
        // applet's lines.
        EXPECT_EQ(o.err.rfind(c.err, 0), 0u) << c.typed << ": " << o.err;
    }
    // The program finds the applets by title as well.
    Outcome o = RunProgram("run triangle --headless --frames 1 --log /dev/null --out " + dir / "p");
    EXPECT_EQ(o.status, 0) << o.err;
    // The picture is named after the app, velkar_01, although the run was asked for by its title.
    EXPECT_EQ(o.out, "velkar: wrote " + dir / "p/velkar_01.png\n");
}

TEST(Cli, TheAppletsLinesOnStderrNameTheApp_TheLogFileKeepsThemAsWritten) {
    TempDir dir;
    Outcome shared =
        RunVelkar({"run", VELKAR_SPINE_APP_DIR, "--headless", "--frames", "1", "--out", dir / "o"});
    ASSERT_EQ(shared.status, 0);
    EXPECT_NE(shared.err.find("\nvelkar_spine: spine started\n"), std::string::npos) << shared.err;
    // Goes through stderr line by line, since a single match would not show that every line
    // carries the prefix.
    std::istringstream lines(shared.err);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("velkar_spine: ", 0), 0u) << line;
    Outcome logged = RunVelkar({"run", VELKAR_SPINE_APP_DIR, "--headless", "--frames", "1", "--out",
                                dir / "o", "--log", dir / "log.txt"});
    ASSERT_EQ(logged.status, 0);
    // With --log the applet's lines go to the file instead of stderr, not to both.
    EXPECT_EQ(logged.err, "");
    std::string log = hosttest::ReadFile(dir / "log.txt");
    EXPECT_NE(log.find("\nspine started\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("velkar_spine"), std::string::npos) << log;
}

TEST(Cli, VersionAndWhyNothingRunsWithoutADisplay) {
    Outcome version = RunVelkar({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version, then which protections an applet's process gets on this kernel.
    EXPECT_EQ(version.out, std::string("velkar ") + VELKAR_VERSION + "\napplet confinement: " +
                               host::sandbox::DescribeProtections(
                                   host::sandbox::OfferedProtections()) +
                               "\n");
    EXPECT_NE(version.out.find("seccomp"), std::string::npos) << version.out;
    // No app and no display: one line saying why, not the whole usage.
    Outcome none = RunVelkar({});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(Lines(none.err), 1) << none.err;
    EXPECT_NE(none.err.find("no display"), std::string::npos) << none.err;
    // A display that cannot be reached is named.
    Outcome far = RunProgram("run velkar_01 --window", "DISPLAY=:9731");
    EXPECT_EQ(far.status, 2) << far.err;
    EXPECT_NE(far.err.find("DISPLAY=:9731"), std::string::npos) << far.err;
    EXPECT_EQ(Lines(far.err), 1) << far.err;
}

}  // namespace

namespace {

// Headless, --record writes the script as run, in its plain form, and replays to the same run.
TEST(Cli, RecordHeadlessWritesTheNormalisedScript) {
    TempDir dir;
    // The script mixes upper case, hexadecimal and decimal numbers, a comment and two --keys
    // options. The recording must join both in order and settle on one form: TAP Up becomes tap
    // up, 0x10 becomes 16, and 256 becomes 0x0100.
    Outcome o = RunVelkar({"run", VELKAR_SPINE_APP_DIR, "--headless", "--out", dir / "o",
                           "--event-trace", dir / "first.txt", "--record", dir / "rec.txt",
                           "--keys", "frames 2;TAP Up; wait 0x10;press 7 # held", "--keys",
                           "event 256 0xe031 5; command 11; release 7; suspend; resume"});
    ASSERT_EQ(o.status, 0) << o.err;
    std::string script = hosttest::ReadFile(dir / "rec.txt");
    // Drops the file's first line, which is not compared here. Without any newline, npos + 1 wraps
    // to 0 and the whole file would be compared.
    EXPECT_EQ(script.substr(script.find('\n') + 1),
              "frames 2\ntap up\nwait 16\npress 7\nevent 0x0100 0xE031 0x00000005\ncommand 11\n"
              "release 7\nsuspend\nresume\n");
    Outcome again = RunVelkar({"run", VELKAR_SPINE_APP_DIR, "--headless", "--out", dir / "o",
                               "--event-trace", dir / "again.txt", "--script", dir / "rec.txt"});
    ASSERT_EQ(again.status, 0) << again.err;
    // The traces hold times as well as events, so equal files mean the replay delivered the same
    // events at the same moments.
    EXPECT_EQ(hosttest::ReadFile(dir / "again.txt"), hosttest::ReadFile(dir / "first.txt"));
}

}  // namespace
