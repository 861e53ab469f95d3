// applet_child.cpp - host side, the applet's process: the ordered steps from the fork to the run.
#include "host/process/applet_child.h"

#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "host/graphics/mesa_display.h"
#include "host/graphics/render_threads.h"
#include "host/process/applet_messages.h"
#include "host/process/child_places.h"
#include "host/process/channel.h"
#include "host/process/child_signals.h"
#include "host/process/confinement.h"

namespace host {

namespace {

// Brings the applet's process from its first instruction here to the run's own callback, and ends
// it with status 1 when a step fails. One ChildContext gathers what the steps yield: the plan's
// text, the needs read from it, the shared region and the render thread count. The confinement
// callbacks capture that context by reference and are called while it is still on
// AppletChildMain's stack.
constexpr int kPlanWaitMs = 30000;

int Fail(const std::string& error) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
}

// 1000 is the top of the kernel's range for this adjustment. A failed open or write is ignored,
// and the run goes on with the score it had.
void PreferMeForOutOfMemory() {
    int fd = open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    (void)!write(fd, "1000", 4);
    close(fd);
}

}  // namespace

void SendLoadedObjects(int channel) {
    for (const ChildObject& o : ObjectsOfThisProcess()) {
        LoadedRecord record;
        record.start = o.start;
        record.end = o.end;
        record.base = o.base;
        // The writer is begun with a record whose path reference is still empty; add() yields that
        // reference, and setRecord() puts the completed record in before sending.
        auto w = MessageWriter::For(kLoadedMessage, record);
        record.path = w.add(o.path);
        w.setRecord(record);
        w.send(channel);
    }
}

int AppletChildMain(int channel, int frames, int output, const ChildRun& run) {
    PreferMeForOutOfMemory();
    ChildContext context;
    context.channel = channel;
    ReceivedMessage message;
    std::string fault;
    // No message within 30 seconds and a message of any other kind end the same way, since nothing
    // below can start without the plan.
    if (Receive(channel, &message, kPlanWaitMs, &fault) != ReceiveResult::Message ||
        message.kind() != kPlanMessage)
        return Fail("velkar_applet: no plan came from velkar");
    MessageReader reader(message.payload(), message.bytes());
    PlanRecord plan;
    if (!reader.record(&plan) || !reader.text(plan.text, kMaxPayloadBytes, &context.planText))
        return Fail("velkar_applet: the plan from velkar is cut short");
    std::string error;
    if (!run.read(context.planText, &context.needs, &error)) return Fail(error);
    context.region = SharedRegion::Attach(frames, context.needs.layout, &error);
    if (!context.region) return Fail(error);
    // Attach has had its use of the descriptor; from here on the frames are reached through
    // context.region.
    close(frames);
    context.publisher = std::make_unique<FramePublisher>(*context.region, channel);

    ConfinementSteps steps;
    steps.channel = channel;
    steps.output = output;
    steps.needs = &context.needs;
    steps.initialiseDisplay = [&](std::string* why) {
        // A negative count, the default in ChildNeeds, becomes kRenderThreadsAuto. The request and
        // the layout's size go in before the display is acquired, and the resulting count is read
        // back after it.
        RequestRenderThreads(context.needs.renderThreads < 0 ? kRenderThreadsAuto
                                                             : context.needs.renderThreads);
        PlanRenderThreadsFor(context.needs.layout.width, context.needs.layout.height,
                             context.needs.layout.depth);
        EGLDisplay display;
        if (!AcquireMesaDisplay(&display, why)) return false;
        context.renderThreads = MesaRenderThreads();
        return true;
    };
    steps.installFallbackHandler = [&](std::string*) {
        // The handlers are given the region's control block, so the region must be attached before
        // confinement starts.
        InstallChildSignalHandlers(&context.region->control());
        return true;
    };
    ConfinementOutcome outcome;
    if (!ConfineAppletProcess(steps, &outcome, &error)) return Fail(error);

    HelloRecord hello;
    hello.version = kAppletProtocolVersion;
    hello.pid = getpid();
    hello.renderThreads = context.renderThreads;
    hello.confined = outcome.confined ? 1 : 0;
    // Sent only after confinement, because it reports the outcome and the thread count found on
    // the way; if it cannot be sent, the run is not started.
    if (!MessageWriter::For(kHelloMessage, hello).send(channel)) return 1;
    return run.run(context);
}

}  // namespace host
