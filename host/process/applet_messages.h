// applet_messages.h - host side, both processes: the messages between velkar and the applet's
// process, as a table, with velkar's checked decoding of what the child sends.
//
// Each kind has one record (fixed size, plain integers) and a tail of at most so many bytes;
// the table says which way it goes. velkar decodes a child's message only through
// DecodeFromChild: the kind must be a child's, the record whole, every TailRef inside the tail
// and within its kind's limit, every enumerated value one of its list. A message that fails
// any check is the applet's fault; the caller stops the child.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/platform/ledger.h"
#include "host/session/event_ring.h"
#include "host/process/message_codec.h"

namespace host {

constexpr uint32_t kAppletProtocolVersion = 1;

enum AppletMessage : uint32_t {
    // velkar -> child
    kPlanMessage = 1,      // the run's plan, as text
    kInputMessage = 2,     // a window's input
    kPictureAnswer = 3,    // whether a picture the child handed over was written
    kStopMessage = 4,      // end the run as a quit from the window would
    kInspectorFlags = 5,   // the inspector's enabled / open / frozen flags
    // child -> velkar
    kHelloMessage = 100,   // the child is up (and confined)
    kLoadedMessage = 101,  // one object of the child's, where it is loaded
    kFramesMessage = 102,  // pictures were published in the shared ring: a wake-up
    kOutputMessage = 103,  // bytes for one of the run's streams
    kPictureMessage = 104, // keep a slot's picture as a file (a shot, a screenshot)
    kHeldMessage = 105,    // one item the module left behind
    kFinishedMessage = 106,// the run's end and its facts
    kInspectorMessage = 107,  // one part of an inspector update (inspector_blob.h)
    kStatusMessage = 108,  // the clock's state, for the window's title ("paused", "speed 2x")
    kFailedMessage = 109,  // the run could not start (the module did not load, ...): its error
    kFaultMessage = 110,   // the platform caught a fault of the applet's (applet_fault.h)
    kNoticeMessage = 111,  // a short notice for the window ("shot velkar_01-shot-1.png")
};

// The largest inspector update velkar puts together from its parts.
constexpr uint64_t kMaxInspectorBlob = 256ull << 20;

// Where a child's output goes.
enum class OutputStream : uint32_t {
    Out = 1,         // velkar's standard output
    Err = 2,         // velkar's standard error (its notes, and the applet's log by default)
    Log = 3,         // --log
    EventTrace = 4,  // --event-trace
    GlTrace = 5,     // --gl-trace
    GlTraceNamed = 6,// --gl-trace-names
    Record = 7,      // --record
};
constexpr uint32_t kLastOutputStream = 7;

struct PlanRecord {
    TailRef text;
};
struct InputRecord {
    uint32_t kind = 0;  // InputKind
    uint32_t key = 0;
};
struct PictureAnswerRecord {
    uint32_t ok = 0;
    uint32_t reserved = 0;
    TailRef error;
};
struct InspectorFlagsRecord {
    uint32_t enabled = 0, open = 0, freezeGl = 0, reserved = 0;
};

struct HelloRecord {
    uint32_t version = 0;
    int32_t pid = 0;
    int32_t renderThreads = 0;  // llvmpipe's, as started
    uint32_t confined = 0;      // the sandbox's steps that took
};
struct LoadedRecord {
    uint64_t start = 0, end = 0, base = 0;
    TailRef path;
};
struct FramesRecord {
    uint64_t published = 0;  // pictures published so far
};
struct OutputRecord {
    uint32_t stream = 0;
    uint32_t reserved = 0;
    TailRef bytes;
};
struct PictureRecord {
    uint32_t slot = 0;
    int32_t scale = 1;
    uint32_t screenshot = 0;  // 1: the window's screenshot key (velkar numbers the file)
    uint32_t reserved = 0;
    TailRef path;
};
struct HeldRecord {
    uint32_t kind = 0;  // HeldItem::Kind
    uint32_t classId = 0;
    uint32_t refs = 0;
    uint32_t reserved = 0;
    uint64_t size = 0;
    TailRef what;
};
struct FinishedRecord {
    uint64_t frames = 0;
    uint64_t clockMs = 0;
    uint64_t heapPeak = 0, heapRefused = 0, badFrees = 0;
    uint32_t ok = 1;
    uint32_t reserved = 0;
    TailRef error;  // why the run stopped early
    TailRef notes;  // lines, '\n' after each
    TailRef shots;  // files, '\n' after each
    TailRef printed;  // of those, the ones already printed as they were written
};

struct InspectorPartRecord {
    uint64_t total = 0;   // the update's bytes in all
    uint64_t offset = 0;  // where this part's bytes go in it
    TailRef bytes;
};
struct StatusRecord {
    TailRef text;
};
struct AppletFaultRecord {
    uint64_t caller = 0;  // the faulting call's return address
    uint64_t eventCount = 0;  // the event ring's count at the fault
    TailRef what;         // what was done
    TailRef frames;       // the backtrace from the caller on, 8 bytes a frame
    TailRef events;       // the event ring's entries at the fault, as EventRing::Entry
};
constexpr size_t kMaxFaultFrames = 64;
struct FailedRecord {
    int32_t status = 1;  // velkar's exit status for it
    uint32_t reserved = 0;
    TailRef error;       // one line
};

// One row of the table.
struct AppletMessageRow {
    uint32_t kind;
    const char* name;
    bool fromChild;
    size_t recordBytes;
    size_t maxTailBytes;
};
const std::vector<AppletMessageRow>& AppletMessageTable();
const AppletMessageRow* FindAppletMessage(uint32_t kind);

// A child's message, decoded and checked.
struct FromChild {
    uint32_t kind = 0;
    HelloRecord hello;
    LoadedRecord loaded;
    FramesRecord frames;
    OutputRecord output;
    PictureRecord picture;
    HeldItem held;
    FinishedRecord finished;
    InspectorPartRecord inspector;
    FailedRecord failed;
    AppletFaultRecord fault;
    std::vector<uint64_t> frameList;  // a fault's backtrace
    std::vector<EventRing::Entry> eventList;  // and the events as they were then, oldest first
    std::string text;  // the tail's text: a path, output bytes, or the error
    std::vector<std::string> notes, shots, printed;
};

bool DecodeFromChild(uint32_t kind, const uint8_t* payload, size_t bytes, FromChild* out,
                     std::string* fault);

}  // namespace host
