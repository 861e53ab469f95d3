// sdl_window.cpp - host side: the SDL2 window presenter and the window's availability.
//
// How the window paces: the applet's swap ends in present(), on the event thread, between a
// timer's callback and its re-arming; anything done there lengthens the applet's period. So
// present() only copies the picture into a PresentationBuffer (three slots, the newest always
// kept) and wakes the drawing thread. That thread takes the newest picture at most once a
// display refresh, converts it into a texture in the window's own pixel format (the software
// renderer then scales it with a plain nearest-pixel stretch), draws, presents and sets the
// title; pictures replaced before it took them are dropped frames. SDL is not thread-safe, so
// every SDL call once the window is open is made with video_ held: the drawing thread holds it
// while it draws, the event thread while it pumps events (SDL's renderer reacts to a resize
// inside the pump) and never waits for it past the moment its caller must be back, i.e. the
// next timer. A drawing thread's XSync can read input off the X connection; it then writes
// wakeFd_ so that a wait for input on the connection ends at once. While the inspector is open
// its panels show what the run writes on the event thread, so the window is drawn there, in the
// wait for input (drawForInspector), and the applet's rate is no longer kept apart from it.
#include "host/presenters/window/sdl_window.h"

#include <SDL2/SDL.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/platform/stop_request.h"
#include "host/presenters/window/window_keys.h"
#include "host/presenters/window/window_title.h"
#include "host/session/keys.h"

namespace host {

namespace {

constexpr auto kTitleEvery = std::chrono::milliseconds(250);
constexpr auto kPumpEvery = std::chrono::milliseconds(50);
constexpr long kMaxWindowSide = 16384;
// From the window's edges to a notice and to the recording mark, in window pixels.
constexpr int kNoticeMargin = 6;

// SDL's video as the display probe (WindowPresenterAvailable) left it started: the window that
// follows takes this start over instead of stopping it and starting again. Event thread only.
bool gProbedVideo = false;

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
    // must not make SDL fall through to the text console. SDL_VIDEODRIVER, when set, wins; set
    // but empty it is no choice, and SDL would take it as "try every driver" (some of which wait
    // for ever on a machine without one): the hint is forced over it.
    if (!Set("SDL_VIDEODRIVER")) {
        std::string drivers;
        if (Set("DISPLAY")) drivers = "x11";
        if (Set("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
        if (drivers.empty())
            SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        else
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
    }
    // SIGINT and SIGTERM are the program's (stop_request.h): the run ends as on Esc, its
    // outputs finished, and the program by the signal.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "1");
}

uint32_t ScreenFormat(int depth) {
    // Depth 16 holds native uint16_t RGB565, depth 32 native uint32_t 0x00RRGGBB: exactly
    // SDL's RGB565 and RGB888 (XRGB8888) packed formats.
    return depth == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
}

// A picture into a locked texture of format: the screen's formats into XRGB8888 here (RGB565
// widened exactly, as everywhere in the host), anything else through SDL.
void CopyInto(const PresentationBuffer::Picture& picture, uint32_t format, void* pixels,
              int pitch) {
    int w = picture.width, h = picture.height;
    if (format == SDL_PIXELFORMAT_RGB888) {
        for (int y = 0; y < h; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                                    static_cast<size_t>(y) * pitch);
            if (picture.depth == 32) {
                std::memcpy(
                    out, static_cast<const uint32_t*>(picture.pixels) + static_cast<size_t>(y) * w,
                    static_cast<size_t>(w) * 4);
                continue;
            }
            const uint16_t* in =
                static_cast<const uint16_t*>(picture.pixels) + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                Rgb c = UnpackRgb565(in[x]);
                out[x] = PackXrgb8888(c.r, c.g, c.b);
            }
        }
        return;
    }
    SDL_ConvertPixels(w, h, ScreenFormat(picture.depth), picture.pixels,
                      w * BytesPerPixel(picture.depth), format, pixels, pitch);
}

uint64_t NowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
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
    // The start the probe made, when it made one: the window opens on the display that answered
    // it, never through a second connection that a busy machine may refuse.
    if (!gProbedVideo) {
        SetHints();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            if (error) *error = UnreachableDisplay();
            return nullptr;
        }
    }
    gProbedVideo = false;
    std::unique_ptr<SdlWindowPresenter> presenter(new SdlWindowPresenter());
    presenter->videoStarted_ = true;
    return presenter;
}

