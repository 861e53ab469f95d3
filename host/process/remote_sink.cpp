// remote_sink.cpp - host side, the applet's process: pictures, input, files to keep and the
// inspector, through the shared ring and the channel.
#include "host/process/remote_sink.h"

#include <poll.h>

#include "host/platform/stop_request.h"
#include "host/process/applet_messages.h"
#include "host/session/call_stamp.h"

namespace host {

namespace {

constexpr uint64_t kInspectorEveryNs = 100 * 1000000ull;
constexpr int kSlotWaitMs = 60000;

}  // namespace

void RemoteFrameSink::flush() {
    for (FILE* f : flushed_)
        if (f) std::fflush(f);
}

void RemoteFrameSink::checkStop() {
    // velkar was asked to stop (a signal): the run ends here as it would have there.
    uint32_t signal = context_.region->control().stopRequest.load(std::memory_order_relaxed);
    if (!signal) return;
    RequestStopAsIfBy(static_cast<int>(signal));
    if (session_) session_->requestStop();
}

void RemoteFrameSink::publish(const ScreenView& screen, uint64_t frame, FrameReason reason) {
    if (!context_.publisher->publish(screen, frame, clockMs(), reason)) {
        lost_ = true;  // velkar took no picture for a minute: it is gone or stuck
        if (session_) session_->requestStop();
    }
}

void RemoteFrameSink::present(const ScreenView& screen, uint64_t frame) {
    flush();
    // A picture velkar does not look at stays where it is: the next frame is read back into
    // the same slot (nextBuffer), and nothing crosses.
    if (pictures_.wants(frame) && !replaying_)
        publish(screen, frame, frame == lastFrame_ ? FrameReason::Changed : FrameReason::Swap);
    lastFrame_ = frame;
    checkStop();
    // A window's inspector goes at the next wait for input, with the picture's wake-up
    // (deferWakes): sent from here, it would hand velkar the processor before the applet's
    // frame has armed its next timer.
    if (inspector_ && inspector_->enabled && !replaying_ && !interactive_)
        sendInspector(inspectorDue_);
}

void RemoteFrameSink::replaying(bool on) {
    bool ended = replaying_ && !on;
    replaying_ = on;
    // The replay's last picture is where the run now is: velkar shows it at once (a paused
    // window would otherwise keep the picture from before).
    if (ended && session_ && lastFrame_ != UINT64_MAX) {
        publish(session_->screen(), lastFrame_, FrameReason::Changed);
        if (inspector_ && inspector_->enabled) sendInspector(true);
    }
}

void RemoteFrameSink::finish(const ScreenView& screen, uint64_t frame) {
    publish(screen, frame, FrameReason::Final);
}

void RemoteFrameSink::take(const ReceivedMessage& message) {
    MessageReader reader(message.payload(), message.bytes());
    switch (message.kind()) {
    case kInputMessage: {
        InputRecord r;
        if (reader.record(&r) && r.kind <= static_cast<uint32_t>(InputKind::Faster))
            pending_.push_back(
                InputEvent{static_cast<InputKind>(r.kind), static_cast<uint16_t>(r.key)});
        break;
    }
    case kStopMessage:
        pending_.push_back(InputEvent{InputKind::Quit, 0});
        break;
    case kInspectorFlags: {
        InspectorFlagsRecord r;
        if (inspector_ && reader.record(&r)) {
            inspector_->enabled = r.enabled != 0;
            inspector_->open = r.open != 0;
            inspector_->freezeGl = r.freezeGl != 0;
            inspectorDue_ = true;  // the user just opened or changed it: show it at once
        }
        break;
    }
    default:
        break;
    }
}

void RemoteFrameSink::waitInputFor(std::chrono::microseconds timeout,
                                   std::vector<InputEvent>& events) {
    flush();
    checkStop();
    auto until = std::chrono::steady_clock::now() + timeout;
    // The frame is done and its timer armed: velkar may take the processor now.
    context_.publisher->sendDueWake();
    if (inspector_ && inspector_->enabled) sendInspector(inspectorDue_);
    ReceivedMessage message;
    std::string fault;
    for (;;) {
        // Whatever is there now, then wait for more only while nothing came.
        while (Receive(context_.channel, &message, 0, &fault) == ReceiveResult::Message)
            take(message);
        while (!pending_.empty()) {
            events.push_back(pending_.front());
            pending_.pop_front();
        }
        if (!events.empty()) break;
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{context_.channel, POLLIN, 0};
        timespec wait{static_cast<time_t>(left.count() / 1000000),
                      static_cast<long>(left.count() % 1000000) * 1000};
        if (ppoll(&p, 1, &wait, nullptr) > 0 && (p.revents & (POLLHUP | POLLERR))) {
            lost_ = true;
            events.push_back(InputEvent{InputKind::Quit, 0});
            break;
        }
    }
    // The user opened or changed the inspector meanwhile: shown at once.
    if (inspectorDue_ && inspector_ && inspector_->enabled) sendInspector(true);
}

void RemoteFrameSink::say(uint32_t kind, const std::string& text) {
    StatusRecord r;
    auto w = MessageWriter::For(kind, r);
    r.text = w.add(text.substr(0, 256));
    w.setRecord(r);
    if (!w.send(context_.channel)) lost_ = true;
}

void RemoteFrameSink::showStatus(const std::string& status) { say(kStatusMessage, status); }
void RemoteFrameSink::showNotice(const std::string& text) { say(kNoticeMessage, text); }

bool RemoteFrameSink::keep(const std::string& path, const ScreenView& screen, int scale,
                           bool screenshot, std::string* written, std::string* error) {
    flush();
    int slot = context_.publisher->claimSlot(kSlotWaitMs);
    const SharedLayout& layout = context_.region->layout();
    if (slot < 0 || screen.width != layout.width || screen.height != layout.height ||
        screen.depth != layout.depth) {
        if (error) *error = "velkar: cannot hand " + path + " to velkar";
        return false;
    }
    if (screen.pixels != context_.region->slot(slot))  // the screen may live in that very slot
        std::memcpy(context_.region->slot(slot), screen.pixels, layout.frameBytes());
    PictureRecord r;
    r.slot = static_cast<uint32_t>(slot);
    r.scale = scale;
    r.screenshot = screenshot ? 1 : 0;
    auto w = MessageWriter::For(kPictureMessage, r);
    r.path = w.add(path);
    w.setRecord(r);
    if (!w.send(context_.channel)) {
        lost_ = true;
        if (error) *error = "velkar: velkar has gone";
        return false;
    }
    // The answer; input that comes meanwhile waits for the run loop.
    ReceivedMessage message;
    std::string fault;
    for (;;) {
        if (Receive(context_.channel, &message, -1, &fault) != ReceiveResult::Message) {
            lost_ = true;
            if (error) *error = "velkar: velkar has gone";
            return false;
        }
        if (message.kind() != kPictureAnswer) {
            take(message);
            continue;
        }
        MessageReader reader(message.payload(), message.bytes());
        PictureAnswerRecord answer;
        std::string text;
        if (!reader.record(&answer) || !reader.text(answer.error, kMaxPayloadBytes, &text)) {
            if (error) *error = "velkar: no answer for " + path;
            return false;
        }
        if (answer.ok) {
            if (written) *written = text;
            return true;
        }
        if (error) *error = text;
        return false;
    }
}

bool RemoteFrameSink::writePicture(const std::string& path, const ScreenView& screen, int scale,
                                   std::string* error) {
    return keep(path, screen, scale, false, nullptr, error);
}

bool RemoteFrameSink::writeNumberedPicture(const std::string& dir, const std::string& stem,
                                           const ScreenView& screen, int scale, std::string* path,
                                           std::string* error) {
    // velkar claims the name in its folder (dir and stem are its own plan's).
    (void)dir, (void)stem;
    return keep("", screen, scale, true, path, error);
}

uint8_t* RemoteFrameSink::nextBuffer() {
    int slot = context_.publisher->claimSlot(kSlotWaitMs);
    if (slot < 0) {
        lost_ = true;
        return nullptr;
    }
    return context_.region->slot(slot);
}

void RemoteFrameSink::sendInspector(bool force) {
    if (!inspector_) return;
    uint64_t now = StampClockNs();
    if (!force &&
        (inspector_->serial == inspectorSerial_ || now - inspectorSentNs_ < kInspectorEveryNs))
        return;
    inspectorSerial_ = inspector_->serial;
    inspectorSentNs_ = now;
    inspectorDue_ = false;
    std::string blob = EncodeInspector(*inspector_, &texels_);
    constexpr size_t kPart = kMaxPayloadBytes - sizeof(InspectorPartRecord);
    for (size_t offset = 0; offset < blob.size() || offset == 0; offset += kPart) {
        InspectorPartRecord r;
        r.total = blob.size();
        r.offset = offset;
        auto w = MessageWriter::For(kInspectorMessage, r);
        r.bytes = w.add(blob.data() + offset, std::min(kPart, blob.size() - offset));
        w.setRecord(r);
        if (!w.send(context_.channel)) {
            lost_ = true;
            return;
        }
        if (blob.empty()) break;
    }
}

}  // namespace host
