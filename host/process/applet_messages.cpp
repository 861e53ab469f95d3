// applet_messages.cpp - host side, both processes: the table of messages and the checked
// decoding of a child's.
#include "host/process/applet_messages.h"

#include <cstring>

namespace host {

namespace {

// Describes each message kind in one table and turns the bytes of a child's message into a
// FromChild. DecodeFromChild looks the kind up in the table, copies out the fixed record, then
// checks its values and follows its references into the tail. The first check that fails ends the
// decoding with a reason in fault. The cases state their tail limits themselves rather than
// reading them from the table, so a changed limit has to be changed in both places.
constexpr size_t kMaxPath = 4096;
constexpr size_t kMaxText = kMaxPayloadBytes;

// '\n'-ended lines of text into lines; false for text that does not end with one.
bool SplitLines(const std::string& text, std::vector<std::string>* lines) {
    lines->clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // "a\nb\n" gives two lines and empty text gives none; "a\nb" is refused at b, with a
        // already in lines.
        if (end == std::string::npos) return false;
        lines->push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

}  // namespace

// Built on the first call and constant afterwards, so the row pointers that FindAppletMessage
// hands out stay valid while the program runs.
const std::vector<AppletMessageRow>& AppletMessageTable() {
    static const std::vector<AppletMessageRow> table = {
        {kPlanMessage, "plan", false, sizeof(PlanRecord), kMaxText},
        {kInputMessage, "input", false, sizeof(InputRecord), 0},
        {kPictureAnswer, "picture answer", false, sizeof(PictureAnswerRecord), kMaxPath + 256},
        {kStopMessage, "stop", false, 0, 0},
        {kInspectorFlags, "inspector flags", false, sizeof(InspectorFlagsRecord), 0},
        {kHelloMessage, "hello", true, sizeof(HelloRecord), 0},
        {kLoadedMessage, "loaded object", true, sizeof(LoadedRecord), kMaxPath},
        {kFramesMessage, "frames", true, sizeof(FramesRecord), 0},
        {kOutputMessage, "output", true, sizeof(OutputRecord), kMaxText},
        {kPictureMessage, "picture", true, sizeof(PictureRecord), kMaxPath},
        {kHeldMessage, "held item", true, sizeof(HeldRecord), kMaxPath},
        {kFinishedMessage, "finished", true, sizeof(FinishedRecord), kMaxText},
        {kInspectorMessage, "inspector", true, sizeof(InspectorPartRecord), kMaxText},
        {kStatusMessage, "status", true, sizeof(StatusRecord), 256},
        {kNoticeMessage, "notice", true, sizeof(StatusRecord), 256},
        {kFailedMessage, "failed", true, sizeof(FailedRecord), kMaxPath + 1024},
        {kFaultMessage, "fault", true, sizeof(AppletFaultRecord),
         kMaxPath + kMaxFaultFrames * 8 + EventRing::kSize * sizeof(EventRing::Entry)},
    };
    return table;
}

// Null for a kind without a row; callers have to test for it before reading the row.
const AppletMessageRow* FindAppletMessage(uint32_t kind) {
    for (const AppletMessageRow& row : AppletMessageTable())
        if (row.kind == kind) return &row;
    return nullptr;
}

// On success only the fields of the message's own kind are new, beside kind and text; the others
// keep what an earlier call left in out. On failure out may be half filled and must not be used.
bool DecodeFromChild(uint32_t kind, const uint8_t* payload, size_t bytes, FromChild* out,
                     std::string* fault) {
    auto refuse = [&](const std::string& why) {
        if (fault) *fault = why;
        return false;
    };
    const AppletMessageRow* row = FindAppletMessage(kind);
    // The direction counts as well as the kind: a plan or a stop has a row, but is refused when it
    // comes from the child.
    if (!row || !row->fromChild) return refuse("a message of unknown kind " + std::to_string(kind));
    MessageReader reader(payload, bytes);
    std::string name = row->name;
    // Fills out->text from a reference and sets the fault itself, so a case can return its result
    // directly.
    auto text = [&](TailRef ref, size_t most) {
        if (reader.text(ref, most, &out->text)) return true;
        if (fault) *fault = "a " + name + " message whose text lies outside it";
        return false;
    };
    out->kind = kind;
    out->text.clear();
    // In a kind's case, break means that the record could not be read whole and leads to the
    // refusal after the switch; all other outcomes return from inside the case.
    switch (kind) {
    case kHelloMessage:
        if (!reader.record(&out->hello)) break;
        if (out->hello.version != kAppletProtocolVersion)
            return refuse("a hello of protocol " + std::to_string(out->hello.version));
        return true;
    case kLoadedMessage:
        if (!reader.record(&out->loaded)) break;
        // An empty object, with start equal to end, passes.
        if (out->loaded.start > out->loaded.end) return refuse("an object that ends before it starts");
        return text(out->loaded.path, kMaxPath);
    case kFramesMessage:
        return reader.record(&out->frames) || refuse("a frames message cut short");
    case kOutputMessage:
        if (!reader.record(&out->output)) break;
        // Streams are numbered from 1, so a record left at its default of 0 is refused, as is 8.
        if (out->output.stream < 1 || out->output.stream > kLastOutputStream)
            return refuse("output for stream " + std::to_string(out->output.stream));
        {
            // Output is bytes, NULs included (a log line may hold anything).
            const uint8_t* at = nullptr;
            size_t length = 0;
            if (!reader.bytes(out->output.bytes, kMaxText, &at, &length))
                return refuse("an output message whose bytes lie outside it");
            out->text.assign(reinterpret_cast<const char*>(at), length);
        }
        return true;
    case kPictureMessage:
        if (!reader.record(&out->picture)) break;
        if (out->picture.scale < 1 || out->picture.scale > 64)
            return refuse("a picture at scale " + std::to_string(out->picture.scale));
        if (out->picture.screenshot > 1) return refuse("a picture of unknown purpose");
        // The slot is checked against velkar's own layout by the caller.
        return text(out->picture.path, kMaxPath);
    case kHeldMessage: {
        HeldRecord r;
        if (!reader.record(&r)) break;
        // Compared as a number before the cast to HeldItem::Kind. Thread is taken as the last
        // kind, so one added after it must move this bound.
        if (r.kind > static_cast<uint32_t>(HeldItem::Kind::Thread))
            return refuse("a held item of unknown kind");
        if (!text(r.what, kMaxPath)) return false;
        // Reset first, so that nothing of an earlier held item survives in a reused out; the
        // description was just read into out->text and is copied from there.
        out->held = HeldItem{};
        out->held.kind = static_cast<HeldItem::Kind>(r.kind);
        out->held.classId = r.classId;
        out->held.refs = r.refs;
        out->held.size = r.size;
        out->held.what = out->text;
        return true;
    }
    case kFinishedMessage: {
        if (!reader.record(&out->finished)) break;
        const FinishedRecord& f = out->finished;
        if (f.ok > 1) return refuse("a finished message whose outcome is neither");
        std::string notes, shots, printed;
        // The three lists are read into locals and only the error goes through text(), so
        // out->text ends up holding why the run stopped.
        if (!reader.text(f.notes, kMaxText, &notes) || !reader.text(f.shots, kMaxText, &shots) ||
            !reader.text(f.printed, kMaxText, &printed) || !text(f.error, kMaxText))
            return refuse("a finished message whose text lies outside it");
        if (!SplitLines(notes, &out->notes) || !SplitLines(shots, &out->shots) ||
            !SplitLines(printed, &out->printed))
            return refuse("a finished message with an unended line");
        return true;
    }
    case kInspectorMessage: {
        if (!reader.record(&out->inspector)) break;
        const InspectorPartRecord& p = out->inspector;
        const uint8_t* at = nullptr;
        size_t length = 0;
        if (!reader.bytes(p.bytes, kMaxText, &at, &length))
            return refuse("an inspector part whose bytes lie outside it");
        // The order matters: once offset is known not to exceed total, the unsigned subtraction
        // cannot wrap. With total 100 and offset 90, a part of 10 bytes passes and one of 11 is
        // refused.
        if (p.total > kMaxInspectorBlob || p.offset > p.total || length > p.total - p.offset)
            return refuse("an inspector part outside its update");
        // Holds this part's bytes alone; where they belong in the whole update stays in
        // out->inspector.offset.
        out->text.assign(reinterpret_cast<const char*>(at), length);
        return true;
    }
    case kFailedMessage:
        if (!reader.record(&out->failed)) break;
        if (out->failed.status < 1 || out->failed.status > 3)
            return refuse("a failed run with exit status " + std::to_string(out->failed.status));
        return text(out->failed.error, kMaxPath + 1024);
    case kFaultMessage: {
        if (!reader.record(&out->fault)) break;
        const uint8_t* at = nullptr;
        size_t length = 0;
        // A backtrace is whole 8-byte frames, 64 at most: 24 bytes give three frames, while 20 are
        // refused.
        if (!reader.bytes(out->fault.frames, kMaxFaultFrames * 8, &at, &length) || length % 8)
            return refuse("a fault whose backtrace lies outside it");
        out->frameList.resize(length / 8);
        // Copied as bytes because the payload need not be aligned for 64-bit reads; an empty
        // backtrace skips the copy.
        if (length) std::memcpy(out->frameList.data(), at, length);
        constexpr size_t kEntry = sizeof(EventRing::Entry);
        if (!reader.bytes(out->fault.events, EventRing::kSize * kEntry, &at, &length) ||
            length % kEntry)
            return refuse("a fault whose events lie outside it");
        out->eventList.clear();
        for (size_t i = 0; i < length / kEntry; ++i) {
            EventRing::Entry e;
            std::memcpy(&e, at + i * kEntry, kEntry);
            // An answer outside -1 to 1 is replaced by -1 instead of costing the whole fault
            // report.
            if (e.answer < -1 || e.answer > 1) e.answer = -1;
            out->eventList.push_back(e);
        }
        return text(out->fault.what, kMaxPath);
    }
    case kNoticeMessage:
    case kStatusMessage: {
        StatusRecord r;
        if (!reader.record(&r)) break;
        // Status and notice share this case and its limit; out->kind tells the caller which one
        // came.
        return text(r.text, 256);
    }
    default:
        break;
    }
    return refuse("a " + name + " message shorter than its record");
}

}  // namespace host
