// run_plan.h - host side (session): one run of an applet, described as plain data.
//
// The command line and the settings file set a RunPlan's fields; the program completes it for
// where the frames go (the clock, the headless frame limit) and hands it to the session, the run
// loop and the presenters alike. It holds no streams, pointers or callbacks: those (the log and
// trace files, the frame sink, the event ring, the inspector's model) travel beside it as the
// run's handles (session.h). Its text form ("name = value" lines, property_table.h) is stable
// and read back strictly, so that a plan can be handed to another process or kept in a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/graphics/render_threads.h"
#include "host/platform/clock.h"
#include "host/session/app_folder.h"
#include "host/session/device_profile.h"
#include "host/session/key_binding.h"
#include "host/session/property_table.h"
#include "host/session/script.h"

namespace host {

// A headless run with no script and no limit ends after this many frames.
constexpr uint64_t kDefaultHeadlessFrames = 120;

// The clock the applet's timers run on. Paced: the virtual clock, moved on as real time passes
// (a window run that is recorded, so that it replays headless to the same frames).
enum class RunClock { Virtual, Real, Paced };

// Golden pictures and the JUnit report.
struct ExpectOptions {
    std::string dir;        // --expect DIR; empty: no comparison
    int tolerance = 0;      // --tolerance N: largest difference per channel that still matches
    bool update = false;    // --update-expect: write the pictures into dir instead
    std::string junitFile;  // --junit FILE
};

struct RunPlan {
    AppFolder app;         // the applet to run
    DeviceProfile device;  // the handset it runs on

    // Time: the clock, its speed against real time (a window's 0.25x to 8x), and when the run
    // ends (0: no limit).
    RunClock clock = RunClock::Virtual;
    double speed = 1;
    uint64_t maxFrames = 0, maxMs = 0;

    // Scripted input: a script file's text (scriptSource names it in messages), then --keys'.
    std::string scriptSource, scriptText, keys;
    // Input replayed from the start before the run goes on (a snapshot restored, a rebuilt
    // module reloaded, a seek): script commands, run at once without pictures.
    std::string replayInput;
    bool replayPaused = false;  // in a window, the clock paused where the replay ended
    // A snapshot of the run at this frame into snapshotFile (0: none).
    uint64_t snapshotFrame = 0;
    std::string snapshotFile;

    // Files the run writes; scale is the window's scale or the PNGs' pixel size (0: the
    // presenter's own default, 1 for PNGs).
    std::string outDir = "out";
    uint64_t shotEvery = 0;
    int scale = 0;
    std::string logFile, eventTrace, glTrace, glTraceNames, dumpTextures, recordFile;

    // Animated capture: from the start into captureFile; F9 in a window writes captureFormat.
    std::string captureFile;
    uint64_t captureEvery = 1;
    std::string captureFormat = "gif";

    // The window: its drawing rate cap (0: the display's, or the device's refresh), the keys
    // added to its own, and whether it shows the device's keypad from the start (K toggles it).
    int fpsCap = 0;
    std::vector<KeyBinding> keyBindings;
    bool keypad = false;

    // llvmpipe's rasteriser threads: kRenderThreadsAuto or a count (render_threads.h).
    int renderThreads = kRenderThreadsAuto;

    // Checks: --strict, golden pictures and the JUnit report.
    bool strict = false;
    ExpectOptions expect;

    // The command line as given, for reports.
    std::string commandLine;

    bool hasScript() const { return !scriptSource.empty() || !keys.empty(); }
    // The pixel size of the pictures the run writes (shots, screenshots, PNG frames).
    int pictureScale() const { return scale > 0 ? scale : 1; }
    TimeMode timeMode() const {
        return clock == RunClock::Real ? TimeMode::Real : TimeMode::Virtual;
    }
};

namespace property {

struct Clock {  // virtual, real or paced
    using Type = RunClock;
    static constexpr const char* kWhat = "virtual, real or paced";
    static std::string Write(Type value);
    static bool Read(const std::string& text, Type* value);
};
struct Threads {  // auto, or a count of rasteriser threads
    using Type = int;
    static constexpr const char* kWhat = "auto or a thread count up to 32";
    static std::string Write(Type value);
    static bool Read(const std::string& text, Type* value);
};

}  // namespace property

// Every property of a plan, the app's ("app.") and the device's ("device.") among them.
const PropertyTable<RunPlan>& RunPlanProperties();

// The plan's text form: a comment line, then every property in the table's order.
std::string WriteRunPlan(const RunPlan& plan);
// A plan from its text form (properties it does not name keep their defaults). False and one
// line naming source and the line at the first line that is not a property with a value it
// allows.
bool ReadRunPlan(const std::string& text, const std::string& source, RunPlan* plan,
                 std::string* error);

// The plan's scripted input as commands: the script file's, then --keys'. False and the
// script's one-line error when a line is not a command, or presses a key the device's keypad
// does not have (a code with no name is no keypad's key: sent on any device).
bool ParsePlanScript(const RunPlan& plan, Script* script, std::string* error);

}  // namespace host
