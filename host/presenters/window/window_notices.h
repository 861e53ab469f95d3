// window_notices.h - host side (window): what the window says over the picture: a short notice
// for a moment (a shot written, a capture started or stopped) and, while a window run is being
// recorded (--record), a mark in the top-right corner.
//
// Each is a small picture of its own, drawn with DejaVu Sans into 0x00RRGGBB pixels, that the
// window lays over the screen at the window's own pixel size whatever the scale (the notice at
// the bottom left, the mark at the top right). Without the font nothing is shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

class TextRenderer;

class WindowNotices {
  public:
    // How long a notice stays.
    static constexpr uint64_t kShowMs = 2000;
    // Their colours, 0x00RRGGBB: a notice's box and the recording mark's.
    static constexpr uint32_t kNoticeBackground = 0x00202020;
    static constexpr uint32_t kMarkBackground = 0x00B00000;

    struct Badge {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top-down
        bool empty() const { return pixels.empty(); }
    };

    WindowNotices();
    ~WindowNotices();
    WindowNotices(const WindowNotices&) = delete;
    WindowNotices& operator=(const WindowNotices&) = delete;

    // text shown from nowMs (a steady clock's milliseconds) for kShowMs, in place of the notice
    // before; cut with "…" to fit maxWidth pixels.
    void show(const std::string& text, uint64_t nowMs, int maxWidth);
    void setRecording(bool recording);
    bool recording() const { return !mark_.empty(); }

    // The notice while its time lasts (null after it, or without one).
    const Badge* notice(uint64_t nowMs) const;
    // When the notice shown goes (0: none shown).
    uint64_t noticeEndsMs() const { return notice_.empty() ? 0 : until_; }
    // The mark while recording (null otherwise).
    const Badge* mark() const { return mark_.empty() ? nullptr : &mark_; }
    // Changes with every new picture above, so that a window knows to draw them again.
    uint64_t version() const { return version_; }

  private:
    Badge draw(const std::string& text, uint32_t background, int maxWidth) const;

    std::unique_ptr<TextRenderer> font_;
    Badge notice_, mark_;
    uint64_t until_ = 0, version_ = 0;
};

}  // namespace host
