// inspector_recorder.cpp - host side: the session's state, copied into the inspector's model.
#include "host/session/inspector_recorder.h"

#include <algorithm>
#include <map>

#include "host/graphics/gl_enum_names.h"
#include "host/session/event_names.h"
#include "host/session/keys.h"
#include "host/session/leak_report.h"
#include "host/session/session_impl.h"

namespace host {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A frame that never ends (an applet drawing without swapping) keeps at most this many calls.
constexpr size_t kMaxCallsInFrame = 50000;

// Divides in double before narrowing to float, so 16700000 ns gives 16.7 ms.
float Ms(uint64_t ns) { return static_cast<float>(static_cast<double>(ns) / 1e6); }

// Falls back on SymbolicValue's text when GlEnumName returns null, so texture formats and errors
// alike get a printable string.
std::string Name(uint32_t value) {
    const char* name = GlEnumName(value);
    return name ? name : SymbolicValue("glGetError", "", value);
}

// Compressed and copied images are told apart first because they are described by their internal
// format alone. "no image" needs both sides to be zero.
std::string FormatOf(const TrackedTexture& t) {
    if (t.compressed) return "compressed " + Name(t.internalFormat);
    if (t.copied) return "copied " + Name(t.internalFormat);
    if (!t.width && !t.height) return "no image";
    return Name(t.format) + " / " + Name(t.type);
}

bool IsKeyEvent(uint16_t code) {
    return code == EvtKey || code == EvtKeyPress || code == EvtKeyRelease;
}

}  // namespace

// The three flags are read out first because assigning a fresh model resets them too. The trace
// then holds a pointer to gl_ and the sink captures this, so both hooks are good only while the
// recorder lives; the destructor takes them out.
InspectorRecorder::InspectorRecorder(InspectorModel& model, Session::Impl& session)
    : model_(model), session_(session) {
    bool enabled = model.enabled, open = model.open, freeze = model.freezeGl;
    model_ = InspectorModel();
    model_.enabled = enabled, model_.open = open, model_.freezeGl = freeze;
    model_.appName = session.app.name;
    model_.device = DescribeDevice(session.plan.device);
    model_.virtualClock = session.clock.mode() == TimeMode::Virtual;
    session_.glTrace.inspect(&gl_);
    session_.helpers.setLineSink([this](const std::string& line) { log(line); });
}

InspectorRecorder::~InspectorRecorder() {
    session_.glTrace.inspect(nullptr);
    session_.helpers.setLineSink(nullptr);
}

// Only the outermost call starts the timer, so nested calls are not counted twice. The frame count
// saved here is how callEnd notices that a swap happened in between.
void InspectorRecorder::callBegin() {
    if (depth_++) return;
    callStart_ = SteadyClock::now();
    framesAtCall_ = session_.frames;
    gl_.recordCalls = model_.open && !model_.freezeGl;
    // Drops calls left from when recording was on, so that reopening the panel does not mix them
    // into a later frame.
    if (!gl_.recordCalls) gl_.calls.clear();
}

// The call's time is added before endFrame runs, so the call that swapped counts in the frame it
// finished. Several swaps within one outermost call make one sample.
void InspectorRecorder::callEnd() {
    if (--depth_) return;
    auto now = SteadyClock::now();
    callNs_ += Ns(now - callStart_);
    if (session_.frames != framesAtCall_) endFrame(now);
    // Comes after endFrame, so a frame that has just ended is handed over whole even above the
    // limit; only an unfinished one is thrown away.
    if (gl_.calls.size() > kMaxCallsInFrame) gl_.calls.clear();
    refresh();
}

// Takes the growth of each running total since the last frame's end. With 16 ms in total, 9 in
// calls, 5 in swaps and 2 presenting, GL gets 5-2=3, the applet 9-5=4 and the host 16-4-3=9. The
// first frame has nothing to subtract from, so it only sets the starting values.
void InspectorRecorder::endFrame(SteadyClock::time_point now) {
    if (haveFrame_) {
        FrameSample s;
        uint64_t total = Ns(now - lastFrameEnd_);
        uint64_t swap = gl_.swapNs - frameSwapNs_, present = presentNs_ - framePresentNs_;
        uint64_t calls = callNs_ - frameCallNs_;
        // The totals are unsigned: without these comparisons a small negative difference would
        // wrap to a huge time.
        uint64_t glNs = swap > present ? swap - present : 0;
        uint64_t applet = calls > swap ? calls - swap : 0;
        s.totalMs = Ms(total);
        s.appletMs = Ms(applet);
        s.glMs = Ms(glNs);
        s.hostMs = Ms(total > applet + glNs ? total - applet - glNs : 0);
        model_.addSample(s);
    }
    haveFrame_ = true;
    lastFrameEnd_ = now;
    frameCallNs_ = callNs_, frameSwapNs_ = gl_.swapNs, framePresentNs_ = presentNs_;
    frameEnds_.push_back(now);
    // Keeps the frame ends of the last second; refresh() uses their number as the fps.
    while (!frameEnds_.empty() && now - frameEnds_.front() > std::chrono::seconds(1))
        frameEnds_.pop_front();
    if (gl_.recordCalls) takeGlFrame();
}

