// home_screen.cpp - host side: the home screen's list, its drawing and its run loop.
#include "host/presenters/window/home_screen.h"

#include <algorithm>

#include "frame/platform.h"
#include "formats/bar/resource_file.h"
#include "host/platform/screen_text.h"

namespace host {

namespace {

constexpr int kTitleSize = 14;  // pixels: the title bar and the apps' titles
constexpr int kSmallSize = 11;  // the apps' names, the hint, the note
constexpr int kPad = 3;
constexpr int kMargin = 6;
constexpr int kScrollBarWidth = 3;
// The longest one wait for input lasts, in milliseconds. A wait that brings no events changes
// nothing, so the loop just waits again without redrawing.
constexpr int kInputWaitMs = 500;

constexpr Rgb kBarTop{0x1F, 0x3F, 0x7A};
constexpr Rgb kBarBottom{0x2E, 0x5C, 0xAA};
constexpr Rgb kBarText{0xFF, 0xFF, 0xFF};
constexpr Rgb kBackground{0xF4, 0xF6, 0xFA};
constexpr Rgb kSeparator{0xD3, 0xD9, 0xE3};
constexpr Rgb kTitleText{0x1C, 0x1C, 0x1C};
constexpr Rgb kNameText{0x6A, 0x70, 0x7A};
constexpr Rgb kSelectionTop{0x4A, 0x8A, 0xE0};
constexpr Rgb kSelectionBottom{0x2B, 0x66, 0xC2};
constexpr Rgb kSelectedTitle{0xFF, 0xFF, 0xFF};
constexpr Rgb kSelectedName{0xD8, 0xE6, 0xFA};
constexpr Rgb kHintBackground{0xE4, 0xE8, 0xEF};
constexpr Rgb kHintText{0x4A, 0x50, 0x5A};
constexpr Rgb kNoteText{0xB0, 0x20, 0x20};
constexpr Rgb kScrollThumb{0x9A, 0xA6, 0xB8};

// Manifest texts are UTF-8; a malformed one still shows, with U+FFFD for each byte beyond ASCII.
std::u32string Text(const std::string& s) {
    auto decoded = formats::DecodeUtf8(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    if (decoded) return *decoded;
    std::u32string out;
    for (unsigned char c : s) out.push_back(c < 0x80 ? char32_t(c) : char32_t(0xFFFD));
    return out;
}

// The 2 extra pixels go one above and one below the text, which is why the bar's baseline starts
// at kPad + 1. A line height of 17 gives 17 + 6 + 2 = 25.
int TitleBarHeight(const HomeFonts& fonts) { return fonts.title->lineHeight() + 2 * kPad + 2; }
int HintHeight(const HomeFonts& fonts) { return fonts.small->lineHeight() + 2 * kPad; }

// Text at x within the row, cut with an ellipsis where it would pass maxWidth.
void Line(Canvas& canvas, const TextRenderer& font, int x, int baseline, int maxWidth,
          const std::string& text, Rgb colour) {
    font.draw(canvas, x, baseline, font.fit(Text(text), maxWidth), colour);
}

}  // namespace

// The note goes on any move, even one that leaves the cursor where it was. top_ is left alone
// here; scrollTo brings it up to date at the next drawing.
void HomeList::move(int delta) {
    note_.clear();
    if (apps_.empty()) return;
    // Signed arithmetic, so that a step above the first row goes negative and is clamped instead
    // of wrapping: from row 2, a delta of -5 gives -3, then 0.
    long target = static_cast<long>(selected_) + delta;
    target = std::clamp<long>(target, 0, static_cast<long>(apps_.size()) - 1);
    selected_ = static_cast<size_t>(target);
}

// Moves the window of rows no further than needed: a cursor already within it leaves top_ as it
// is, unless the list would end in blank rows.
void HomeList::scrollTo(size_t rows) {
    if (rows == 0 || apps_.empty()) {
        top_ = 0;
        return;
    }
    if (selected_ < top_) top_ = selected_;
    // The cursor has passed the bottom and becomes the last row shown: with 4 rows, top 0 and the
    // cursor on 7, top becomes 4 and rows 4 to 7 show.
    if (selected_ >= top_ + rows) top_ = selected_ - rows + 1;
    // No empty rows at the end while there are apps above the first shown.
    if (apps_.size() >= rows && top_ > apps_.size() - rows) top_ = apps_.size() - rows;
}

// Defined here and not in the header, where TextRenderer is only declared: destroying a unique_ptr
// needs the complete type.
HomeFonts::HomeFonts() = default;
HomeFonts::HomeFonts(HomeFonts&&) noexcept = default;
HomeFonts& HomeFonts::operator=(HomeFonts&&) noexcept = default;
HomeFonts::~HomeFonts() = default;

std::optional<HomeFonts> HomeFonts::Open(std::string* error) {
    HomeFonts fonts;
    fonts.title = TextRenderer::Open(DejaVuSansPaths(true), kTitleSize);
    fonts.small = TextRenderer::Open(DejaVuSansPaths(false), kSmallSize);
    // Both faces or none: the drawing code dereferences the two pointers without checking them.
    if (!fonts.title || !fonts.small) {
        if (error)
            *error =
                "velkar: the home screen needs the DejaVu Sans font (Debian: fonts-dejavu-core)";
        return std::nullopt;
    }
    return fonts;
}

// Two lines of text, title over name, with kPad above and below. The baselines in DrawHomeScreen
// are worked out from the same parts, so change them together.
int HomeRowHeight(const HomeFonts& fonts) {
    return kPad + fonts.title->lineHeight() + fonts.small->lineHeight() + kPad;
}

size_t HomeRowsShown(const HomeFonts& fonts, int screenHeight) {
    // The list stands between the title bar and the hint line at the bottom.
    int space = screenHeight - TitleBarHeight(fonts) - HintHeight(fonts);
    // Whole rows only: 276 pixels of space with rows of 36 give 7. The test also keeps a negative
    // space from turning into a huge size_t.
    return space > 0 ? static_cast<size_t>(space / HomeRowHeight(fonts)) : 0;
}

// index counts from the first row shown, not from the first app; the caller adds top() to find the
// app.
CanvasRect HomeRowRect(const HomeFonts& fonts, int screenWidth, size_t index) {
    int h = HomeRowHeight(fonts);
    return CanvasRect{0, TitleBarHeight(fonts) + static_cast<int>(index) * h, screenWidth, h};
}

void DrawHomeScreen(const ScreenView& screen, HomeList& list, const HomeFonts& fonts) {
    const int w = screen.width, h = screen.height;
    Canvas canvas(screen, CanvasRect{0, 0, w, h});
    canvas.fill(CanvasRect{0, 0, w, h}, kBackground);

    // Title bar: the program's name and how many apps it found.
    const TextRenderer& big = *fonts.title;
    const TextRenderer& small = *fonts.small;
    CanvasRect bar{0, 0, w, TitleBarHeight(fonts)};
    canvas.verticalGradient(bar, kBarTop, kBarBottom);
    int barBaseline = kPad + 1 + big.ascender();
    big.draw(canvas, kMargin, barBaseline, U"velkar", kBarText);
    std::string count =
        std::to_string(list.apps().size()) + (list.apps().size() == 1 ? " app" : " apps");
    std::u32string countText = Text(count);
    small.draw(canvas, w - kMargin - small.measure(countText), barBaseline, countText, kBarText);

    const size_t rows = HomeRowsShown(fonts, h);
    // Must come before top() is read below, since the cursor may have moved, or the number of rows
    // changed, since the last drawing.
    list.scrollTo(rows);
    if (list.empty()) {
        int y = bar.height + kMargin + big.ascender();
        Line(canvas, big, kMargin, y, w - 2 * kMargin, "No apps found", kTitleText);
        y += big.lineHeight();
        Line(canvas, small, kMargin, y, w - 2 * kMargin, "Build the project, or run", kNameText);
        y += small.lineHeight();
        Line(canvas, small, kMargin, y, w - 2 * kMargin, "velkar run PATH", kNameText);
    }
    const bool scrolls = list.apps().size() > rows;
    // Room for the scroll bar is taken from the text only when there is one: on a 240 pixel
    // screen, 223 with it and 228 without.
    const int textWidth = w - 2 * kMargin - (scrolls ? kScrollBarWidth + 2 : 0);
    for (size_t i = 0; i < rows && list.top() + i < list.apps().size(); ++i) {
        size_t index = list.top() + i;
        const HomeEntry& app = list.apps()[index];
        CanvasRect r = HomeRowRect(fonts, w, i);
        bool chosen = index == list.selected();
        if (chosen)
            canvas.verticalGradient(r, kSelectionTop, kSelectionBottom);
        else
            canvas.fill(CanvasRect{r.x, r.y + r.height - 1, r.width, 1}, kSeparator);
        // The baselines below include r.y, so coordinates in this narrower canvas are still the
        // screen's.
        Canvas row = canvas.within(r);
        int titleBaseline = r.y + kPad + big.ascender();
        int nameBaseline = r.y + kPad + big.lineHeight() + small.ascender();
        Line(row, big, kMargin, titleBaseline, textWidth, app.title.empty() ? app.name : app.title,
             chosen ? kSelectedTitle : kTitleText);
        Line(row, small, kMargin, nameBaseline, textWidth, app.name,
             chosen ? kSelectedName : kNameText);
    }
    // On a screen too low for a single row, scrolls is true for any app at all, but there is no
    // track to draw on.
    if (scrolls && rows > 0) {
        // A thumb as long as the shown part of the list, where that part is.
        int trackTop = bar.height, trackHeight = static_cast<int>(rows) * HomeRowHeight(fonts);
        int n = static_cast<int>(list.apps().size());
        // The thumb's share of the track is rows / n, but at least 4 pixels so a long list still
        // shows one. A track of 252 with 7 of 21 apps shown gives 84.
        int thumb = std::max(4, trackHeight * static_cast<int>(rows) / n);
        // Spreads top() over the track the thumb leaves free. In that example the last top is 14,
        // so the offset is 168 * 14 / 14 = 168 and the thumb ends exactly at the track's end.
        int y = trackTop + (trackHeight - thumb) * static_cast<int>(list.top()) /
                               std::max(1, n - static_cast<int>(rows));
        canvas.fill(CanvasRect{w - kScrollBarWidth - 1, y, kScrollBarWidth, thumb}, kScrollThumb);
    }

    // The hint line, or in its place the note until the cursor moves.
    CanvasRect hint{0, h - HintHeight(fonts), w, HintHeight(fonts)};
    canvas.fill(hint, kHintBackground);
    int hintBaseline = hint.y + kPad + small.ascender();
    if (!list.note().empty())
        Line(canvas, small, kMargin, hintBaseline, w - 2 * kMargin, list.note(), kNoteText);
    else
        Line(canvas, small, kMargin, hintBaseline, w - 2 * kMargin,
             list.empty() ? "Esc: quit" : "Enter: run    Esc: quit", kHintText);
}

int RunHomeScreen(Presenter& window, const RunPlan& plan, const std::vector<HomeEntry>& apps,
                  const HomeRunApp& runApp, std::string* error) {
    if (!window.interactive()) {
        if (error) *error = "velkar: the home screen needs a window; name an app to run";
        return 1;
    }
    // Loaded before the window is opened, so a missing font ends in an error without opening it.
    std::optional<HomeFonts> fonts = HomeFonts::Open(error);
    if (!fonts) return 1;

    // A copy, so the caller's plan keeps its app and shotEvery.
    RunPlan home = plan;
    home.app = AppFolder();  // the window is titled "velkar" while it shows the list
    home.shotEvery = 0;
    const int width = home.device.screenWidth(), height = home.device.screenHeight();
    const int depth = home.device.depth;
    // Checked before the buffer is sized: a negative width or height would become a huge size_t,
    // and bytes below is then 2 or 4.
    if (width <= 0 || height <= 0 || (depth != 16 && depth != 32)) {
        if (error) *error = "velkar: the home screen cannot use a screen of that size or depth";
        return 1;
    }
    const size_t bytes = depth / 8;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * bytes);
    // The view points into pixels, which must therefore not be resized while the loop runs.
    ScreenView screen{pixels.data(), width, height, depth};

