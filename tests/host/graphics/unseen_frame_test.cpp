// unseen_frame_test.cpp - test side: an unseen frame's clears and draws touch no pixel and its
// swaps read nothing back, while the applet's own scissor (box and GL_SCISSOR_TEST) is kept,
// answered as the applet set it, and still cuts the frames drawn whole.
#include <GLES/gl.h>

#include <functional>

#include "host/graphics/gl_guard.h"
#include "host/session/session_testing.h"
#include "host_test_util.h"

namespace {

constexpr int kWidth = 32, kHeight = 24;

// The spine started on a small 32-bit screen, the module's GL service table at hand.
class UnseenFrames : public ::testing::Test {
  protected:
    void SetUp() override {
        host::RunPlan plan;
        plan.device.width = kWidth;
        plan.device.height = kHeight;
        plan.device.depth = 32;
        session_ = hosttest::Open(hosttest::Spine(), hosttest::Quiet(), plan);
        ASSERT_TRUE(session_);
        ASSERT_TRUE(session_->start());
    }
    void TearDown() override {
        if (session_) session_->stop();
    }
    void asModule(const std::function<void(const GLServiceOps&)>& f) {
        hosttest::AsModuleWithGl(*session_, f);
    }
    // The red byte GL holds at (x, y), bottom-up as GL counts.
    static int RedAt(const GLServiceOps& gl, int x, int y) {
        GLubyte rgba[4] = {};
        gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return rgba[0];
    }
    // The screen bitmap's red at (x, y), top-down.
    int screenRedAt(int x, int y) {
        std::vector<uint8_t> rgb = session_->screenRGB888();
        return rgb[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 3];
    }
    std::unique_ptr<host::Session> session_;
};

TEST_F(UnseenFrames, ClearAndDrawTouchNoPixelWhileTheAppletsScissorIsAnsweredAndKept) {
    struct Scissor {
        bool on;
        GLint box[4];
    };
    for (Scissor applet : {Scissor{false, {0, 0, kWidth, kHeight}}, Scissor{true, {2, 3, 5, 7}}}) {
        SCOPED_TRACE(applet.on ? "the applet's scissor on" : "the applet's scissor off");
        asModule([&](const GLServiceOps& gl) {
            gl.glDisable(GL_SCISSOR_TEST);
            gl.glClearColorx(0, 0, 0, 0x10000);
            gl.glClear(GL_COLOR_BUFFER_BIT);  // seen: all black
            gl.glScissor(applet.box[0], applet.box[1], applet.box[2], applet.box[3]);
            if (applet.on) gl.glEnable(GL_SCISSOR_TEST);

            session_->setFramesUnseen(true);
            gl.glClearColorx(0x10000, 0, 0, 0x10000);
            gl.glClear(GL_COLOR_BUFFER_BIT);
            const GLfixed triangle[] = {-0x10000, -0x10000, 0x30000, -0x10000, -0x10000, 0x30000};
            gl.glColor4x(0x10000, 0, 0, 0x10000);
            gl.glEnableClientState(GL_VERTEX_ARRAY);
            gl.glVertexPointer(2, GL_FIXED, 0, triangle);
            gl.glDrawArrays(GL_TRIANGLES, 0, 3);  // would cover the whole screen
            gl.glDisableClientState(GL_VERTEX_ARRAY);
            session_->setFramesUnseen(false);
            EXPECT_EQ(RedAt(gl, 3, 4), 0) << "an unseen clear or draw reached the pixels";
            EXPECT_EQ(gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));

            // The applet's scissor, as it set it.
            GLint box[4] = {};
            gl.glGetIntegerv(GL_SCISSOR_BOX, box);
            EXPECT_EQ(std::vector<GLint>(box, box + 4),
                      std::vector<GLint>(applet.box, applet.box + 4));
            GLboolean on = GL_FALSE;
            auto getBooleanv = reinterpret_cast<void(GL_APIENTRY*)(GLenum, GLboolean*)>(
                host::GuardedGetter("glGetBooleanv"));
            ASSERT_TRUE(getBooleanv);
            getBooleanv(GL_SCISSOR_TEST, &on);
            EXPECT_EQ(on == GL_TRUE, applet.on);

            // Seen again: the clear lands, within the applet's scissor only.
            gl.glClear(GL_COLOR_BUFFER_BIT);
            EXPECT_EQ(RedAt(gl, 3, 4), 255);
            EXPECT_EQ(RedAt(gl, kWidth - 1, kHeight - 1), applet.on ? 0 : 255);
        });
    }
}

TEST_F(UnseenFrames, AnUnseenSwapReadsNothingBackAndTheNextSeenOneDoes) {
    // The start-up frame is on the screen in the spine's colour (0.25, 0.5, 0.75); GL is then
    // cleared red, and the spine's own frames, unseen, neither clear it nor reach the screen.
    ASSERT_EQ(screenRedAt(0, 0), 64);
    asModule([&](const GLServiceOps& gl) {
        gl.glClearColorx(0x10000, 0, 0, 0x10000);
        gl.glClear(GL_COLOR_BUFFER_BIT);
    });
    session_->setFramesUnseen(true);
    uint64_t before = session_->framesSwapped();
    EXPECT_EQ(session_->runFrames(3), 3u);
    session_->setFramesUnseen(false);
    EXPECT_EQ(session_->framesSwapped(), before + 3) << "unseen frames are counted all the same";
    EXPECT_EQ(screenRedAt(0, 0), 64) << "an unseen swap was read back";
    asModule([&](const GLServiceOps& gl) { EXPECT_EQ(RedAt(gl, 0, 0), 255); });

    // Seen: the spine's frame is drawn and read back.
    EXPECT_EQ(session_->runFrames(1), 1u);
    int drawn = -1;
    asModule([&](const GLServiceOps& gl) { drawn = RedAt(gl, 0, 0); });
    EXPECT_EQ(screenRedAt(kWidth - 1, kHeight - 1), drawn);
    EXPECT_EQ(drawn, 64) << "the spine's frame did not clear GL";
}

}  // namespace
