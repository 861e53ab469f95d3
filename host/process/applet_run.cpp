// applet_run.cpp - host side, the applet's process: the session played from the run order.
#include "host/process/applet_run.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "host/graphics/mesa_limits.h"
#include "host/process/applet_messages.h"
#include "host/process/channel_stream.h"
#include "host/process/child_places.h"
#include "host/process/remote_sink.h"
#include "host/process/run_order.h"
#include "host/session/recorder.h"
#include "host/session/run_loop.h"
#include "host/session/session.h"

namespace host {

namespace {

void SendFailed(int channel, int status, const std::string& error) {
    FailedRecord r;
    r.status = status;
    auto w = MessageWriter::For(kFailedMessage, r);
    r.error = w.add(error.substr(0, 4096));
    w.setRecord(r);
    w.send(channel);
}

void SendHeld(int channel, const HeldItem& item) {
    HeldRecord r;
    r.kind = static_cast<uint32_t>(item.kind);
    r.classId = item.classId;
    r.refs = item.refs;
    r.size = item.size;
    auto w = MessageWriter::For(kHeldMessage, r);
    r.what = w.add(item.what.substr(0, 4096));
    w.setRecord(r);
    w.send(channel);
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

void SendFinished(int channel, const Session& session, const RunResult& result) {
    FinishedRecord r;
    r.frames = session.framesSwapped();
    r.clockMs = session.now();
    r.heapPeak = session.heapPeak();
    r.heapRefused = session.heapRefused();
    r.badFrees = session.badFrees();
    r.ok = result.ok ? 1 : 0;
    auto w = MessageWriter::For(kFinishedMessage, r);
    r.error = w.add(result.error);
    r.notes = w.add(Lines(result.notes));
    r.shots = w.add(Lines(result.shots));
    r.printed = w.add(Lines(result.printed));
    w.setRecord(r);
    w.send(channel);
}

// A stream of the run's that velkar writes, when the plan has it (null otherwise).
FILE* StreamFor(int channel, const std::string& planned, OutputStream stream,
                bool buffered = true) {
    return planned.empty() ? nullptr : OpenChannelStream(channel, stream, buffered);
}

int Run(ChildContext& context) {
    RunOrder order;
    std::string error;
    if (!ReadRunOrder(context.planText, &order, &error)) {
        SendFailed(context.channel, 1, error);
        return 1;
    }
    const RunPlan& plan = order.plan;
    int channel = context.channel;
    // The process's own standard streams are velkar's: what the run prints keeps its order
    // with the log, which goes to the same stream without a log file.
    stdout = OpenChannelStream(channel, OutputStream::Out, false);
    stderr = OpenChannelStream(channel, OutputStream::Err, false);
    RunHandles handles;
    handles.log =
        plan.logFile.empty() ? stderr : StreamFor(channel, plan.logFile, OutputStream::Log);
    if (plan.logFile.empty()) handles.logPrefix = plan.app.name + ": ";
    handles.eventTrace = StreamFor(channel, plan.eventTrace, OutputStream::EventTrace);
    handles.glTrace = StreamFor(channel, plan.glTrace, OutputStream::GlTrace);
    handles.glTraceNamed = StreamFor(channel, plan.glTraceNames, OutputStream::GlTraceNamed);
    Recorder recorder;
    // The recording line by line: what was done before a crash is kept.
    FILE* recording = StreamFor(channel, plan.recordFile, OutputStream::Record, false);
    if (recording) {
        recorder.start(recording, RecordingHeader(plan));
        handles.recorder = &recorder;
    }
    // The input as it is delivered, for velkar's history: a window's (going back, reloading,
    // F7) and a run that takes a snapshot.
    if (order.window || plan.snapshotFrame)
        handles.history = OpenChannelStream(channel, OutputStream::History, false);
    InspectorModel inspector;
    inspector.enabled = order.inspector;
    // A window shows each picture as it comes; headless velkar takes them half a ring at a time.
    context.publisher->wakeAfter(order.window ? 1 : static_cast<uint64_t>(order.slots) / 2);
    context.publisher->deferWakes(order.window);
    RemoteFrameSink sink(context, order.window, &inspector, order.pictures);
    // The traces go to velkar at least once a picture, so that a crash loses the least.
    sink.flushEachPicture({handles.log, handles.eventTrace, handles.glTrace, handles.glTraceNamed});
    handles.frames = &sink;
    handles.screenBuffers = &sink;
    handles.inspector = &inspector;
    handles.eventRing = &context.region->control().events;
    handles.callStamp = &context.region->control().call;

    // Mesa's limits, read with a context of their own, are kept in the shader cache for the
    // next run (mesa_limits.h): about 10 ms of this process's start.
    SetMesaLimitsFolder(order.shaderCache);
    auto session = Session::Open(plan, handles, &error);
    if (!session) {
        SendFailed(channel, 1, error);
        return 1;
    }
    sink.setSession(session.get());
    SendLoadedObjects(channel);
    NameCodePlacesOfThisProcess();
    RunResult result = RunSession(*session);
    // A fault the platform caught ends the run as a crash does; velkar reports it.
    if (const Session::FaultReport* fault = session->appletFault()) {
        AppletFaultRecord r;
        r.caller = reinterpret_cast<uint64_t>(fault->fault.caller);
        auto w = MessageWriter::For(kFaultMessage, r);
        r.what = w.add(fault->fault.what.substr(0, 4096));
        std::vector<uint64_t> frames;
        for (void* f : fault->fault.frames)
            if (frames.size() < kMaxFaultFrames) frames.push_back(reinterpret_cast<uint64_t>(f));
        r.frames = w.add(frames.data(), frames.size() * 8);
        // The events as they were at the fault, oldest first.
        const EventRing& ring = fault->events;
        uint64_t end = ring.count, begin = end > EventRing::kSize ? end - EventRing::kSize : 0;
        std::vector<EventRing::Entry> events;
        for (uint64_t i = begin; i < end; ++i) events.push_back(ring.entries[i % EventRing::kSize]);
        r.eventCount = end;
        r.events = w.add(events.data(), events.size() * sizeof(EventRing::Entry));
        w.setRecord(r);
        w.send(channel);
    }
    // The textures as they were before the stop (the applet deletes them when it stops).
    if (!plan.dumpTextures.empty()) sink.sendInspector(true);
    session->stop();
    for (const HeldItem& item : session->held()) SendHeld(channel, item);
    if (inspector.enabled && plan.dumpTextures.empty()) sink.sendInspector(true);
    for (FILE* stream :
         {handles.eventTrace, handles.glTrace, handles.glTraceNamed, recording, handles.history})
        if (stream) std::fflush(stream);
    if (handles.log) std::fflush(handles.log);
    std::fflush(stdout);
    std::fflush(stderr);
    SendFinished(channel, *session, result);
    // Nothing is left to do: the kernel takes the rest back, without the session's and Mesa's
    // teardown.
    _exit(0);
}

bool Read(const std::string& text, ChildNeeds* needs, std::string* error) {
    RunOrder order;
    if (!ReadRunOrder(text, &order, error)) return false;
    const DeviceProfile& device = order.plan.device;
    needs->layout.width = device.screenWidth();
    needs->layout.height = device.screenHeight();
    needs->layout.depth = device.depth;
    needs->layout.slots = order.slots;
    needs->appFolder = order.plan.app.dir;
    std::string module = order.plan.app.modulePath;
    size_t slash = module.rfind('/');
    needs->moduleFolder = slash == std::string::npos ? "" : module.substr(0, slash);
    needs->shaderCacheFolder = order.shaderCache;
    needs->renderThreads = order.renderThreads;
    needs->confine = order.confine;
    return true;
}

}  // namespace

ChildRun AppletRun() { return ChildRun{Read, Run}; }

}  // namespace host
