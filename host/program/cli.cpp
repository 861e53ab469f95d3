// cli.cpp - host side: the velkar command line on CLI11: which command, then its options.
//
// The run's options are declared in options.cpp, the commands live in command_*.cpp; here the
// arguments are parsed and a bad command line becomes one line and exit status 2.
#include "host/program/cli.h"
#include "host/sandbox/protections.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>

#include "host/presenters/presenter.h"
#include "host/program/command_table.h"
#include "host/program/commands.h"
#include "host/program/config_file.h"
#include "host/program/device_catalog.h"
#include "host/program/new_project.h"
#include "host/program/options.h"
#include "host/program/window_loader.h"

namespace host {

namespace {

const char kFooter[] =
    "script commands: wait MS, frames N, press KEY, release KEY, key KEY, tap KEY, suspend,\n"
    "  resume, command ID, event CODE WORD LONG, shot FILE; # starts a comment\n"
    "keys: 0-9, star, pound, clr, up, down, left, right, select, soft1, soft2, or a code such\n"
    "  as 0xE030; a key the device's keypad lacks is refused (exit 2)\n"
    "window keys: digits, arrows, Enter = select, Backspace = clr, keypad * or Shift+8 = star,\n"
    "  keypad - or Shift+3 = pound, F3 and F4 = soft1 and soft2, K the on-screen keypad (a\n"
    "  click presses its keys), F5 suspend, F6 resume, F9 capture on/off, F12 screenshot,\n"
    "  P pause/resume, period one frame, Tab (held) fast, - and = speed, Esc quits,\n"
    "  F1 the inspector (frames, events, GL calls, textures, objects, log; F2 writes the\n"
    "  textures as PNGs)\n"
    "exit status: 0 done, 1 a failure (loading, writing, a device above what Mesa gives), 2 a\n"
    "  bad command line, script, settings line or device profile, a key the device lacks, or\n"
    "  one file named twice, 3 with --strict: the applet left objects or\n"
    "  blocks behind, 4 with --expect: a picture differs or has none, 5 the applet crashed,\n"
    "  quit (exit, _exit) or ran past its memory (the report is on stderr and in\n"
    "  OUT/APP-crash.txt), 6 a call into the applet did not return within --watchdog's\n"
    "  limit (the same report, every thread's backtrace), 128+N ended by signal N (SIGINT,\n"
    "  SIGTERM, SIGHUP: the run stops, its outputs are finished, then velkar ends)\n"
    "every file written is complete under its name or absent (a temporary renamed into\n"
    "  place; a link at the name is replaced; - and devices are written in place)\n"
    "velkar test exits 0 when every test passed, xfailed or was skipped, 1 when a run could\n"
    "  not be made, 2 for a bad definition or command line, 4 when a test failed or xpassed\n"
    "  (1 comes before 4)\n";

// CLI11's help with velkar's usage lines at the top.
class HelpFormatter : public CLI::Formatter {
  public:
    HelpFormatter() { column_width(30); }
    std::string make_usage(const CLI::App*, std::string) const override { return CommandUsage(); }
    std::string make_description(const CLI::App*) const override { return ""; }
    std::string make_positionals(const CLI::App*) const override { return ""; }  // in the usage
    // An option of two values names both in its type ("FRAME FILE"): no " x 2" after it.
    std::string make_option_opts(const CLI::Option* opt) const override {
        std::string text = CLI::Formatter::make_option_opts(opt);
        std::string count = " x " + std::to_string(opt->get_expected());
        if (opt->get_expected_min() > 1 && text.size() > count.size() &&
            text.compare(text.size() - count.size(), count.size(), count) == 0)
            text.erase(text.size() - count.size());
        return text;
    }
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

// run and config: the run's options on CLI11, after the settings file (which the command line
// overrides). argv[1] is the command.
int RunOrConfig(const std::vector<std::string>& argv, bool showSettings, FILE* out, FILE* err) {
    std::vector<std::string> args(argv.begin() + std::min<size_t>(argv.size(), 2), argv.end());
    RunConfig config;
    for (const std::string& arg : argv) {
        bool plain = !arg.empty() && arg.find_first_of(" \t\"'$;&|<>*?") == std::string::npos;
        config.plan.commandLine +=
            (config.plan.commandLine.empty() ? "" : " ") + (plain ? arg : "'" + arg + "'");
    }
    CLI::App command(showSettings ? "velkar config" : "velkar run", "velkar");
    command.formatter(std::make_shared<HelpFormatter>());
    command.footer(kFooter);
    if (!showSettings) command.add_option("APP", config.app, "an app name or folder");
    AddRunOptions(command, config);
    command.set_help_flag("-h,--help", "this text")->group("Other");
    command.allow_extras();
    bool version = false;
    if (!showSettings)
        command.add_flag("--version", version, "the program's version")->group("Other");

    // The settings file first: the command line overrides it (config_file.h says which file).
    std::string error;
    SettingsFileChoice settings = ChooseSettingsFile(args, &error);
    if (!error.empty()) {
        std::fprintf(err, "%s\n", BadCommandLine(error).c_str());
        return 2;
    }
    // The user's own device profiles go with the user's settings (device_catalog.h).
    if (!settings.userHidden) config.userDevicesDir = UserDevicesDir();
    if (!settings.path.empty() &&
        !ApplyConfigFile(settings.path, settings.named, command, &config, &error)) {
        std::fprintf(err, "%s\n", error.c_str());
        return 2;
    }

    std::reverse(args.begin(), args.end());  // CLI11 takes the arguments last first
    try {
        command.parse(args);
    } catch (const CLI::CallForHelp&) {
        std::fputs(command.help("velkar").c_str(), out);
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(err, "%s\n", BadCommandLine(ParseErrorText(e)).c_str());
        return 2;
    }
    if (version) {
        std::fprintf(out, "velkar %s\n", VELKAR_VERSION);
        // What an applet's process gets on this kernel, as it would be confined now.
        std::fprintf(out, "applet confinement: %s\n",
                     sandbox::DescribeProtections(sandbox::OfferedProtections()).c_str());
        return 0;
    }
    for (const std::string& notice : config.notices) std::fprintf(err, "%s\n", notice.c_str());
    if (!config.deviceError.empty()) {
        std::fprintf(err, "%s\n", config.deviceError.c_str());
        return 2;
    }
    NoteCommandLine(command, &config);
    // A single setting that changed the device brings the rest of it along (its colour bits
    // follow its depth, its viewport its screen).
    FitDeviceProfile(&config.plan.device);
    std::string what =
        command.remaining().empty() ? CheckRunConfig(config) : Leftover(command.remaining());
    if (showSettings) {
        if (!what.empty()) {
            std::fprintf(err, "%s\n", BadCommandLine(what).c_str());
            return 2;
        }
        if (std::string bad = CheckKeyNames(config); !bad.empty()) {
            std::fprintf(err, "%s\n", bad.c_str());
            return 2;
        }
        return ConfigCommand(config, settings, out);
    }
    if (what.empty() && config.app.empty() && config.restoreFile.empty()) {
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

}  // namespace

int RunCommandLineOf(const std::vector<std::string>& argv, FILE* out, FILE* err) {
    return RunOrConfig(argv, false, out, err);
}

int ConfigCommandLineOf(const std::vector<std::string>& argv, FILE* out, FILE* err) {
    return RunOrConfig(argv, true, out, err);
}

int DevicesCommandLineOf(const std::vector<std::string>& argv, FILE* out, FILE* err) {
    // --no-config (or VELKAR_NO_CONFIG) hides the user's profiles as it hides the settings.
    std::vector<std::string> rest;
    for (size_t i = 0; i < argv.size(); ++i)
        if (i < 2 || argv[i] != "--no-config") rest.push_back(argv[i]);
    std::string error;
    SettingsFileChoice settings = ChooseSettingsFile(
        std::vector<std::string>(argv.begin() + std::min<size_t>(argv.size(), 2), argv.end()),
        &error);
    return DevicesCommand(rest, settings.userHidden ? "" : UserDevicesDir(), out, err);
}

int ListCommandLineOf(const std::vector<std::string>& argv, FILE* out, FILE* err) {
    bool all = false;
    for (size_t i = 2; i < argv.size(); ++i) {
        if (argv[i] == "--all") {
            all = true;
            continue;
        }
        std::fprintf(err, "velkar: list takes no arguments\n");
        return 2;
    }
    return ListCommand(all, out);
}

int RunCommandLine(const std::vector<std::string>& argv, FILE* out, FILE* err) {
    std::vector<std::string> line(argv.begin(), argv.end());
    if (line.empty()) line.push_back("velkar");
    // Nothing at all: the home screen where a window can be shown.
    if (line.size() == 1) {
        if (!WindowAvailable()) {
            std::fprintf(err, "%s\n", NothingToRun().c_str());
            return 2;
        }
        line.push_back("run");
    }
    const std::string& first = line[1];
    if (first == "--help" || first == "-h" || first == "help") line[1] = "run", line.push_back("--help");
    // Options without a command are those of run (velkar --scale 2 is velkar run --scale 2).
    if (line[1].rfind("--", 0) == 0) line.insert(line.begin() + 1, "run");
    const CommandRow* command = FindCommand(line[1]);
    if (!command) {
        std::fprintf(err, "velkar: unknown command '%s' (the commands: %s; velkar --help)\n",
                     line[1].c_str(), CommandNames().c_str());
        return 2;
    }
    return command->run(line, out, err);
}

}  // namespace host
