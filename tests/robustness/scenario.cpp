// scenario.cpp - test side: running the scripted life of an applet on the fake platform.
#include "scenario.h"

#include <memory>

#include "loaded_module.h"

namespace velkar::robust {

using test::FakePlatform;
using test::LoadedModule;

// Scripts one applet's life on the fake platform and records what each step did. StandardScenario
// builds the step list, and RunScenario walks it with one module and one applet pointer, filling a
// record per step with its journal slice, live object counts and pending timers. The kinds listed
// here are the ones counted in each record. RunScenario adds no data files itself, so a caller
// whose applet needs them calls AddDataFiles on the same platform first. FindStep turns a label
// into an index that fits both the step list and the records.
const std::vector<std::string>& TrackedKinds() {
    static const std::vector<std::string> kinds = {"GLService", "EGLService",   "FileMgr", "File",
                                                   "Bitmap",    "NativeWindow", "Menu"};
    return kinds;
}

std::vector<Step> StandardScenario(const AppletCase& applet) {
    using K = Step::Kind;
    // Only the fields a kind uses are set; the others keep the defaults of Step.
    auto event = [](std::string label, uint16_t code, uint16_t word = 0) {
        Step s;
        s.kind = K::Event;
        s.label = std::move(label);
        s.code = code;
        s.word = word;
        return s;
    };
    auto advance = [](std::string label, uint32_t ms) {
        Step s;
        s.kind = K::Advance;
        s.label = std::move(label);
        s.ms = ms;
        return s;
    };
    auto plain = [](std::string label, K kind) {
        Step s;
        s.kind = kind;
        s.label = std::move(label);
        return s;
    };
    std::vector<Step> steps;
    steps.push_back(plain("load", K::Load));
    steps.push_back(plain("create", K::Create));
    steps.push_back(event("start", EvtAppStart));
    // An applet that doesn't draw at start gets its menu command first, so the frame steps below
    // have drawing to observe. The script is therefore two steps shorter for the other applets,
    // and tests should find steps by label, not by a fixed index.
    if (!applet.drawsAtStart) steps.push_back(event("command", EvtCommand, applet.menuItem));
    steps.push_back(advance("frames", 25));
    steps.push_back(event("press-up", EvtKeyPress, KeyUp));
    steps.push_back(advance("held-frames", 25));  // the held key repeats on every tick
    steps.push_back(event("key-up", EvtKey, KeyUp));
    steps.push_back(event("release-up", EvtKeyRelease, KeyUp));
    steps.push_back(event("press-1", EvtKeyPress, Key1));
    steps.push_back(event("key-1", EvtKey, Key1));
    steps.push_back(event("release-1", EvtKeyRelease, Key1));
    steps.push_back(event("key-9", EvtKey, Key9));  // a key no applet uses
    steps.push_back(event("evt-0405", Evt0405));
    steps.push_back(event("suspend", EvtAppSuspend));
    // Time passes while suspended, so a timer wrongly left pending has a chance to fire inside
    // this step's journal slice.
    steps.push_back(advance("suspended", 10));
    steps.push_back(event("resume", EvtAppResume));
    if (!applet.drawsAtStart) steps.push_back(event("command-again", EvtCommand, applet.menuItem));
    steps.push_back(advance("frames-again", 25));
    steps.push_back(event("press-clr", EvtKeyPress, KeyClr));
    steps.push_back(event("key-clr", EvtKey, KeyClr));
    steps.push_back(event("release-clr", EvtKeyRelease, KeyClr));
    steps.push_back(advance("after-clr", 20));
    steps.push_back(event("stop", EvtAppStop));
    // Release and unload are separate steps, so each has its own slice and counts.
    steps.push_back(plain("release", K::ReleaseApplet));
    steps.push_back(plain("unload", K::Unload));
    return steps;
}

size_t FindStep(const std::vector<Step>& steps, const std::string& label) {
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i].label == label) return i;
    // Callers must test for this value before indexing: "command", for example, is absent when
    // drawsAtStart is set.
    return static_cast<size_t>(-1);
}

void AddDataFiles(FakePlatform& platform, const AppletCase& applet) {
    for (auto& [name, bytes] : ReadDataFiles(applet.appDir)) platform.addFile(name, bytes);
}

ScenarioRun RunScenario(FakePlatform& platform, const AppletCase& applet,
                        const std::vector<Step>& steps, const StepHook& hook) {
    ScenarioRun run;
    // Sized up front so that record i belongs to step i even when steps are skipped.
    run.steps.resize(steps.size());
    std::unique_ptr<LoadedModule> module;
    AppletBase* applet_ = nullptr;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        StepRecord& record = run.steps[i];
        // Load can run at any time, Create needs a loaded module, Unload needs only a module
        // object, and the rest need an applet. After a failed load, Create and the events are
        // skipped but Unload still runs.
        const bool possible = step.kind == Step::Kind::Load ||
                              (step.kind == Step::Kind::Create && module && module->loaded()) ||
                              (step.kind == Step::Kind::Unload && module) || applet_;
        // A skipped step calls no hook and keeps its default record: ran false, an empty slice and
        // no live counts.
        if (!possible) continue;
        if (hook) hook(i, true, platform);
        record.ran = true;
        // Taken after the hook, so journal entries the hook itself causes stay out of the step's
        // slice.
        record.begin = platform.journal().size();
        switch (step.kind) {
        case Step::Kind::Load:
            module = std::make_unique<LoadedModule>(platform, applet.modulePath);
            run.loaded = module->loaded();
            break;
        case Step::Kind::Create: {
            int status = -1;
            applet_ = module->create(applet.classId, &status);
            run.createStatus = status;
            break;
        }
        case Step::Kind::Event:
            record.answer = module->event(applet_, step.code, step.word);
            break;
        case Step::Kind::Advance:
            platform.advance(step.ms);
            break;
        case Step::Kind::ReleaseApplet:
            module->release(applet_);
            break;
        case Step::Kind::Unload:
            module.reset();
            break;
        }
        record.end = platform.journal().size();
        // The counts are taken before the closing hook, so they show the step's effect and not the
        // hook's.
        for (const std::string& kind : TrackedKinds())
            record.live[kind] = platform.liveObjects(kind);
        record.timers = platform.pendingTimers();
        if (hook) hook(i, false, platform);
    }
    return run;
}

}  // namespace velkar::robust
