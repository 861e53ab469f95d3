// cli.cpp - host side: the velkar command line on CLI11: which command, then its options.
//
// The run's options are declared in options.cpp, the commands live in command_*.cpp; here the
// arguments are parsed and a bad command line becomes one line and exit status 2.
#include "host/program/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>

#include "host/presenters/presenter.h"
#include "host/program/commands.h"
#include "host/program/config_file.h"
#include "host/program/new_project.h"
#include "host/program/options.h"
#include "host/program/window_loader.h"

namespace host {

namespace {

const char kUsage[] =
    "usage: velkar list [--all]          the applets found (--all: the test modules too)\n"
    "       velkar config [options]      the settings in effect, and where each came from\n"
    "       velkar new NAME [DIR]        write a new applet project (DIR defaults to NAME)\n"
    "       velkar run APP [options]     APP: an app name (see list) or an app folder\n"
    "       velkar test [PATH...]        run test definitions (velkar test --help)\n"
    "       velkar trace FILE            a --gl-trace file (- for standard input) in the\n"
    "                                    readable form of --gl-trace-names\n"
    "       velkar [run] [options]       no APP, in a window: the home screen, a list of the\n"
    "                                    apps to run (Esc in an app comes back to it)\n";

const char kFooter[] =
    "script commands: wait MS, frames N, press KEY, release KEY, key KEY, tap KEY, suspend,\n"
    "  resume, command ID, event CODE WORD LONG, shot FILE; # starts a comment\n"
    "keys: 0-9, star, pound, clr, up, down, left, right, select, or a code such as 0xE030\n"
    "window keys: digits, arrows, Enter = select, Backspace = clr, keypad * or Shift+8 = star,\n"
    "  keypad - or Shift+3 = pound, F5 suspend, F6 resume, F9 capture on/off, F12 screenshot,\n"
    "  P pause/resume, period one frame, Tab (held) fast, - and = speed, Esc quits,\n"
    "  F1 the inspector (frames, events, GL calls, textures, objects, log; F2 writes the\n"
    "  textures as PNGs)\n"
    "exit status: 0 done, 1 a failure (loading, writing), 2 a bad command line, script or\n"
    "  settings line, 3 with --strict: the applet left objects or blocks behind, 4 with\n"
    "  --expect: a picture differs or has none, 5 the applet crashed (the report is on\n"
    "  stderr and in OUT/APP-crash.txt)\n"
    "velkar test exits 0 when every test passed, xfailed or was skipped, 1 when a run could\n"
    "  not be made, 2 for a bad definition or command line, 4 when a test failed or xpassed\n"
    "  (1 comes before 4)\n";

// CLI11's help with velkar's usage lines at the top.
class HelpFormatter : public CLI::Formatter {
  public:
    HelpFormatter() { column_width(30); }
    std::string make_usage(const CLI::App*, std::string) const override { return kUsage; }
    std::string make_description(const CLI::App*) const override { return ""; }
    std::string make_positionals(const CLI::App*) const override { return ""; }  // in the usage
    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override {
        std::string text = CLI::Formatter::make_help(app, std::move(name), mode);
        for (size_t at; (at = text.find("\n\n\n")) != std::string::npos;) text.erase(at, 1);
        return text;
    }
};

std::string BadCommandLine(const std::string& what) {
    return "velkar: " + what + " (velkar --help shows the options)";
}

// What is left over after parsing, as one complaint.
std::string Leftover(const std::vector<std::string>& rest) {
    const std::string& first = rest.front();
    if (first.size() > 1 && first[0] == '-')
        return "unknown option '" + first.substr(0, first.find('=')) + "'";
    return "unexpected argument '" + first + "'";
}

// CLI11 says "NAME: what"; velkar's messages name the option themselves.
std::string ParseErrorText(const CLI::ParseError& e) {
    std::string text = e.what();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
        size_t colon = text.find(':');
        if (colon != std::string::npos) return text.substr(0, colon) + " needs a value";
    }
    return text;
}

// velkar alone where no window can be shown: why nothing happens, and what to do instead.
std::string NothingToRun() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string why;
    if (display && *display)
        why = "the display " + std::string(display) + " cannot be reached";
    else if (wayland && *wayland)
        why = "the display " + std::string(wayland) + " cannot be reached";
    else
        why = "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
    return "velkar: no app given, and " + why +
           " for the home screen; run one headless with velkar run APP --headless (velkar list "
           "shows the apps)";
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& argv, FILE* out, FILE* err) {
    std::vector<std::string> args(argv.begin() + (argv.empty() ? 0 : 1), argv.end());

    CLI::App velkar("velkar", "velkar");
    velkar.set_help_flag();
    RunConfig config;
    for (const std::string& arg : argv) {
        bool plain = !arg.empty() && arg.find_first_of(" \t\"'$;&|<>*?") == std::string::npos;
        config.plan.commandLine +=
            (config.plan.commandLine.empty() ? "" : " ") + (plain ? arg : "'" + arg + "'");
    }
    CLI::App* run = velkar.add_subcommand("run", "run an app");
    run->formatter(std::make_shared<HelpFormatter>());
    run->footer(kFooter);
    run->add_option("APP", config.app, "an app name or folder");
    AddRunOptions(*run, config);
    run->set_help_flag("-h,--help", "this text")->group("Other");
    run->allow_extras();
    bool version = false;
    run->add_flag("--version", version, "the program's version")->group("Other");
    CLI::App* list = velkar.add_subcommand("list", "the apps found");
    bool listAll = false;
    list->add_flag("--all", listAll, "the test modules too");
    list->allow_extras();
    CLI::App* settings = velkar.add_subcommand("config", "the settings in effect");
    AddRunOptions(*settings, config);
    auto help = [&](FILE* to) { std::fputs(run->help("velkar").c_str(), to); };

    // The settings file first: the command line overrides it.
    CLI::App* command = !args.empty() && args[0] == "config" ? settings : run;
    std::string configPath = ConfigPathInArgs(args), error;
    bool named = !configPath.empty();
    if (!named) configPath = DefaultConfigPath();
    bool ownCommand = !args.empty() && (args[0] == "new" || args[0] == "trace" || args[0] == "test");
    if (!configPath.empty() && !ownCommand &&
        !ApplyConfigFile(configPath, named, *command, &config, &error)) {
        std::fprintf(err, "%s\n", error.c_str());
        return 2;
    }

    // Nothing at all: the home screen where a window can be shown.
    if (args.empty()) {
        if (WindowAvailable()) return HomeCommand(config, out, err);
        std::fprintf(err, "%s\n", NothingToRun().c_str());
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        help(out);
        return 0;
    }
    // Options without a command are those of run (velkar --scale 2 is velkar run --scale 2).
    if (args[0].rfind("--", 0) == 0) args.insert(args.begin(), "run");
    if (args[0] == "new") return NewProjectCommand(argv, out, err);  // new_project.h
    if (args[0] == "trace") return TraceCommand(argv, out, err);     // command_trace.cpp
    if (args[0] == "test") return TestCommand(argv, out, err);       // command_test.cpp
    if (args[0] != "run" && args[0] != "list" && args[0] != "config") {
        std::fprintf(err, "velkar: unknown command '%s' (list, run, config or --help)\n",
                     args[0].c_str());
        return 2;
    }

    std::reverse(args.begin(), args.end());  // CLI11 takes the arguments last first
    try {
        velkar.parse(args);
    } catch (const CLI::CallForHelp&) {
        help(out);
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(err, "%s\n", BadCommandLine(ParseErrorText(e)).c_str());
        return 2;
    }

    if (list->parsed()) {
        if (!list->remaining().empty()) {
            std::fprintf(err, "velkar: list takes no arguments\n");
            return 2;
        }
        return ListCommand(listAll, out);
    }
    if (version) {
        std::fprintf(out, "velkar %s\n", VELKAR_VERSION);
        return 0;
    }
    NoteCommandLine(*command, &config);
    if (settings->parsed()) {
        std::string what = settings->remaining().empty() ? CheckRunConfig(config)
                                                         : Leftover(settings->remaining());
        if (!what.empty()) {
            std::fprintf(err, "%s\n", BadCommandLine(what).c_str());
            return 2;
        }
        if (std::string bad = CheckKeyNames(config); !bad.empty()) {
            std::fprintf(err, "%s\n", bad.c_str());
            return 2;
        }
        return ConfigCommand(config, configPath, out);
    }
    std::string what =
        run->remaining().empty() ? CheckRunConfig(config) : Leftover(run->remaining());
    if (what.empty() && config.app.empty()) {
        if (!config.headless && (config.window || WindowAvailable()))
            return HomeCommand(config, out, err);
        what = "run needs an app name or folder (without one, a window shows the home screen)";
    }
    if (!what.empty()) {
        std::fprintf(err, "%s\n", BadCommandLine(what).c_str());
        return 2;
    }
    return RunCommand(config, out, err);
}

}  // namespace host
