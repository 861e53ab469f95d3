// fault_points.cpp - test side: enumerating the failure points of a clean run, and arming one.
#include "fault_points.h"

#include <cctype>
#include <map>
#include <set>

#include "hostile_files.h"

namespace velkar::robust {

using test::Call;
using test::FakePlatform;

namespace {

// GL and EGL calls that can fail by their answer: the answer a working implementation gives
// (what the recording services answer by default) and the failing one. eglSwapBuffers is left
// out here: nobody reads its answer, and it gets one point of its own (every swap failing).
struct ResultFault {
    const char* call;
    // Queued for each call before the failing one, so it has to equal the platform's usual answer.
    // Otherwise the run would leave the clean path before the fault is reached.
    int64_t normal;
    int64_t failure;
};
const ResultFault kResultFaults[] = {
    {"eglGetDisplay", reinterpret_cast<intptr_t>(test::kFakeEglDisplay), 0},
    {"eglInitialize", EGL_TRUE, EGL_FALSE},
    {"eglGetConfigs", EGL_TRUE, EGL_FALSE},
    {"eglCreateWindowSurface", reinterpret_cast<intptr_t>(test::kFakeEglSurface), 0},
    {"eglCreateContext", reinterpret_cast<intptr_t>(test::kFakeEglContext), 0},
    {"eglMakeCurrent", EGL_TRUE, EGL_FALSE},
    {"eglGetError", EGL_SUCCESS, EGL_BAD_ALLOC},
    {"eglDestroyContext", EGL_TRUE, EGL_FALSE},
    {"eglDestroySurface", EGL_TRUE, EGL_FALSE},
    {"eglTerminate", EGL_TRUE, EGL_FALSE},
    {"glGetError", GL_NO_ERROR, GL_OUT_OF_MEMORY},
};

// Null means the call has no entry in the table, and the enumeration then makes no Result point
// for it. The pointer refers to the static table, so it stays valid.
const ResultFault* ResultFaultOf(const std::string& call) {
    for (const ResultFault& f : kResultFaults)
        if (call == f.call) return &f;
    return nullptr;
}

// The result is part of both the occurrence key and the test name, so an unlisted class gets its
// number to keep it apart from the others.
std::string NameOfClass(ClassId cls) {
    switch (cls) {
    case ClsDisplay:
        return "Display";
    case ClsFileMgr:
        return "FileMgr";
    case ClsMenuCtl:
        return "Menu";
    case ClsGLService:
        return "GLService";
    case ClsEGLService:
        return "EGLService";
    default:
        return "Class" + std::to_string(cls);
    }
}

// Letters, digits and single underscores only: the name becomes part of a test name.
std::string Identifier(const std::string& text) {
    // Each run of other characters becomes one underscore, and none is kept at either end:
    // "a/b.cpp:12" gives "a_b_cpp_12". Text without a letter or digit gives an empty string.
    std::string out;
    for (char c : text) {
        // The cast is needed because std::isalnum is undefined for negative values, which a plain
        // char can hold.
        bool keep = std::isalnum(static_cast<unsigned char>(c)) != 0;
        if (keep)
            out += c;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

// Finds the step whose half-open journal range [begin, end) holds the call. Steps that did not run
// are skipped, and a call outside every range is put down to step 0.
size_t StepOf(const ScenarioRun& run, size_t callIndex) {
    for (size_t s = 0; s < run.steps.size(); ++s)
        if (run.steps[s].ran && callIndex >= run.steps[s].begin && callIndex < run.steps[s].end)
            return s;
    return 0;
}

}  // namespace

// Shared by the enumeration, the hook and met(), so all three count the same call. The empty
// string marks a kind that prepare() arms before the run instead of a switch during it.
const char* JournalNameOf(FaultPoint::Kind kind) {
    switch (kind) {
    case FaultPoint::Kind::DeviceBitmap:
        return "Display_GetDeviceBitmap";
    case FaultPoint::Kind::BitmapInfo:
        return "Bitmap_GetInfo";
    case FaultPoint::Kind::NativeWindow:
        return "Bitmap_QueryInterface";
    case FaultPoint::Kind::EmptyConfigs:
        return "eglGetConfigs";
    default:
        return "";
    }
}

// Walks the journal of one run without a hook and appends points in call order, then the swap
// point, then the file points. Occurrences start at 1 and run across the whole script, not per
// step, because the platform and met() count that way too.
std::vector<FaultPoint> EnumerateFaultPoints(const AppletCase& applet) {
    FakePlatform platform;
    AddDataFiles(platform, applet);
    const std::vector<Step> steps = StandardScenario(applet);
    const ScenarioRun run = RunScenario(platform, applet, steps);
    const std::vector<Call>& calls = platform.journal().calls();

    std::vector<FaultPoint> points;
    // The key prefixes "create ", "switch " and "result " keep the counts apart. eglGetConfigs
    // needs this, as it is counted once as a switch and once as a result.
    std::map<std::string, int> occurrences;
    std::set<std::string> filesOpened;
    std::vector<std::string> fileOrder;
    int allocations = 0;
    ClassId previousCreate = 0;
    bool swaps = false;
    for (size_t i = 0; i < calls.size(); ++i) {
        const Call& c = calls[i];
        const size_t step = StepOf(run, i);
        const std::string& stepLabel = steps[step].label;
        FaultPoint p;
        p.step = step;
        if (c.name == "Shell_CreateInstance") {
            p.kind = FaultPoint::Kind::Create;
            p.cls = static_cast<ClassId>(c.args.at(0));
            p.occurrence = ++occurrences["create " + NameOfClass(p.cls)];
            // A file manager's role depends on the class created just before it: the sequence
            // EGLService, FileMgr, FileMgr gives "frame" for the first manager and "image" for the
            // second.
            if (p.cls == ClsDisplay)
                p.role = "display";
            else if (p.cls == ClsMenuCtl)
                p.role = "menu";
            else if (p.cls == ClsFileMgr)
                p.role = previousCreate == ClsEGLService ? "frame" : "image";
            else
                p.role = "frame";
            // Must follow the choice of role. Set any earlier, it would hold the current class and
            // no file manager could be seen to follow the EGL service.
            previousCreate = p.cls;
            p.name = "create_" + NameOfClass(p.cls) + "_" + std::to_string(p.occurrence) + "_in_" +
                     stepLabel;
            points.push_back(p);
        } else if (c.name == "Helper_Malloc") {
            p.kind = FaultPoint::Kind::Allocation;
            p.occurrence = ++allocations;
            p.tag = c.strings.at(0);
            // The step is tested before the tag, so an allocation during "load" or "create" keeps
            // that role whichever source file it comes from.
            if (stepLabel == "load")
                p.role = "module";
            else if (stepLabel == "create")
                p.role = "record";
            else if (p.tag.find("tga_image") != std::string::npos ||
                     p.tag.find("ppm_image") != std::string::npos)
                p.role = "image";
            else
                p.role = "other";
            p.name = "malloc_" + std::to_string(p.occurrence) + "_" + Identifier(p.tag) + "_in_" +
                     stepLabel;
            points.push_back(p);
        } else if (c.name == "FileMgr_OpenFile") {
            const std::string& file = c.strings.at(0);
            // The set drops repeated opens, while the vector keeps the order of first opening, so
            // a file read at both start and resume yields one group of points.
            if (filesOpened.insert(file).second) fileOrder.push_back(file);
        } else if (c.name == "eglSwapBuffers") {
            swaps = true;
        }
        // Stands outside the chain above and fills its own point, leaving p untouched for the
        // result check below. One eglGetConfigs call thus yields two points: an empty list here
        // and a false answer there.
        for (FaultPoint::Kind kind :
             {FaultPoint::Kind::DeviceBitmap, FaultPoint::Kind::BitmapInfo,
              FaultPoint::Kind::NativeWindow, FaultPoint::Kind::EmptyConfigs}) {
            if (c.name != JournalNameOf(kind)) continue;
            FaultPoint s;
            s.kind = kind;
            s.step = step;
            s.occurrence = ++occurrences["switch " + c.name];
            s.role = "setup";
            const char* what = kind == FaultPoint::Kind::DeviceBitmap   ? "device_bitmap"
                               : kind == FaultPoint::Kind::BitmapInfo   ? "bitmap_info"
                               : kind == FaultPoint::Kind::NativeWindow ? "native_window"
                                                                        : "empty_config_list";
            s.name = std::string(what) + "_" + std::to_string(s.occurrence) + "_in_" + stepLabel;
            points.push_back(s);
        }
        if (const ResultFault* f = ResultFaultOf(c.name)) {
            p.kind = FaultPoint::Kind::Result;
            p.call = c.name;
            p.normal = f->normal;
            p.failure = f->failure;
            // Set-up and teardown calls of one name share this count, because answers are queued
            // by name alone. If eglMakeCurrent is called once to bind and once to unbind, the
            // teardown point is occurrence 2.
            p.occurrence = ++occurrences["result " + c.name];
            // eglMakeCurrent serves both phases, and a zero first argument marks the teardown use.
            // The argument is read only for that call.
            const bool teardownCall = c.name == "eglDestroyContext" ||
                                      c.name == "eglDestroySurface" || c.name == "eglTerminate" ||
                                      (c.name == "eglMakeCurrent" && c.args.at(0) == 0);
            p.role = c.name == "glGetError" ? "gl-defaults" : teardownCall ? "teardown" : "setup";
            p.name = c.name + "_" + std::to_string(p.occurrence) + "_in_" + stepLabel;
            points.push_back(p);
        }
    }
    // One point covers the whole run, so its step and occurrence stay 0. Without a swap in the
    // clean run there is no point, since met() could never be true for it.
    if (swaps) {
        FaultPoint p;
        p.kind = FaultPoint::Kind::AllSwapsFail;
        p.role = "frame";
        p.name = "every_eglSwapBuffers_fails";
        points.push_back(p);
    }
    const auto data = ReadDataFiles(applet.appDir);
    for (const std::string& file : fileOrder) {
        FaultPoint p;
        p.kind = FaultPoint::Kind::File;
        p.file = file;
        p.role = "image";
        p.missing = true;
        p.variant = "missing";
        p.name = "file_" + Identifier(file) + "_missing";
        points.push_back(p);
        auto original = data.find(file);
        // A file the applet opens but its folder lacks has no bytes to alter, so it gets the
        // "missing" point only.
        if (original == data.end()) continue;
        for (HostileFile& hostile : HostileVersions(file, original->second)) {
            // The copy carries over kind, file and role; only what differs for the hostile version
            // is set again.
            FaultPoint h = p;
            h.missing = false;
            h.variant = hostile.label;
            h.bytes = std::move(hostile.bytes);
            h.name = "file_" + Identifier(file) + "_" + Identifier(hostile.label);
            points.push_back(std::move(h));
        }
    }
    return points;
}

// --- injecting one point -----------------------------------------------------------------------

const char* InjectedFault::countedCall() const { return JournalNameOf(point_.kind); }

// Runs after the data files were added, so that removing or replacing one acts on the original.
// The kinds that fail by a switch are left to hook().
void InjectedFault::prepare(FakePlatform& platform) {
    switch (point_.kind) {
    case FaultPoint::Kind::Create:
        platform.failCreate(point_.cls, point_.occurrence);
        break;
    case FaultPoint::Kind::Allocation:
        platform.failAllocation(point_.occurrence);
        break;
    case FaultPoint::Kind::Result:
        // Queued answers come first, one per call: the earlier calls answer as usual.
        for (int i = 1; i < point_.occurrence; ++i)
            platform.queueResult(point_.call, point_.normal);
        // For occurrence 3 the queue is normal, normal, failure; for occurrence 1 the loop adds
        // nothing and the first call fails.
        platform.queueResult(point_.call, point_.failure);
        break;
    case FaultPoint::Kind::AllSwapsFail:
        platform.setResult("eglSwapBuffers", EGL_FALSE);
        break;
    case FaultPoint::Kind::File:
        if (point_.missing)
            platform.removeFile(point_.file);
        else
            platform.addFile(point_.file, point_.bytes);
        break;
    default:
        break;  // armed step by step (hook)
    }
}

void InjectedFault::arm(FakePlatform& platform, bool on) {
    // Remembered so that the hook switches off only what it switched on.
    armed_ = on;
    switch (point_.kind) {
    case FaultPoint::Kind::DeviceBitmap:
        platform.failDeviceBitmap(on);
        break;
    case FaultPoint::Kind::BitmapInfo:
        platform.failBitmapInfo(on);
        break;
    case FaultPoint::Kind::NativeWindow:
        platform.failNativeWindow(on);
        break;
    case FaultPoint::Kind::EmptyConfigs:
        // An implementation that lists no config cannot make a window surface with config 0.
        platform.emptyConfigList(on);
        // This answer is a standing one, so switching off has to put the usual surface back by
        // hand, or surfaces in later steps would fail as well.
        platform.setResult("eglCreateWindowSurface",
                           on ? 0 : reinterpret_cast<intptr_t>(test::kFakeEglSurface));
        break;
    default:
        break;
    }
}

// The returned hook captures this object, which must therefore outlive the run, as must the
// FaultPoint it refers to.
StepHook InjectedFault::hook() {
    return [this](size_t, bool before, FakePlatform& platform) {
        const char* counted = countedCall();
        if (!*counted) return;
        // The platform's switches fail every call while on: on only for the step that starts
        // with exactly occurrence - 1 such calls behind it, so the occurrence-th call fails.
        if (before) {
            // With occurrence 2, a step that starts with one such call in the journal is armed, as
            // 1 + 1 == 2. The test also holds for earlier steps that never make the call; they are
            // armed and disarmed in turn until the count moves on.
            if (platform.journal().count(counted) + 1 == static_cast<size_t>(point_.occurrence))
                arm(platform, true);
        } else if (armed_) {
            arm(platform, false);
        }
    };
}

// Judges by the journal alone, with the same counting as the enumeration. More calls than the
// occurrence are fine, since the run goes on after the fault.
bool InjectedFault::met(FakePlatform& platform) const {
    const test::Journal& j = platform.journal();
    switch (point_.kind) {
    case FaultPoint::Kind::Create: {
        int n = 0;
        for (const Call& c : j.calls())
            n += c.name == "Shell_CreateInstance" && c.args.at(0) == point_.cls;
        return n >= point_.occurrence;
    }
    case FaultPoint::Kind::Allocation:
        return j.count("Helper_Malloc") >= static_cast<size_t>(point_.occurrence);
    case FaultPoint::Kind::Result:
        return j.count(point_.call) >= static_cast<size_t>(point_.occurrence);
    case FaultPoint::Kind::AllSwapsFail:
        return j.count("eglSwapBuffers") > 0;
    case FaultPoint::Kind::File:
        // A recorded attempt to open the name is enough, which lets a missing file count as met.
        for (const Call& c : j.calls())
            if (c.name == "FileMgr_OpenFile" && c.strings.at(0) == point_.file) return true;
        return false;
    default:
        return j.count(countedCall()) >= static_cast<size_t>(point_.occurrence);
    }
}

}  // namespace velkar::robust
