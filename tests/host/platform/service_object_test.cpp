// service_object_test.cpp - test side: platform objects once released, and calls from another
// thread.
//
// Every operation of every kind of object, called through the object after its last release,
// does nothing, answers its failure value and is reported as the applet's fault (which ends the
// run: no more events); the same operations called from a thread other than the event thread
// do nothing and answer their failure value while the object stays as it was.
#include <cctype>
#include <thread>

#include "host/platform/event_thread.h"
#include "host/platform/helpers.h"
#include "host/session/session_testing.h"
#include "host_test_util.h"

namespace {

using hosttest::Open;
using hosttest::Spine;

// The status is only expected, not asserted, because ASSERT cannot be used in a function that
// returns a value. After a failure the caller goes on with whatever the call left in object, null
// if it wrote nothing.
void* Make(host::Session& s, ClassId cls) {
    void* object = nullptr;
    EXPECT_EQ(Shell_CreateInstance(host::SessionTesting(s).shell(), cls, &object), StatusSuccess) << std::hex << cls;
    return object;
}

// The display it asks is not released here, so a case that kills the bitmap does so while the
// display still has its reference.
Bitmap* DeviceBitmap(host::Session& s) {
    Bitmap* bitmap = nullptr;
    EXPECT_EQ(Display_GetDeviceBitmap(static_cast<Display*>(Make(s, ClsDisplay)), &bitmap),
              StatusSuccess);
    return bitmap;
}

// Built on a fresh display and its device bitmap, both left unreleased here. Only the window is
// handed back for the case to release.
void* NativeWindow(host::Session& s) {
    void* window = nullptr;
    EXPECT_EQ(Bitmap_QueryInterface(DeviceBitmap(s), IidNativeWindow, &window), StatusSuccess);
    return window;
}

// No check of its own: a file that does not open comes back null and is caught by the test's
// ASSERT_NE. The fault text of the File_Read case contains this file name, so the two must change
// together.
void* AFile(host::Session& s) {
    return FileMgr_OpenFile(static_cast<FileMgr*>(Make(s, ClsFileMgr)), "manifest.txt",
                            FileModeRead);
}

struct DeadCase {
    // Compared with the whole recorded fault, so the object kind and class number count too. Its
    // first word also becomes part of the test's name.
    const char* what;                 // the fault's text
    void* (*make)(host::Session& s);  // a live object of the kind
    // A plain function pointer, so the lambdas in the table may capture nothing. Statuses,
    // reference counts and pointers all travel as intptr_t so that one comparison serves every
    // case.
    intptr_t (*call)(void* object);   // one operation through it, its answer
    intptr_t failure;                 // what the operation answers when refused
};

// Arguments shared by the captureless lambdas below, which can reach them only at namespace scope.
MenuItemRecord gItem = {};
BitmapInfo gInfo = {};
uint8_t gBuffer[8];

const DeadCase kDeadCases[] = {
    {"Object_AddRef through a released display (class 0x01001001)",
     [](host::Session& s) { return Make(s, ClsDisplay); },
     [](void* o) -> intptr_t { return Object_AddRef(o); }, 0},
    {"Object_Release through a released display (class 0x01001001)",
     [](host::Session& s) { return Make(s, ClsDisplay); },
     [](void* o) -> intptr_t { return Object_Release(o); }, 0},
    {"Display_GetDeviceBitmap through a released display (class 0x01001001)",
     [](host::Session& s) { return Make(s, ClsDisplay); },
     [](void* o) -> intptr_t {
         Bitmap* b = nullptr;
         // Checks the out pointer through the same answer: a refused call that still wrote a
         // bitmap would give StatusFailure + 100 and miss the expected value.
         return Display_GetDeviceBitmap(static_cast<Display*>(o), &b) + (b ? 100 : 0);
     },
     StatusFailure},
    {"Bitmap_GetInfo through a released bitmap (device bitmap)",
     [](host::Session& s) -> void* { return DeviceBitmap(s); },
     [](void* o) -> intptr_t {
         return Bitmap_GetInfo(static_cast<Bitmap*>(o), &gInfo, sizeof gInfo);
     },
     StatusFailure},
    {"Bitmap_QueryInterface through a released bitmap (device bitmap)",
     [](host::Session& s) -> void* { return DeviceBitmap(s); },
     [](void* o) -> intptr_t {
         void* w = nullptr;
         return Bitmap_QueryInterface(static_cast<Bitmap*>(o), IidNativeWindow, &w) + (w ? 100 : 0);
     },
     StatusFailure},
    {"Object_AddRef through a released native window (class 0x01001045)", NativeWindow,
     [](void* o) -> intptr_t { return Object_AddRef(o); }, 0},
    {"FileMgr_OpenFile through a released file manager (class 0x01001003)",
     [](host::Session& s) { return Make(s, ClsFileMgr); },
     [](void* o) -> intptr_t {
         // A refused open must answer a null file, which becomes the 0 the case expects.
         return reinterpret_cast<intptr_t>(
             FileMgr_OpenFile(static_cast<FileMgr*>(o), "manifest.txt", FileModeRead));
     },
     0},
    {"File_Read through a released file (file manifest.txt)", AFile,
     [](void* o) -> intptr_t { return File_Read(static_cast<File*>(o), gBuffer, sizeof gBuffer); },
     0},
    {"Menu_HandleEvent through a released menu control (class 0x01003100)",
     [](host::Session& s) { return Make(s, ClsMenuCtl); },
     [](void* o) -> intptr_t {
         return Menu_HandleEvent(static_cast<Menu*>(o), EvtKey, KeyDown, 0);
     },
     0},
    {"Menu_SetActive through a released menu control (class 0x01003100)",
     [](host::Session& s) { return Make(s, ClsMenuCtl); },
     [](void* o) -> intptr_t { return Menu_SetActive(static_cast<Menu*>(o), 1); }, StatusFailure},
    {"Menu_SetRect through a released menu control (class 0x01003100)",
     [](host::Session& s) { return Make(s, ClsMenuCtl); },
     [](void* o) -> intptr_t {
         MenuRect r = {0, 0, 10, 10};
         return Menu_SetRect(static_cast<Menu*>(o), &r);
     },
     StatusFailure},
    {"Menu_SetTitle through a released menu control (class 0x01003100)",
     [](host::Session& s) { return Make(s, ClsMenuCtl); },
     [](void* o) -> intptr_t { return Menu_SetTitle(static_cast<Menu*>(o), "x.bar", 1, nullptr); },
     StatusFailure},
    {"Menu_AddItem through a released menu control (class 0x01003100)",
     [](host::Session& s) { return Make(s, ClsMenuCtl); },
     [](void* o) -> intptr_t { return Menu_AddItem(static_cast<Menu*>(o), &gItem); },
     StatusFailure},
    {"Menu_EnableCommand through a released menu control (class 0x01003100)",
     [](host::Session& s) { return Make(s, ClsMenuCtl); },
     [](void* o) -> intptr_t { return Menu_EnableCommand(static_cast<Menu*>(o), 1); },
     StatusFailure},
    {"glGetError through a released GL service",
     [](host::Session& s) { return Make(s, ClsGLService); },
     [](void* o) -> intptr_t { return static_cast<GLService*>(o)->ops->glGetError(); }, 0},
    {"Object_Release through a released GL service (class 0x01014BC3)",
     [](host::Session& s) { return Make(s, ClsGLService); },
     [](void* o) -> intptr_t { return Object_Release(o); }, 0},
    {"eglGetError through a released EGL service",
     [](host::Session& s) { return Make(s, ClsEGLService); },
     [](void* o) -> intptr_t { return static_cast<EGLService*>(o)->ops->eglGetError(); }, 0},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's text in failures;
// without it the struct would be shown as raw bytes.
void PrintTo(const DeadCase& c, std::ostream* os) { *os << c.what; }

class DeadObject : public ::testing::TestWithParam<DeadCase> {};

// Each case opens its own session, since the fault it provokes ends that session's run. The object
// is released until its count is zero, called once more, and then the report and the halted run
// are checked.
TEST_P(DeadObject, ACallThroughItIsTheAppletsFaultAndDoesNothing) {
    const DeadCase& c = GetParam();
    auto s = Open(Spine());
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->start());
    // Taken after start, so frames already drawn do not count; the same number is expected once
    // the run has ended.
    uint64_t frames = s->framesSwapped();
    host::SessionTesting(*s).callAsModule([&] {
        void* object = c.make(*s);
        // A failure here leaves only the lambda, not the test. The dead call is then skipped, and
        // the test stops at the report check below if no fault was recorded.
        ASSERT_NE(object, nullptr);
        // However many references it had, the last release kills it.
        while (Object_Release(object) != 0) {
        }
        // Must stand between the last release and the dead call: it shows that the report read
        // later comes from the call and not from the releases.
        EXPECT_EQ(s->appletFault(), nullptr) << "a release to zero is no fault";
        EXPECT_EQ(c.call(object), c.failure);
    });
    const host::Session::FaultReport* report = s->appletFault();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->fault.what, c.what);
    EXPECT_FALSE(report->fault.frames.empty());
    // The run ends: no timer fires, no event reaches the applet.
    EXPECT_TRUE(s->stopRequested());
    // Both ways of driving the applet are tried, by time and by event, and each must answer that
    // nothing was done.
    EXPECT_EQ(s->runFrames(5), 0u);
    EXPECT_FALSE(s->deliver(EvtKey, KeyUp));
    EXPECT_EQ(s->framesSwapped(), frames);
    s->stop();
    EXPECT_TRUE(s->stopped());
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, DeadObject, ::testing::ValuesIn(kDeadCases),
                         [](const ::testing::TestParamInfo<DeadCase>& tested) {
                             // The index keeps names unique where the first word repeats: cases 0
                             // and 5 both test Object_AddRef, giving 0_Object_AddRef and
                             // 5_Object_AddRef.
                             std::string name = std::to_string(tested.index) + "_";
                             // Only the text up to the first space is used, and anything but
                             // letters and digits becomes an underscore. The cast matters because
                             // isalnum is undefined for negative char values.
                             for (const char* p = tested.param.what; *p && *p != ' '; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// ---- calls from another thread ----------------------------------------------------------------

struct ThreadCase {
    // Used unchanged as the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // One call on the objects of a started session, its answer; run on another thread.
    intptr_t (*call)(host::Session& s, void* object);
    intptr_t failure;
};

// A real callback, because setting a timer without one is refused on the event thread as well.
void Tick(void*) {}

// The object passed in is a live display; cases that work on the shell or the helpers ignore it.
const ThreadCase kThreadCases[] = {
    {"Shell_SetTimer",
     [](host::Session& s, void*) -> intptr_t { return Shell_SetTimer(host::SessionTesting(s).shell(), 5, Tick, &s); },
     StatusFailure},
    {"Shell_CancelTimer",
     [](host::Session& s, void*) -> intptr_t {
         // With no callback this asks to drop every timer of the applet, so a cancel that got
         // through would show in the test's timer count.
         return Shell_CancelTimer(host::SessionTesting(s).shell(), nullptr, host::SessionTesting(s).applet());
     },
     StatusFailure},
    {"Shell_CreateInstance",
     [](host::Session& s, void*) -> intptr_t {
         void* o = nullptr;
         return Shell_CreateInstance(host::SessionTesting(s).shell(), ClsDisplay, &o) + (o ? 100 : 0);
     },
     StatusFailure},
    {"Object_AddRef", [](host::Session&, void* o) -> intptr_t { return Object_AddRef(o); }, 0},
    {"Object_Release", [](host::Session&, void* o) -> intptr_t { return Object_Release(o); }, 0},
    {"Display_GetDeviceBitmap",
     [](host::Session&, void* o) -> intptr_t {
         Bitmap* b = nullptr;
         return Display_GetDeviceBitmap(static_cast<Display*>(o), &b) + (b ? 100 : 0);
     },
     StatusFailure},
    {"Helper_Malloc",
     [](host::Session&, void*) -> intptr_t {
         return reinterpret_cast<intptr_t>(host::HostHelpers().Malloc(16, "t.cpp", 1));
     },
     0},
    {"Helper_MemCopy",
     [](host::Session&, void*) -> intptr_t {
         static uint8_t from[4] = {1, 2, 3, 4}, to[4] = {};
         intptr_t answer = reinterpret_cast<intptr_t>(host::HostHelpers().MemCopy(to, from, 4));
         // Adds the first copied byte to the answer: a refused copy gives 0 + 0, while one that
         // answered null but still copied would give 1.
         return answer + to[0];
     },
     0},
};

void PrintTo(const ThreadCase& c, std::ostream* os) { *os << c.name; }

class OtherThread : public ::testing::TestWithParam<ThreadCase> {};

// The object is made on the event thread, the call runs on a second one, and the session's held
// items, timers and refusal count are compared before and after.
TEST_P(OtherThread, ACallDoesNothingAndAnswersFailure) {
    const ThreadCase& c = GetParam();
    auto s = Open(Spine());
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->start());
    void* display = nullptr;
    host::SessionTesting(*s).callAsModule([&] { display = Make(*s, ClsDisplay); });
    // Taken after the display is made, so its reference count is among those compared; an AddRef
    // or Release that got through would change it.
    std::vector<host::HeldItem> before = s->held();
    size_t timers = s->timersArmed();
    uint64_t refused = host::ForeignCallsRefused();
    intptr_t answer = -1;
    // Joined at once, so the two threads never use the session at the same time and answer is
    // written before it is read.
    std::thread([&] {
        EXPECT_FALSE(host::OnEventThread());
        answer = c.call(*s, display);
    }).join();
    EXPECT_EQ(answer, c.failure);
    // Compared as a difference, since refusals from earlier cases may already be counted. Exactly
    // one more is expected, so fetching the shell or the helpers on the other thread must not
    // count.
    EXPECT_EQ(host::ForeignCallsRefused(), refused + 1);
    EXPECT_EQ(s->timersArmed(), timers);
    std::vector<host::HeldItem> after = s->held();
    // Asserted, because the loop uses the same index for both lists.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(host::Describe(after[i]), host::Describe(before[i]));
        EXPECT_EQ(after[i].refs, before[i].refs);
    }
    // On the event thread the same call works.
    EXPECT_TRUE(host::OnEventThread());
    // Gives back the reference made above; had the other thread's release gone through, this one
    // would be a call through a dead object and leave a fault.
    host::SessionTesting(*s).callAsModule([&] { Object_Release(display); });
    EXPECT_EQ(s->appletFault(), nullptr);
    s->stop();
}

INSTANTIATE_TEST_SUITE_P(EveryKind, OtherThread, ::testing::ValuesIn(kThreadCases),
                         [](const ::testing::TestParamInfo<ThreadCase>& tested) {
                             return std::string(tested.param.name);
                         });

}  // namespace
