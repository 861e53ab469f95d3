// remote_sink.h - host side, the applet's process: the run's frame sink, which is velkar.
//
// Pictures go into the shared ring (frame_ring.h); input comes from velkar's messages; a
// picture to keep as a file goes to velkar with its slot and waits for velkar's answer (a shot
// or a screenshot: not per frame); the clock's status and the inspector's updates go as
// messages, the inspector's at most every 100 ms and only when something changed. velkar's stop
// request (a stop signal) is a flag in the shared region, taken at the next picture or wait.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/process/applet_child.h"
#include "host/process/channel.h"
#include "host/process/inspector_blob.h"
#include "host/platform/screen.h"
#include "host/session/frame_sink.h"
#include "host/session/inspector_model.h"
#include "host/session/session.h"

namespace host {

class RemoteFrameSink : public FrameSink, public ScreenBuffers {
  public:
    RemoteFrameSink(ChildContext& context, bool interactive, InspectorModel* inspector,
                    PictureDemand pictures = PictureDemand{})
        : context_(context), interactive_(interactive), inspector_(inspector),
          pictures_(std::move(pictures)) {}
    // The session the pictures come from (its clock, its stop).
    void setSession(Session* session) { session_ = session; }

    void present(const ScreenView& screen, uint64_t frame) override;
    void finish(const ScreenView& screen, uint64_t frame) override;
    bool interactive() const override { return interactive_; }
    void waitInput(int timeoutMs, std::vector<InputEvent>& events) override {
        waitInputFor(std::chrono::milliseconds(timeoutMs), events);
    }
    void waitInputFor(std::chrono::microseconds timeout, std::vector<InputEvent>& events) override;
    void replaying(bool on) override;
    bool looksAtReplay() const override { return false; }
    void showStatus(const std::string& status) override;
    void showNotice(const std::string& text) override;
    bool writePicture(const std::string& path, const ScreenView& screen, int scale,
                      std::string* error) override;
    bool writeNumberedPicture(const std::string& dir, const std::string& stem, const ScreenView& screen,
                         int scale, std::string* path, std::string* error) override;

    // Streams flushed at every picture, wait for input and file handed over (null: none).
    void flushEachPicture(std::vector<FILE*> streams) { flushed_ = std::move(streams); }
    // The inspector's model to velkar, now if anything changed (force: even if not).
    void sendInspector(bool force);
    // ScreenBuffers: the session's screen lives in the ring's slots, so that a picture is
    // handed over where it was read back.
    uint8_t* nextBuffer() override;

    // Whether velkar has gone (a send failed): the run should end.
    bool lost() const { return lost_; }

  private:
    bool keep(const std::string& path, const ScreenView& screen, int scale, bool screenshot,
              std::string* written, std::string* error);
    // A message from velkar that is not an answer: input, a stop, the inspector's flags.
    void take(const ReceivedMessage& message);
    void checkStop();
    void flush();
    void say(uint32_t kind, const std::string& text);
    void publish(const ScreenView& screen, uint64_t frame, FrameReason reason);
    uint64_t clockMs() const { return session_ ? session_->now() : 0; }

    ChildContext& context_;
    bool interactive_;
    InspectorModel* inspector_;
    PictureDemand pictures_;
    bool replaying_ = false;  // no picture crosses while the run replays earlier input
    Session* session_ = nullptr;
    std::deque<InputEvent> pending_;
    uint64_t lastFrame_ = UINT64_MAX;
    uint64_t inspectorSerial_ = UINT64_MAX;
    uint64_t inspectorSentNs_ = 0;
    bool inspectorDue_ = false;
    SentTexels texels_;
    bool lost_ = false;
    std::vector<FILE*> flushed_;
};

}  // namespace host
