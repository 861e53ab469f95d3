// window_notices.cpp - host side (window): the notice and the recording mark as pictures.
#include "host/presenters/window/window_notices.h"

#include "host/platform/screen_canvas.h"
#include "host/platform/screen_text.h"

namespace host {

namespace {

// Draws short texts into 32-bit pixel badges, one for the passing notice and one for the recording
// mark, and keeps them until replaced. Each change raises version_, by which the window can tell
// that its textures are out of date. Time comes in from the caller, so show and notice must be
// given the same clock.
constexpr int kTextPixels = 14;  // DejaVu Sans at this size reads well at any window scale
constexpr int kPadX = 6, kPadY = 3;
constexpr Rgb kText{255, 255, 255};

std::u32string Codepoints(const std::string& text) {
    std::u32string out;
    for (unsigned char c : text) out += static_cast<char32_t>(c);  // the names are ASCII
    return out;
}

}  // namespace

WindowNotices::WindowNotices() : font_(TextRenderer::Open(DejaVuSansPaths(false), kTextPixels)) {}

WindowNotices::~WindowNotices() = default;

WindowNotices::Badge WindowNotices::draw(const std::string& text, uint32_t background,
                                         int maxWidth) const {
    Badge badge;
    // Without a font, or with no room left inside 6 pixels of padding on both sides (a maxWidth of
    // 12 or less), the badge stays empty.
    if (!font_ || maxWidth <= 2 * kPadX) return badge;
    std::u32string shown = font_->fit(Codepoints(text), maxWidth - 2 * kPadX);
    badge.width = font_->measure(shown) + 2 * kPadX;
    badge.height = font_->lineHeight() + 2 * kPadY;
    badge.pixels.assign(static_cast<size_t>(badge.width) * badge.height, background);
    ScreenView view;
    // The view writes straight into the badge's pixels, so they must not be resized while the
    // canvas is in use.
    view.pixels = badge.pixels.data();
    view.width = badge.width;
    view.height = badge.height;
    view.depth = 32;
    Canvas canvas(view, CanvasRect{0, 0, badge.width, badge.height});
    font_->draw(canvas, kPadX, kPadY + font_->ascender(), shown, kText);
    return badge;
}

void WindowNotices::show(const std::string& text, uint64_t nowMs, int maxWidth) {
    notice_ = draw(text, kNoticeBackground, maxWidth);
    // A new notice replaces the old one and starts its time afresh.
    until_ = nowMs + kShowMs;
    ++version_;
}

void WindowNotices::setRecording(bool recording) {
    // An unchanged state leaves version_ alone, so nothing is redrawn for it.
    if (recording == this->recording()) return;
    mark_ = recording ? draw("REC", kMarkBackground, 1000) : Badge();
    ++version_;
}

const WindowNotices::Badge* WindowNotices::notice(uint64_t nowMs) const {
    // Expiry does not raise version_; it shows only as null here, from until_ itself onwards.
    if (notice_.empty() || nowMs >= until_) return nullptr;
    return &notice_;
}

}  // namespace host
