// inspector_recorder_test.cpp - test side: what the inspector's panels list, filled from
// scripted runs of the real applets; and that inspecting changes nothing the applet does.
#include "host/session/session_testing.h"
#include "host/session/inspector_recorder.h"

#include <GLES/gl.h>

#include <algorithm>

#include "host/program/cli.h"
#include "host/presenters/png_writer.h"
#include "host_test_util.h"

namespace {

using hosttest::MemoryFile;
using hosttest::TempDir;

bool HasCall(const host::InspectorModel& m, const std::string& text) {
    return std::any_of(m.glCalls.begin(), m.glCalls.end(),
                       [&](const host::GlCallLine& c) { return c.text == text; });
}

// A name that isn't in the list counts as 0, so the same helper can check that a call was not made
// in the frame.
uint32_t CountOf(const host::InspectorModel& m, const std::string& name) {
    for (const auto& [n, count] : m.glCounts)
        if (n == name) return count;
    return 0;
}

TEST(InspectorRecorder, ACubeRunFillsEveryPanel) {
    // The session keeps a pointer to the model through its options, so the model is declared first
    // and outlives the session.
    host::InspectorModel model;
    model.enabled = model.open = true;
    host::RunHandles options = hosttest::Quiet();
    options.inspector = &model;
    auto s = hosttest::Open(hosttest::LoadApp(VELKAR_02_APP_DIR), options);
    ASSERT_TRUE(s);
    s->start();
    s->runFrames(5);
    // The press delivers two events, EvtKeyPress and then EvtKey, and the release one more; with
    // EvtAppStart that makes the four events checked below.
    s->press(KeyUp);
    s->release(KeyUp);
    s->runFrames(5);

    // Frames: one sample per frame after the first, the count, the clock.
    EXPECT_EQ(model.appName, "velkar_02");
    EXPECT_EQ(model.device, "default (the common feature phone, 176x220x16)");
    EXPECT_EQ(model.frames, s->framesSwapped());
    EXPECT_GE(model.frames, 10u);
    // A sample spans two swaps, so n swaps give n - 1 samples: 10 frames would give 9.
    EXPECT_EQ(model.samples.size(), model.frames - 1);  // the first swap starts the first frame
    EXPECT_TRUE(model.virtualClock);
    EXPECT_EQ(model.clockMs, s->now());
    EXPECT_EQ(model.state, host::RunState::Running);
    for (const host::FrameSample& f : model.samples) {
        EXPECT_GE(f.totalMs, f.appletMs);
        EXPECT_GE(f.hostMs, 0.0f);
    }

    // Events, newest first, named, with the key's name and the answer.
    ASSERT_EQ(model.events.size(), 4u);
    // The newest event is at the front, so back() is the start and index 0 the release.
    EXPECT_EQ(model.events.back().name, "EvtAppStart");
    EXPECT_EQ(model.events[2].name, "EvtKeyPress");
    EXPECT_EQ(model.events[1].name, "EvtKey");
    EXPECT_EQ(model.events[0].name, "EvtKeyRelease");
    EXPECT_EQ(model.events[0].key, "up");
    EXPECT_EQ(model.events[0].word, KeyUp);
    EXPECT_EQ(model.events.back().key, "");
    EXPECT_TRUE(model.events[1].answer);

    // GL: the last frame's calls by name, with their counts; a frame of the cube draws six faces.
    EXPECT_EQ(model.glFrame, s->framesSwapped());
    EXPECT_TRUE(HasCall(model, "glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)"));
    EXPECT_TRUE(HasCall(model, "glBindTexture(GL_TEXTURE_2D, 2)"));
    // The swap is recorded as the last call of the frame it ends, so a listed frame is a whole
    // one.
    EXPECT_EQ(model.glCalls.back().name, "eglSwapBuffers");
    EXPECT_EQ(CountOf(model, "glDrawElements"), 6u);
    EXPECT_EQ(CountOf(model, "eglSwapBuffers"), 1u);
    EXPECT_EQ(CountOf(model, "glGenTextures"), 0u);  // that was at the start, not this frame
    // The counts are sorted with the largest first. Comparing the number and not the name keeps
    // the check valid when two calls tie.
    EXPECT_EQ(model.glCounts.front().second,
              std::max_element(model.glCounts.begin(), model.glCounts.end(),
                               [](auto& a, auto& b) { return a.second < b.second; })
                  ->second);
    EXPECT_TRUE(model.glErrors.empty());

    // Textures: the seven the cube loads, with their texels.
    ASSERT_EQ(model.textures.size(), 7u);
    for (const host::TextureRecord& t : model.textures) {
        EXPECT_GT(t.width, 0);
        // The textures are loaded during the start, before any swap, so their upload frame is 0.
        EXPECT_EQ(t.uploadFrame, 0u);
        ASSERT_TRUE(t.rgba);
        // Texels are held as four bytes each, whatever format the applet uploaded; the format text
        // still names the GL one.
        EXPECT_EQ(t.rgba->size(), static_cast<size_t>(t.width) * t.height * 4);
        EXPECT_FALSE(t.format.empty());
        EXPECT_NE(t.format.find("GL_"), std::string::npos) << t.format;
    }
    EXPECT_EQ(model.textures[0].name, 1u);

    // Objects and heap: what the ledger lists now, and the report if it stopped now.
    EXPECT_EQ(model.held.size(), s->held().size());
    EXPECT_TRUE(std::any_of(model.held.begin(), model.held.end(),
                            [](const host::HeldItem& h) { return h.what == "GL service"; }));
    EXPECT_GE(model.heapPeak, model.heapInUse);
    EXPECT_GT(model.heapInUse, 0u);
    ASSERT_FALSE(model.report.empty());
    // rfind with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(model.report[0].rfind("velkar: velkar_02 left ", 0), 0u) << model.report[0];

    // Log: the applet's debug lines as it printed them.
    ASSERT_FALSE(model.log.empty());
    EXPECT_EQ(std::vector<std::string>(model.log.begin(), model.log.end()), s->logLines());

    // After the stop: nothing held, the textures gone, the state says so.
    s->stop();
    // The same model is read again after the stop: what described live objects must be empty,
    // while the event list stays and gains EvtAppStop at its front.
    EXPECT_EQ(model.state, host::RunState::Stopped);
    EXPECT_TRUE(model.held.empty());
    EXPECT_TRUE(model.report.empty());
    EXPECT_TRUE(model.textures.empty());
    EXPECT_EQ(model.events.front().name, "EvtAppStop");
}

// Goes through the panel's three states in one run: closed, open and frozen. Textures are tracked
// even while it is closed, because an applet that uploads only at its start would otherwise show
// none when the panel is opened later.
TEST(InspectorRecorder, ClosedItRecordsNoGlCallsAndFrozenItKeepsTheFrame) {
    host::InspectorModel model;
    model.enabled = true;
    host::RunHandles options = hosttest::Quiet();
    options.inspector = &model;
    auto s = hosttest::Open(hosttest::LoadApp(VELKAR_03_APP_DIR), options);
    ASSERT_TRUE(s);
    s->start();
    s->runFrames(3);
    EXPECT_TRUE(model.glCalls.empty());
    EXPECT_EQ(model.glFrame, 0u);
    EXPECT_FALSE(model.textures.empty());  // tracked all along: they came at the start
    model.open = true;
    s->runFrames(2);
    uint64_t shown = s->framesSwapped();
    EXPECT_EQ(model.glFrame, shown);
    // A copy, since the model's own list is filled again as frames go by.
    std::vector<host::GlCallLine> frozen = model.glCalls;
    ASSERT_FALSE(frozen.empty());
    model.freezeGl = true;
    s->runFrames(2);
    EXPECT_EQ(model.glFrame, shown);
    EXPECT_EQ(model.glCalls.size(), frozen.size());
    model.freezeGl = false;
    s->runFrames(1);
    // Two frames passed while frozen and one after, so the panel jumps from shown to shown + 3 and
    // doesn't replay the frames between.
    EXPECT_EQ(model.glFrame, shown + 3);
}

// Reading a GL error clears it, so an error read for the panel has to be kept and handed to the
// applet at its next glGetError. The applet must see what plain GL would show it: the first error,
// once, and then GL_NO_ERROR. The panel lists every failing call, including one whose error the
// applet never sees.
TEST(InspectorRecorder, AnErrorReadForThePanelStillReachesTheApplet) {
    host::InspectorModel model;
    model.enabled = model.open = true;
    host::RunHandles options = hosttest::Quiet();
    options.inspector = &model;
    auto s = hosttest::Open(hosttest::LoadApp(VELKAR_02_APP_DIR), options);
    ASSERT_TRUE(s);
    s->start();
    s->runFrames(1);
    GLenum first = 0, second = 0, third = 0;
    // A failed ASSERT in here leaves only the lambda. The three results then stay 0, which is
    // GL_NO_ERROR, and the checks after it fail too.
    host::SessionTesting(*s).callAsModule([&] {
        void* object = nullptr;
        ASSERT_EQ(Shell_CreateInstance(host::SessionTesting(*s).shell(), ClsGLService, &object), StatusSuccess);
        auto* gl = static_cast<GLService*>(object);
        gl->ops->glEnable(0x1234);             // GL_INVALID_ENUM
        gl->ops->glDepthFunc(GL_LESS);          // fine: the first error stays
        gl->ops->glViewport(0, 0, -1, -1);      // GL_INVALID_VALUE, not kept: one is pending
        // Returns the error of glEnable and clears it, so the second read finds nothing; the
        // glViewport error was dropped because one was already pending.
        first = gl->ops->glGetError();
        second = gl->ops->glGetError();
        gl->ops->glMatrixMode(0x4321);          // GL_INVALID_ENUM again
        third = gl->ops->glGetError();
        // Gives back the reference that Shell_CreateInstance handed out.
        Object_Release(reinterpret_cast<Object*>(gl));
    });
    EXPECT_EQ(first, static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_EQ(second, static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(third, static_cast<GLenum>(GL_INVALID_ENUM));
    s->runFrames(1);
    // Errors are listed oldest first, unlike the events. The third is the one from glMatrixMode.
    ASSERT_GE(model.glErrors.size(), 3u);
    EXPECT_EQ(model.glErrors[0].call, "glEnable(0x1234)");
    EXPECT_EQ(model.glErrors[0].error, "GL_INVALID_ENUM");
    EXPECT_EQ(model.glErrors[1].call, "glViewport(0, 0, -1, -1)");
    EXPECT_EQ(model.glErrors[1].error, "GL_INVALID_VALUE");
}

// Every frame's picture, every answer and the whole GL trace of a scripted run.
struct Recorded {
    std::vector<std::vector<uint8_t>> frames;
    std::vector<bool> answers;
    std::string trace;
};

// Plays the same 40 frames and five keys each time, with or without a model, so that two runs can
// be compared item by item. If the session does not open, the result is empty, which the caller
// catches by counting the frames.
Recorded Scripted(const std::string& dir, host::InspectorModel* model) {
    Recorded run;
    // Declared before the session, which writes to it, so it is still there when the session is
    // destroyed.
    MemoryFile trace;
    host::RunHandles options = hosttest::Quiet();
    options.inspector = model;
    options.glTrace = trace.get();
    auto s = hosttest::Open(hosttest::LoadApp(dir), options);
    if (!s) return run;
    s->start();
    const uint16_t keys[] = {KeyUp, KeyRight, KeySelect, KeyDown, Key5};
    for (int i = 0; i < 40; ++i) {
        if (model) {
            // Opened, frozen, closed and opened again while it runs.
            model->open = i % 10 < 6;
            model->freezeGl = i % 10 == 3;
        }
        s->runFrames(1);
        run.frames.push_back(s->screenRGB888());
        // True at i = 4, 12, 20, 28 and 36, where i / 8 runs from 0 to 4 and so uses each key
        // once.
        if (i % 8 == 4) {
            run.answers.push_back(s->key(keys[i / 8]));
            s->release(keys[i / 8]);
        }
    }
    // The trace is read only after the stop, so it also covers the GL calls made while the applet
    // shuts down.
    s->stop();
    run.trace = trace.text();
    return run;
}

TEST(InspectorRecorder, InspectingChangesNoFrameTheAppletDraws) {
    for (const char* dir : {VELKAR_02_APP_DIR, VELKAR_03_APP_DIR}) {
        host::InspectorModel model;
        model.enabled = true;
        Recorded plain = Scripted(dir, nullptr), inspected = Scripted(dir, &model);
        // Without this count, two sessions that both failed to open would compare as equal and the
        // test would pass.
        ASSERT_EQ(plain.frames.size(), 40u) << dir;
        EXPECT_TRUE(plain.frames == inspected.frames) << dir << ": a frame differs";
        EXPECT_EQ(plain.answers, inspected.answers) << dir;
        EXPECT_FALSE(plain.trace.empty());
        // Whatever the inspector itself asks of GL must stay out of the trace, or the two texts
        // would differ.
        EXPECT_TRUE(plain.trace == inspected.trace) << dir << ": the GL traces differ";
        EXPECT_EQ(model.state, host::RunState::Stopped);
    }
}

// Runs the whole program path without a window and then reads the files back. The file names carry
// the GL texture names, 1 to 7, the same seven the cube test finds in the model.
TEST(InspectorCommandLine, DumpTexturesWritesEachHeldTextureAsAPng) {
    TempDir dir;
    MemoryFile out, err;
    int status = host::RunCommandLine({"velkar", "run", VELKAR_02_APP_DIR, "--headless", "--frames",
                                       "3", "--out", dir / "out", "--log", dir / "log",
                                       "--dump-textures", dir / "textures"},
                                      out.get(), err.get());
    ASSERT_EQ(status, 0) << err.text();
    int pngs = 0;
    for (int name = 1; name <= 7; ++name) {
        std::string file = dir / ("textures/velkar_02-texture-" + std::to_string(name) + ".png");
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(host::ReadPng(file, &w, &h, &rgb)) << file;
        EXPECT_GT(w, 0);
        // Not a blank image: the textures have pictures on them.
        EXPECT_NE(std::count(rgb.begin(), rgb.end(), rgb[0]), static_cast<long>(rgb.size()));
        // Each file written is also reported on the standard output with its full path.
        EXPECT_NE(out.text().find("velkar: wrote " + file), std::string::npos) << out.text();
        ++pngs;
    }
    EXPECT_EQ(pngs, 7);
}

TEST(InspectorCommandLine, TheReadableTraceIsThePlainOneWithNames) {
    TempDir dir;
    MemoryFile out, err;
    // Both traces come from one run, so they record the same calls and can be compared exactly
    // below.
    int status = host::RunCommandLine(
        {"velkar", "run", VELKAR_02_APP_DIR, "--headless", "--frames", "2", "--out", dir / "out",
         "--log", dir / "log", "--gl-trace", dir / "plain", "--gl-trace-names", dir / "named"},
        out.get(), err.get());
    ASSERT_EQ(status, 0) << err.text();
    std::string named = hosttest::ReadFile(dir / "named");
    EXPECT_NE(named.find("glShadeModel(GL_SMOOTH)\n"), std::string::npos);
    EXPECT_NE(named.find("glBindTexture(GL_TEXTURE_2D, 1)\n"), std::string::npos);
    // No call may still have a bare hex number as its first argument; the names must have replaced
    // it.
    EXPECT_EQ(named.find("(0x"), std::string::npos);
    // velkar trace turns the plain file into the same text.
    MemoryFile converted, err2;
    ASSERT_EQ(host::RunCommandLine({"velkar", "trace", dir / "plain"}, converted.get(), err2.get()),
              0)
        << err2.text();
    // Naming the calls while they run and converting the plain file afterwards must give the same
    // text, byte for byte.
    EXPECT_TRUE(converted.text() == named);
    MemoryFile none, err3;
    // A file that can't be opened gives status 1 and an error message that contains its path.
    EXPECT_EQ(host::RunCommandLine({"velkar", "trace", dir / "missing"}, none.get(), err3.get()), 1);
    EXPECT_NE(err3.text().find(dir / "missing"), std::string::npos);
}

}  // namespace
