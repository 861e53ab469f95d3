// presenter_window_sdl.cpp - host side: the SDL2 window presenter and the window's availability.
#include "host/presenters/window/sdl_window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/presenters/window/window_keys.h"
#include "host/presenters/window/window_wait.h"

namespace host {

namespace {

constexpr uint64_t kTitleCheckMs = 250;
constexpr long kMaxWindowSide = 16384;

bool NoRealDisplay(const char* driver) {
    return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Before SDL's video starts: software drawing only, so no GL context of SDL's ever becomes
// current on the thread the applet's GL calls run on; nearest-pixel scaling keeps the handset's
// pixels square.
void SetHints() {
    // With DISPLAY or WAYLAND_DISPLAY set, only the driver for it: a display that does not answer
    // must not make SDL fall through to the text console. SDL_VIDEODRIVER, when set, wins.
    if (!Set("SDL_VIDEODRIVER")) {
        std::string drivers;
        if (Set("DISPLAY")) drivers = "x11";
        if (Set("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
        if (drivers.empty())
            SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        else
            SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "1");
}

uint32_t TextureFormat(int depth) {
    // Depth 16 holds native uint16_t RGB565, depth 32 native uint32_t 0x00RRGGBB: exactly
    // SDL's RGB565 and RGB888 (XRGB8888) packed formats.
    return depth == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
}

// Why the window could not open, naming the display that was tried.
std::string UnreachableDisplay() {
    std::string tried;
    if (Set("SDL_VIDEODRIVER"))
        tried = std::string("SDL_VIDEODRIVER=") + std::getenv("SDL_VIDEODRIVER");
    if (Set("DISPLAY"))
        tried += (tried.empty() ? "" : ", ") + std::string("DISPLAY=") + std::getenv("DISPLAY");
    if (Set("WAYLAND_DISPLAY"))
        tried += (tried.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") +
                 std::getenv("WAYLAND_DISPLAY");
    return "velkar: cannot reach the display for a window (" + tried + "): " + SDL_GetError() +
           "; use --headless";
}

}  // namespace

int FitScale(int width, int height, int usableWidth, int usableHeight) {
    if (width <= 0 || height <= 0) return 1;
    int byWidth = usableWidth * 9 / 10 / width;
    int byHeight = usableHeight * 9 / 10 / height;
    return std::max(1, std::min(byWidth, byHeight));
}

std::unique_ptr<SdlWindowPresenter> SdlWindowPresenter::Create(std::string* error) {
    // Left to itself SDL would try every driver it has, and some "succeed" on a machine without
    // a display (a text console, a bare input device) with a window nobody can see.
    if (!Set("SDL_VIDEODRIVER") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
        if (error)
            *error =
                "velkar: no display for a window (DISPLAY and WAYLAND_DISPLAY are unset); use "
                "--headless, or name an SDL video driver in SDL_VIDEODRIVER";
        return nullptr;
    }
    SetHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = UnreachableDisplay();
        return nullptr;
    }
    std::unique_ptr<SdlWindowPresenter> presenter(new SdlWindowPresenter());
    presenter->videoStarted_ = true;
    return presenter;
}

SdlWindowPresenter::~SdlWindowPresenter() {
    inspector_.reset();  // ImGui's textures belong to the renderer
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindowPresenter::ensureTexture(int width, int height, int depth, std::string* error) {
    if (texture_ && width == width_ && height == height_ && depth == depth_) return true;
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, TextureFormat(depth), SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (!texture_) {
        if (error) *error = std::string("velkar: window texture: ") + SDL_GetError();
        width_ = height_ = depth_ = 0;
        return false;
    }
    width_ = width;
    height_ = height;
    depth_ = depth;
    SDL_RenderSetLogicalSize(renderer_, width, height);
    // Whole multiples only when the user resizes the window: every handset pixel the same size.
    SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
    return true;
}

bool SdlWindowPresenter::open(const PresenterConfig& config, std::string* error) {
    if (config.width <= 0 || config.height <= 0 || (config.depth != 16 && config.depth != 32)) {
        if (error) *error = "velkar: the window cannot show a screen of that size or depth";
        return false;
    }
    int scale = config.scale;
    if (scale <= 0) {
        SDL_Rect usable{0, 0, 0, 0};
        int display = window_ ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0;
        if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
        scale = usable.w > 0 ? FitScale(config.width, config.height, usable.w, usable.h) : 1;
    }
    // X11 refuses a window side above 32767 pixels with an error that ends the process; stay
    // well below that.
    if (static_cast<long>(config.width) * scale > kMaxWindowSide ||
        static_cast<long>(config.height) * scale > kMaxWindowSide) {
        if (error)
            *error = "velkar: a " + std::to_string(config.width) + "x" +
                     std::to_string(config.height) + " screen at scale " + std::to_string(scale) +
                     " needs a window over " + std::to_string(kMaxWindowSide) +
                     " pixels a side; use a smaller --scale";
        return false;
    }
    baseTitle_ = config.appName.empty() ? std::string("velkar") : "velkar - " + config.appName;
    int windowWidth = config.width * scale, windowHeight = config.height * scale;
    inspector_->setScreen(config.width, config.height, scale, config.outDir);
    inspector_->windowSize(&windowWidth, &windowHeight);
    if (!window_) {
        window_ =
            SDL_CreateWindow(baseTitle_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             windowWidth, windowHeight, SDL_WINDOW_RESIZABLE);
        if (!window_) {
            if (error) *error = std::string("velkar: cannot open the window: ") + SDL_GetError();
            return false;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            if (error) *error = std::string("velkar: cannot draw in the window: ") + SDL_GetError();
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            return false;
        }
        inspector_->attach(window_, renderer_);
        SDL_DisplayMode mode;
        if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
            refreshMs_ = std::max<uint64_t>(1, 1000 / static_cast<uint64_t>(mode.refresh_rate));
    } else if (config.width != width_ || config.height != height_ || scale != scale_) {
        SDL_SetWindowSize(window_, windowWidth, windowHeight);
    }
    scale_ = scale;
    if (!ensureTexture(config.width, config.height, config.depth, error)) return false;
    inspector_->setScreen(config.width, config.height, scale, config.outDir);
    SDL_SetWindowTitle(window_, baseTitle_.c_str());
    if (!closed_) SDL_ShowWindow(window_);

    drawEveryMs_ = refreshMs_;
    if (config.fpsCap > 0) drawEveryMs_ = std::max<uint64_t>(refreshMs_, 1000 / config.fpsCap);
    status_.clear();
    bound_.clear();
    for (const KeyBinding& b : config.keyBindings) {
        if (!KeyboardKeyNameKnown(b.keyboardKey)) {
            if (error) *error = UnknownKeyName(b);
            return false;
        }
        bound_.emplace_back(SDL_GetKeyFromName(b.keyboardKey.c_str()), b.handsetKey);
    }

    // A new run: its own frame count, its own rate, and no keys held from before.
    pressed_.fill(0);
    fps_ = FpsMeter();
    shownFps_ = UINT32_MAX;
    lastFrame_ = 0;
    lastTitleCheck_ = 0;
    pending_ = false;
    return true;
}

void SdlWindowPresenter::upload(const ScreenView& screen) {
    if (!texture_ || !screen.pixels) return;
    if (screen.width != width_ || screen.height != height_ || screen.depth != depth_) {
        // Only a caller that skipped open() for this screen gets here; show it all the same.
        if (!ensureTexture(screen.width, screen.height, screen.depth, nullptr)) return;
    }
    int pitch = screen.width * (screen.depth == 16 ? 2 : 4);
    SDL_UpdateTexture(texture_, nullptr, screen.pixels, pitch);
    pending_ = true;
}

void SdlWindowPresenter::draw() {
    if (!renderer_ || !texture_) return;
    if (inspector_->isOpen()) {
        lastDraw_ = SDL_GetTicks64();
        inspector_->draw(texture_, lastDraw_);
        pending_ = false;
        drawn_ = true;
        return;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    lastDraw_ = SDL_GetTicks64();
    pending_ = false;
    drawn_ = true;
}

void SdlWindowPresenter::drawIfDue(uint64_t now) {
    if (pending_ && (!drawn_ || now - lastDraw_ >= drawEveryMs_)) draw();
}

void SdlWindowPresenter::present(const ScreenView& screen, uint64_t frame) {
    if (!window_) return;
    uint64_t now = SDL_GetTicks64();
    if (frame != lastFrame_) {
        fps_.frame(now);
        lastFrame_ = frame;
    }
    // Every picture goes into the texture; the window is drawn at most once a display refresh
    // (the rest of the time waitInput draws what is pending), so an applet that swaps far more
    // often than the display can show is not slowed down by drawing.
    upload(screen);
    drawIfDue(now);
    updateTitle(now, false);
}

void SdlWindowPresenter::finish(const ScreenView& screen, uint64_t frame) {
    if (!window_) return;
    if (frame != lastFrame_) {
        fps_.frame(SDL_GetTicks64());
        lastFrame_ = frame;
    }
    upload(screen);
    draw();
    updateTitle(SDL_GetTicks64(), true);
}

void SdlWindowPresenter::updateTitle(uint64_t now, bool force) {
    if (!window_) return;
    if (!force && lastTitleCheck_ && now - lastTitleCheck_ < kTitleCheckMs) return;
    lastTitleCheck_ = now;
    // No rate before the first swap: a home screen or a menu shown before any frame has none.
    if (lastFrame_ == 0) return;
    uint32_t fps = fps_.perSecond(now);
    if (fps == shownFps_ && !force) return;
    shownFps_ = fps;
    std::snprintf(titleBuffer_, sizeof titleBuffer_, "%s - %u fps%s%s", baseTitle_.c_str(), fps,
                  status_.empty() ? "" : " - ", status_.c_str());
    SDL_SetWindowTitle(window_, titleBuffer_);
}

void SdlWindowPresenter::showStatus(const std::string& status) {
    if (status == status_) return;
    status_ = status;
    if (!window_) return;
    if (lastFrame_ == 0) {  // no rate to show yet: the state alone
        std::snprintf(titleBuffer_, sizeof titleBuffer_, "%s%s%s", baseTitle_.c_str(),
                      status_.empty() ? "" : " - ", status_.c_str());
        SDL_SetWindowTitle(window_, titleBuffer_);
        return;
    }
    updateTitle(SDL_GetTicks64(), true);
}

uint32_t SdlWindowPresenter::windowId() const { return window_ ? SDL_GetWindowID(window_) : 0; }

std::string SdlWindowPresenter::title() const {
    const char* t = window_ ? SDL_GetWindowTitle(window_) : "";
    return t ? t : "";
}

void SdlWindowPresenter::releaseAll(std::vector<InputEvent>& events) {
    for (uint16_t& key : pressed_) {
        if (!key) continue;
        events.push_back(InputEvent{InputKind::KeyUp, key});
        key = 0;
    }
}

void SdlWindowPresenter::translate(const SDL_Event& event, std::vector<InputEvent>& events) {
    if (inspector_->handleEvent(event)) {
        if (drawn_ || pending_) draw();  // opened, closed, or its panels changed
        return;
    }
    switch (event.type) {
    case SDL_QUIT:
        closed_ = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            closed_ = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            releaseAll(events);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (drawn_ || pending_) draw();
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN: {
        if (event.key.repeat) break;  // the applets repeat a held key themselves
        WindowKey k = MapWindowKey(event.key.keysym.sym, event.key.keysym.mod);
        for (const auto& [sym, handsetKey] : bound_)
            if (sym == event.key.keysym.sym) k = WindowKey{WindowKey::Action::Keypad, handsetKey};
        SDL_Scancode code = event.key.keysym.scancode;
        switch (k.action) {
        case WindowKey::Action::Keypad:
            if (code >= 0 && static_cast<size_t>(code) < pressed_.size()) {
                if (pressed_[code]) break;  // already down: a second down without an up
                pressed_[code] = k.key;
            }
            events.push_back(InputEvent{InputKind::KeyDown, k.key});
            break;
        case WindowKey::Action::Suspend:
            events.push_back(InputEvent{InputKind::Suspend, 0});
            break;
        case WindowKey::Action::Resume:
            events.push_back(InputEvent{InputKind::Resume, 0});
            break;
        case WindowKey::Action::Screenshot:
            events.push_back(InputEvent{InputKind::Screenshot, 0});
            break;
        case WindowKey::Action::Back:
            events.push_back(InputEvent{InputKind::Quit, 0});
            break;
        case WindowKey::Action::Capture:
            events.push_back(InputEvent{InputKind::Capture, 0});
            break;
        case WindowKey::Action::Pause:
            events.push_back(InputEvent{InputKind::Pause, 0});
            break;
        case WindowKey::Action::Step:
            events.push_back(InputEvent{InputKind::Step, 0});
            break;
        case WindowKey::Action::Fast:
            events.push_back(InputEvent{InputKind::FastOn, 0});
            break;
        case WindowKey::Action::Slower:
            events.push_back(InputEvent{InputKind::Slower, 0});
            break;
        case WindowKey::Action::Faster:
            events.push_back(InputEvent{InputKind::Faster, 0});
            break;
        case WindowKey::Action::None:
            break;
        }
        break;
    }
    case SDL_KEYUP: {
        if (event.key.keysym.sym == SDLK_TAB) {  // fast forward lasts while Tab is held
            events.push_back(InputEvent{InputKind::FastOff, 0});
            break;
        }
        SDL_Scancode code = event.key.keysym.scancode;
        if (code < 0 || static_cast<size_t>(code) >= pressed_.size() || !pressed_[code]) break;
        events.push_back(InputEvent{InputKind::KeyUp, pressed_[code]});
        pressed_[code] = 0;
        break;
    }
    default:
        break;
    }
}

void SdlWindowPresenter::waitInput(int timeoutMs, std::vector<InputEvent>& events) {
    size_t before = events.size();
    uint64_t start = SDL_GetTicks64();
    uint64_t end = start + static_cast<uint64_t>(std::max(0, timeoutMs));
    for (;;) {
        if (closed_) {
            events.push_back(InputEvent{InputKind::Quit, 0});
            return;
        }
        uint64_t now = SDL_GetTicks64();
        if (inspector_->due(now) && drawn_) pending_ = true;  // the panels follow the run
        drawIfDue(now);
        updateTitle(now, false);
        SDL_Event event;
        bool got;
        if (now >= end) {
            got = SDL_PollEvent(&event) != 0;
        } else {
            // Wake for the next due drawing or title check, whichever comes first.
            uint64_t wake = end;
            if (pending_) wake = std::min(wake, lastDraw_ + drawEveryMs_);
            wake = std::min(wake, lastTitleCheck_ + kTitleCheckMs);
            if (inspector_->isOpen()) wake = std::min(wake, now + drawEveryMs_);
            int wait = wake > now ? static_cast<int>(wake - now) : 0;
            // Not SDL_WaitEventTimeout: on X11 it can leave a message to this window in
            // flight that fails once the window is gone (window_wait.cpp).
            got = WaitWindowEvent(window_, &event, std::max(1, wait));
        }
        if (got) {
            translate(event, events);
            while (SDL_PollEvent(&event)) translate(event, events);
        }
        if (closed_) {
            if (window_) SDL_HideWindow(window_);
            releaseAll(events);
            events.push_back(InputEvent{InputKind::Quit, 0});
            return;
        }
        if (events.size() > before || SDL_GetTicks64() >= end) return;
    }
}

bool SdlWindowPresenter::readBack(std::vector<uint8_t>& rgb, int* width, int* height) {
    if (pending_) draw();
    if (!renderer_ || !drawn_) return false;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    rgb.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
    // The whole drawable, not the logical screen: with a logical size set, a null rectangle
    // would mean the scaled screen area only.
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
    SDL_RenderSetScale(renderer_, 1.0f, 1.0f);
    SDL_Rect all{0, 0, w, h};
    int result = SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3);
    SDL_RenderSetLogicalSize(renderer_, width_, height_);
    inspector_->applyLayout();
    if (result != 0) return false;
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

// ---------------------------------------------------------------------------------------------

bool WindowPresenterAvailable() {
    // A real display only: SDL's dummy and offscreen drivers would "succeed" with nothing shown,
    // and with neither X11 nor Wayland named SDL could take over a text console.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (NoRealDisplay(driver)) return false;
    if (!(driver && *driver) && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) return false;
    SetHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    bool real = !NoRealDisplay(SDL_GetCurrentVideoDriver()) && SDL_GetNumVideoDisplays() > 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

std::unique_ptr<Presenter> CreateWindowPresenter(std::string* error) {
    return SdlWindowPresenter::Create(error);
}

}  // namespace host
