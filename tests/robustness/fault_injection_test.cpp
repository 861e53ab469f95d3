// fault_injection_test.cpp - test side: each applet's script with one fault injected, for every
// failure point that a clean run shows.
//
// The points come from EnumerateFaultPoints (fault_points.h), so a new allocation, service
// creation, EGL call or data file in a module becomes a new case here by itself. Every case
// checks: the fault was reached; nothing is still held, released twice, used after release or
// freed twice; no timer is left; no GL or EGL call reached a service that was not held. Then the
// behaviour for that kind of fault: start-up failing with nothing held and no frame when a
// service cannot be had, start-up completing and frames going on when only the surface, the
// context or an image is missing, and teardown running to its end whatever EGL answers.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "applets.h"
#include "fake_platform.h"
#include "fault_points.h"
#include "scenario.h"

namespace velkar::robust {
namespace {

using test::Call;
using test::FakePlatform;

struct Case {
    const AppletCase* applet;
    FaultPoint point;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.applet->name << " " << c.point.name; }

std::vector<Case> CasesOf(const std::string& applet) {
    std::vector<Case> cases;
    const AppletCase& a = Applet(applet);
    for (FaultPoint& p : EnumerateFaultPoints(a)) cases.push_back({&a, std::move(p)});
    return cases;
}

// What one step did.
struct Slice {
    const std::vector<Call>& calls;
    size_t begin, end;
    size_t count(const std::string& name) const {
        size_t n = 0;
        for (size_t i = begin; i < end; ++i) n += calls[i].name == name;
        return n;
    }
    size_t graphics() const {
        size_t n = 0;
        for (size_t i = begin; i < end; ++i) n += calls[i].graphics;
        return n;
    }
    size_t egl() const {
        size_t n = 0;
        for (size_t i = begin; i < end; ++i) n += calls[i].graphics && calls[i].name[0] == 'e';
        return n;
    }
    bool logged(const std::string& line) const {
        for (size_t i = begin; i < end; ++i)
            if (calls[i].name == "Helper_DebugPrint" && calls[i].strings.at(0) == line) return true;
        return false;
    }
    std::vector<const Call*> named(const std::string& name) const {
        std::vector<const Call*> out;
        for (size_t i = begin; i < end; ++i)
            if (calls[i].name == name) out.push_back(&calls[i]);
        return out;
    }
};

// The clean run of an applet, for comparison.
struct CleanRun {
    size_t swaps = 0;
};
const CleanRun& Clean(const AppletCase& applet) {
    static std::map<std::string, CleanRun> runs;
    auto found = runs.find(applet.name);
    if (found != runs.end()) return found->second;
    FakePlatform platform;
    AddDataFiles(platform, applet);
    RunScenario(platform, applet, StandardScenario(applet));
    CleanRun clean;
    clean.swaps = platform.journal().count("eglSwapBuffers");
    return runs[applet.name] = clean;
}

class FaultInjection : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        const Case& c = GetParam();
        applet_ = c.applet;
        point_ = &c.point;
        steps_ = StandardScenario(*applet_);
        AddDataFiles(platform_, *applet_);
        fault_ = std::make_unique<InjectedFault>(*point_);
        fault_->prepare(platform_);
        run_ = RunScenario(platform_, *applet_, steps_, fault_->hook());
    }

    Slice slice(size_t step) const {
        const StepRecord& r = run_.steps.at(step);
        return {platform_.journal().calls(), r.begin, r.end};
    }
    Slice faultStep() const { return slice(point_->step); }
    const StepRecord& record(size_t step) const { return run_.steps.at(step); }
    size_t stepNamed(const std::string& label) const { return FindStep(steps_, label); }
    bool isStartUp(size_t step) const { return steps_.at(step).startsUp(); }
    // The first step after `step` that starts the applet up again, or the end.
    size_t nextStartUp(size_t step) const {
        for (size_t s = step + 1; s < steps_.size(); ++s)
            if (isStartUp(s)) return s;
        return steps_.size();
    }

    // The applet completed the start-up of that step: its last start-up line was logged.
    void expectStartUpCompleted(size_t step) const {
        if (!applet_->startedLine.empty()) {
            EXPECT_TRUE(slice(step).logged(applet_->startedLine))
                << steps_[step].label << " did not complete its start-up";
        } else {
            EXPECT_GT(slice(step).count("Menu_SetActive"), 0u) << "the menu was not shown";
        }
    }

