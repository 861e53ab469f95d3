// triangle_applet_test.cpp - test side: velkar_01 driven as the platform drives it.
//
// The built module on the fake platform with its recording menu and GL/EGL services: the run
// states MenuClosed, MenuShown and Drawing with the answer of every event, the menu's set-up
// and hand-back, and the triangle's draw calls. Keys come as the platform sends them, an
// EvtKeyPress followed by an EvtKey.
#include "module_test.h"
#include "triangle/triangle_applet.h"

namespace velkar::test {
namespace {

// The fixture gives this id to ModuleTest. The last test asks the same module for 0x0101E37B
// instead and expects a null applet with a nonzero status.
constexpr ClassId kTriangleClass = 0x0101D5E6;

// The helpers reach a run state by sending real events, not by writing runState. What they cause
// is therefore in the journal too, and tests that check one step take a mark after the helper and
// look from there.
class Triangle : public ModuleTest {
  protected:
    Triangle() : ModuleTest(VELKAR_01_PATH, kTriangleClass) {}

    // applet_ is read at each call and not kept, because the loops below release one applet and
    // start another. The cast lets the tests read runState, menu and keyHeld straight from the
    // applet's memory.
    TriangleApp* app() { return reinterpret_cast<TriangleApp*>(applet_); }
    int32_t state() { return app()->runState; }

