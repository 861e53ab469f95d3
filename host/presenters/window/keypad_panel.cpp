// keypad_panel.cpp - host side (presenters): the on-screen keypad's layout and its picture.
#include "host/presenters/window/keypad_panel.h"

#include <algorithm>

#include "formats/bar/resource_file.h"
#include "frame/platform.h"
#include "host/platform/screen_text.h"
#include "host/presenters/window/window_keys.h"
#include "host/session/keys.h"

namespace host {

namespace {

// Dark like the handset around its keys; keys light grey, a pressed one in the menu's blue.
constexpr Rgb kKeyEdge{0x15, 0x17, 0x1B};
constexpr Rgb kKeyTop{0xEE, 0xF0, 0xF3};
constexpr Rgb kKeyBottom{0xD2, 0xD6, 0xDD};
constexpr Rgb kLitTop{0x4A, 0x8A, 0xE0};
constexpr Rgb kLitBottom{0x2B, 0x66, 0xC2};
constexpr Rgb kLabel{0x1C, 0x1C, 0x1C};
constexpr Rgb kLitLabel{0xFF, 0xFF, 0xFF};
constexpr Rgb kKeysText{0x5A, 0x60, 0x6A};
constexpr Rgb kLitKeysText{0xD8, 0xE6, 0xFA};
constexpr int kLabelPixels = 16, kKeysPixels = 10;

std::u32string Text(const std::string& s) {
    auto decoded = formats::DecodeUtf8(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    return decoded ? *decoded : std::u32string(s.begin(), s.end());
}

// A key's face: an edge, then a gradient inside, the corners' pixels left to the panel.
void DrawKeyFace(Canvas& canvas, const CanvasRect& r, bool lit) {
    canvas.fill(CanvasRect{r.x + 1, r.y, r.width - 2, r.height}, kKeyEdge);
    canvas.fill(CanvasRect{r.x, r.y + 1, r.width, r.height - 2}, kKeyEdge);
    canvas.verticalGradient(CanvasRect{r.x + 1, r.y + 1, r.width - 2, r.height - 2},
                            lit ? kLitTop : kKeyTop, lit ? kLitBottom : kKeyBottom);
}

// text centred across r at baseline, cut to fit.
void Centred(Canvas& canvas, const TextRenderer& font, const CanvasRect& r, int baseline,
             const std::string& text, Rgb colour) {
    std::u32string shown = font.fit(Text(text), r.width - 6);
    font.draw(canvas, r.x + (r.width - font.measure(shown)) / 2, baseline, shown, colour);
}

}  // namespace

std::string KeypadLabel(uint16_t code) {
    switch (code) {
    case KeyStar:
        return "*";
    case KeyPound:
        return "#";
    case KeyUp:
        return "\xE2\x86\x91";  // an arrow up
    case KeyDown:
        return "\xE2\x86\x93";  // down
    case KeyLeft:
        return "\xE2\x86\x90";  // left
    case KeyRight:
        return "\xE2\x86\x92";  // right
    default:
        return KeyName(code);
    }
}

KeypadPanel::KeypadPanel() = default;
KeypadPanel::~KeypadPanel() = default;

void KeypadPanel::layOut(const KeyRows& rows, const std::vector<KeyBinding>& bindings) {
    keys_.clear();
    size_t columns = 0;
    for (const std::vector<uint16_t>& row : rows) columns = std::max(columns, row.size());
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            uint16_t code = rows[r][c];
            if (!code) continue;
            KeypadKey key;
            key.code = code;
            key.rect = CanvasRect{kMargin + static_cast<int>(c) * (kKeyWidth + kGap),
                                  kMargin + static_cast<int>(r) * (kKeyHeight + kGap), kKeyWidth,
                                  kKeyHeight};
            key.label = KeypadLabel(code);
            // What fits under the label: the user's own key and velkar's shortest, or two of
            // the user's; velkar's shortest alone without a binding.
            std::vector<std::string> names = WindowKeyNames(code, bindings);
            size_t own = 0;
            for (const KeyBinding& b : bindings) own += b.handsetKey == code;
            size_t shown = std::min<size_t>(names.size(), own == 0 ? 1 : 2);
            for (size_t i = 0; i < shown; ++i)
                key.windowKeys += (key.windowKeys.empty() ? "" : " ") + names[i];
            keys_.push_back(key);
        }
    int cols = static_cast<int>(columns), rowCount = static_cast<int>(rows.size());
    width_ = keys_.empty() ? 0 : 2 * kMargin + cols * kKeyWidth + (cols - 1) * kGap;
    height_ = keys_.empty() ? 0 : 2 * kMargin + rowCount * kKeyHeight + (rowCount - 1) * kGap;
}

uint16_t KeypadPanel::keyAt(int x, int y) const {
    for (const KeypadKey& key : keys_)
        if (key.rect.contains(x, y)) return key.code;
    return 0;
}

bool KeypadPanel::loadFonts() {
    if (!fontsTried_) {
        fontsTried_ = true;
        labelFont_ = TextRenderer::Open(DejaVuSansPaths(true), kLabelPixels);
        keysFont_ = TextRenderer::Open(DejaVuSansPaths(false), kKeysPixels);
    }
    return labelFont_ && keysFont_;
}

bool KeypadPanel::draw(const ScreenView& picture, const std::set<uint16_t>& lit) {
    Canvas canvas(picture, CanvasRect{0, 0, picture.width, picture.height});
    canvas.fill(canvas.clip(), KeypadPanel::kPanel);
    bool fonts = loadFonts();
    for (const KeypadKey& key : keys_) {
        bool on = lit.count(key.code) > 0;
        DrawKeyFace(canvas, key.rect, on);
        if (!fonts) continue;
        Canvas inside = canvas.within(key.rect);
        // The handset key's label above, the keyboard keys for it small below.
        int labelBaseline = key.rect.y + 6 + labelFont_->ascender();
        Centred(inside, *labelFont_, key.rect, labelBaseline, key.label, on ? kLitLabel : kLabel);
        int keysBaseline =
            key.rect.y + key.rect.height - 6 - keysFont_->lineHeight() + keysFont_->ascender();
        Centred(inside, *keysFont_, key.rect, keysBaseline, key.windowKeys,
                on ? kLitKeysText : kKeysText);
    }
    return fonts;
}

}  // namespace host
