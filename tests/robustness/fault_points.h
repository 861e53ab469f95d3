// fault_points.h - test side: every failure point an applet meets, found by reading a clean run.
//
// One clean run of the standard script shows every Shell_CreateInstance (by class and
// occurrence), every Helper_Malloc (by index), the device-bitmap, bitmap-information and
// native-window steps, eglGetConfigs, every EGL call of the set-up and teardown and glGetError
// (by occurrence), and every file the applet opens. Each becomes one fault point; a FaultPoint
// knows how to inject itself into a fresh platform, so that a new allocation or service call in
// a module is covered without a new test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "applets.h"
#include "fake_platform.h"
#include "scenario.h"

namespace velkar::robust {

struct FaultPoint {
    enum class Kind {
        Create,        // Shell_CreateInstance of cls fails at its occurrence-th call
        Allocation,    // the occurrence-th Helper_Malloc answers null
        DeviceBitmap,  // Display_GetDeviceBitmap fails at its occurrence-th call
        BitmapInfo,    // Bitmap_GetInfo fails at its occurrence-th call
        NativeWindow,  // Bitmap_QueryInterface fails at its occurrence-th call
        EmptyConfigs,  // eglGetConfigs lists no config (and so the surface cannot be made)
        Result,        // the occurrence-th call of `call` answers `failure`
        AllSwapsFail,  // every eglSwapBuffers answers false
        File,          // a data file missing or replaced by hostile bytes
    };
    Kind kind = Kind::Create;
    std::string name;  // unique, usable as a test name
    int occurrence = 0;
    ClassId cls = 0;
    std::string call;  // Result: the GL or EGL entry point
    int64_t normal = 0, failure = 0;
    std::string tag;  // Allocation: "file.cpp:line" of the clean run
    // What the point is to the applet, for the expected behaviour: "frame" (the frame's own
    // file manager), "image" (a reader's file manager or buffer), "module", "record",
    // "display", "menu", "setup", "teardown", "gl-defaults".
    std::string role;
    std::string file;  // File: the name opened
    bool missing = false;
    std::string variant;  // File: "missing" or a HostileFile label
    std::vector<uint8_t> bytes;
    size_t step = 0;  // the step of the clean run in which the point is met
};

// Every fault point of the applet, from one clean run of its standard script.
std::vector<FaultPoint> EnumerateFaultPoints(const AppletCase& applet);

// Arms a point on a platform: call prepare() before the run and pass hook() to RunScenario.
class InjectedFault {
  public:
    explicit InjectedFault(const FaultPoint& point) : point_(point) {}
    void prepare(test::FakePlatform& platform);
    StepHook hook();
    // The point was met: the armed call happened in the run (false: the fault was never
    // reached, which means the run went another way than the clean one before it).
    bool met(test::FakePlatform& platform) const;

  private:
    const char* countedCall() const;  // journal name counted for the step-armed kinds
    void arm(test::FakePlatform& platform, bool on);
    const FaultPoint& point_;
    bool armed_ = false;
};

// The journal name of a kind that fails by a platform switch, and the switch.
const char* JournalNameOf(FaultPoint::Kind kind);

}  // namespace velkar::robust
