// unseen_frame.cpp - host side (graphics): the empty scissor of an unseen frame's clear or draw.
#include "host/graphics/unseen_frame.h"

#include "host/graphics/egl_adapter.h"
#include "host/graphics/mesa_display.h"

namespace host {

void UnseenFrameSwapped(uint64_t n) {
    // llvmpipe's workers, as its display started with them (0: the calling thread).
    uint64_t every = MesaRenderThreads() == 0 ? 1 : 16;
    if (n % every == 0) glFlush();
}

UnseenFrameScope::UnseenFrameScope() {
    EglAdapter* e = EglAdapter::Current();
    if (!e || !e->framesUnseen() || !e->currentContext) return;
    active_ = true;
    // Mesa's own answers: the guard answers the applet's getters from the same state.
    scissorOn_ = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    glGetIntegerv(GL_SCISSOR_BOX, box_);
    glScissor(0, 0, 0, 0);
    if (!scissorOn_) glEnable(GL_SCISSOR_TEST);
}

UnseenFrameScope::~UnseenFrameScope() {
    if (!active_) return;
    glScissor(box_[0], box_[1], box_[2], box_[3]);
    if (!scissorOn_) glDisable(GL_SCISSOR_TEST);
}

}  // namespace host
