// applet_process.h - host side, velkar: one applet run in a process of its own, as velkar
// sees and steers it.
//
// Start asks the launcher for a child with a channel, the sealed shared frames and a pipe for
// its stdout and stderr, and sends it the run's plan. pump() then handles whatever has come:
// pictures from the ring, output for the run's streams, pictures to keep as files, the items
// left behind and the end of the run; it watches the call in progress (the watchdog) and the
// child's private memory every 100 ms, and it learns the child's end from the launcher. velkar
// never waits on the child per picture or per event: pump() returns once nothing more is
// there, or after its timeout.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/process/applet_messages.h"
#include "host/process/frame_ring.h"
#include "host/process/launcher_client.h"
#include "host/process/shared_region.h"
#include "host/process/child_places.h"
#include "host/supervisor/child_report.h"

namespace host {

struct AppletProcessSettings {
    SharedLayout layout;
    std::string planText;
    std::string appName;
    std::string device;  // DescribeDevice's line, for the report
    std::string commandLine;
    uint64_t watchdogMs = 0;   // 0: no watchdog
    uint64_t memoryLimit = 0;  // private bytes; 0: no limit
    // Yama's ptrace_scope 2 or 3 refuses velkar's attach: ask the child for its backtrace.
    bool askForBacktrace = false;
    // Not owned; null: the process's launcher (SharedLauncher).
    LauncherClient* launcher = nullptr;
};

// What velkar does with what the child sends.
class AppletProcessSink {
  public:
    virtual ~AppletProcessSink() = default;
    virtual void frame(const ScreenView& screen, const FrameSlotInfo& info) = 0;
    virtual void output(OutputStream stream, const std::string& bytes) = 0;
    // Keep the slot's picture as a file; false and a one-line error when it cannot be.
    virtual bool picture(const ScreenView& screen, const PictureRecord& record,
                         const std::string& path, std::string* writtenPath,
                         std::string* error) = 0;
    virtual void held(const HeldItem& item) = 0;
    virtual void finished(const FromChild& message) = 0;
    // What the child wrote on its stdout and stderr (C library and Mesa messages, a
    // sanitizer's report), line by line; capped by velkar.
    virtual void childOutput(const std::string& line) = 0;
    // A whole inspector update (inspector_blob.h), to decode into velkar's model; false and
    // why when it is not one (the applet's fault).
    virtual bool inspector(const std::string& blob, std::string* fault) = 0;
    virtual void status(const std::string& text) = 0;
    virtual void notice(const std::string& text) = 0;
    // The run could not start: its one-line error and velkar's exit status for it.
    virtual void failed(int status, const std::string& error) = 0;
};

enum class AppletState {
    Starting,  // launched, not yet ready
    Running,
    Finished,  // its run ended (or could not start: failed()) and the child exited as it should
    Ended,     // it ended otherwise: report() holds why
    Interrupted,  // velkar ended it (kill()): its outputs hold what had come
    StartFailed,  // it ended before its run began (Mesa, confinement): startError() says why
};

class AppletProcess {
  public:
    static std::unique_ptr<AppletProcess> Start(const AppletProcessSettings& settings,
                                                std::string* error);
    ~AppletProcess();  // kills the child if it is still there
    AppletProcess(const AppletProcess&) = delete;
    AppletProcess& operator=(const AppletProcess&) = delete;

    // Handles what has arrived; waits at most timeoutMs when nothing has. The state after:
    // Finished as soon as the run's end has come (the child may still be exiting).
    AppletState pump(int timeoutMs, AppletProcessSink& sink);
    // After Finished: the child's end, waited for at most waitMs. Ended when it crashed after
    // its run (a thread of its own still running, say): report() then tells of it; Finished
    // otherwise, also when it is still exiting then (its end is no longer velkar's to wait for).
    AppletState settle(int waitMs);
    AppletState state() const { return state_; }
    // The channel, for a window's wait to end when the child sends something.
    int channelFd() const { return channel_; }
    // Before a wait of the caller's own on channelFd() (a window's wait for input): false when
    // a picture already waits (then the caller must not sleep); otherwise the child's next
    // picture sends a wake-up on the channel. awake() after the wait.
    bool sleepUnlessPictureWaiting();
    void awake();
    pid_t pid() const { return pid_; }

    bool sendInput(uint32_t kind, uint16_t key);
    bool sendInspectorFlags(bool enabled, bool open, bool freezeGl);
    // Asks the run to end as a window's quit does.
    bool requestStop();
    // The same for a stop signal: the run takes it at its next picture or wait for input, even
    // headless (a flag in the shared region), as it would take signal itself.
    void requestRunStop(int signal);
    // Ends the child at once (SIGINT, SIGTERM: every output is finished with what has come).
    void kill();
    // Stops a call that does not return now (the window's Esc): as the watchdog would.
    void stopNotResponding();

    // The run's end when it was not the run's own: the report's facts, and the report.
    const ChildReportFacts& facts() const { return facts_; }
    std::string report();
    // How long the call in progress has run (ms; 0 with none), for a window's notice.
    uint64_t callRunningMs() const;
    const HelloRecord& hello() const { return hello_; }
    // StartFailed: the process's last line of output ("velkar: cannot confine ..."), or what
    // its end was.
    const std::string& startError() const { return startError_; }
    // The platform in the applet's process caught a fault of the applet's (its run then ended
    // as a crash does): report() tells of it.
    bool faulted() const { return faulted_; }

  private:
    AppletProcess() = default;
    bool handle(const ReceivedMessage& message, AppletProcessSink& sink);
    void drainOutputPipe(AppletProcessSink& sink);
    void watch(AppletProcessSink& sink);
    void stopAsFault(ChildEnding ending);
    void childGone(int status);

    AppletProcessSettings settings_;
    LauncherClient* launcher_ = nullptr;
    std::unique_ptr<SharedRegion> region_;
    std::unique_ptr<FrameReader> reader_;
    int channel_ = -1;
    int outputPipe_ = -1;
    std::string outputPartial_;
    std::string inspectorParts_;  // the update being put together
    std::string lastOutputLine_, startError_;
    std::vector<std::string> early_;  // its output before hello
    size_t outputShown_ = 0;
    pid_t pid_ = -1;
    AppletState state_ = AppletState::Starting;
    bool finishedMessage_ = false;
    bool failedMessage_ = false;
    bool killedByVelkar_ = false;
    bool interrupted_ = false;
    bool faulted_ = false;
    bool childEnded_ = false;
    ChildEnding killReason_ = ChildEnding::Crashed;
    ChildReportFacts facts_;
    ChildPlaces places_;
    std::vector<ChildObject> objects_;
    HelloRecord hello_;
    uint64_t lastWatchNs_ = 0;
};

}  // namespace host