    // After a start-up that completed, frames are drawn and swapped (on a broken surface too).
    void expectFramesAfter(size_t step) const {
        size_t swaps = 0;
        for (size_t s = step; s < steps_.size() && (s == step || !isStartUp(s)); ++s)
            swaps += slice(s).count("eglSwapBuffers");
        EXPECT_GT(swaps, 0u) << "no frame was swapped after " << steps_[step].label;
    }

    // A start-up that failed for want of a service: nothing held afterwards, no timer, no frame,
    // and no GL or EGL call at all until the next start-up - but for the teardown that a failure
    // after the EGL service was had runs at once: the scene's texture release and an EGL
    // shutdown of nothing, both on services still held.
    void expectStartUpFailed(size_t step, bool glStaysHeld) const {
        const StepRecord& r = record(step);
        const Slice failed = slice(step);
        std::vector<std::string> graphics;
        for (size_t i = failed.begin; i < failed.end; ++i)
            if (failed.calls[i].graphics && failed.calls[i].name != "glDeleteTextures")
                graphics.push_back(failed.calls[i].name);
        if (!graphics.empty()) {
            EXPECT_EQ(graphics, (std::vector<std::string>{"eglMakeCurrent", "eglDestroyContext",
                                                          "eglDestroySurface", "eglTerminate"}));
        }
        EXPECT_EQ(r.live.at("GLService"), glStaysHeld ? 1u : 0u);
        for (const char* kind : {"EGLService", "FileMgr", "File", "Bitmap", "NativeWindow", "Menu"})
            EXPECT_EQ(r.live.at(kind), 0u) << kind << " held after a failed start-up";
        EXPECT_EQ(r.timers, 0u) << "a timer was armed by a failed start-up";
        EXPECT_EQ(slice(step).count("Shell_SetTimer"), 0u);
        if (!applet_->drawsAtStart && steps_[step].code == EvtAppStart) {
            EXPECT_FALSE(r.answer) << "a failed start-up was answered true";
        }
        const size_t until = nextStartUp(step);
        for (size_t s = step + 1; s < until; ++s) {
            EXPECT_EQ(slice(s).count("eglSwapBuffers"), 0u) << "a frame in " << steps_[s].label;
            if (glStaysHeld) {  // the GL service may still give back textures it never made
                EXPECT_EQ(slice(s).egl(), 0u) << "an EGL call in " << steps_[s].label;
            } else {
                EXPECT_EQ(slice(s).graphics(), 0u) << "a GL/EGL call in " << steps_[s].label;
            }
        }
    }

    void expectImageLost(size_t step) const {
        expectStartUpCompleted(step);
        expectFramesAfter(step);
        const Slice s = slice(step);
        if (applet_->name == "velkar_03") {
            // The face keeps its texture name, without an image.
            EXPECT_EQ(s.count("glGenTextures"), 6u);
            EXPECT_LE(s.count("glTexImage2D"), 6u);
        } else if (applet_->name == "velkar_02") {
            // Every image is uploaded, a lost one without pixels; every line is logged.
            EXPECT_EQ(s.count("glTexImage2D"), 7u);
            for (int i = 0; i < 7; ++i)
                EXPECT_TRUE(s.logged("_X_LOADTEXTURE __" + std::to_string(i) + " loaded "));
        }
    }

    mutable FakePlatform platform_;  // its journal is read by the const helpers
    const AppletCase* applet_ = nullptr;
    const FaultPoint* point_ = nullptr;
    std::vector<Step> steps_;
    std::unique_ptr<InjectedFault> fault_;
    ScenarioRun run_;
};