// The map yields names alphabetically and the stable sort keeps that order among equal counts:
// glClear 1, glBindTexture 3, glEnable 1 become glBindTexture, glClear, glEnable.
void InspectorRecorder::takeGlFrame() {
    model_.glFrame = session_.frames;
    model_.glCalls.clear();
    std::map<std::string, uint32_t> counts;
    for (GlCallText& call : gl_.calls) {
        ++counts[call.name];
        model_.glCalls.push_back(GlCallLine{call.name, std::move(call.text)});
    }
    gl_.calls.clear();
    model_.glCounts.assign(counts.begin(), counts.end());
    std::stable_sort(model_.glCounts.begin(), model_.glCounts.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
}

void InspectorRecorder::event(uint64_t time, uint16_t code, uint16_t word, uint32_t dword,
                              bool answer) {
    EventRecord e;
    e.time = time, e.code = code, e.word = word, e.dword = dword, e.answer = answer;
    e.name = EventName(code);
    if (IsKeyEvent(code)) e.key = KeyName(word);
    model_.addEvent(std::move(e));
    ++model_.serial;
}

void InspectorRecorder::log(const std::string& line) {
    model_.addLog(line);
    ++model_.serial;
}

void InspectorRecorder::refreshTextures() {
    // Rebuilds the list only when the tracker's version has moved. The starting value UINT64_MAX
    // makes the first refresh differ from a tracker counting up from zero.
    if (gl_.textures.version() != texturesVersion_) {
        texturesVersion_ = gl_.textures.version();
        model_.textures.clear();
        for (const TrackedTexture& t : gl_.textures.textures()) {
            TextureRecord r;
            r.name = t.name, r.width = t.width, r.height = t.height;
            r.format = FormatOf(t);
            r.uploadFrame = t.uploadFrame;
            r.version = t.version;
            r.rgba = t.rgba;
            model_.textures.push_back(std::move(r));
        }
    }
    // Done outside the version test, so the bound marks are worked out again on every refresh.
    uint32_t bound = gl_.textures.boundName();
    for (TextureRecord& r : model_.textures) r.bound = r.name == bound;
}

void InspectorRecorder::refreshErrors() {
    // The running count serves as the change mark; when it moves, the whole list is copied again.
    if (gl_.errorCount == errorsSeen_) return;
    errorsSeen_ = gl_.errorCount;
    model_.glErrorCount = gl_.errorCount;
    model_.glErrors.clear();
    for (const GlErrorSeen& e : gl_.errors)
        model_.glErrors.push_back(GlErrorLine{e.frame, e.call, Name(e.error)});
}

void InspectorRecorder::refresh() {
    Session::Impl& s = session_;
    model_.frames = s.frames;
    model_.clockMs = s.clock.now();
    model_.fps = static_cast<float>(frameEnds_.size());
    // The order decides: a stopped session shows as stopped even if also suspended, and a
    // suspended one is not called idle for want of timers.
    if (s.stopped)
        model_.state = RunState::Stopped;
    else if (s.suspended)
        model_.state = RunState::Suspended;
    else if (s.timers.size() == 0)
        model_.state = RunState::Idle;
    else
        model_.state = RunState::Running;
    refreshTextures();
    refreshErrors();
    // Skipped while the panels are closed, leaving the earlier values in place. Once stopped, the
    // items come from leftBehind instead of the live ledger.
    if (model_.open || s.stopped) {
        model_.held = s.stopped ? s.leftBehind : s.ledger.held();
        model_.heapInUse = s.ledger.bytesInUse();
        model_.heapPeak = s.ledger.peakBytes();
        model_.blocks = s.ledger.blockCount();
        model_.report = LeakReport(s.app.name, model_.held, s.helpers.badFrees());
    }
    ++model_.serial;
}

}  // namespace host
