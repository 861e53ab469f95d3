// module_glue_test.cpp - test side: AEEMod_Load, the module object, class creation and the
// applet object's reference count, driven through the built spine module.
#include <algorithm>

#include "call_match.h"
#include "spine_fixture.h"

namespace velkar::test {
namespace {

using ModuleGlue = SpineTest;

// The count of a module-side object: one more reference, read off its answer, given back.
uint32_t RefsOf(void* object) {
    // Object_AddRef answers the count after the increment, so one less is the count before the
    // call: a module held by one applet answers 3 and gives 2. The object must be alive, and the
    // release that follows undoes the added reference.
    uint32_t refs = Object_AddRef(object) - 1;
    Object_Release(object);
    return refs;
}

// Used only for comparison, never as an object. Starting from it rather than from null lets a test
// tell an out pointer that was left alone from one that was cleared.
Module* const kUntouched = reinterpret_cast<Module*>(0x5EED);

struct LoadCase {
    const char* what;
    bool shell, helpers, out;
    int status;
    bool outNulled;  // the out pointer was given and now holds none
};
// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.what; }

class AEEModLoadArguments : public ModuleGlue, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(AEEModLoadArguments, RefusesWhatIsMissingAndTakesNothing) {
    const LoadCase& c = GetParam();
    Module* module = kUntouched;
    // The fixture has already loaded this module, so the call below is a further load on the same
    // library, and this snapshot already contains the first module object.
    auto heldBefore = platform_.heldObjects();
    size_t mark = journal().size();
    int status = module_->loadFunction()(c.shell ? platform_.shell() : nullptr,
                                         c.helpers ? platform_.helpers() : nullptr,
                                         c.out ? &module : nullptr);
    EXPECT_EQ(status, c.status);
    // The out pointer is cleared only once the shell has been found present: no_shell leaves
    // 0x5EED in place, while no_helper_table gets null along with its failure.
    if (c.out) {
        EXPECT_EQ(module, c.outNulled ? nullptr : kUntouched);
    }
    EXPECT_TRUE(CallsAre(Slice(journal(), mark), {}));  // no allocation, no shell reference
    EXPECT_EQ(platform_.heldObjects(), heldBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AEEModLoadArguments,
    ::testing::Values(LoadCase{"no_shell", false, true, true, StatusFailure, false},
                      LoadCase{"no_out_pointer", true, true, false, StatusFailure, false},
                      LoadCase{"nothing", false, false, false, StatusFailure, false},
                      LoadCase{"no_shell_no_table", false, false, true, StatusFailure, false},
                      LoadCase{"no_helper_table", true, false, true, StatusFailure, true}),
    [](const auto& test) { return std::string(test.param.what); });

TEST_F(ModuleGlue, AEEModLoadMakesAModuleHoldingTheShellAndFreesItAtItsLastRelease) {
    Module* module = kUntouched;
    size_t mark = journal().size();
    ASSERT_EQ(module_->loadFunction()(platform_.shell(), platform_.helpers(), &module),
              StatusSuccess);
    ASSERT_NE(module, nullptr);
    ASSERT_NE(module, kUntouched);
    // The shell reference is taken only after the block is allocated, which is why the
    // out-of-memory test below has nothing to give back.
    EXPECT_TRUE(CallsAre(Slice(journal(), mark),
                         {{"Helper_Malloc", {kAny}, kAnyText}, {"Object_AddRef", {}, "Shell"}}));
    EXPECT_EQ(RefsOf(module), 1u);

    // The fourth operation does nothing.
    mark = journal().size();
    module->ops->FreeResources(module);
    EXPECT_TRUE(CallsAre(Slice(journal(), mark), {}));

    // Two references: the first release gives nothing back, the last frees it.
    EXPECT_EQ(Object_AddRef(module), 2u);
    mark = journal().size();
    EXPECT_EQ(Object_Release(module), 1u);
    EXPECT_TRUE(CallsAre(Slice(journal(), mark), {}));
    EXPECT_EQ(Object_Release(module), 0u);
    // The shell goes back before the block is freed, the reverse of the applet, whose record is
    // freed before its shell reference is released. The module is gone by now, so its pointer
    // serves only as a number to match the freed address.
    EXPECT_TRUE(CallsAre(Slice(journal(), mark),
                         {{"Object_Release", {}, "Shell"}, {"Helper_Free", {Addr(module)}}}));
}

TEST_F(ModuleGlue, AEEModLoadWithoutMemoryAnswersTwoAndTakesNoShellReference) {
    Module* module = kUntouched;
    auto heldBefore = platform_.heldObjects();
    platform_.failAllocation(1);
    size_t mark = journal().size();
    EXPECT_EQ(module_->loadFunction()(platform_.shell(), platform_.helpers(), &module),
              StatusNoMemory);
    EXPECT_EQ(module, nullptr);
    // The refused request is still journalled, so it is expected here; the absence of
    // Object_AddRef shows that the load stopped at it.
    EXPECT_TRUE(CallsAre(Slice(journal(), mark), {{"Helper_Malloc", {kAny}, kAnyText}}));
    EXPECT_EQ(platform_.heldObjects(), heldBefore);
}

// Class identifiers of other modules, and near misses of the spine's own.
class RefusedClass : public ModuleGlue, public ::testing::WithParamInterface<ClassId> {};

TEST_P(RefusedClass, AnswersOneWithNoAppletAndAllocatesNothing) {
    void* applet = reinterpret_cast<void*>(0x5EED);
    size_t mark = journal().size();
    auto heldBefore = platform_.heldObjects();
    EXPECT_EQ(Module_CreateInstance(module_->module(), platform_.shell(), GetParam(), &applet),
              StatusFailure);
    EXPECT_EQ(applet, nullptr);
    EXPECT_TRUE(CallsAre(Slice(journal(), mark), {}));
    EXPECT_EQ(platform_.heldObjects(), heldBefore);
    // Still one reference, the one from the load: a refused class must not leave the module
    // counted for an applet that does not exist.
    EXPECT_EQ(RefsOf(module_->module()), 1u);
}

// 0x0101FFFE is one below the spine's 0x0101FFFF, and 0x0102FFFF differs from it only in the upper
// half, so a comparison of just one half of the identifier would fail here.
INSTANTIATE_TEST_SUITE_P(Table, RefusedClass,
                         ::testing::Values(0x0101D5E6u, 0x0101E37Bu, 0x0101E43Au, 0u, 0x0101FFFEu,
                                           0x0102FFFFu, 0xFFFFFFFFu, ClsDisplay, ClsGLService));

TEST_F(ModuleGlue, OwnClassFillsTheHeadAndReferencesShellAndModule) {
    size_t mark = journal().size();
    int status = -1;
    applet_ = module_->create(kSpineClass, &status);
    ASSERT_EQ(status, StatusSuccess);
    ASSERT_NE(applet_, nullptr);
    // The module's own count does not pass through the platform, so the journal shows the shell
    // reference alone; the reference to the module is read with RefsOf below.
    EXPECT_TRUE(
        CallsAre(Slice(journal(), mark), {{"Helper_Malloc", {sizeof(FrameRecord)}, kAnyText},
                                          {"Shell_CreateInstance", {ClsDisplay}},
                                          {"Object_AddRef", {}, "Shell"}}));
    EXPECT_EQ(applet_->cls, kSpineClass);
    EXPECT_EQ(applet_->refs, 1u);
    EXPECT_EQ(applet_->shell, platform_.shell());
    EXPECT_EQ(applet_->module, module_->module());
    ASSERT_EQ(platform_.displays().size(), 1u);
    EXPECT_EQ(static_cast<void*>(applet_->display), platform_.displays()[0]);
    // One reference from the load and one from the applet, which keeps the module alive as long as
    // the applet lives.
    EXPECT_EQ(RefsOf(module_->module()), 2u);
    // Nothing else is held or armed before EvtAppStart.
    EXPECT_EQ(platform_.liveObjects("GLService") + platform_.liveObjects("EGLService"), 0u);
    EXPECT_EQ(platform_.pendingTimers(), 0u);
}

TEST_F(ModuleGlue, NoOutPointerIsRefusedBeforeAnythingIsMade) {
    size_t mark = journal().size();
    EXPECT_EQ(Module_CreateInstance(module_->module(), platform_.shell(), kSpineClass, nullptr),
              StatusFailure);
    EXPECT_TRUE(CallsAre(Slice(journal(), mark), {}));
}

// AEEApplet_New failing: the record (if any) goes back and the counts stay as they were.
struct NewFailure {
    const char* what;
    void (*arrange)(FakePlatform&);
    // Names of the calls expected during creation, in order, the failing one included.
    std::vector<std::string> calls;
};
void PrintTo(const NewFailure& c, std::ostream* os) { *os << c.what; }

class AppletNewFailure : public ModuleGlue, public ::testing::WithParamInterface<NewFailure> {};

TEST_P(AppletNewFailure, FreesTheRecordAndLeavesCountsUnchanged) {
    // Arranged before the snapshots; nothing between here and the creation may allocate, or the
    // armed allocation failure would be used up too early.
    GetParam().arrange(platform_);
    auto heldBefore = platform_.heldObjects();
    uint32_t moduleRefs = RefsOf(module_->module());
    void* applet = reinterpret_cast<void*>(0x5EED);
    size_t mark = journal().size();
    EXPECT_EQ(Module_CreateInstance(module_->module(), platform_.shell(), kSpineClass, &applet),
              StatusFailure);
    EXPECT_EQ(applet, nullptr);
    auto calls = Slice(journal(), mark);
    EXPECT_EQ(Names(calls), GetParam().calls);
    // A record that was allocated is the block that was freed.
    size_t malloc = journal().find("Helper_Malloc", mark);
    size_t free = journal().find("Helper_Free", mark);
    // With record_not_allocated there is no block and so no Helper_Free, and the order check is
    // skipped. The check compares positions only; the held objects and blocks below show that
    // nothing was left allocated.
    if (free != Journal::npos) {
        ASSERT_NE(malloc, Journal::npos);
        EXPECT_GT(free, malloc);
    }
    EXPECT_EQ(platform_.heldObjects(), heldBefore);
    EXPECT_EQ(platform_.heldBlocks().size(), 1u);  // the loaded module object alone
    EXPECT_EQ(RefsOf(module_->module()), moduleRefs);
}

// No Object_AddRef appears in either list: the shell reference is taken after the display is
// created, so a failure up to that point has no shell reference to undo.
INSTANTIATE_TEST_SUITE_P(
    Table, AppletNewFailure,
    ::testing::Values(NewFailure{"display_not_created",
                                 [](FakePlatform& p) { p.failCreate(ClsDisplay); },
                                 {"Helper_Malloc", "Shell_CreateInstance", "Helper_Free"}},
                      NewFailure{"record_not_allocated",
                                 [](FakePlatform& p) { p.failAllocation(1); },
                                 {"Helper_Malloc"}}),
    [](const auto& test) { return std::string(test.param.what); });

TEST_F(ModuleGlue, ReleaseAtCountTwoOnlyDropsToOneAndTheFreeHookRunsOnceAtZero) {
    ASSERT_TRUE(start());
    EXPECT_EQ(Object_AddRef(applet_), 2u);
    size_t mark = journal().size();
    EXPECT_EQ(Object_Release(applet_), 1u);
    EXPECT_TRUE(CallsAre(Slice(journal(), mark), {}));
    // Still alive and ticking, with every service held.
    EXPECT_EQ(platform_.liveObjects("GLService"), 1u);
    EXPECT_EQ(platform_.liveObjects("EGLService"), 1u);
    EXPECT_EQ(platform_.liveObjects("Display"), 1u);
    platform_.advance(kSpineInterval);
    EXPECT_EQ(journal().count("eglSwapBuffers", mark), 1u);

    mark = journal().size();
    AppletBase* applet = applet_;
    applet_ = nullptr;  // the last reference goes here, not in TearDown
    EXPECT_EQ(Object_Release(applet), 0u);
    auto log = journal().log(mark);
    EXPECT_EQ(std::count(log.begin(), log.end(), "spine release"), 1);
    EXPECT_EQ(journal().count("eglTerminate", mark), 1u);
    EXPECT_EQ(journal().count("Helper_Free", mark), 1u);
    EXPECT_EQ(RefsOf(module_->module()), 1u);
}

TEST_F(ModuleGlue, FreeHookRunsWhileShellModuleAndDisplayAreHeld) {
    ASSERT_TRUE(start());
    size_t mark = journal().size();
    // Taken before the release, as a number, because the record is freed by the time the calls are
    // compared.
    int64_t record = Addr(applet_);
    releaseApplet();
    auto calls = Slice(journal(), mark);
    // Index within the slice of the first call with this name and first string, or -1 when there
    // is none. An empty text matches on the name alone; with a text, a call of that name must
    // carry at least one string, since at(0) throws otherwise.
    auto at = [&](const std::string& name, const std::string& text) {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].name == name && (text.empty() || calls[i].strings.at(0) == text))
                return static_cast<int64_t>(i);
        return int64_t{-1};
    };
    int64_t hook = at("Helper_DebugPrint", "spine release");
    int64_t gl = at("Object_Release", "GLService");
    // Both must be found first: a gl of -1 would make the tail below start at the first call of
    // the slice.
    ASSERT_GE(hook, 0);
    ASSERT_GE(gl, 0);
    // The free hook's whole teardown comes before the head's services and the record go.
    EXPECT_TRUE(CallsAre(std::vector<Call>(calls.begin() + gl + 1, calls.end()),
                         {{"Object_Release", {}, "Display"},
                          {"Helper_Free", {record}},
                          {"Object_Release", {}, "Shell"}}));
    EXPECT_LT(hook, gl);
}

}  // namespace
}  // namespace velkar::test