SdlWindowPresenter::~SdlWindowPresenter() {
    stopPainter();
    inspector_.reset();  // ImGui's textures belong to the renderer
    if (keypadTexture_) SDL_DestroyTexture(keypadTexture_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (noticeTexture_) SDL_DestroyTexture(noticeTexture_);
    if (markTexture_) SDL_DestroyTexture(markTexture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (wakeFd_ >= 0) close(wakeFd_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindowPresenter::ensureTexture(int width, int height, int depth, std::string* error) {
    if (texture_ && width == width_ && height == height_ && depth == depth_) return true;
    if (texture_) SDL_DestroyTexture(texture_);
    // The window's own format where it is a plain packed one: the renderer's scaling is then a
    // straight stretch instead of a conversion of every scaled pixel.
    uint32_t format = SDL_GetWindowPixelFormat(window_);
    if (format == SDL_PIXELFORMAT_UNKNOWN || SDL_ISPIXELFORMAT_INDEXED(format) ||
        SDL_ISPIXELFORMAT_FOURCC(format) || SDL_BYTESPERPIXEL(format) < 2)
        format = ScreenFormat(depth);
    texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture_) {
        if (error) *error = std::string("velkar: window texture: ") + SDL_GetError();
        width_ = height_ = depth_ = 0;
        return false;
    }
    textureFormat_ = format;
    width_ = width;
    height_ = height;
    depth_ = depth;
    SDL_RenderSetLogicalSize(renderer_, width, height);
    // Whole multiples only when the user resizes the window: every handset pixel the same size.
    SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
    inspector_->applyLayout();  // window pixels instead while the keypad or inspector shows
    return true;
}

bool SdlWindowPresenter::open(const RunPlan& plan, std::string* error) {
    const int width = plan.device.screenWidth(), height = plan.device.screenHeight();
    const int depth = plan.device.depth;
    if (width <= 0 || height <= 0 || (depth != 16 && depth != 32)) {
        if (error) *error = "velkar: the window cannot show a screen of that size or depth";
        return false;
    }
    std::lock_guard<std::timed_mutex> video(video_);
    int scale = plan.scale;
    if (scale <= 0) {
        SDL_Rect usable{0, 0, 0, 0};
        int display = window_ ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0;
        if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
        scale = usable.w > 0 ? FitScale(width, height, usable.w, usable.h) : 1;
    }
    // X11 refuses a window side above 32767 pixels with an error that ends the process; stay
    // well below that.
    if (static_cast<long>(width) * scale > kMaxWindowSide ||
        static_cast<long>(height) * scale > kMaxWindowSide) {
        if (error)
            *error = "velkar: a " + std::to_string(width) + "x" +
                     std::to_string(height) + " screen at scale " + std::to_string(scale) +
                     " needs a window over " + std::to_string(kMaxWindowSide) +
                     " pixels a side; use a smaller --scale";
        return false;
    }
    baseTitle_ = plan.app.name.empty() ? std::string("velkar") : "velkar - " + plan.app.name;
    // A device other than the default is named: the same applet looks other on each.
    if (!plan.device.isDefault()) baseTitle_ += " on " + plan.device.name;
    device_ = plan.device;
    keypad_.layOut(plan.device.keypad, plan.keyBindings);
    keypadShown_ = plan.keypad && !keypad_.empty();
    keypadDrawn_ = false;
    lit_.clear();
    mouseKey_ = 0;
    lastNotice_.clear();
    inspector_->setBeside(keypadShown_ ? keypad_.width() : 0, keypadShown_ ? keypad_.height() : 0);
    int windowWidth = width * scale, windowHeight = height * scale;
    inspector_->setScreen(width, height, scale, plan.outDir);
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
            refresh_ = std::chrono::microseconds(1000000 / mode.refresh_rate);
        connection_ = ConnectionOf(window_);
        wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    } else {
        int shownWidth = 0, shownHeight = 0;
        SDL_GetWindowSize(window_, &shownWidth, &shownHeight);
        if (width != width_ || height != height_ || scale != scale_ ||
            shownWidth != windowWidth || shownHeight != windowHeight)
            SDL_SetWindowSize(window_, windowWidth, windowHeight);
    }
    scale_ = scale;
    if (!ensureTexture(width, height, depth, error)) return false;
    inspector_->setScreen(width, height, scale, plan.outDir);
    SDL_SetWindowTitle(window_, baseTitle_.c_str());
    std::snprintf(titleBuffer_, sizeof titleBuffer_, "%s", baseTitle_.c_str());
    if (!closed_) SDL_ShowWindow(window_);

    {
        std::lock_guard<std::mutex> lock(paintMutex_);
        drawEvery_ = refresh_;
        // At most the device's display refresh, or --fps-cap, which wins over it.
        int cap = plan.fpsCap > 0 ? plan.fpsCap : plan.device.refreshHz;
        if (cap > 0)
            drawEvery_ =
                std::max<Steady::duration>(refresh_, std::chrono::microseconds(1000000 / cap));
    }
    status_.clear();
    // A window run that is recorded shows a mark as long as it runs.
    notices_.setRecording(plan.clock == RunClock::Paced && !plan.recordFile.empty());
    bound_.clear();
    for (const KeyBinding& b : plan.keyBindings) {
        if (!KeyboardKeyNameKnown(b.keyboardKey)) {
            if (error) *error = UnknownKeyName(b);
            return false;
        }
        bound_.emplace_back(SDL_GetKeyFromName(b.keyboardKey.c_str()), b.handsetKey);
    }

    // A new run: its own frame count, its own rates, and no keys held from before.
    pressed_.fill(0);
    buffer_.reset(width, height, depth);
    if (!painter_.joinable()) painter_ = std::thread([this] { paintLoop(); });
    return true;
}

void SdlWindowPresenter::drawNewest(bool again) {
    if (!renderer_ || !texture_) return;
    PresentationBuffer::Picture picture;
    if (!buffer_.take(&picture, NowMs(), again)) return;
    if ((picture.width != width_ || picture.height != height_ || picture.depth != depth_) &&
        !ensureTexture(picture.width, picture.height, picture.depth, nullptr)) {
        buffer_.release();
        return;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
        CopyInto(picture, textureFormat_, pixels, pitch);
        SDL_UnlockTexture(texture_);
    }
    buffer_.release();
    if (keypadShown_) drawKeypad();
    SDL_Texture* beside = keypadShown_ ? keypadTexture_ : nullptr;
    if (inspector_->isOpen()) {
        inspector_->draw(texture_, beside, NowMs());  // the screen, the keypad, the panels
    } else if (beside) {
        // Window pixels: the screen at its scale, the keypad at its own size beside it.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_Rect screenPlace{0, 0, width_ * scale_, height_ * scale_};
        SDL_Rect keypadPlace{width_ * scale_, 0, keypad_.width(), keypad_.height()};
        int outputWidth = 0, outputHeight = 0;
        SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
        SDL_Rect column{keypadPlace.x, 0, keypadPlace.w, std::max(outputHeight, keypadPlace.h)};
        SDL_SetRenderDrawColor(renderer_, KeypadPanel::kPanel.r, KeypadPanel::kPanel.g,
                               KeypadPanel::kPanel.b, 255);
        SDL_RenderFillRect(renderer_, &column);
        SDL_RenderCopy(renderer_, texture_, nullptr, &screenPlace);
        SDL_RenderCopy(renderer_, beside, nullptr, &keypadPlace);
        drawNotices();
        SDL_RenderPresent(renderer_);
    } else {
        // Black around the picture only where the window is larger than it (resized by hand).
        int outputWidth = 0, outputHeight = 0;
        SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
        if (outputWidth != width_ * scale_ || outputHeight != height_ * scale_) {
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
        }
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        drawNotices();
        SDL_RenderPresent(renderer_);
    }
    drawn_ = true;
    if (LatencyProbe* probe = latency_) probe->shown(picture.frame, LatencyProbe::NowNs());
    // Presenting may have read input off the X connection: wake a wait that watches it.
    if (wakeFd_ >= 0 && QueuedInXlib(connection_)) {
        uint64_t one = 1;
        (void)!write(wakeFd_, &one, sizeof one);
    }
}

// Over the picture, in the window's own pixels: the notice at the bottom left, the recording
// mark at the top right (window_notices.h).
void SdlWindowPresenter::drawNotices() {
    const WindowNotices::Badge* notice = notices_.notice(NowMs());
    const WindowNotices::Badge* mark = notices_.mark();
    noticeShown_ = notice != nullptr;
    if (!notice && !mark) return;
    if (noticesDrawn_ != notices_.version()) {
        noticesDrawn_ = notices_.version();
        auto make = [this](SDL_Texture*& texture, const WindowNotices::Badge* badge) {
            if (texture) SDL_DestroyTexture(texture);
            texture = nullptr;
            if (!badge) return;
            texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                        SDL_TEXTUREACCESS_STATIC, badge->width, badge->height);
            if (texture) SDL_UpdateTexture(texture, nullptr, badge->pixels.data(), badge->width * 4);
        };
        make(noticeTexture_, notice);
        make(markTexture_, mark);
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
    SDL_RenderSetScale(renderer_, 1.0f, 1.0f);
    if (notice && noticeTexture_) {
        SDL_Rect at{kNoticeMargin, h - kNoticeMargin - notice->height, notice->width,
                    notice->height};
        SDL_RenderCopy(renderer_, noticeTexture_, nullptr, &at);
    }
    if (mark && markTexture_) {
        SDL_Rect at{w - kNoticeMargin - mark->width, kNoticeMargin, mark->width, mark->height};
        SDL_RenderCopy(renderer_, markTexture_, nullptr, &at);
    }
    SDL_RenderSetLogicalSize(renderer_, width_, height_);
    inspector_->applyLayout();
}

void SdlWindowPresenter::showNotice(const std::string& text) {
    std::lock_guard<std::timed_mutex> video(video_);  // the drawing thread lays it over
    notice(text);
}

void SdlWindowPresenter::notice(const std::string& text) {
    lastNotice_ = text;
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    notices_.show(text, NowMs(), w - 2 * kNoticeMargin);
    std::lock_guard<std::mutex> lock(paintMutex_);
    redraw_ = true;
    paintWake_.notify_one();
}

void SdlWindowPresenter::updateTitle(bool force) {
    if (!window_) return;
    char title[sizeof titleBuffer_];
    FormatWindowTitle(title, sizeof title, baseTitle_, buffer_.lastFrame() > 0,
                      buffer_.rates(NowMs()), status_);
    if (!force && std::strcmp(title, titleBuffer_) == 0) return;
    std::memcpy(titleBuffer_, title, sizeof title);
    SDL_SetWindowTitle(window_, titleBuffer_);
}

void SdlWindowPresenter::paintLoop() {
    std::unique_lock<std::mutex> lock(paintMutex_);
    while (!stopPainting_) {
        Steady::time_point now = Steady::now();
        if (now >= lastTitle_ + kTitleEvery) {
            lastTitle_ = now;
            lock.unlock();
            {
                std::lock_guard<std::timed_mutex> video(video_);
                updateTitle(false);
                // A notice whose time is up goes with the next drawing.
                if (noticeShown_ && !notices_.notice(NowMs())) redraw_ = true;
            }
            lock.lock();
            continue;
        }
        bool wanted = redraw_ || buffer_.waiting();
        // At most once a display refresh; a picture that comes sooner waits for the next one,
        // and is replaced by any newer one meanwhile.
        Steady::time_point wake = lastTitle_ + kTitleEvery;
        if (wanted) wake = std::min(wake, urgent_ ? now : lastDraw_ + drawEvery_);
        if (!wanted || now < wake) {
            idle_ = !wanted;
            paintWake_.wait_until(lock, wake);
            idle_ = false;
            continue;
        }
        bool again = redraw_;
        redraw_ = false;
        urgent_ = false;
        lastDraw_ = now;
        lock.unlock();
        {
            std::lock_guard<std::timed_mutex> video(video_);
            // The open inspector's panels read what the run writes on the event thread: it
            // is drawn there (drawForInspector).
            if (!inspector_->isOpen()) drawNewest(again);
        }
        lock.lock();
    }
}

void SdlWindowPresenter::drawForInspector(Steady::time_point until) {
    if (!inspector_->isOpen()) return;
    if (!buffer_.waiting() && !inspector_->due(NowMs())) return;
    if (Steady::now() < lastInspectorDraw_ + drawEvery_) return;
    std::unique_lock<std::timed_mutex> video(video_, std::defer_lock);
    if (!video.try_lock_until(until) || !drawn_) return;
    lastInspectorDraw_ = Steady::now();
    drawNewest(true);
}

void SdlWindowPresenter::wakePainter() {
    // Under the lock: after the drawing thread's last look at the buffer. Only a thread with
    // nothing to draw needs waking; one waiting for the next refresh takes the newest then.
    std::lock_guard<std::mutex> lock(paintMutex_);
    if (idle_) paintWake_.notify_one();
}

void SdlWindowPresenter::stopPainter() {
    if (!painter_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(paintMutex_);
        stopPainting_ = true;
    }
    paintWake_.notify_one();
    painter_.join();
}

void SdlWindowPresenter::setLatencyProbe(LatencyProbe* probe) {
    std::lock_guard<std::timed_mutex> video(video_);  // the drawing thread reads it with it held
    latency_ = probe;
}

void SdlWindowPresenter::put(const ScreenView& screen, uint64_t frame) {
    if (buffer_.fits(screen)) {
        buffer_.put(screen, frame, NowMs());
        return;
    }
    // Only a caller that skipped open() for this screen gets here: new slots, and none may be
    // being drawn meanwhile (the drawing thread takes a picture with video_ held).
    std::lock_guard<std::timed_mutex> video(video_);
    buffer_.put(screen, frame, NowMs());
}

void SdlWindowPresenter::present(const ScreenView& screen, uint64_t frame) {
    if (!window_) return;
    // Only a copy: the drawing thread shows it when the display is ready for it.
    put(screen, frame);
    if (LatencyProbe* probe = latency_) probe->swapped(frame, LatencyProbe::NowNs());
    if (keyGone_) {
        // The first picture drawn after a key: shown at once, not at the next refresh, so
        // that the key's answer is on the screen one applet frame after the key.
        keyGone_ = false;
        std::lock_guard<std::mutex> lock(paintMutex_);
        urgent_ = true;
        paintWake_.notify_one();
        return;
    }
    wakePainter();
}

void SdlWindowPresenter::finish(const ScreenView& screen, uint64_t frame) {
    if (!window_) return;
    put(screen, frame);
    std::lock_guard<std::timed_mutex> video(video_);
    drawNewest(false);
    updateTitle(true);
}

void SdlWindowPresenter::showStatus(const std::string& status) {
    std::lock_guard<std::timed_mutex> video(video_);  // the drawing thread writes the title
    if (status == status_) return;
    status_ = status;
    updateTitle(true);
}

uint32_t SdlWindowPresenter::windowId() const { return window_ ? SDL_GetWindowID(window_) : 0; }

std::string SdlWindowPresenter::title() const {
    std::lock_guard<std::timed_mutex> video(video_);
    const char* t = window_ ? SDL_GetWindowTitle(window_) : "";
    return t ? t : "";
}

void SdlWindowPresenter::releaseAll(std::vector<InputEvent>& events) {
    for (uint16_t& key : pressed_) {
        if (!key) continue;
        events.push_back(InputEvent{InputKind::KeyUp, key});
        key = 0;
    }
    if (mouseKey_) events.push_back(InputEvent{InputKind::KeyUp, mouseKey_});
    mouseKey_ = 0;
    keysChanged();
}

bool SdlWindowPresenter::keypadShown() const {
    std::lock_guard<std::timed_mutex> video(video_);
    return keypadShown_;
}

std::chrono::microseconds SdlWindowPresenter::drawInterval() {
    std::lock_guard<std::mutex> lock(paintMutex_);
    return std::chrono::duration_cast<std::chrono::microseconds>(drawEvery_);
}

bool SdlWindowPresenter::keyHeld(uint16_t key) const {
    if (key == mouseKey_) return true;
    for (uint16_t held : pressed_)
        if (held == key) return true;
    return false;
}

void SdlWindowPresenter::keysChanged() {
    std::set<uint16_t> lit;
    for (uint16_t held : pressed_)
        if (held) lit.insert(held);
    if (mouseKey_) lit.insert(mouseKey_);
    if (lit == lit_) return;
    lit_ = std::move(lit);
    keypadDrawn_ = false;
    if (!keypadShown_) return;
    std::lock_guard<std::mutex> lock(paintMutex_);
    redraw_ = true;
    paintWake_.notify_one();
}

void SdlWindowPresenter::showKeypad(bool shown) {
    if (shown && keypad_.empty()) {
        notice("this device has no keys");
        return;
    }
    keypadShown_ = shown;
    keypadDrawn_ = false;
    inspector_->setBeside(shown ? keypad_.width() : 0, shown ? keypad_.height() : 0);
    int w = width_ * scale_, h = height_ * scale_;
    inspector_->windowSize(&w, &h);
    if (window_) SDL_SetWindowSize(window_, w, h);
    std::lock_guard<std::mutex> lock(paintMutex_);
    redraw_ = true;
    paintWake_.notify_one();
}

void SdlWindowPresenter::drawKeypad() {
    if (keypadDrawn_ && keypadTexture_) return;
    int w = keypad_.width(), h = keypad_.height();
    if (w <= 0 || h <= 0) return;
    if (!keypadTexture_) {
        keypadTexture_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, w, h);
        if (!keypadTexture_) return;
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(keypadTexture_, nullptr, nullptr, &tw, &th);
    if (tw != w || th != h) {  // another device's keypad
        SDL_DestroyTexture(keypadTexture_);
        keypadTexture_ = nullptr;
        return drawKeypad();
    }
    keypadPixels_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    keypad_.draw(ScreenView{keypadPixels_.data(), w, h, 32}, lit_);
    SDL_UpdateTexture(keypadTexture_, nullptr, keypadPixels_.data(), w * 4);
    keypadDrawn_ = true;
}

bool SdlWindowPresenter::keypadClick(const SDL_Event& event, std::vector<InputEvent>& events) {
    if (!keypadShown_) return false;
    if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT && mouseKey_) {
        events.push_back(InputEvent{InputKind::KeyUp, mouseKey_});
        mouseKey_ = 0;
        keysChanged();
        return true;
    }
    if (event.type != SDL_MOUSEBUTTONDOWN || event.button.button != SDL_BUTTON_LEFT) return false;
    // The keypad is right of the screen, in window pixels (no logical size while it shows).
    int x = event.button.x - width_ * scale_, y = event.button.y;
    if (x < 0 || x >= keypad_.width() || y < 0 || y >= keypad_.height()) return false;
    uint16_t key = keypad_.keyAt(x, y);
    if (!key || keyHeld(key) || mouseKey_) return true;  // a gap, or held already
    mouseKey_ = key;
    events.push_back(InputEvent{InputKind::KeyDown, key});
    keyGone_ = true;
    if (LatencyProbe* probe = latency_) probe->keyRead(key, LatencyProbe::NowNs());
    keysChanged();
    return true;
}

std::string SdlWindowPresenter::lastNotice() const {
    std::lock_guard<std::timed_mutex> video(video_);
    return lastNotice_;
}

void SdlWindowPresenter::translate(const SDL_Event& event, std::vector<InputEvent>& events) {
    if (keypadClick(event, events)) return;
    if (inspector_->handleEvent(event)) {
        if (drawn_) drawNewest(true);  // opened, closed, or its panels changed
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
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            std::lock_guard<std::mutex> lock(paintMutex_);
            redraw_ = true;
            paintWake_.notify_one();
            break;
        }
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
            if (!device_.hasKey(k.key)) {  // the handset has no such key: nothing to press
                notice("no " + KeyName(k.key) + " key on " + device_.name);
                break;
            }
            if (code >= 0 && static_cast<size_t>(code) < pressed_.size()) {
                if (pressed_[code]) break;  // already down: a second down without an up
                pressed_[code] = k.key;
            }
            events.push_back(InputEvent{InputKind::KeyDown, k.key});
            keyGone_ = true;
            if (LatencyProbe* probe = latency_) probe->keyRead(k.key, LatencyProbe::NowNs());
            keysChanged();
            break;
        case WindowKey::Action::ToggleKeypad:
            showKeypad(!keypadShown_);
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
        keysChanged();
        break;
    }
    default:
        break;
    }
}

