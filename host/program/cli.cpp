// cli.cpp - host side: the velkar command line: list, run, help.
#include "host/program/cli.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "host/graphics/render_threads.h"
#include "host/program/app_folder.h"
#include "host/presenters/png_presenter.h"
#include "host/presenters/progress_presenter.h"
#include "host/program/run_loop.h"
#include "host/program/session.h"
#include "host/program/window_loader.h"

namespace host {

namespace {

const char kUsage[] =
    "usage: velkar list\n"
    "       velkar run APP [options]     APP: an app name (see list) or an app folder\n"
    "       velkar [run] [options]       no APP, in a window: the home screen, a list of the\n"
    "                                    apps to run (Esc in an app comes back to it)\n"
    "\n"
    "options:\n"
    "  --window              show the frames in a window (the default where a display exists)\n"
    "  --headless            write PNG files instead (the default without a display)\n"
    "  --frames N            stop after N frames\n"
    "  --seconds S           stop after S seconds on the run's clock\n"
    "                        (headless without a script or limit: 120 frames)\n"
    "  --screen WxH          screen size in pixels (default 176x220)\n"
    "  --depth 16|32         screen depth: RGB565 or 0x00RRGGBB (default 16)\n"
    "  --scale K             window scale, or PNG pixel size (default 1 for PNGs)\n"
    "  --script FILE         scripted input, one command a line\n"
    "  --keys \"LINE; LINE\"   scripted input on the command line\n"
    "  --out DIR             where PNG files go (default out/)\n"
    "  --shot-every N        also write a PNG every N frames\n"
    "  --log FILE            the applet's debug lines (default stderr)\n"
    "  --event-trace FILE    one line per event delivered: TIME CODE WORD LONG ANSWER\n"
    "  --gl-trace FILE       one line per GL or EGL call of the applet\n"
    "  --real-time           timers on the wall clock (the default in a window)\n"
    "  --virtual-time        timers on a deterministic clock (the default headless)\n"
    "  --strict              exit 3 if the applet leaves objects or blocks behind\n"
    "  --render-threads N|auto  Mesa's rasteriser threads; 0 draws on the calling thread\n"
    "                        (default auto: chosen for the screen size and the machine's\n"
    "                        cores; LP_NUM_THREADS, where set, wins)\n"
    "  --help                this text\n"
    "\n"
    "script commands: wait MS, frames N, press KEY, release KEY, key KEY, tap KEY, suspend,\n"
    "  resume, command ID, event CODE WORD LONG, shot FILE; # starts a comment\n"
    "keys: 0-9, star, pound, clr, up, down, left, right, select, or a code such as 0xE030\n"
    "window keys: digits, arrows, Enter = select, Backspace = clr, keypad * or Shift+8 = star,\n"
    "  keypad - or Shift+3 = pound, F5 suspend, F6 resume, F12 screenshot, Esc quits\n"
    "FILE may be - for standard output (logs and traces).\n";

constexpr uint64_t kDefaultHeadlessFrames = 120;

struct Args {
    std::string app;
    bool window = false, headless = false, realTime = false, virtualTime = false, strict = false;
    uint64_t frames = 0, ms = 0;
    int width = 176, height = 220, depth = 16, scale = 0;
    std::string scriptFile, keys, outDir = "out", logFile, eventTrace, glTrace;
    uint64_t shotEvery = 0;
    int renderThreads = kRenderThreadsAuto;
};

bool ParseCount(const std::string& text, uint64_t* out) {
    if (text.empty() || text[0] == '-') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (errno || *end) return false;
    *out = v;
    return true;
}

// Answers an empty string, or what is wrong with the command line.
std::string ParseRunArgs(const std::vector<std::string>& argv, size_t first, Args* a) {
    for (size_t i = first; i < argv.size(); ++i) {
        std::string opt = argv[i], value;
        bool inlineValue = false;
        if (opt.rfind("--", 0) == 0) {
            size_t eq = opt.find('=');
            if (eq != std::string::npos) {
                value = opt.substr(eq + 1);
                opt = opt.substr(0, eq);
                inlineValue = true;
            }
        } else if (a->app.empty()) {
            a->app = opt;
            continue;
        } else {
            return "unexpected argument '" + opt + "'";
        }
        auto next = [&](std::string* out) -> bool {
            if (inlineValue) {
                *out = value;
                return true;
            }
            if (i + 1 >= argv.size()) return false;
            *out = argv[++i];
            return true;
        };
        std::string v;
        auto needValue = [&]() { return opt + " needs a value"; };
        if (opt == "--window") {
            a->window = true;
        } else if (opt == "--headless") {
            a->headless = true;
        } else if (opt == "--real-time") {
            a->realTime = true;
        } else if (opt == "--virtual-time") {
            a->virtualTime = true;
        } else if (opt == "--strict") {
            a->strict = true;
        } else if (opt == "--frames") {
            if (!next(&v)) return needValue();
            if (!ParseCount(v, &a->frames) || a->frames == 0)
                return "--frames needs a count of 1 or more, not '" + v + "'";
        } else if (opt == "--seconds") {
            if (!next(&v)) return needValue();
            char* end = nullptr;
            double s = std::strtod(v.c_str(), &end);
            if (v.empty() || *end || !(s > 0) || s > 1e9)
                return "--seconds needs a positive number, not '" + v + "'";
            a->ms = static_cast<uint64_t>(std::llround(s * 1000.0));
            if (a->ms == 0) a->ms = 1;
        } else if (opt == "--screen") {
            if (!next(&v)) return needValue();
            size_t x = v.find_first_of("xX");
            uint64_t w = 0, h = 0;
            if (x == std::string::npos || !ParseCount(v.substr(0, x), &w) ||
                !ParseCount(v.substr(x + 1), &h) || w < 1 || h < 1 || w > 4096 || h > 4096)
                return "--screen needs WxH from 1x1 to 4096x4096, not '" + v + "'";
            a->width = static_cast<int>(w);
            a->height = static_cast<int>(h);
        } else if (opt == "--depth") {
            if (!next(&v)) return needValue();
            if (v != "16" && v != "32") return "--depth must be 16 or 32, not '" + v + "'";
            a->depth = std::atoi(v.c_str());
        } else if (opt == "--scale") {
            if (!next(&v)) return needValue();
            uint64_t k = 0;
            if (!ParseCount(v, &k) || k < 1 || k > 16)
                return "--scale must be 1 to 16, not '" + v + "'";
            a->scale = static_cast<int>(k);
        } else if (opt == "--script") {
            if (!next(&a->scriptFile)) return needValue();
        } else if (opt == "--keys") {
            if (!next(&v)) return needValue();
            a->keys += (a->keys.empty() ? "" : ";") + v;
        } else if (opt == "--out") {
            if (!next(&a->outDir) || a->outDir.empty()) return needValue();
        } else if (opt == "--shot-every") {
            if (!next(&v)) return needValue();
            if (!ParseCount(v, &a->shotEvery) || a->shotEvery == 0)
                return "--shot-every needs a count of 1 or more, not '" + v + "'";
        } else if (opt == "--log") {
            if (!next(&a->logFile)) return needValue();
        } else if (opt == "--event-trace") {
            if (!next(&a->eventTrace)) return needValue();
        } else if (opt == "--gl-trace") {
            if (!next(&a->glTrace)) return needValue();
        } else if (opt == "--render-threads") {
            if (!next(&v)) return needValue();
            uint64_t n = 0;
            if (v == "auto")
                a->renderThreads = kRenderThreadsAuto;
            else if (ParseCount(v, &n) && n <= kMostRenderThreads)
                a->renderThreads = static_cast<int>(n);
            else
                return "--render-threads needs auto or a count from 0 to " +
                       std::to_string(kMostRenderThreads) + ", not '" + v + "'";
        } else {
            return "unknown option '" + opt + "'";
        }
    }
    if (a->window && a->headless) return "--window and --headless exclude each other";
    if (a->realTime && a->virtualTime) return "--real-time and --virtual-time exclude each other";
    return "";
}

// Output files of the run; "-" is standard output. Closed when the run is over.
class OutFiles {
  public:
    ~OutFiles() {
        for (FILE* f : opened_) std::fclose(f);
    }
    bool open(const std::string& path, FILE** out, std::string* error) {
        if (path.empty()) return true;
        if (path == "-") {
            *out = stdout;
            return true;
        }
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f) {
            *error = "velkar: cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
        opened_.push_back(f);
        *out = f;
        return true;
    }

