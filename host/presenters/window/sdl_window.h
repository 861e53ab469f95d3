// sdl_window.h - host side: the velkar window, an SDL2 presenter with keyboard input.
//
// Shows the screen bitmap scaled by a whole factor (nearest pixel), the frame rate in the title,
// and turns the keyboard into handset keys (window_keys.h). Drawing uses SDL's software renderer
// only: the applet's OpenGL ES context stays the only GL context on the event thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/presenters/window/fps_meter.h"
#include "host/presenters/window/inspector_overlay.h"
#include "host/presenters/presenter.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace host {

class SdlWindowPresenter : public Presenter {
  public:
    // Starts SDL's video for the display DISPLAY or WAYLAND_DISPLAY names (SDL_VIDEODRIVER, when
    // set, chooses the driver instead); null and a one-line error when there is none. The window
    // itself opens with open().
    static std::unique_ptr<SdlWindowPresenter> Create(std::string* error);
    ~SdlWindowPresenter() override;
    SdlWindowPresenter(const SdlWindowPresenter&) = delete;
    SdlWindowPresenter& operator=(const SdlWindowPresenter&) = delete;

    // Opens the window, or, when it is open already, shows config's screen in the same window
    // (resized only when that screen's size or scale differs from the one shown before). Keys
    // held before a reopen get no KeyUp afterwards: they belong to what was shown before.
    bool open(const PresenterConfig& config, std::string* error) override;
    void present(const ScreenView& screen, uint64_t frame) override;
    void finish(const ScreenView& screen, uint64_t frame) override;
    bool interactive() const override { return true; }
    // Esc answers Quit once; closing the window answers Quit now and at every later call, so
    // that whoever runs next (e.g. the home screen after an applet) quits as well.
    void waitInput(int timeoutMs, std::vector<InputEvent>& events) override;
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
    // drawable. False when nothing has been drawn yet or reading fails.
    bool readBack(std::vector<uint8_t>& rgb, int* width, int* height);

  private:
    SdlWindowPresenter() = default;
    bool ensureTexture(int width, int height, int depth, std::string* error);
    void upload(const ScreenView& screen);
    void draw();  // the texture onto the window, now
    void drawIfDue(uint64_t now);
    void updateTitle(uint64_t now, bool force);
    void releaseAll(std::vector<InputEvent>& events);
    void translate(const SDL_Event& event, std::vector<InputEvent>& events);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool videoStarted_ = false;
    int width_ = 0, height_ = 0, depth_ = 0;  // the screen shown
    int scale_ = 1;
    bool closed_ = false;
    bool drawn_ = false;         // something has reached the back buffer
    bool pending_ = false;       // the texture holds a picture not drawn yet
    uint64_t lastDraw_ = 0;      // ms, SDL_GetTicks64
    uint64_t drawEveryMs_ = 16;  // one display refresh
    uint64_t lastFrame_ = 0;
    FpsMeter fps_;
    uint32_t shownFps_ = UINT32_MAX;
    uint64_t lastTitleCheck_ = 0;
    std::string baseTitle_ = "velkar";
    char titleBuffer_[256] = {0};
    // The handset key each pressed desktop key (by scancode) reported, so that its release
    // reports the same key even when the modifiers changed meanwhile.
    std::array<uint16_t, 512> pressed_{};
    std::unique_ptr<InspectorOverlay> inspector_ = std::make_unique<InspectorOverlay>();
};

// The largest whole scale at which a width x height screen fits within usable (the desktop's
// usable area, 90% of it to leave room for the window frame); at least 1.
int FitScale(int width, int height, int usableWidth, int usableHeight);

}  // namespace host
