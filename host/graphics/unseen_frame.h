// unseen_frame.h - host side (graphics): a clear or a draw of a frame nobody looks at, which
// touches no pixel.
//
// While a replay is short of where it is going, its frames are nobody's to look at
// (EglAdapter::setFramesUnseen). Their clears and draws still reach Mesa, so that every GL error,
// every piece of state and every vertex is what the applet's calls make it, but under an empty
// scissor that velkar alone sets for the one call: Mesa rasterises nothing. The applet's own
// scissor (its box and GL_SCISSOR_TEST) is put back straight after, so that glGet answers it as
// the applet set it and the frames drawn whole are drawn under it.
#pragma once

#include <GLES/gl.h>

#include <cstdint>

namespace host {

// After the swap of the n-th unseen frame (from 1): now and then Mesa is handed the frames'
// work so far (glFlush). Left alone, llvmpipe keeps gathering the unseen frames' commands into
// one scene whose memory it grows and copies (most of a seek's time went to the page faults);
// handed over every frame is cheapest where llvmpipe rasterises on the calling thread, every
// 16th where it has workers, whom each hand-over wakes (BENCHMARKS.md, "Going back").
void UnseenFrameSwapped(uint64_t n);

class UnseenFrameScope {
  public:
    // An empty scissor for the call when the current session's frames are unseen.
    UnseenFrameScope();
    // The applet's scissor back.
    ~UnseenFrameScope();
    UnseenFrameScope(const UnseenFrameScope&) = delete;
    UnseenFrameScope& operator=(const UnseenFrameScope&) = delete;

  private:
    bool active_ = false;
    bool scissorOn_ = false;  // the applet's GL_SCISSOR_TEST
    GLint box_[4] = {0, 0, 0, 0};
};

}  // namespace host
