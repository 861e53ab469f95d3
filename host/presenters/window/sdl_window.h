// sdl_window.h - host side: the velkar window, an SDL2 presenter with keyboard input.
//
// Shows the screen bitmap scaled by a whole factor (nearest pixel), the frame rates in the title,
// and turns the keyboard into handset keys (window_keys.h); K shows the device's keypad beside
// the screen (keypad_panel.h), whose keys the mouse presses and which lights the keys held. A
// key the device lacks is ignored with a notice over the picture. A swap only copies the picture; a
// drawing thread of the window's own shows the newest one at the display's pace (at most the
// device's refresh, or --fps-cap). Drawing uses SDL's software renderer only: the applet's
// OpenGL ES context stays the only GL context.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/presenters/presenter.h"
#include "host/presenters/window/inspector_overlay.h"
#include "host/presenters/window/keypad_panel.h"
#include "host/presenters/window/latency_probe.h"
#include "host/presenters/window/presentation_buffer.h"
#include "host/presenters/window/window_notices.h"
#include "host/presenters/window/window_wait.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace host {

class SdlWindowPresenter : public Presenter {
  public:
    // Starts SDL's video for the display DISPLAY or WAYLAND_DISPLAY names (SDL_VIDEODRIVER, when
    // set, chooses the driver instead), or takes over the start WindowPresenterAvailable made, so
    // that a display probed once is the display the window opens on; null and a one-line error
    // when there is none. The window itself opens with open().
    static std::unique_ptr<SdlWindowPresenter> Create(std::string* error);
    ~SdlWindowPresenter() override;
    SdlWindowPresenter(const SdlWindowPresenter&) = delete;
    SdlWindowPresenter& operator=(const SdlWindowPresenter&) = delete;

    // Opens the window, or, when it is open already, shows plan's screen in the same window
    // (resized only when that screen's size or scale differs from the one shown before). Keys
    // held before a reopen get no KeyUp afterwards: they belong to what was shown before.
    bool open(const RunPlan& plan, std::string* error) override;
    void present(const ScreenView& screen, uint64_t frame) override;
    void finish(const ScreenView& screen, uint64_t frame) override;
    bool interactive() const override { return true; }
    // Shown after the rate in the title ("paused", "speed 2x").
    void showStatus(const std::string& status) override;
    void wakeOn(int fd) override { alsoFd_ = fd; }
    // A short notice over the picture for a moment (window_notices.h).
    void showNotice(const std::string& text) override;
    // Esc answers Quit once; closing the window answers Quit now and at every later call, so
    // that whoever runs next (e.g. the home screen after an applet) quits as well.
    void waitInput(int timeoutMs, std::vector<InputEvent>& events) override;
    void waitInputFor(std::chrono::microseconds timeout,
                      std::vector<InputEvent>& events) override;
    // The inspector's model (F1 shows it beside the screen).
    InspectorModel* inspector() override { return &inspector_->model(); }

    // The scale the window shows the screen at (after open()).
    int scale() const { return scale_; }
    // Whether the user has closed the window.
    bool closed() const { return closed_; }
    // SDL's id of the window (0 before the first open()); the same across reopens.
    uint32_t windowId() const;
    // The window's title as shown now.
    std::string title() const;
    // What the window's back buffer holds: RGB888 rows top-down, width x height of the window's
    // drawable; the newest picture is drawn first. False when nothing has been drawn yet or
    // reading fails.
    bool readBack(std::vector<uint8_t>& rgb, int* width, int* height);
    // Whether the keypad is shown beside the screen (K toggles it).
    bool keypadShown() const;
    // The text of the last notice shown over the picture ("" before any).
    std::string lastNotice() const;
    // How often at most the window draws a picture: a display refresh, or longer for the
    // device's refresh or --fps-cap (which wins).
    std::chrono::microseconds drawInterval();
    // Frames swapped, shown and dropped since open() (for tests and benchmarks).
    FrameTotals totals() const { return buffer_.totals(); }
    // Record the way of every key press to the screen into probe (null: stop); for benchmarks.
    void setLatencyProbe(LatencyProbe* probe);

