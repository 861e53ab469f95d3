// run_plan.cpp - host side: the run plan's property table, its text form and its script.
#include "host/session/run_plan.h"

#include "host/session/keys.h"

namespace host {

namespace property {

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a clock is added. Virtual leaves the switch and shares the last return with a value outside the
// enumeration, which is therefore written as "virtual" too.
std::string Clock::Write(Type value) {
    switch (value) {
    case RunClock::Real:
        return "real";
    case RunClock::Paced:
        return "paced";
    case RunClock::Virtual:
        break;
    }
    return "virtual";
}

// Compares text with what Write gives for each clock, so the spellings are kept in one place. A
// clock added to Write has to join this list as well, or a plan written with it cannot be read
// back. The match is exact, and value is left alone when nothing matches.
bool Clock::Read(const std::string& text, Type* value) {
    for (RunClock clock : {RunClock::Virtual, RunClock::Real, RunClock::Paced})
        if (text == Write(clock)) {
            *value = clock;
            return true;
        }
    return false;
}

std::string Threads::Write(Type value) {
    return value == kRenderThreadsAuto ? "auto" : std::to_string(value);
}

// Tries the word "auto" before the number, then takes 0 to kMostRenderThreads, both included. The
// number goes into a local first, so a rejected text such as "-1" leaves value as it was.
bool Threads::Read(const std::string& text, Type* value) {
    int count = 0;
    if (text == "auto") {
        *value = kRenderThreadsAuto;
        return true;
    }
    if (!Int::Read(text, &count) || count < 0 || count > kMostRenderThreads) return false;
    *value = count;
    return true;
}

// Three words parted by single spaces: handset key, keyboard key, origin. Read insists on exactly
// three, so Text::Write has to give each of its values as one word, even an empty one or one with
// spaces.
std::string Binding::Write(const Type& value) {
    return KeyName(value.handsetKey) + " " + Text::Write(value.keyboardKey) + " " +
           Text::Write(value.origin);
}

// Undoes Write. The binding is built in b and moved out at the end, so a line that fails at its
// third word does not leave a half-filled value behind. The key is tested first and dereferenced
// after all the checks have passed.
bool Binding::Read(const std::string& text, Type* value) {
    std::vector<std::string> words;
    if (!SplitWords(text, &words) || words.size() != 3) return false;
    std::optional<uint16_t> key = ParseKey(words[0]);
    KeyBinding b;
    if (!key || !Text::Read(words[1], &b.keyboardKey) || !Text::Read(words[2], &b.origin))
        return false;
    b.handsetKey = *key;
    *value = std::move(b);
    return true;
}

}  // namespace property

namespace {

PropertyTable<AppFolder> AppProperties() {
    using namespace property;
    return {
        MakeProperty<Text>("name", &AppFolder::name, "", "the app's name"),
        MakeProperty<Text>("title", &AppFolder::title, "", "the app's title, as listed"),
        MakeProperty<Text>("dir", &AppFolder::dir, "",
                           "the app folder: the applet reads its files from here only"),
        MakeProperty<Text>("module", &AppFolder::modulePath, "", "the module to load"),
        MakeProperty<Hex32>("class", &AppFolder::classId, "", "the applet's class id"),
    };
}

PropertyTable<ExpectOptions> ExpectProperties() {
    using namespace property;
    return {
        MakeProperty<Text>("expect", &ExpectOptions::dir, "",
                           "compare every shot with this folder's PNG of the same name"),
        MakeProperty<Int>("tolerance", &ExpectOptions::tolerance, "0..255",
                          "the largest difference per colour channel that matches"),
        MakeProperty<Bool>("update_expect", &ExpectOptions::update, "",
                           "write the pictures into the expect folder instead"),
        MakeProperty<Text>("junit", &ExpectOptions::junitFile, "", "the run's checks as JUnit XML"),
    };
}

// The table that both WriteRunPlan and ReadRunPlan work from, so a plan member without an entry
// here is lost when a plan goes through its text form. The names are that text's format: renaming
// one makes plans written earlier unreadable under the new name. Clock and render.threads give no
// range because their Read functions decide what is accepted.
PropertyTable<RunPlan> MakeRunPlanProperties() {
    using namespace property;
    PropertyTable<RunPlan> t;
    AddNested(t, "app", &RunPlan::app, AppProperties());
    AddNested(t, "device", &RunPlan::device, DeviceProperties());
    auto add = [&t](Property<RunPlan> p) { t.push_back(std::move(p)); };
    add(MakeProperty<property::Clock>(
        "clock", &RunPlan::clock, "",
        "the applet's timers: virtual (deterministic), real, or paced (virtual, "
        "following real time)"));
    add(MakeProperty<Real>("speed", &RunPlan::speed, "0.25..8",
                           "the clock's speed against real time (real and paced clocks)"));
    add(MakeProperty<Count>("limits.frames", &RunPlan::maxFrames, "",
                            "end the run after this many frames (0: no limit)"));
    add(MakeProperty<Count>("limits.ms", &RunPlan::maxMs, "",
                            "end the run at this time on its clock, in ms (0: no limit)"));
    // Also the switch for script.text: ParsePlanScript skips the text when this is empty, so a
    // plan built by hand needs both.
    add(MakeProperty<Text>("script.source", &RunPlan::scriptSource, "",
                           "the script file's name, for its messages (empty: no script file)"));
    add(MakeProperty<Text>("script.text", &RunPlan::scriptText, "",
                           "the script file's commands, one a line"));
    add(MakeProperty<Text>("script.keys", &RunPlan::keys, "",
                           "more commands, split by ;, after the script file's"));
    // Parsed by the run loop itself, one command a line, and carried out before the script.
    // ParsePlanScript neither reads these commands nor checks their keys against the keypad.
    add(MakeProperty<Text>("replay.input", &RunPlan::replayInput, "",
                           "commands replayed from the start, without pictures, before the run"));
    // Applied at the end of a replay, so it has no effect when replay.input is empty.
    add(MakeProperty<Bool>("replay.paused", &RunPlan::replayPaused, "",
                           "in a window, the clock paused where the replay ended"));
    add(MakeProperty<Count>("snapshot.frame", &RunPlan::snapshotFrame, "",
                            "write a snapshot of the run at this frame (0: none)"));
    add(MakeProperty<Text>("snapshot.file", &RunPlan::snapshotFile, "",
                           "where the snapshot goes"));
    // A script's shot is joined to this folder by ShotPath: with "out", shot a.png goes to
    // out/a.png, while an absolute name ignores the folder.
    add(MakeProperty<Text>("out.dir", &RunPlan::outDir, "",
                           "where PNG files, screenshots, captures and crash reports go"));
    add(MakeProperty<Count>("out.shot_every", &RunPlan::shotEvery, "",
                            "also write a PNG every N frames (0: never)"));
    add(MakeProperty<Int>("out.scale", &RunPlan::scale, "0..16",
                          "window scale, or PNG pixel size (0: the window fits, PNGs 1)"));
    add(MakeProperty<Text>("out.log", &RunPlan::logFile, "",
                           "the applet's debug lines (empty: standard error)"));
    add(MakeProperty<Text>("out.event_trace", &RunPlan::eventTrace, "",
                           "one line per event delivered"));
    add(MakeProperty<Text>("out.gl_trace", &RunPlan::glTrace, "",
                           "one line per GL or EGL call of the applet"));
    add(MakeProperty<Text>("out.gl_trace_names", &RunPlan::glTraceNames, "",
                           "the GL trace with enumerants by name"));
    add(MakeProperty<Text>("out.dump_textures", &RunPlan::dumpTextures, "",
                           "at the end, every texture the applet holds as a PNG file here"));
    add(MakeProperty<Text>("out.record", &RunPlan::recordFile, "",
                           "what was done, written as a script"));
    add(MakeProperty<Text>("capture.file", &RunPlan::captureFile, "",
                           "the run as an animated GIF or WebP from the start"));
    add(MakeProperty<Count>("capture.every", &RunPlan::captureEvery, "1..",
                            "only every N-th frame into a capture"));
    add(MakeProperty<Text>("capture.format", &RunPlan::captureFormat, "gif|webp",
                           "what a capture F9 starts writes"));
    add(MakeProperty<Int>("window.fps_cap", &RunPlan::fpsCap, "0..1000",
                          "the window draws at most this many frames a second (0: no cap)"));
    // A list: each line holds one KeyBinding in the three-word form of Binding::Write.
    add(MakeListProperty<Binding>("window.key", &RunPlan::keyBindings,
                                  "a keyboard key that stands for a handset key, one a line"));
    add(MakeProperty<Bool>("window.keypad", &RunPlan::keypad, "",
                           "the window shows the device's keypad beside the screen from the start"));
    add(MakeProperty<Threads>("render.threads", &RunPlan::renderThreads, "",
                              "Mesa's rasteriser threads (auto: chosen for the screen)"));
    add(MakeProperty<Bool>("checks.strict", &RunPlan::strict, "",
                           "fail when the applet leaves objects, blocks or GL names behind"));
    AddNested(t, "checks", &RunPlan::expect, ExpectProperties());
    add(MakeProperty<Text>("command_line", &RunPlan::commandLine, "",
                           "the command line as given, for reports"));
    return t;
}

}  // namespace

// Built on the first call and kept for the rest of the program, so the reference stays valid. As a
// local static it is initialised once even when threads race to it, and it does not depend on the
// order in which other files' globals are set up.
const PropertyTable<RunPlan>& RunPlanProperties() {
    static const PropertyTable<RunPlan> table = MakeRunPlanProperties();
    return table;
}

std::string WriteRunPlan(const RunPlan& plan) {
    return "# velkar run plan\n" + WriteProperties(plan, RunPlanProperties());
}

// Reads into a fresh plan, so a property the text leaves out cannot keep what the caller's plan
// held before, and a failed read leaves that plan untouched.
bool ReadRunPlan(const std::string& text, const std::string& source, RunPlan* plan,
                 std::string* error) {
    RunPlan read;
    if (!ReadProperties(text, source, RunPlanProperties(), &read, error)) return false;
    *plan = std::move(read);
    return true;
}

namespace {

// The keys of a keypad, by name, for messages.
std::string KeypadKeys(const DeviceProfile& device) {
    std::string keys;
    for (const std::vector<uint16_t>& row : device.keypad)
        for (uint16_t key : row)
            if (key) keys += (keys.empty() ? "" : ", ") + KeyName(key);
    return keys.empty() ? "none" : keys;
}

// The operations whose code is a handset key. Command and Event carry a code too, but with another
// meaning, so they must stay out of the keypad check.
bool IsKeyCommand(ScriptCommand::Op op) {
    using Op = ScriptCommand::Op;
    return op == Op::Press || op == Op::Release || op == Op::Key || op == Op::Tap;
}

}  // namespace

// Parses the script file's commands and then the --keys ones into the same script, so they run in
// that order, and checks the keys of both together. On failure script may already hold commands,
// so a caller must not run it. With neither given, nothing is parsed.
bool ParsePlanScript(const RunPlan& plan, Script* script, std::string* error) {
    if (!plan.scriptSource.empty() &&
        !ParseScript(plan.scriptText, '\n', plan.scriptSource, script, error))
        return false;
    if (!plan.keys.empty() && !ParseScript(plan.keys, ';', "--keys", script, error)) return false;
    // A key the handset does not have cannot be pressed on it.
    for (const ScriptCommand& c : script->commands) {
        // Stops at the first key the device lacks, naming the command's own source and line. Here
        // error may be null, and the result is still false.
        if (!IsKeyCommand(c.op) || plan.device.hasKey(c.code)) continue;
        if (error)
            *error = "velkar: " + c.source + " line " + std::to_string(c.line) + ": key '" +
                     KeyName(c.code) + "' is not on the keypad of device '" + plan.device.name +
                     "' (its keys: " + KeypadKeys(plan.device) + ")";
        return false;
    }
    return true;
}

}  // namespace host