TEST_P(FaultInjection, HoldsNothingAndBehaves) {
    const FaultPoint& p = *point_;
    ASSERT_TRUE(fault_->met(platform_)) << "the fault point " << p.name << " was never reached";

    // Whatever the fault: everything given back once, nothing used after release, no timer.
    EXPECT_EQ(platform_.problems(), "");
    EXPECT_EQ(platform_.pendingTimers(), 0u);
    const auto stray = platform_.journal().callsWithoutService();
    EXPECT_TRUE(stray.empty()) << stray.size() << " GL/EGL calls without a service, first "
                               << stray.front();
    // Every texture handed over holds the pixels its size promises (the recording service reads
    // width x height pixels from it, which the sanitizer checks).
    for (const Call& c : platform_.journal().named("glTexImage2D"))
        if (c.args.at(8) != 0) {
            EXPECT_GE(c.args.at(3), 0);
            EXPECT_GE(c.args.at(4), 0);
        }

    const size_t step = p.step;
    switch (p.kind) {
    case FaultPoint::Kind::Create:
        if (p.role == "display") {
            EXPECT_EQ(run_.createStatus, StatusFailure);
        } else if (p.role == "menu") {
            EXPECT_TRUE(record(step).answer);
            EXPECT_EQ(faultStep().count("Menu_SetActive"), 0u);
            EXPECT_EQ(record(step).live.at("Menu"), 0u);
            const size_t command =
                stepNamed(steps_[step].code == EvtAppStart ? "command" : "command-again");
            EXPECT_GT(slice(command).count("eglSwapBuffers"), 0u) << "no frame without the menu";
        } else if (p.role == "image") {
            expectImageLost(step);
        } else if (p.cls == ClsGLService) {
            expectStartUpFailed(step, false);
        } else if (p.cls == ClsEGLService) {
            expectStartUpFailed(step, true);
        } else {  // the frame's own file manager
            expectStartUpFailed(step, false);
        }
        break;
    case FaultPoint::Kind::Allocation:
        if (p.role == "module") {
            EXPECT_FALSE(run_.loaded);
        } else if (p.role == "record") {
            EXPECT_EQ(run_.createStatus, StatusFailure);
        } else if (p.role == "image") {
            expectImageLost(step);
            if (p.tag.find("ppm_image") != std::string::npos) {
                EXPECT_TRUE(faultStep().logged("texture allocation failed"));
            }
        }
        break;
    case FaultPoint::Kind::DeviceBitmap:
    case FaultPoint::Kind::BitmapInfo:
        expectStartUpFailed(step, false);
        break;
    case FaultPoint::Kind::NativeWindow:
    case FaultPoint::Kind::EmptyConfigs: {
        const Slice s = faultStep();
        EXPECT_EQ(record(step).live.at("NativeWindow"), 0u) << "native window kept";
        EXPECT_EQ(s.count("eglCreateContext"), 0u) << "set-up went on without a surface";
        if (p.kind == FaultPoint::Kind::NativeWindow) {
            EXPECT_EQ(s.count("eglCreateWindowSurface"), 0u);
        } else {
            auto surfaces = s.named("eglCreateWindowSurface");
            ASSERT_EQ(surfaces.size(), 1u);
            EXPECT_EQ(surfaces[0]->args.at(1), 0) << "a config that was never listed";
        }
        expectStartUpCompleted(step);
        expectFramesAfter(applet_->drawsAtStart ? step : step + 1);
        // The display was initialised: the next teardown still terminates it.
        size_t terminates = 0;
        for (size_t t = step + 1; t < steps_.size(); ++t)
            terminates += slice(t).count("eglTerminate");
        EXPECT_GT(terminates, 0u);
        break;
    }
    case FaultPoint::Kind::Result: {
        const Slice s = faultStep();
        // The failing call inside its step.
        size_t at = s.end, seen = 0;
        for (size_t i = 0; i < s.end; ++i)
            if (s.calls[i].name == p.call && ++seen == static_cast<size_t>(p.occurrence)) at = i;
        ASSERT_LT(at, s.end);
        if (p.role == "setup" && p.call != "eglGetConfigs") {
            // The set-up ends at the failing check: nothing of it follows.
            for (size_t i = at + 1; i < s.end; ++i) {
                const Call& c = s.calls[i];
                const bool setupCall = c.name == "eglGetDisplay" || c.name == "eglInitialize" ||
                                       c.name == "eglGetConfigs" || c.name == "eglGetError" ||
                                       c.name == "eglCreateWindowSurface" ||
                                       c.name == "eglCreateContext" ||
                                       (c.name == "eglMakeCurrent" && c.args.at(0) != 0);
                EXPECT_FALSE(setupCall) << c.name << " after the failed " << p.call;
            }
            EXPECT_EQ(record(step).live.at("NativeWindow"), 0u);
        } else if (p.call == "eglGetConfigs") {
            // Its answer is not looked at: the surface is still made from the first config.
            EXPECT_EQ(s.count("eglCreateWindowSurface"), 1u);
        } else if (p.role == "teardown") {
            // Teardown never stops part-way.
            std::vector<std::string> order;
            for (size_t i = s.begin; i < s.end; ++i) {
                const Call& c = s.calls[i];
                if ((c.name == "eglMakeCurrent" && c.args.at(0) == 0) ||
                    c.name == "eglDestroyContext" || c.name == "eglDestroySurface" ||
                    c.name == "eglTerminate")
                    order.push_back(c.name);
            }
            EXPECT_EQ(order, (std::vector<std::string>{"eglMakeCurrent", "eglDestroyContext",
                                                       "eglDestroySurface", "eglTerminate"}));
            EXPECT_EQ(record(step).live.at("EGLService"), 0u);
            EXPECT_EQ(record(step).live.at("GLService"), 0u);
        }
        if (p.role != "teardown" && isStartUp(step)) {
            expectStartUpCompleted(step);
            expectFramesAfter(applet_->drawsAtStart ? step : step + 1);
        }
        break;
    }
    case FaultPoint::Kind::AllSwapsFail:
        // Nobody reads the swap's answer: the frames go on as in the clean run.
        EXPECT_EQ(platform_.journal().count("eglSwapBuffers"), Clean(*applet_).swaps);
        break;
    case FaultPoint::Kind::File:
        for (size_t s = 0; s < steps_.size(); ++s)
            if (isStartUp(s) && record(s).ran) {
                expectImageLost(s);
                if (p.missing && applet_->name == "velkar_03") {
                    EXPECT_EQ(slice(s).count("glTexImage2D"), 5u);
                }
            }
        break;
    }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.point.name; }