  private:
    std::vector<FILE*> opened_;
};

int List(FILE* out) {
    std::vector<std::string> dirs = AppSearchDirs();
    std::vector<AppFolder> apps = ListApps(dirs);
    if (apps.empty()) {
        std::fprintf(out, "no apps found%s\n", dirs.empty() ? " (build the project first)" : "");
        return 0;
    }
    for (const AppFolder& app : apps)
        std::fprintf(out, "%-14s 0x%08X  %-22s %s\n", app.name.c_str(), app.classId,
                     app.title.c_str(), app.dir.c_str());
    return 0;
}

// One run of app; in shownIn (a window already open, e.g. the home screen's) when given.
int RunApp(const Args& a, const AppFolder& appFolder, Presenter* shownIn, FILE* out, FILE* err) {
    auto fail = [&](const std::string& text, int status) {
        std::fprintf(err, "%s\n", text.c_str());
        return status;
    };
    std::string error;
    const AppFolder* app = &appFolder;

    RunOptions run;
    if (!a.scriptFile.empty()) {
        std::ifstream in(a.scriptFile);
        if (!in) return fail("velkar: cannot read the script " + a.scriptFile, 2);
        std::stringstream text;
        text << in.rdbuf();
        if (!ParseScript(text.str(), '\n', a.scriptFile, &run.script, &error))
            return fail(error, 2);
        run.haveScript = true;
    }
    if (!a.keys.empty()) {
        if (!ParseScript(a.keys, ';', "--keys", &run.script, &error)) return fail(error, 2);
        run.haveScript = true;
    }

    // The presenter: a window where one can be shown, else PNG files.
    bool window = shownIn || a.window || (!a.headless && WindowAvailable());
    std::unique_ptr<Presenter> windowPresenter;
    PngPresenter png;
    Presenter* presenter = &png;
    if (shownIn) {
        presenter = shownIn;
    } else if (window) {
        windowPresenter = OpenWindowPresenter(&error);
        if (!windowPresenter) return fail(error, a.window ? 2 : 1);
        presenter = windowPresenter.get();
    }
    run.maxFrames = a.frames;
    run.maxMs = a.ms;
    if (!window && !run.haveScript && !a.frames && !a.ms) run.maxFrames = kDefaultHeadlessFrames;
    run.outDir = a.outDir;
    run.scale = a.scale > 0 ? a.scale : 1;
    std::unique_ptr<ProgressPresenter> progress;
    if (!window && isatty(fileno(err))) {
        progress = std::make_unique<ProgressPresenter>(*presenter, err, run.maxFrames);
        presenter = progress.get();
    }

    PresenterConfig config;
    config.width = a.width;
    config.height = a.height;
    config.depth = a.depth;
    config.scale = a.scale;
    config.appName = app->name;
    config.outDir = a.outDir;
    config.shotEvery = a.shotEvery;
    if (!presenter->open(config, &error)) return fail(error, 1);

    OutFiles files;
    SessionOptions options;
    options.width = a.width;
    options.height = a.height;
    options.depth = a.depth;
    options.time = (window ? !a.virtualTime : a.realTime) ? TimeMode::Real : TimeMode::Virtual;
    options.log = err;
    options.presenter = presenter;
    if (!files.open(a.logFile, &options.log, &error) ||
        !files.open(a.eventTrace, &options.eventTrace, &error) ||
        !files.open(a.glTrace, &options.glTrace, &error))
        return fail(error, 1);

    RequestRenderThreads(a.renderThreads);
    auto session = Session::Open(*app, options, &error);
    if (!session) return fail(error, 1);
    RunResult result = RunSession(*session, *presenter, run);
    session->stop();

    int status = 0;
    for (const std::string& note : result.notes) std::fprintf(err, "%s\n", note.c_str());
    if (!result.ok) {
        std::fprintf(err, "%s\n", result.error.c_str());
        status = 1;
    }
    for (const std::string& file : presenter->writtenFiles())
        std::fprintf(out, "velkar: wrote %s\n", file.c_str());
    for (const std::string& file : result.shots)
        if (file.find("-shot-") == std::string::npos)  // screenshots were printed as taken
            std::fprintf(out, "velkar: wrote %s\n", file.c_str());
    if (!png.error().empty()) {
        std::fprintf(err, "%s\n", png.error().c_str());
        status = 1;
    }
    std::vector<HeldItem> held = session->held();
    if (!held.empty() || session->badFrees()) {
        std::fprintf(err, "velkar: %s left %zu item%s behind:\n", app->name.c_str(), held.size(),
                     held.size() == 1 ? "" : "s");
        for (const HeldItem& item : held) std::fprintf(err, "  %s\n", Describe(item).c_str());
        if (session->badFrees())
            std::fprintf(err, "  %llu free%s of blocks it had not allocated\n",
                         static_cast<unsigned long long>(session->badFrees()),
                         session->badFrees() == 1 ? "" : "s");
        if (a.strict && status == 0) status = 3;
    }
    session.reset();
    return status;
}

int Run(const Args& a, FILE* out, FILE* err) {
    std::string error;
    auto app = FindApp(a.app, AppSearchDirs(), &error);
    if (!app) {
        std::fprintf(err, "%s\n", error.c_str());
        return 1;
    }
    return RunApp(a, *app, nullptr, out, err);
}

// No app named: the home screen in a window, every chosen app run with the same options.
int Home(const Args& a, FILE* out, FILE* err) {
    std::string error;
    std::unique_ptr<Presenter> window = OpenWindowPresenter(&error);
    if (!window) {
        std::fprintf(err, "%s\n", error.c_str());
        return 1;
    }
    PresenterConfig config;
    config.width = a.width;
    config.height = a.height;
    config.depth = a.depth;
    config.scale = a.scale;
    config.outDir = a.outDir;
    std::vector<AppFolder> apps = ListApps(AppSearchDirs());
    std::vector<HomeEntry> entries;
    for (const AppFolder& app : apps) entries.push_back(HomeEntry{app.name, app.title});
    int status = RunHomeScreenInWindow(
        *window, config, entries,
        [&](size_t index, const HomeEntry&, Presenter& shown) {
            return RunApp(a, apps[index], &shown, out, err);
        },
        &error);
    if (!error.empty()) std::fprintf(err, "%s\n", error.c_str());
    return status;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& argv, FILE* out, FILE* err) {
    // Nothing at all: the home screen where a window can be shown. Options without a command
    // are those of run (velkar --scale 2 is velkar run --scale 2).
    if (argv.size() < 2 && WindowAvailable()) return Home(Args(), out, err);
    if (argv.size() >= 2 && argv[1].rfind("--", 0) == 0 && argv[1] != "--help") {
        std::vector<std::string> runArgs(argv);
        runArgs.insert(runArgs.begin() + 1, "run");
        return RunCommandLine(runArgs, out, err);
    }
    if (argv.size() < 2 || argv[1] == "--help" || argv[1] == "-h" || argv[1] == "help") {
        std::fputs(kUsage, argv.size() < 2 ? err : out);
        return argv.size() < 2 ? 2 : 0;
    }
    if (argv[1] == "list") {
        if (argv.size() > 2) {
            std::fprintf(err, "velkar: list takes no arguments\n");
            return 2;
        }
        return List(out);
    }
    if (argv[1] == "run") {
        for (size_t i = 2; i < argv.size(); ++i)
            if (argv[i] == "--help" || argv[i] == "-h") {
                std::fputs(kUsage, out);
                return 0;
            }
        Args args;
        std::string what = ParseRunArgs(argv, 2, &args);
        if (what.empty() && args.app.empty()) {
            if (!args.headless && (args.window || WindowAvailable()))
                return Home(args, out, err);
            what = "run needs an app name or folder (without one, a window shows the home screen)";
        }
        if (!what.empty()) {
            std::fprintf(err, "velkar: %s (velkar --help shows the options)\n", what.c_str());
            return 2;
        }
        return Run(args, out, err);
    }
    std::fprintf(err, "velkar: unknown command '%s' (list, run or --help)\n", argv[1].c_str());
    return 2;
}

}  // namespace host
