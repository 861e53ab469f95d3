// scenario.h - test side: the scripted life of one applet on the fake platform.
//
// Load the module, create the applet, start it, let frames run, a key of each kind (press held
// over ticks, EvtKey, release, a key nothing uses, Evt0405), suspend, resume, key 0xE030, stop,
// the final release and the unload. Each step's slice of the journal and the platform's state
// after it are recorded, so a test can say what one step did. A hook runs around every step:
// the fault-injection test arms faults there.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "applets.h"
#include "fake_platform.h"

namespace velkar::robust {

struct Step {
    enum class Kind { Load, Create, Event, Advance, ReleaseApplet, Unload };
    Kind kind = Kind::Event;
    std::string label;
    uint16_t code = 0;  // events
    uint16_t word = 0;
    uint32_t ms = 0;  // advance
    bool startsUp() const {
        return kind == Kind::Event && (code == EvtAppStart || code == EvtAppResume);
    }
};

// The object kinds whose live count is recorded after every step.
const std::vector<std::string>& TrackedKinds();

struct StepRecord {
    bool ran = false;     // false when an earlier failure (no module, no applet) skipped it
    bool answer = false;  // an event's answer
    size_t begin = 0;     // journal slice [begin, end)
    size_t end = 0;
    std::map<std::string, size_t> live;  // TrackedKinds() alive after the step
    size_t timers = 0;                   // timers pending after the step
};

struct ScenarioRun {
    bool loaded = false;    // AEEMod_Load succeeded
    int createStatus = -1;  // Module_CreateInstance's status (-1: not reached)
    std::vector<StepRecord> steps;
};

using StepHook = std::function<void(size_t step, bool before, test::FakePlatform& platform)>;

// The standard script for an applet.
std::vector<Step> StandardScenario(const AppletCase& applet);
// Index of the first step with that label, or npos.
size_t FindStep(const std::vector<Step>& steps, const std::string& label);

// Run the script on a fresh platform that the caller made and set up (data files, faults).
ScenarioRun RunScenario(test::FakePlatform& platform, const AppletCase& applet,
                        const std::vector<Step>& steps, const StepHook& hook = {});

// The same platform set-up every run gets: the applet's data files in its folder.
void AddDataFiles(test::FakePlatform& platform, const AppletCase& applet);

}  // namespace velkar::robust