INSTANTIATE_TEST_SUITE_P(velkar_01, FaultInjection, ::testing::ValuesIn(CasesOf("velkar_01")),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(velkar_02, FaultInjection, ::testing::ValuesIn(CasesOf("velkar_02")),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(velkar_03, FaultInjection, ::testing::ValuesIn(CasesOf("velkar_03")),
                         CaseName);

// The enumeration itself: each applet meets every kind of failure point the issue lists.
TEST(FaultEnumeration, CoversEveryKindOfPoint) {
    for (const AppletCase& applet : AllApplets()) {
        SCOPED_TRACE(applet.name);
        std::map<std::string, int> kinds;
        for (const FaultPoint& p : EnumerateFaultPoints(applet)) {
            if (p.kind == FaultPoint::Kind::Create) ++kinds["create " + std::to_string(p.cls)];
            if (p.kind == FaultPoint::Kind::Allocation) ++kinds["malloc"];
            if (p.kind == FaultPoint::Kind::DeviceBitmap) ++kinds["bitmap"];
            if (p.kind == FaultPoint::Kind::BitmapInfo) ++kinds["info"];
            if (p.kind == FaultPoint::Kind::NativeWindow) ++kinds["window"];
            if (p.kind == FaultPoint::Kind::EmptyConfigs) ++kinds["configs"];
            if (p.kind == FaultPoint::Kind::Result) ++kinds[p.call];
        }
        for (ClassId cls : {ClsDisplay, ClsGLService, ClsEGLService, ClsFileMgr})
            EXPECT_GT(kinds["create " + std::to_string(cls)], 0) << cls;
        for (const char* k : {"malloc", "bitmap", "info", "window", "configs", "eglGetDisplay",
                              "eglInitialize", "eglCreateWindowSurface", "eglCreateContext",
                              "eglMakeCurrent", "eglGetError", "eglTerminate"})
            EXPECT_GT(kinds[k], 0) << k;
        // Two start-ups (start and resume) each meet the set-up once.
        EXPECT_EQ(kinds["bitmap"], 2);
        EXPECT_EQ(kinds["eglInitialize"], 2);
        if (applet.name == "velkar_01") {
            EXPECT_EQ(kinds["create " + std::to_string(ClsMenuCtl)], 2);
        }
    }
}

}  // namespace
}  // namespace velkar::robust