    HomeList list(apps);
    // At least 1, so that left and right still move the cursor where no whole row fits.
    const int page = std::max<int>(1, static_cast<int>(HomeRowsShown(*fonts, height)));
    int status = 0;
    bool reopen = true, dirty = true;
    std::vector<InputEvent> events;
    for (;;) {
        if (reopen) {
            // Reached at the start and again after each run. A failure here answers 1, whatever
            // status the runs have left.
            if (!window.open(home, error)) return 1;
            reopen = false;
            dirty = true;
        }
        if (dirty) {
            DrawHomeScreen(screen, list, *fonts);
            window.present(screen, 0);
            dirty = false;
        }
        events.clear();
        window.waitInput(kInputWaitMs, events);
        for (const InputEvent& e : events) {
            if (e.kind == InputKind::Quit) return status;
            if (e.kind != InputKind::KeyDown) continue;
            if (e.key == KeyUp || e.key == KeyDown || e.key == KeyLeft || e.key == KeyRight) {
                int by = e.key == KeyUp     ? -1
                         : e.key == KeyDown ? 1
                         : e.key == KeyLeft ? -page
                                            : page;
                list.move(by);
                dirty = true;
            } else if (e.key == KeySelect && !list.empty()) {
                // This reference stays good across the run and the note, as neither changes the
                // list's apps.
                const HomeEntry& app = list.apps()[list.selected()];
                int answer = runApp(list.selected(), app, window);
                // A clean run leaves status alone, so runs answering 0, 3 and 0 make the home
                // screen answer 3.
                if (answer != 0) {
                    status = answer;
                    list.setNote(app.name + " ended with status " + std::to_string(answer));
                }
                // What arrived together with the choice belongs to the list, not to what follows.
                reopen = true;
                break;
            }
        }
    }
}

}  // namespace host