  private:
    using Steady = std::chrono::steady_clock;
    SdlWindowPresenter() = default;
    // These three with video_ held.
    bool ensureTexture(int width, int height, int depth, std::string* error);
    void drawNewest(bool again);  // the newest picture (again: even if drawn before), now
    void updateTitle(bool force);
    void drawNotices();
    void paintLoop();                                 // the drawing thread
    void drawForInspector(Steady::time_point until);  // the event thread, while it is open
    void wakePainter();
    void put(const ScreenView& screen, uint64_t frame);
    void stopPainter();
    void pump(Steady::time_point until, std::vector<InputEvent>& events);
    void releaseAll(std::vector<InputEvent>& events);
    void translate(const SDL_Event& event, std::vector<InputEvent>& events);
    // These with video_ held.
    void showKeypad(bool shown);  // the window resized for it, or back
    bool keypadClick(const SDL_Event& event, std::vector<InputEvent>& events);
    void keysChanged();           // the keys held changed: the keypad lights them
    void drawKeypad();            // its picture into its texture, when it changed
    bool keyHeld(uint16_t key) const;
    void notice(const std::string& text);  // showNotice with video_ held

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    uint32_t textureFormat_ = 0;
    bool videoStarted_ = false;
    int width_ = 0, height_ = 0, depth_ = 0;  // the screen shown
    int scale_ = 1;
    bool closed_ = false;
    bool drawn_ = false;  // something has reached the back buffer
    WindowConnection connection_;
    int wakeFd_ = -1;  // the drawing thread wakes a wait for input through it
    int alsoFd_ = -1;  // wakeOn's: another process's channel
    std::chrono::steady_clock::time_point lastPump_{};

    // Every SDL call once the window is open happens with video_ held: the drawing thread's
    // and the event thread's (pumping events runs SDL's renderer hooks on a resize).
    mutable std::timed_mutex video_;
    PresentationBuffer buffer_;
    std::thread painter_;
    std::mutex paintMutex_;  // guards the four below
    std::condition_variable paintWake_;
    bool stopPainting_ = false;
    bool redraw_ = false;  // the window was uncovered or resized
    bool urgent_ = false;  // the picture waiting answers a key: shown without waiting a refresh
    bool idle_ = false;    // waiting with nothing to draw
    Steady::time_point lastDraw_{}, lastTitle_{};
    Steady::time_point lastInspectorDraw_{};                         // the event thread's
    Steady::duration refresh_ = std::chrono::microseconds(16667);  // one display refresh
    Steady::duration drawEvery_ = refresh_;  // a refresh, or what --fps-cap allows
    LatencyProbe* latency_ = nullptr;
    std::string status_;  // after the rates in the title ("paused", "speed 2x")
    // The notice and the recording mark over the picture, and their textures (video_ held).
    WindowNotices notices_;
    SDL_Texture* noticeTexture_ = nullptr;
    SDL_Texture* markTexture_ = nullptr;
    uint64_t noticesDrawn_ = 0;  // the notices' version the textures hold
    bool noticeShown_ = false;   // the last drawing had a notice on it
    std::string lastNotice_;     // the text of the last notice shown

    std::string baseTitle_ = "velkar";
    char titleBuffer_[256] = {0};
    // Event thread only: a key went to the applet since the last picture, so the next picture
    // is the first to show its answer.
    bool keyGone_ = false;
    // The handset key each pressed desktop key (by scancode) reported, so that its release
    // reports the same key even when the modifiers changed meanwhile.
    std::array<uint16_t, 512> pressed_{};
    // Keys the settings file added: desktop key -> handset key, looked at before the built-in ones.
    std::vector<std::pair<int32_t, uint16_t>> bound_;
    // The device the window plays: its keys, its name for the title.
    DeviceProfile device_;
    // The on-screen keypad (video_ held): shown or not, its picture, the keys lit on it, the key
    // the mouse holds down.
    KeypadPanel keypad_;
    bool keypadShown_ = false;
    SDL_Texture* keypadTexture_ = nullptr;
    std::vector<uint32_t> keypadPixels_;
    std::set<uint16_t> lit_;
    bool keypadDrawn_ = false;  // the texture shows lit_
    uint16_t mouseKey_ = 0;
    std::unique_ptr<InspectorOverlay> inspector_ = std::make_unique<InspectorOverlay>();
};

// The largest whole scale at which a width x height screen fits within usable (the desktop's
// usable area, 90% of it to leave room for the window frame); at least 1.
int FitScale(int width, int height, int usableWidth, int usableHeight);

}  // namespace host