void SdlWindowPresenter::pump(Steady::time_point until, std::vector<InputEvent>& events) {
    // Never past until: the caller has a timer due then. What stays unread waits for the next
    // call (the X connection stays readable).
    std::unique_lock<std::timed_mutex> video(video_, std::defer_lock);
    if (!video.try_lock_until(until)) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) translate(event, events);
    if (closed_ && window_) SDL_HideWindow(window_);
}

void SdlWindowPresenter::waitInput(int timeoutMs, std::vector<InputEvent>& events) {
    waitInputFor(std::chrono::milliseconds(std::max(0, timeoutMs)), events);
}

void SdlWindowPresenter::waitInputFor(std::chrono::microseconds timeout,
                                      std::vector<InputEvent>& events) {
    size_t before = events.size();
    Steady::time_point end = Steady::now() + std::max(timeout, std::chrono::microseconds(0));
    // SDL is asked only when something came: the applet's timer may be due in a millisecond,
    // and pumping SDL's events costs tens of microseconds. Events pushed inside the process are
    // in SDL's own queue, or taken at least every kPumpEvery. A stop signal quits as the window's
    // closing does, now and at every later call.
    bool alsoReady = false;
    bool arrived = WaitForWindowInput(connection_, wakeFd_, std::chrono::microseconds(0), alsoFd_,
                                      &alsoReady);
    for (;;) {
        if (closed_ || StopRequested()) {
            if (!closed_) releaseAll(events);
            events.push_back(InputEvent{InputKind::Quit, 0});
            return;
        }
        Steady::time_point now = Steady::now();
        if (arrived || now >= lastPump_ + kPumpEvery ||
            SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            pump(end, events);
            lastPump_ = now;
        }
        if (closed_) {
            releaseAll(events);
            events.push_back(InputEvent{InputKind::Quit, 0});
            return;
        }
        drawForInspector(end);
        now = Steady::now();
        if (events.size() > before || now >= end || alsoReady) break;
        // Up to end exactly, rounded up to the microsecond: the caller's timer is due then.
        auto left = std::chrono::ceil<std::chrono::microseconds>(end - now);
        if (inspector_->isOpen())  // its panels follow the run
            left =
                std::min(left, std::chrono::duration_cast<std::chrono::microseconds>(drawEvery_));
        // Not SDL_WaitEventTimeout: on X11 it can leave a message to this window in flight that
        // fails once the window is gone (window_wait.cpp).
        arrived = WaitForWindowInput(connection_, wakeFd_, left, alsoFd_, &alsoReady);
    }
    if (LatencyProbe* probe = latency_)
        if (events.size() > before) probe->handed(LatencyProbe::NowNs(), buffer_.lastFrame());
}

bool SdlWindowPresenter::readBack(std::vector<uint8_t>& rgb, int* width, int* height) {
    std::lock_guard<std::timed_mutex> video(video_);
    drawNewest(false);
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
    if (!gProbedVideo) {
        SetHints();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        gProbedVideo = true;
    }
    bool real = !NoRealDisplay(SDL_GetCurrentVideoDriver()) && SDL_GetNumVideoDisplays() > 0;
    if (!real) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        gProbedVideo = false;
    }
    return real;
}

std::unique_ptr<Presenter> CreateWindowPresenter(std::string* error) {
    return SdlWindowPresenter::Create(error);
}

}  // namespace host
