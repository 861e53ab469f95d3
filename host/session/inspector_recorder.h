// inspector_recorder.h - host side: fills an InspectorModel from a running session.
//
// The session feeds it around each call into the module (timing, the GL frame, the textures),
// each event delivered with its answer, each swap and present, and each debug line; it copies
// what the panels show into the model after each call. With the model closed it records no GL
// call; with no model a session has no recorder at all.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

#include "host/graphics/gl_inspection.h"
#include "host/session/inspector_model.h"
#include "host/session/session.h"

namespace host {

class InspectorRecorder {
  public:
    // Starts model afresh for session (its flags stay) and hooks into the session's GL trace
    // and debug lines.
    InspectorRecorder(InspectorModel& model, Session::Impl& session);
    ~InspectorRecorder();
    InspectorRecorder(const InspectorRecorder&) = delete;
    InspectorRecorder& operator=(const InspectorRecorder&) = delete;

    // Around each call into the module (events and timer callbacks); nested calls count once.
    void callBegin();
    void callEnd();
    void event(uint64_t time, uint16_t code, uint16_t word, uint32_t dword, bool answer);
    void swapped(uint64_t frames) { gl_.frame = frames; }
    void presented(std::chrono::steady_clock::duration spent) { presentNs_ += Ns(spent); }
    void log(const std::string& line);
    // Copies the session's state into the model (after each call; after stop() for the end).
    void refresh();

    GlInspection& gl() { return gl_; }

  private:
    static uint64_t Ns(std::chrono::steady_clock::duration d) {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
    }
    void endFrame(std::chrono::steady_clock::time_point now);
    void takeGlFrame();
    void refreshTextures();
    void refreshErrors();

    InspectorModel& model_;
    Session::Impl& session_;
    GlInspection gl_;
    int depth_ = 0;
    std::chrono::steady_clock::time_point callStart_, lastFrameEnd_;
    bool haveFrame_ = false;
    uint64_t framesAtCall_ = 0;
    uint64_t callNs_ = 0, presentNs_ = 0;              // all so far
    uint64_t frameCallNs_ = 0, frameSwapNs_ = 0, framePresentNs_ = 0;  // at the last frame's end
    std::deque<std::chrono::steady_clock::time_point> frameEnds_;  // the last second's
    uint64_t texturesVersion_ = UINT64_MAX;
    uint64_t errorsSeen_ = 0;
};

// Marks one call into the module for the recorder, when there is one.
class InspectedCall {
  public:
    explicit InspectedCall(InspectorRecorder* recorder) : recorder_(recorder) {
        if (recorder_) recorder_->callBegin();
    }
    ~InspectedCall() {
        if (recorder_) recorder_->callEnd();
    }
    InspectedCall(const InspectedCall&) = delete;
    InspectedCall& operator=(const InspectedCall&) = delete;

  private:
    InspectorRecorder* recorder_;
};

}  // namespace host
