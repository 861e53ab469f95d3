// options.cpp - host side: the run's options, one block per feature, on CLI11.
#include "host/program/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/presenters/animation_writer.h"
#include "host/program/device_catalog.h"
#include "host/program/screen_presets.h"

#include "host/session/run_limits.h"

namespace host {

namespace {

// Declares the command-line options of a run on a CLI11 command and writes the values straight
// into the caller's RunConfig. AddRunOptions calls the feature blocks in turn; Value, Text and
// Count wrap a callback that receives the option's text, and a callback that checks its text
// throws through Bad to refuse it. The callbacks run later, during parsing, and keep references
// into the RunConfig, so it must outlive the command and stay at the same address. GiveOptionValue
// drives the same callbacks for values that come from files, and CheckRunConfig judges the
// combinations once all values are in.
bool ParseCount(const std::string& text, uint64_t* out) {
    // The sign has to be refused by hand: strtoull accepts it and wraps, so "-1" would come back
    // as 18446744073709551615.
    if (text.empty() || text[0] == '-') return false;
    // strtoull sets errno on overflow but does not reset it on success, so a value left by an
    // earlier call would make a good number look bad.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // A character left at end means trailing text: "12k" stops at the k and fails. Since *out is
    // written only after this test, a refused text leaves the caller's value as it was.
    if (errno || *end) return false;
    *out = v;
    return true;
}

// The one-argument form passes the message on as it is, so each caller's text has to name the
// option itself.
[[noreturn]] void Bad(const std::string& what) { throw CLI::ValidationError(what); }

// The defaults the help names, from the plan's own.
const RunPlan& Defaults() {
    // Built once, on first use, and never changed. The help texts read it instead of the RunConfig
    // being filled, so a value already stored there is not shown as the default.
    static const RunPlan plan;
    return plan;
}

// An option taking one value, handed to set (which checks it and throws Bad on a bad one).
CLI::Option* Value(CLI::App& app, const std::string& name, const std::string& help,
                   std::function<void(const std::string&)> set) {
    // With TakeLast a repeated option is no error: for "--scale 2 --scale 3" set is called with
    // "3".
    return app.add_option_function<std::string>(name, std::move(set), help)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

CLI::Option* Text(CLI::App& app, const std::string& name, std::string* field,
                  const std::string& help) {
    // The pointer is captured, not the string, so the assignment reaches the caller's field long
    // after this function has returned. The text is stored unchecked, an empty one included.
    return Value(app, name, help, [field](const std::string& v) { *field = v; });
}

CLI::Option* Count(CLI::App& app, const std::string& name, uint64_t* field,
                   const std::string& help) {
    // The name is captured by copy because the callback runs after the caller's string is gone;
    // the message needs it then.
    return Value(app, name, help, [name, field](const std::string& v) {
        if (!ParseCount(v, field) || *field == 0)
            Bad(name + " needs a count of 1 or more, not '" + v + "'");
    });
}

// --window, --headless: where the frames go.
void AddPresenterOptions(CLI::App& app, RunConfig& c) {
    const char* group = "Where the frames go";
    // The flags only record what was asked. That --window and --headless contradict each other is
    // left to CheckRunConfig, which sees both whatever their order.
    app.add_flag("--window", c.window,
                 "show the frames in a window\n(the default where a display exists)")
        ->group(group);
    app.add_flag("--headless", c.headless,
                 "write PNG files instead\n(the default without a display)")
        ->group(group);
}

// --frames, --seconds: when the run ends.
void AddLimitOptions(CLI::App& app, RunConfig& c) {
    const char* group = "When the run ends";
    Count(app, "--frames", &c.plan.maxFrames, "stop after N frames")->type_name("N")->group(group);
    Value(
        app, "--seconds",
        "stop after S seconds on the run's clock\n(headless without a script or limit: " +
            std::to_string(kDefaultHeadlessFrames) + " frames)",
        [&c](const std::string& v) {
            char* end = nullptr;
            double s = std::strtod(v.c_str(), &end);
            // The test is written as !(s > 0) so that NaN, which strtod accepts and which fails
            // every comparison, is refused too. The upper bound also refuses infinity and keeps
            // the product below at 1e12 or less, well within what llround can return.
            if (v.empty() || *end || !(s > 0) || s > 1e9)
                Bad("--seconds needs a positive number, not '" + v + "'");
            // Seconds become whole milliseconds, rounded to nearest: 1.5 gives 1500, while 0.0004
            // gives 0.4 and so 0.
            c.plan.maxMs = static_cast<uint64_t>(std::llround(s * 1000.0));
            // A positive time that rounded to nothing becomes the shortest limit instead of 0, so
            // 0.0004 seconds ends as 1 ms.
            if (c.plan.maxMs == 0) c.plan.maxMs = 1;
        })
        ->type_name("S")
        ->group(group);
}

// --screen, --depth, --scale: the handset's screen and how big it is shown.
void AddScreenOptions(CLI::App& app, RunConfig& c) {
    const char* group = "The screen";
    std::string sizes;
    size_t nameWidth = 0;
    // The longest name is needed before the first line of the list can be padded, hence two passes
    // over the presets. With a longest name of 6 characters, a name of 4 gets 6 + 1 - 4 = 3
    // spaces, so the sizes start in one column.
    for (const ScreenPreset& p : ScreenPresets()) nameWidth = std::max(nameWidth, std::strlen(p.name));
    for (const ScreenPreset& p : ScreenPresets())
        sizes += "\n  " + std::string(p.name) + std::string(nameWidth + 1 - std::strlen(p.name), ' ') +
                 std::to_string(p.width) + "x" + std::to_string(p.height) + "  " + p.what;
    const DeviceProfile& device = Defaults().device;
    Value(app, "--screen",
          "screen size in pixels, or a name (default " + std::to_string(device.width) + "x" +
              std::to_string(device.height) + "):" + sizes,
          [&c](const std::string& v) {
              bool former = false;
              // Names are tried before the WxH form, so a preset's name may itself contain an x. A
              // former name still selects its preset, but leaves a notice in the config, which is
              // collected there and not printed here.
              if (auto preset = FindScreenPreset(v, &former)) {
                  if (former)
                      c.notices.push_back("velkar: the screen '" + v + "' is now called '" +
                                          preset->name + "' (the old name still works)");
                  c.plan.device.width = preset->width;
                  c.plan.device.height = preset->height;
                  return;
              }
              // Either case of the letter separates the two numbers, and the first one found
              // counts: "240x320" splits at index 3 into 240 and 320, while "240x320x2" leaves
              // "320x2" for the height, which ParseCount refuses.
              size_t x = v.find_first_of("xX");
              uint64_t w = 0, h = 0;
              // The order of the tests matters: the missing separator is ruled out before x is
              // used to cut the text. "x320" fails because its width is empty. Once the range is
              // checked, the casts to int below cannot lose anything.
              if (x == std::string::npos || !ParseCount(v.substr(0, x), &w) ||
                  !ParseCount(v.substr(x + 1), &h) || w < 1 || h < 1 || w > 4096 || h > 4096)
                  Bad("--screen needs WxH from 1x1 to 4096x4096 or a name (" + ScreenPresetNames() +
                      "), not '" + v + "'");
              c.plan.device.width = static_cast<int>(w);
              c.plan.device.height = static_cast<int>(h);
          })
        ->type_name("WxH|NAME")
        ->group(group);
    // Stored in the device profile beside width and height, so loading a profile replaces it
    // together with them.
    app.add_flag("--landscape", c.plan.device.landscape, "turn the screen: width and height swapped")
        ->group(group);
    app.add_flag("--keypad", c.plan.keypad,
                 "the window shows the device's keypad beside\nthe screen (K shows and hides it)")
        ->group(group);
    Value(app, "--depth",
          "screen depth: RGB565 or 0x00RRGGBB (default " + std::to_string(device.depth) + ")",
          [&c](const std::string& v) {
              // The text is compared whole, so "016" or "16 " is refused, and atoi below can only
              // meet one of two known numbers.
              if (v != "16" && v != "32") Bad("--depth must be 16 or 32, not '" + v + "'");
              c.plan.device.depth = std::atoi(v.c_str());
          })
        ->type_name("16|32")
        ->group(group);
    Value(app, "--scale", "window scale, or PNG pixel size (default 1 for PNGs)",
          [&c](const std::string& v) {
              // Parsed into a local first, so that the plan's scale changes only once the value
              // has passed its range check.
              uint64_t k = 0;
              if (!ParseCount(v, &k) || k < 1 || k > 16)
                  Bad("--scale must be 1 to 16, not '" + v + "'");
              c.plan.scale = static_cast<int>(k);
          })
        ->type_name("K")
        ->group(group);
}

// --device: the handset, a whole profile (device_catalog.h). Declared before the options of
// single values (the screen, the heap), whose callbacks CLI11 runs after it: they change it.
void AddDeviceOptions(CLI::App& app, RunConfig& c) {
    Value(app, "--device",
          "the handset: a profile's name (velkar devices\nlists them; without one: " +
              std::string(kDefaultDeviceName) + ") or a\nprofile file (a path, or NAME.toml); "
              "--screen,\n--depth, --heap ... change it",
          [&c](const std::string& v) {
              LoadedDevice loaded;
              // A profile that fails to load does not throw: the reason stays in deviceError, the
              // plan keeps the device it had, and GiveOptionValue reports success. Whoever needs
              // the device has to look at deviceError.
              if (!LoadDevice(v, c.userDevicesDir, &loaded, &c.deviceError)) return;
              // A later --device that loads cancels the error of an earlier one, for example when
              // a settings file names a missing profile and the command line a good one.
              c.deviceError.clear();
              // The whole profile is replaced, so a screen, depth or heap set before this callback
              // runs is lost. Values meant to change the profile have to be applied after it.
              c.plan.device = loaded.profile;
              c.deviceOrigins = loaded.origins;
              // The single settings it holds come from it now, until one is set again.
              for (const char* setting : {"screen", "landscape", "depth", "heap"})
                  c.origins[setting] = "device " + loaded.profile.name;
          })
        ->type_name("NAME|FILE")
        ->group("The device");
}

// --script, --keys: scripted input.
void AddInputOptions(CLI::App& app, RunConfig& c) {
    const char* group = "Scripted input";
    Text(app, "--script", &c.plan.scriptSource, "scripted input, one command a line")
        ->type_name("FILE")
        ->group(group);
    // Each --keys adds its lines after those of the --keys before it.
    app.add_option_function<std::string>(
           "--keys", [&c](const std::string& v) { c.plan.keys += (c.plan.keys.empty() ? "" : ";") + v; },
           "scripted input on the command line, lines split by ;")
        ->trigger_on_parse()
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->type_name("\"LINE; LINE\"")
        ->group(group);
}

// --out, --shot-every, --log, --event-trace, --gl-trace: files the run writes.
void AddOutputOptions(CLI::App& app, RunConfig& c) {
    const char* group = "Files the run writes (FILE may be - for standard output)";
    Value(app, "--out",
          "where PNG files, screenshots, F9 captures and\ncrash reports go (default " +
              Defaults().outDir + "/)",
          [&c](const std::string& v) {
              // An empty folder name is refused here, whereas the options declared through Text
              // below accept an empty value.
              if (v.empty()) Bad("--out needs a value");
              c.plan.outDir = v;
          })
        ->type_name("DIR")
        ->group(group);
    Count(app, "--shot-every", &c.plan.shotEvery, "also write a PNG every N frames")
        ->type_name("N")
        ->group(group);
    Text(app, "--log", &c.plan.logFile, "the applet's debug lines (default stderr)")
        ->type_name("FILE")
        ->group(group);
    Text(app, "--event-trace", &c.plan.eventTrace,
         "one line per event delivered:\nTIME CODE WORD LONG ANSWER")
        ->type_name("FILE")
        ->group(group);
    Text(app, "--gl-trace", &c.plan.glTrace, "one line per GL or EGL call of the applet")
        ->type_name("FILE")
        ->group(group);
}

// --capture, --capture-every, --capture-format: the run as an animated picture.
void AddCaptureOptions(CLI::App& app, RunConfig& c) {
    const char* group = "Animated capture (F9 in the window starts and stops one)";
    Value(app, "--capture", "write the run as an animated FILE.gif or FILE.webp",
          [&c](const std::string& v) {
              // Checked while the options are parsed, so a name of the wrong kind stops the
              // command before any frame has been drawn for it.
              if (!IsAnimationFile(v)) Bad("--capture needs a .gif or .webp file, not '" + v + "'");
              c.plan.captureFile = v;
          })
        ->type_name("FILE")
        ->group(group);
    Count(app, "--capture-every", &c.plan.captureEvery,
          "only every N-th frame (default " + std::to_string(Defaults().captureEvery) + ")")
        ->type_name("N")
        ->group(group);
    Value(app, "--capture-format",
          "what F9 writes: gif or webp (default " + Defaults().captureFormat + ")",
          [&c](const std::string& v) {
              // The same two formats as --capture, but given by name, since F9 has no file name of
              // the user's to take the format from.
              if (v != "gif" && v != "webp")
                  Bad("--capture-format must be gif or webp, not '" + v + "'");
              c.plan.captureFormat = v;
          })
        ->type_name("gif|webp")
        ->group(group);
}

// --real-time, --virtual-time: which clock the applet's timers run on.
void AddTimeOptions(CLI::App& app, RunConfig& c) {
    const char* group = "Time";
    // The two clocks are separate flags and not one on/off value, so that neither being given can
    // be told from a choice; CheckRunConfig refuses both together.
    app.add_flag("--real-time", c.realTime, "timers on the wall clock (the default in a window)")
        ->group(group);
    app.add_flag("--virtual-time", c.virtualTime,
                 "timers on a deterministic clock (the default headless)")
        ->group(group);
    Value(app, "--speed",
          "the applet's clock against real time, 0.25 to 8\n(window keys - and =; P pauses, period "
          "steps\na frame, Tab held runs fast)",
          [&c](const std::string& v) {
              char* end = nullptr;
              double x = std::strtod(v.c_str(), &end);
              // Both ends of the range are allowed. Negating the range test, instead of testing
              // for too small or too large, also refuses NaN.
              if (v.empty() || *end || !(x >= 0.25 && x <= 8))
                  Bad("--speed needs a factor from 0.25 to 8, not '" + v + "'");
              c.plan.speed = x;
          })
        ->type_name("X")
        ->group(group);
    Value(app, "--fps-cap",
          "the window draws at most N frames a second\n(default: the device's display refresh)",
          [&c](const std::string& v) {
              uint64_t n = 0;
              // Zero is refused, so there is no number here that asks for an uncapped window;
              // leaving the option out keeps the plan's default.
              if (!ParseCount(v, &n) || n < 1 || n > 1000)
                  Bad("--fps-cap needs a rate from 1 to 1000, not '" + v + "'");
              c.plan.fpsCap = static_cast<int>(n);
          })
        ->type_name("N")
        ->group(group);
}

// --record: what was done, as a script to replay.
void AddRecordOptions(CLI::App& app, RunConfig& c) {
    Text(app, "--record", &c.plan.recordFile,
         "write what was done as a script: in a window the keys with\ntheir times (on a virtual "
         "clock that follows real time),\nreplayed by --headless --script FILE; headless the "
         "script\nas run")
        ->type_name("FILE")
        ->group("Record and replay");
}

// --render-threads: llvmpipe's rasteriser threads (render_threads.h).
void AddRenderOptions(CLI::App& app, RunConfig& c) {
    Value(app, "--render-threads",
          "Mesa's rasteriser threads; 0 draws on the\ncalling thread (default auto: chosen for\n"
          "the screen size and the machine's cores,\nwithin VELKAR_CPU_SHARE; LP_NUM_THREADS,\n"
          "where set, wins)",
          [&c](const std::string& v) {
              uint64_t n = 0;
              // The word is tested first because ParseCount would refuse it. It is stored as a
              // marker value in the same int field that otherwise holds a count, so code reading
              // renderThreads has to test for kRenderThreadsAuto before using it as a number.
              if (v == "auto")
                  c.plan.renderThreads = kRenderThreadsAuto;
              else if (ParseCount(v, &n) && n <= kMostRenderThreads)
                  c.plan.renderThreads = static_cast<int>(n);
              else
                  Bad("--render-threads needs auto or a count from 0 to " +
                      std::to_string(kMostRenderThreads) + ", not '" + v + "'");
          })
        ->type_name("N|auto")
        ->group("Rendering");
}

// --in-process, --no-sandbox, --watchdog: the applet's own process.
void AddProcessOptions(CLI::App& app, RunConfig& c) {
    const char* group = "The applet's process";
    app.add_flag("--in-process", c.inProcess,
                 "run the applet inside velkar's own process\n(no process of its own, no "
                 "confinement,\nno watchdog: for debugging)")
        ->group(group);
    app.add_flag("--no-sandbox", c.noSandbox,
                 "run the applet's process unconfined, with\nall your rights (a warning says so)")
        ->group(group);
    Value(app, "--watchdog",
          "stop a call into the applet that has not\nreturned within SECONDS (exit 6); default "
          "10,\n60 under valgrind, 0 never; in a window\n\"not responding\" shows after 2 s and "
          "Esc\nstops it",
          [&c](const std::string& v) {
              if (!ParseCount(v, &c.watchdogSeconds) || c.watchdogSeconds > 86400)
                  Bad("--watchdog needs seconds from 0 to 86400, not '" + v + "'");
              // Records that the option was given at all. The number cannot tell, since 0 is a
              // valid choice, and CheckRunConfig needs to know it to refuse --watchdog together
              // with --in-process.
              c.watchdogSet = true;
          })
        ->type_name("SECONDS")
        ->group(group);
}

// --strict: what makes a run fail.
void AddCheckOptions(CLI::App& app, RunConfig& c) {
    app.add_flag("--strict", c.plan.strict,
                 "exit 3 if the applet leaves objects,\nblocks or GL names behind")
        ->group("Checks");
}

// --config: the settings file (read before the rest of the command line, config_file.h).
void AddSettingsOptions(CLI::App& app, RunConfig& c) {
    Text(app, "--config", &c.configFile,
         "settings file (default $XDG_CONFIG_HOME/velkar/config.toml)")
        ->type_name("FILE")
        ->group("Other");
    // Read before the rest of the command line (config_file.h: ChooseSettingsFile); declared
    // here so that it is accepted and listed.
    app.add_flag("--no-config", "read no settings file (VELKAR_NO_CONFIG=1 does the\nsame for "
                                "the default one; tests use it)")
        ->group("Other");
    app.add_flag("--all", c.all, "the home screen also shows the test modules")->group("Other");
}

// --heap: the applet's heap budget for Helper_Malloc (run_limits.h).
void AddHeapOptions(CLI::App& app, RunConfig& c) {
    Value(app, "--heap",
          "the applet's heap budget for Helper_Malloc, each block\ncounted with 96 bytes of "
          "bookkeeping: bytes, or with\nK, M or G (default " +
              FormatByteSize(Defaults().device.heapBytes) + ")",
          [&c](const std::string& v) {
              // The budget lives in the device profile, so this replaces what --device brought, as
              // long as it runs after it.
              if (!ParseByteSize(v, &c.plan.device.heapBytes))
                  Bad("--heap needs a size such as 8M, 512K or 1048576 (up to 64G), not '" + v +
                      "'");
          })
        ->type_name("SIZE")
        ->group("The applet's heap");
}

// --expect, --tolerance, --update-expect, --junit: golden pictures and the JUnit report
// (run_checks.h).
void AddGoldenOptions(CLI::App& app, RunConfig& c) {
    const char* group = "Golden pictures";
    Value(app, "--expect",
          "compare every shot (and --shot-every frame)\nwith DIR's PNG of the same name; exit 4\n"
          "if one differs or is missing; {device} in\nDIR is the device's name",
          [&c](const std::string& v) {
              // An empty folder has to be refused because CheckRunConfig reads an empty dir as
              // --expect not having been given.
              if (v.empty()) Bad("--expect needs a value");
              c.plan.expect.dir = v;
          })
        ->type_name("DIR")
        ->group(group);
    Value(app, "--tolerance",
          "largest difference per colour channel\nthat matches (default 0)",
          [&c](const std::string& v) {
              uint64_t n = 0;
              // Zero is allowed and asks for an exact match; 255 is the largest difference an
              // 8-bit channel can have.
              if (!ParseCount(v, &n) || n > 255)
                  Bad("--tolerance must be 0 to 255, not '" + v + "'");
              c.plan.expect.tolerance = static_cast<int>(n);
          })
        ->type_name("N")
        ->group(group);
    // Of no use without a folder to write into, but --expect may come later on the command line,
    // so CheckRunConfig tests the pair after parsing.
    app.add_flag("--update-expect", c.plan.expect.update,
                 "write the pictures into the --expect\nfolder instead")
        ->group(group);
    Value(app, "--junit", "the run's checks (pictures, leak check,\nexit) as JUnit XML",
          [&c](const std::string& v) {
              if (v.empty()) Bad("--junit needs a value");
              c.plan.expect.junitFile = v;
          })
        ->type_name("FILE")
        ->group(group);
}

}  // namespace

// --gl-trace-names, --dump-textures: what the inspector shows, outside the window.
void AddInspectorOptions(CLI::App& app, RunConfig& c) {
    const char* group = "The inspector (F1 in the window) outside the window";
    Text(app, "--gl-trace-names", &c.plan.glTraceNames,
         "the GL trace with enumerants by name:\nglShadeModel(GL_FLAT)")
        ->type_name("FILE")
        ->group(group);
    Value(app, "--dump-textures", "at the end, every texture the applet\nholds as a PNG file",
          [&c](const std::string& v) {
              if (v.empty()) Bad("--dump-textures needs a value");
              c.plan.dumpTextures = v;
          })
        ->type_name("DIR")
        ->group(group);
}

void AddRunOptions(CLI::App& command, RunConfig& config) {
    // Has to come before the blocks: CLI11 copies these defaults into an option at the moment it
    // is declared, so options declared earlier would not get them.
    command.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    AddPresenterOptions(command, config);
    AddLimitOptions(command, config);
    // Keep this ahead of the screen and heap blocks. Callbacks run in the order of declaration,
    // not of typing, so "--screen 240x320 --device NAME" loads the profile first and then sets
    // 240x320 in it.
    AddDeviceOptions(command, config);
    AddScreenOptions(command, config);
    AddInputOptions(command, config);
    AddOutputOptions(command, config);
    AddCaptureOptions(command, config);
    AddTimeOptions(command, config);
    AddRecordOptions(command, config);
    AddRenderOptions(command, config);
    AddProcessOptions(command, config);
    AddCheckOptions(command, config);
    AddHeapOptions(command, config);
    AddGoldenOptions(command, config);
    AddInspectorOptions(command, config);
    AddSettingsOptions(command, config);
}

bool GiveOptionValue(CLI::App& command, const std::string& option, const std::string& text,
                     std::string* message) {
    CLI::Option* given = command.get_option_no_throw(option);
    // An unknown option counts as success, so a file that sets options can be applied to a command
    // that declares only some of them.
    if (!given) return true;
    try {
        // Adding the text does not yet act on it; run_callback does, with the same check as on the
        // command line. For --keys the effect adds up: lines given here stay in front of those the
        // command line appends later.
        given->add_result(text);
        given->run_callback();
    } catch (const CLI::Error& e) {
        // Cleared on refusal too, so the bad text is not still waiting in the option when the
        // command line is parsed.
        given->clear();
        *message = e.what();
        return false;
    }
    // Only the stored text goes; the field keeps the value just set, which therefore acts as a
    // default until the command line gives the option itself.
    given->clear();  // the command line starts from no values
    return true;
}

// Call this after all values are in, since it compares fields that different options set. It stops
// at the first problem, so a user with two conflicts sees them one at a time.
std::string CheckRunConfig(const RunConfig& c) {
    if (c.window && c.headless) return "--window and --headless exclude each other";
    if (c.realTime && c.virtualTime) return "--real-time and --virtual-time exclude each other";
    if (c.plan.expect.update && c.plan.expect.dir.empty()) return "--update-expect needs --expect DIR";
    if (c.inProcess && c.noSandbox) return "--in-process and --no-sandbox exclude each other";
    if (c.inProcess && c.watchdogSet) return "--in-process has no watchdog";
    // Window and PNG together: no valid-looking command line asks for gigabytes.
    if (std::string why = CheckScaledScreen(static_cast<uint64_t>(c.plan.device.screenWidth()),
                                            static_cast<uint64_t>(c.plan.device.screenHeight()),
                                            static_cast<uint64_t>(c.plan.scale));
        !why.empty())
        return why;
    return "";
}

}  // namespace host