    // Started, with the menu showing.
    void startShown() {
        // An ASSERT leaves just the function it stands in, so a failure here is reported and
        // control returns to the calling helper or test.
        ASSERT_TRUE(start());
        ASSERT_EQ(state(), MenuShown);
    }
    // Started, the item chosen, the first frame drawn.
    void startDrawing() {
        startShown();
        ASSERT_TRUE(event(EvtCommand, 11));
        ASSERT_EQ(state(), Drawing);
    }
    // Clr is a press and an EvtKey, and both reach the menu on this path. The journal already
    // holds those calls when the state is MenuClosed.
    void startClosed() {
        startShown();
        press(KeyClr);
        ASSERT_EQ(state(), MenuClosed);
    }
    // Starts the applet afresh and takes it to the wanted state, so a loop must call
    // releaseApplet() at the end of a turn before it enters the next state.
    void enter(int32_t runState) {
        if (runState == MenuShown) startShown();
        if (runState == Drawing) startDrawing();
        if (runState == MenuClosed) startClosed();
    }
    // One swap is one frame shown. The argument is a journal position: frames() counts from the
    // beginning, frames(mark) what came after the mark.
    size_t frames(size_t from = 0) { return journal().count("eglSwapBuffers", from); }
    std::vector<Call> menuCalls(const std::string& name, size_t from = 0) {
        return journal().named(name, from);
    }
};

// Used for trace text alone; a value that is neither MenuClosed nor MenuShown reads as Drawing.
const char* StateName(int32_t s) {
    return s == MenuClosed ? "MenuClosed" : s == MenuShown ? "MenuShown" : "Drawing";
}

TEST_F(Triangle, StartBuildsTheMenuShowsItAndDrawsNothing) {
    EXPECT_TRUE(start());
    EXPECT_EQ(state(), MenuShown);
    EXPECT_EQ(journal().log(), std::vector<std::string>{"_X_INIT ROUTINE STARTED"});
    // The menu is made after the services and before EGL, and made active after the defaults.
    size_t bitmapInfo = journal().find("Bitmap_GetInfo");
    // Single calls stand for whole phases here: Menu_SetRect is the first menu call, eglGetDisplay
    // marks EGL and glGetError the defaults.
    size_t created = journal().find("Menu_SetRect");
    size_t egl = journal().find("eglGetDisplay");
    size_t defaults = journal().find("glGetError");
    size_t active = journal().find("Menu_SetActive");
    // This must be fatal, since the line that reads menuCalls("Menu_SetActive")[0] would index an
    // empty vector if the call were missing.
    ASSERT_NE(active, Journal::npos);
    EXPECT_LT(bitmapInfo, created);
    EXPECT_LT(created, egl);
    EXPECT_LT(defaults, active);
    EXPECT_EQ(menuCalls("Menu_SetActive")[0].args, (std::vector<int64_t>{1}));
    EXPECT_EQ(platform_.pendingTimers(applet_), 0u);
    EXPECT_EQ(frames(), 0u);
    EXPECT_EQ(journal().count("glClear"), 0u);
    EXPECT_EQ(platform_.liveObjects("Menu"), 1u);
}

TEST_F(Triangle, TheMenuIsBuiltFromItsResourceFile) {
    // The screen size has to be set before start(), because the menu's rectangle is taken from it
    // while the applet starts.
    platform_.setScreen(176, 220);
    ASSERT_TRUE(start());
    // The list is compared whole, so it fixes the order of the menu calls and also that there are
    // no others.
    EXPECT_EQ(journal().names(0, {"Menu_"}),
              (std::vector<std::string>{"Menu_SetRect", "Menu_SetTitle", "Menu_AddItem",
                                        "Menu_EnableCommand", "Menu_SetActive"}));
    EXPECT_EQ(menuCalls("Menu_SetRect")[0].args, (std::vector<int64_t>{0, 0, 176, 220}));
    Call title = menuCalls("Menu_SetTitle")[0];
    EXPECT_EQ(title.args, (std::vector<int64_t>{10, 0}));  // id 10, no text
    // The journal keeps string arguments apart from the numbers, so the resource file is checked
    // here and the ids in args.
    EXPECT_EQ(title.strings, std::vector<std::string>{"velkar_01.bar"});
    Call item = menuCalls("Menu_AddItem")[0];
    // text none, image none, text id 11, font 0x8000, image id 5001, item id 11, data 0
    EXPECT_EQ(item.args, (std::vector<int64_t>{0, 0, 11, 0x8000, 5001, 11, 0}));
    EXPECT_EQ(item.strings, (std::vector<std::string>{"velkar_01.bar", "velkar_01.bar"}));
    EXPECT_EQ(menuCalls("Menu_EnableCommand")[0].args, (std::vector<int64_t>{1}));
}

TEST_F(Triangle, ARectangleBeyondSixteenBitsKeepsTheLowBits) {
    // The sides pass through 16-bit signed fields. 40000 has its top bit set and becomes 40000 -
    // 65536 = -25536; 70000 loses 65536 and becomes 4464.
    platform_.setScreen(40000, 70000);
    ASSERT_TRUE(start());
    EXPECT_EQ(menuCalls("Menu_SetRect")[0].args,
              (std::vector<int64_t>{0, 0, int16_t(40000 & 0xFFFF), int16_t(70000 & 0xFFFF)}));
}

TEST_F(Triangle, ItemElevenDrawsTheFirstFrameInsideTheCommand) {
    startShown();
    // The mark is the journal's length before the event, so what is found from it on was done
    // inside the command, with no timer tick yet.
    size_t mark = journal().size();
    EXPECT_TRUE(event(EvtCommand, 11));
    EXPECT_EQ(state(), Drawing);
    // Menu off, then one frame drawn and swapped, then the timer armed for 1 ms.
    EXPECT_EQ(journal().names(
                  mark, {"Menu_", "glClear", "glDrawElements", "eglSwapBuffers", "Shell_SetTimer"}),
              (std::vector<std::string>{"Menu_SetActive", "glClear", "glDrawElements",
                                        "eglSwapBuffers", "Shell_SetTimer"}));
    EXPECT_EQ(menuCalls("Menu_SetActive", mark)[0].args, (std::vector<int64_t>{0}));
    EXPECT_EQ(journal().named("Shell_SetTimer", mark)[0].args[0], 1);
    EXPECT_EQ(platform_.pendingTimers(applet_), 1u);
    EXPECT_EQ(platform_.nextTimerDelay(), 1);
    // Each tick draws again and re-arms.
    mark = journal().size();
    // With a 1 ms timer, 3 ms make three ticks and three frames. One timer is still pending
    // afterwards, so a tick replaces the timer and does not add to it.
    platform_.advance(3);
    EXPECT_EQ(frames(mark), 3u);
    EXPECT_EQ(journal().count("glDrawElements", mark), 3u);
    EXPECT_EQ(platform_.pendingTimers(applet_), 1u);
}

TEST_F(Triangle, DrawTriangleMakesTheSceneOfThreeColouredCorners) {
    startShown();
    size_t mark = journal().size();
    ASSERT_TRUE(event(EvtCommand, 11));
    // The filter matches the start of a name: eglSwapBuffers is called in this command too, yet it
    // is not in the list.
    EXPECT_EQ(
        journal().names(mark, {"gl"}),
        (std::vector<std::string>{"glClear", "glPushMatrix", "glLoadIdentity", "glTranslatex",
                                  "glEnableClientState", "glEnableClientState", "glVertexPointer",
                                  "glColorPointer", "glDrawElements", "glPopMatrix"}));
    // 0x4100 is GL_COLOR_BUFFER_BIT (0x4000) with GL_DEPTH_BUFFER_BIT (0x0100), so both buffers
    // are cleared by one call.
    EXPECT_EQ(journal().named("glClear", mark)[0].args, (std::vector<int64_t>{0x4100}));
    // The x calls take 16.16 fixed point, so this is a move of -15.0 along z. The corners lie at z
    // = 2, which puts the triangle at z = -13 before the eye.
    EXPECT_EQ(journal().named("glTranslatex", mark)[0].args,
              (std::vector<int64_t>{0, 0, -15 * 65536}));
    auto states = journal().named("glEnableClientState", mark);
    EXPECT_EQ(states[0].args[0], GL_VERTEX_ARRAY);
    EXPECT_EQ(states[1].args[0], GL_COLOR_ARRAY);
    auto vp = journal().named("glVertexPointer", mark)[0].args;
    // Just size, type and stride are compared. The fourth argument is the array's address, which
    // is not a fixed value; the data behind it is checked through the draw call's vertices.
    EXPECT_EQ(std::vector<int64_t>(vp.begin(), vp.begin() + 3),
              (std::vector<int64_t>{3, GL_FIXED, 0}));
    auto cp = journal().named("glColorPointer", mark)[0].args;
    EXPECT_EQ(std::vector<int64_t>(cp.begin(), cp.begin() + 3),
              (std::vector<int64_t>{4, GL_FIXED, 0}));
    Call draw = journal().named("glDrawElements", mark)[0];
    EXPECT_EQ(std::vector<int64_t>(draw.args.begin(), draw.args.begin() + 3),
              (std::vector<int64_t>{GL_TRIANGLES, 3, GL_UNSIGNED_BYTE}));
    EXPECT_EQ(draw.values, (std::vector<int64_t>{0, 1, 2}));
    // In 16.16 fixed point s is 2.0 and one is 1.0, so the first corner is (-2, -2, 2). All three
    // colours carry alpha 0.
    const int64_t s = 0x20000, one = 0x10000;
    ASSERT_EQ(draw.vertices.size(), 3u);
    EXPECT_EQ(draw.vertices[0].position, (std::vector<int64_t>{-s, -s, s}));
    EXPECT_EQ(draw.vertices[1].position, (std::vector<int64_t>{s, -s, s}));
    EXPECT_EQ(draw.vertices[2].position, (std::vector<int64_t>{-s, s, s}));
    EXPECT_EQ(draw.vertices[0].color, (std::vector<int64_t>{0, one, one, 0}));  // cyan
    EXPECT_EQ(draw.vertices[1].color, (std::vector<int64_t>{one, 0, one, 0}));  // magenta
    EXPECT_EQ(draw.vertices[2].color, (std::vector<int64_t>{one, 0, 0, 0}));    // red
    // The client states stay enabled; the clear colour is never set.
    EXPECT_EQ(journal().count("glDisableClientState"), 0u);
    EXPECT_EQ(journal().count("glClearColorx"), 0u);
    // glCullFace is looked for in the whole journal, glEnable only after the mark, so enabling
    // during start is not judged. count() compares full names, or the two glEnableClientState
    // calls would be counted here.
    EXPECT_EQ(journal().count("glCullFace") + journal().count("glEnable", mark), 0u);
}

TEST_F(Triangle, OtherItemsAreAnsweredFalseInEveryState) {
    for (int32_t s : {MenuShown, Drawing, MenuClosed}) {
        SCOPED_TRACE(StateName(s));
        enter(s);
        // Taken per state because the number differs: Drawing has one timer pending, the other two
        // states none. An ignored item must leave it as it was.
        size_t timers = platform_.pendingTimers(applet_);
        size_t mark = journal().size();
        EXPECT_FALSE(event(EvtCommand, 12));
        EXPECT_EQ(state(), s);
        EXPECT_EQ(journal().size(), mark);  // no call of any kind
        EXPECT_EQ(platform_.pendingTimers(applet_), timers);
        releaseApplet();
    }
}

TEST_F(Triangle, ItemElevenStartsDrawingFromEveryState) {
    for (int32_t s : {MenuShown, Drawing, MenuClosed}) {
        SCOPED_TRACE(StateName(s));
        enter(s);
        size_t mark = journal().size();
        EXPECT_TRUE(event(EvtCommand, 11));
        EXPECT_EQ(state(), Drawing);
        EXPECT_EQ(frames(mark), 1u);
        // The menu is switched off even when coming from Drawing or MenuClosed, where it was
        // already off. From Drawing the command also adds exactly one frame.
        EXPECT_EQ(menuCalls("Menu_SetActive", mark)[0].args, (std::vector<int64_t>{0}));
        releaseApplet();
    }
}

TEST_F(Triangle, ClrWhileDrawingBringsTheMenuBack) {
    startDrawing();
    size_t mark = journal().size();
    // press() gives the answers to EvtKeyPress and to the EvtKey after it. The press has already
    // changed the state to MenuShown, where an EvtKey is answered false, so the same Clr does not
    // go on to close the menu.
    auto [pressed, keyed] = press(KeyClr);
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(keyed);
    EXPECT_EQ(state(), MenuShown);
    EXPECT_EQ(platform_.pendingTimers(applet_), 0u);
    EXPECT_EQ(journal().count("Shell_CancelTimer", mark), 1u);
    ASSERT_EQ(menuCalls("Menu_SetActive", mark).size(), 1u);
    EXPECT_EQ(menuCalls("Menu_SetActive", mark)[0].args, (std::vector<int64_t>{1}));
    // The key went to no menu, neither on the press nor on the EvtKey after it.
    EXPECT_EQ(journal().count("Menu_HandleEvent", mark), 0u);
    mark = journal().size();
    // A timer left over from drawing would fire many times in 50 ms, so no swap shows that the
    // loop has really ended.
    platform_.advance(50);
    EXPECT_EQ(frames(mark), 0u);
}

TEST_F(Triangle, ClrWhileTheMenuShowsClosesItAndKeepsItClosed) {
    startShown();
    size_t mark = journal().size();
    // The queued answers are used in order, 0 for the press and 1 for the EvtKey. Being different,
    // they show which menu answer came back from which event.
    platform_.queueResult("Menu_HandleEvent", 0);
    platform_.queueResult("Menu_HandleEvent", 1);
    auto [pressed, keyed] = press(KeyClr);
    EXPECT_EQ(state(), MenuClosed);
    // Both answers are the closed menu's: the press passes the key on, and the EvtKey after it
    // goes through the key routine again (now in MenuClosed) and on to the menu as well.
    EXPECT_FALSE(pressed);
    EXPECT_TRUE(keyed);
    auto handled = menuCalls("Menu_HandleEvent", mark);
    ASSERT_EQ(handled.size(), 2u);
    // The menu is handed EvtKey both times, although the first event was an EvtKeyPress.
    EXPECT_EQ(handled[0].args, (std::vector<int64_t>{EvtKey, KeyClr, 0}));
    EXPECT_EQ(handled[1].args, (std::vector<int64_t>{EvtKey, KeyClr, 0}));
    auto active = menuCalls("Menu_SetActive", mark);
    ASSERT_FALSE(active.empty());
    EXPECT_EQ(active[0].args, (std::vector<int64_t>{0}));
    // One cancel comes from the press and one from the EvtKey, since both run through the key
    // routine.
    EXPECT_EQ(journal().count("Shell_CancelTimer", mark), 2u);
    press(KeyClr);
    EXPECT_EQ(state(), MenuClosed);
    EXPECT_EQ(frames(), 0u);
    EXPECT_EQ(platform_.pendingTimers(applet_), 0u);
}

TEST_F(Triangle, EvtKeyWhileTheMenuShowsOrWhileDrawingChangesNothing) {
    // MenuClosed is left out because there an EvtKey is passed on to the menu. In these two states
    // the keys act on EvtKeyPress, and the EvtKey that follows must not act a second time.
    for (int32_t s : {MenuShown, Drawing}) {
        for (uint16_t key : {uint16_t(KeyClr), uint16_t(KeyUp), uint16_t(KeySelect)}) {
            SCOPED_TRACE(std::string(StateName(s)) + " key " + std::to_string(key));
            enter(s);
            size_t timers = platform_.pendingTimers(applet_);
            size_t mark = journal().size();
            EXPECT_FALSE(event(EvtKey, key, 0x1234));
            EXPECT_EQ(state(), s);
            EXPECT_EQ(journal().size(), mark);
            EXPECT_EQ(platform_.pendingTimers(applet_), timers);
            releaseApplet();
        }
    }
}

TEST_F(Triangle, OtherKeysArePassedToTheMenuWithTheEventsWord) {
    struct Case {
        int32_t state;
        uint16_t code;
        int64_t menuAnswer;
    };
    // EvtKey is paired with MenuClosed alone, as the other states ignore it. Answers 0 and 1 both
    // occur, to show that the result is the menu's own and not a constant.
    const std::vector<Case> cases = {
        {MenuShown, EvtKeyPress, 1}, {MenuShown, EvtKeyPress, 0},  {Drawing, EvtKeyPress, 1},
        {Drawing, EvtKeyPress, 0},   {MenuClosed, EvtKeyPress, 1}, {MenuClosed, EvtKey, 1},
        {MenuClosed, EvtKey, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(StateName(c.state)) + " code " + std::to_string(c.code) +
                     " answer " + std::to_string(c.menuAnswer));
        enter(c.state);
        size_t mark = journal().size();
        platform_.queueResult("Menu_HandleEvent", c.menuAnswer);
        EXPECT_EQ(event(c.code, KeyDown, 0xBEEF), c.menuAnswer != 0);
        EXPECT_EQ(state(), c.state);
        auto handled = menuCalls("Menu_HandleEvent", mark);
        ASSERT_EQ(handled.size(), 1u);
        // The event code is turned into EvtKey whatever came in, while the key and the data word
        // 0xBEEF arrive unchanged.
        EXPECT_EQ(handled[0].args, (std::vector<int64_t>{EvtKey, KeyDown, 0xBEEF}));
        releaseApplet();
    }
}

TEST_F(Triangle, AHeldKeyIsNotRepeated) {
    startDrawing();
    event(EvtKeyPress, KeyUp);
    EXPECT_EQ(app()->keyHeld, 1);
    size_t mark = journal().size();
    // Five ticks pass with the key down. They draw five frames but send the menu nothing, although
    // keyHeld is still 1.
    platform_.advance(5);
    EXPECT_EQ(frames(mark), 5u);
    EXPECT_EQ(journal().count("Menu_HandleEvent", mark), 0u);
    EXPECT_TRUE(event(EvtKeyRelease, KeyUp));
    EXPECT_EQ(app()->keyHeld, 0);
}

TEST_F(Triangle, SuspendGivesTheMenuBackWithTheServicesAndKeepsTheState) {
    startDrawing();
    size_t mark = journal().size();
    EXPECT_TRUE(event(EvtAppSuspend));
    EXPECT_EQ(journal().log(mark), std::vector<std::string>{"Suspend Called"});
    EXPECT_EQ(state(), Drawing);
    EXPECT_EQ(app()->menu, nullptr);
    EXPECT_EQ(platform_.pendingTimers(applet_), 0u);
    EXPECT_EQ(platform_.liveObjects("Menu"), 0u);
    // Menu off, timers cancelled, then the teardown: bitmap, file manager, menu, EGL, services.
    size_t off = journal().find("Menu_SetActive", mark);
    size_t cancel = journal().find("Shell_CancelTimer", mark);
    ASSERT_NE(off, Journal::npos);
    EXPECT_EQ(journal()[off].args, (std::vector<int64_t>{0}));
    EXPECT_LT(off, cancel);
    std::vector<std::string> released;
    // The first string of an Object_Release call is the kind of object released. The search begins
    // at the timer cancel, so the list holds the teardown in order.
    for (const Call& c : journal().named("Object_Release", cancel))
        released.push_back(c.strings[0]);
    ASSERT_GE(released.size(), 5u);
    // The order of the first three releases is fixed; of those after them the test asks only that
    // there are at least two.
    EXPECT_EQ(std::vector<std::string>(released.begin(), released.begin() + 3),
              (std::vector<std::string>{"Bitmap", "FileMgr", "Menu"}));
    size_t menuGone = Journal::npos;
    // The loop runs to the end and keeps the last match, so the final release of the menu has to
    // come before eglMakeCurrent.
    for (size_t i = cancel; i < journal().size(); ++i)
        if (journal()[i].name == "Object_Release" && journal()[i].strings[0] == "Menu")
            menuGone = i;
    EXPECT_LT(menuGone, journal().find("eglMakeCurrent", cancel));
    // Nothing draws while suspended.
    mark = journal().size();
    platform_.advance(20);
    // The whole journal is compared, not just the frame count, so a suspended applet may make no
    // recorded call at all.
    EXPECT_EQ(journal().size(), mark);
}

TEST_F(Triangle, ResumeAfterDrawingComesBackToTheMenuWithNoTimer) {
    startDrawing();
    ASSERT_TRUE(event(EvtAppSuspend));
    size_t mark = journal().size();
    EXPECT_TRUE(event(EvtAppResume));
    EXPECT_EQ(journal().log(mark),
              (std::vector<std::string>{"Resume Called", "_X_INIT ROUTINE STARTED"}));
    EXPECT_EQ(state(), MenuShown);
    EXPECT_NE(app()->menu, nullptr);
    EXPECT_EQ(platform_.liveObjects("Menu"), 1u);
    EXPECT_EQ(journal().count("Menu_AddItem", mark), 1u);
    auto active = menuCalls("Menu_SetActive", mark);
    ASSERT_FALSE(active.empty());
    // The last call is the one that decides whether the menu ends up active, so back() is read and
    // not the first entry.
    EXPECT_EQ(active.back().args, (std::vector<int64_t>{1}));
    EXPECT_EQ(platform_.pendingTimers(applet_), 0u);
    mark = journal().size();
    platform_.advance(20);
    EXPECT_EQ(frames(mark), 0u);
    // The item draws again once chosen.
    EXPECT_TRUE(event(EvtCommand, 11));
    // The mark is from before the 20 ms wait, which added no frame, so the single frame counted is
    // the one drawn by the command.
    EXPECT_EQ(frames(mark), 1u);
}

TEST_F(Triangle, SuspendThenFinalReleaseGivesNothingBackTwice) {
    startShown();
    ASSERT_TRUE(event(EvtAppSuspend));
    size_t mark = journal().size();
    releaseApplet();
    // Suspend has already released the menu and shut EGL down, so the final release must find
    // nothing of either left to give back.
    for (const Call& c : journal().named("Object_Release", mark)) EXPECT_NE(c.strings[0], "Menu");
    EXPECT_EQ(journal().count("eglTerminate", mark), 0u);
    // TearDown checks that nothing is held and nothing was released twice.
}

TEST_F(Triangle, AFailedMenuCreationSkipsEveryMenuOperation) {
    // The failure must be set before start(), which creates the menu. Start still succeeds, and
    // the states then change as usual with menu null.
    platform_.failCreate(ClsMenuCtl);
    EXPECT_TRUE(start());
    EXPECT_EQ(state(), MenuShown);
    EXPECT_EQ(app()->menu, nullptr);
    // Without a menu a key it would have had is handled by no one.
    EXPECT_FALSE(event(EvtKeyPress, KeyDown));
    EXPECT_EQ(press(KeyClr), std::make_pair(false, false));
    EXPECT_EQ(state(), MenuClosed);
    EXPECT_TRUE(event(EvtCommand, 11));
    EXPECT_EQ(state(), Drawing);
    // Clr while drawing is answered true by the applet itself, so it needs no menu. In MenuShown
    // the same key got false, because that answer would have come from the menu.
    EXPECT_EQ(press(KeyClr), std::make_pair(true, false));
    EXPECT_EQ(state(), MenuShown);
    EXPECT_TRUE(event(EvtAppSuspend));
    EXPECT_TRUE(event(EvtAppResume));
    // Read from the beginning of the journal and after the resume, so this covers the menu's
    // second set-up as well as the first.
    EXPECT_EQ(journal().names(0, {"Menu_"}), std::vector<std::string>{});
}

TEST_F(Triangle, AFailedStartLeavesTheStateAndBuildsNoMenu) {
    platform_.failCreate(ClsGLService);
    EXPECT_FALSE(start());
    // MenuClosed is the state before any start; a failed start must not move it on to MenuShown.
    EXPECT_EQ(state(), MenuClosed);
    EXPECT_EQ(journal().names(0, {"Menu_"}), std::vector<std::string>{});
    EXPECT_EQ(platform_.liveObjects("Menu"), 0u);
    EXPECT_EQ(platform_.pendingTimers(applet_), 0u);
}

TEST_F(Triangle, StopAndOtherEventsAnswerAsTheFrameSays) {
    startShown();
    size_t mark = journal().size();
    EXPECT_FALSE(event(EvtAppStop));
    // The stop event alone releases nothing, as the empty list at the end of the test confirms for
    // the menu and other objects.
    EXPECT_NE(app()->menu, nullptr);  // given back only by the free hook
    EXPECT_TRUE(event(Evt0405));
    EXPECT_FALSE(event(0x0300));
    EXPECT_EQ(journal().names(mark, {"Menu_", "Object_Release"}), std::vector<std::string>{});
}

TEST_F(Triangle, OtherClassIdsAreRefused) {
    // Begins at 0 so that the nonzero value checked below must have been written by create().
    int status = 0;
    EXPECT_EQ(module_->create(0x0101E37B, &status), nullptr);
    EXPECT_NE(status, 0);
}

}  // namespace
}  // namespace velkar::test
