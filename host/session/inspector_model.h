// inspector_model.h - host side (session): what the inspector's panels show, as plain data.
//
// The session fills it as the applet runs (session/inspector_recorder.h); the window
// draws it (window/inspector_panels.cpp) and --dump-textures writes its textures. Nothing here
// knows a session: the panels see only these lists and numbers.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/platform/ledger.h"

namespace host {

// One frame, from one swap to the next (wall time, ms).
struct FrameSample {
    float totalMs = 0;
    float appletMs = 0;  // in the applet's code and the frame around it (timer callbacks, events)
    float glMs = 0;      // in eglSwapBuffers: GL finishing the frame and its read-back
    float hostMs = 0;    // the rest: presenting, the run loop, waiting for the next timer
};

enum class RunState { Running, Suspended, Idle, Stopped };  // Idle: no timer armed
const char* RunStateName(RunState state);

struct EventRecord {
    uint64_t time = 0;  // ms on the session's clock
    uint16_t code = 0, word = 0;
    uint32_t dword = 0;
    bool answer = false;
    std::string name;  // "EvtKeyPress", or "0x1234" for a code without a name
    std::string key;   // key events: the key's name ("up", "5"); else ""
};

struct GlCallLine {
    std::string name;  // "glBindTexture"
    std::string text;  // "glBindTexture(GL_TEXTURE_2D, 3)"
};

struct GlErrorLine {
    uint64_t frame = 0;
    std::string call;
    std::string error;  // "GL_INVALID_ENUM"
};

struct TextureRecord {
    uint32_t name = 0;
    int width = 0, height = 0;
    std::string format;  // "GL_RGB / GL_UNSIGNED_BYTE", "compressed GL_PALETTE4_RGB8_OES" ...
    uint64_t uploadFrame = 0;
    uint64_t version = 0;  // changes when the texels do
    bool bound = false;    // bound on the active unit now
    std::shared_ptr<const std::vector<uint8_t>> rgba;  // width*height*4, or null (no texels)
};

struct InspectorModel {
    static constexpr size_t kSamples = 240;
    static constexpr size_t kMaxEvents = 500;
    static constexpr size_t kMaxLog = 2000;

    // Set by whoever shows or dumps the model: enabled makes the session record (textures,
    // events, frame times, the log); open also records every GL call of each frame.
    bool enabled = false;
    bool open = false;
    bool freezeGl = false;  // keep the GL panel's frame while open

    // Frames, and the handset they are drawn for (DescribeDevice's line).
    std::string appName;
    std::string device;
    std::deque<FrameSample> samples;  // oldest first, at most kSamples
    float fps = 0;
    uint64_t frames = 0;
    uint64_t clockMs = 0;
    bool virtualClock = true;
    RunState state = RunState::Running;

    // Events, newest first.
    std::deque<EventRecord> events;

    // GL: the calls of frame glFrame (the last complete one, or the frozen one).
    uint64_t glFrame = 0;
    std::vector<GlCallLine> glCalls;
    std::vector<std::pair<std::string, uint32_t>> glCounts;  // per entry point, most first
    std::vector<GlErrorLine> glErrors;                       // newest last
    uint64_t glErrorCount = 0;

    // Textures the applet holds, by name.
    std::vector<TextureRecord> textures;

    // Objects and helper blocks held now, and the heap.
    std::vector<HeldItem> held;
    uint64_t heapInUse = 0, heapPeak = 0, blocks = 0;
    std::vector<std::string> report;  // the end-of-run report if the run stopped now

    // The applet's debug lines, oldest first.
    std::deque<std::string> log;

    // The session's timeline, for going back and forward: velkar's own (it keeps the input of
    // a run that replays), never the applet's process's. The Frames panel draws it and sets
    // seekToMs when it is clicked; velkar takes that as a seek.
    struct Timeline {
        bool shown = false;
        uint64_t atMs = 0, furthestMs = 0;
        std::vector<uint64_t> inputMs;  // when input was given, also past atMs (kept for redo)
        int64_t seekToMs = -1;
    } timeline;

    // Changes whenever anything above does.
    uint64_t serial = 0;

    void addSample(const FrameSample& s) {
        if (samples.size() >= kSamples) samples.pop_front();
        samples.push_back(s);
    }
    void addEvent(EventRecord e) {
        if (events.size() >= kMaxEvents) events.pop_back();
        events.push_front(std::move(e));
    }
    void addLog(std::string line) {
        if (log.size() >= kMaxLog) log.pop_front();
        log.push_back(std::move(line));
    }
};

}  // namespace host
