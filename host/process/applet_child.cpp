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
#include "host/process/channel.h"
#include "host/process/child_signals.h"
#include "host/process/confinement.h"

namespace host {

namespace {

constexpr int kPlanWaitMs = 30000;

int Fail(const std::string& error) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
}

void PreferMeForOutOfMemory() {
    int fd = open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    (void)!write(fd, "1000", 4);
    close(fd);
}

int NoteObject(dl_phdr_info* info, size_t, void* data) {
    int channel = *static_cast<int*>(data);
    uint64_t low = UINT64_MAX, high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        if (p.p_type != PT_LOAD) continue;
        low = std::min<uint64_t>(low, info->dlpi_addr + p.p_vaddr);
        high = std::max<uint64_t>(high, info->dlpi_addr + p.p_vaddr + p.p_memsz);
    }
    if (low >= high) return 0;
    std::string name = info->dlpi_name ? info->dlpi_name : "";
    if (name.empty()) {
        char path[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n > 0) name.assign(path, static_cast<size_t>(n));
    }
    LoadedRecord record;
    record.start = low;
    record.end = high;
    record.base = info->dlpi_addr;
    auto w = MessageWriter::For(kLoadedMessage, record);
    record.path = w.add(name);
    w.setRecord(record);
    w.send(channel);
    return 0;
}

}  // namespace

void SendLoadedObjects(int channel) { dl_iterate_phdr(NoteObject, &channel); }

int AppletChildMain(int channel, int frames, int output, const ChildRun& run) {
    PreferMeForOutOfMemory();
    ChildContext context;
    context.channel = channel;
    ReceivedMessage message;
    std::string fault;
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
    close(frames);
    context.publisher = std::make_unique<FramePublisher>(*context.region, channel);

    ConfinementSteps steps;
    steps.channel = channel;
    steps.output = output;
    steps.needs = &context.needs;
    steps.initialiseDisplay = [&](std::string* why) {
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
    if (!MessageWriter::For(kHelloMessage, hello).send(channel)) return 1;
    return run.run(context);
}

}  // namespace host
