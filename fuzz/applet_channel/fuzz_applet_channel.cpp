// fuzz_applet_channel.cpp - fuzz target: velkar's reading of what the applet's process sends
// it, a message on the channel, an inspector update and the shared region's blocks, on
// arbitrary bytes.
//
// Host side code under test (host/process/applet_messages.cpp, channel.cpp's framing,
// inspector_blob.cpp, host/supervisor/shared_snapshot.cpp and child_report.cpp). The input is a
// datagram as the child would send it, an inspector update, and the same bytes laid over the
// shared region's control block: none may make velkar read outside what it got, and what it
// keeps stays within its limits.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "host/process/applet_messages.h"
#include "host/process/channel.h"
#include "host/process/inspector_blob.h"
#include "host/supervisor/child_report.h"
#include "host/supervisor/shared_snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::MessageHeader header;
    std::string fault;
    if (host::CheckFrame(data, size, &header, &fault)) {
        // The payload in a buffer of its own size, so that a read past it is caught.
        std::vector<uint8_t> payload(data + sizeof header, data + size);
        host::FromChild message;
        if (host::DecodeFromChild(header.kind, payload.data(), payload.size(), &message, &fault)) {
            const host::AppletMessageRow* row = host::FindAppletMessage(header.kind);
            if (!row || !row->fromChild || message.text.size() > row->maxTailBytes)
                __builtin_trap();
        } else if (fault.empty()) {
            __builtin_trap();
        }
    } else if (fault.empty()) {
        __builtin_trap();
    }

    // The same bytes as an inspector update: refused whole, or a model within its limits.
    {
        host::InspectorModel model;
        std::vector<uint8_t> blob(data, data + size);
        if (host::DecodeInspector(blob.data(), blob.size(), &model, &fault)) {
            if (model.events.size() > host::InspectorModel::kMaxEvents ||
                model.log.size() > host::InspectorModel::kMaxLog ||
                model.samples.size() > host::InspectorModel::kSamples)
                __builtin_trap();
            for (const host::TextureRecord& t : model.textures)
                if (t.rgba && t.rgba->size() != static_cast<size_t>(t.width) * t.height * 4)
                    __builtin_trap();
        }
    }

    // The same bytes as the control block the child writes.
    alignas(host::SharedControl) uint8_t region[sizeof(host::SharedControl)] = {};
    std::memcpy(region, data, size < sizeof region ? size : sizeof region);
    const auto* control = reinterpret_cast<const host::SharedControl*>(region);
    host::SharedSnapshot snapshot = host::TakeSnapshot(*control);
    if (snapshot.events.size() > host::EventRing::kSize ||
        snapshot.fault.frames.size() > host::kMaxBacktraceFrames)
        __builtin_trap();
    std::vector<uint64_t> frames;
    host::ReadBacktraceAnswer(*control, control->backtrace.request.load(), &frames, nullptr);
    if (frames.size() > host::kMaxBacktraceFrames) __builtin_trap();
    host::ChildPlaces places;
    for (host::ChildEnding ending :
         {host::ChildEnding::Crashed, host::ChildEnding::Quit, host::ChildEnding::NotResponding}) {
        host::ChildReportFacts facts;
        facts.appName = "fuzzed";
        facts.ending = ending;
        facts.waitStatus = size >= 4 ? static_cast<int>(data[size - 1]) << 8 | data[0] : 0;
        facts.snapshot = snapshot;
        facts.fallbackFrames = frames;
        std::string report = host::FormatChildReport(facts, places);
        if (report.empty() || report.back() != '\n') __builtin_trap();
    }
    return 0;
}
