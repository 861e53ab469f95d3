// home_screen.h - host side: the window's home screen, the list of apps to run.
//
// Drawn on the handset's screen like a launcher would be: a title bar, one row per app folder
// (its manifest's title, and its name below), a hint line. Up and down choose, select (Enter)
// runs the chosen app in the same window; Esc there stops it and brings the list back; Esc or
// closing the window on the list quits.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/presenters/presenter.h"
#include "host/platform/screen_canvas.h"

namespace host {

class TextRenderer;

// One app on the list: the name it runs by and the title shown (the name where it has none).
struct HomeEntry {
    std::string name;
    std::string title;
};

// The list and its cursor; knows nothing of drawing.
class HomeList {
  public:
    explicit HomeList(std::vector<HomeEntry> apps) : apps_(std::move(apps)) {}
    const std::vector<HomeEntry>& apps() const { return apps_; }
    bool empty() const { return apps_.empty(); }
    size_t selected() const { return selected_; }
    // The first row shown when rows fit on the screen at once (set by scrollTo).
    size_t top() const { return top_; }
    // Move the cursor by delta rows, stopping at either end.
    void move(int delta);
    // Keep the cursor within the rows top() .. top() + rows - 1.
    void scrollTo(size_t rows);
    // A line shown under the list until the cursor moves (e.g. the last run's failure).
    const std::string& note() const { return note_; }
    void setNote(std::string note) { note_ = std::move(note); }

  private:
    std::vector<HomeEntry> apps_;
    size_t selected_ = 0;
    size_t top_ = 0;
    std::string note_;
};

// The home screen's fonts: DejaVu Sans, bold for the titles.
struct HomeFonts {
    std::unique_ptr<TextRenderer> title;  // the title bar and the apps' titles
    std::unique_ptr<TextRenderer> small;  // the apps' names, the hint and the note
    // Both faces, or an error naming the missing font.
    static std::optional<HomeFonts> Open(std::string* error);
    HomeFonts();
    HomeFonts(HomeFonts&&) noexcept;
    HomeFonts& operator=(HomeFonts&&) noexcept;
    ~HomeFonts();
};

// How tall one app's row is, and how many rows fit on a screen of that height.
int HomeRowHeight(const HomeFonts& fonts);
size_t HomeRowsShown(const HomeFonts& fonts, int screenHeight);
// The rectangle of the row at position index among those shown (0: the first shown).
CanvasRect HomeRowRect(const HomeFonts& fonts, int screenWidth, size_t index);

// Draws the whole home screen into screen (scrolling list so the cursor shows).
void DrawHomeScreen(const ScreenView& screen, HomeList& list, const HomeFonts& fonts);

// Runs one app (apps[index]) in the window until it stops; answers its exit status (0: a clean run).
using HomeRunApp = std::function<int(size_t index, const HomeEntry& app, Presenter& window)>;

// Shows the list in window, on plan's screen and with its window settings (scale, fps cap,
// keys), until the user quits; runApp runs the chosen app (it opens the window for the app's
// own plan; the home screen opens it again afterwards). Answers 0 when every run answered 0, else the last nonzero answer;
// 1 and a one-line error when the home screen cannot be shown at all.
int RunHomeScreen(Presenter& window, const RunPlan& plan, const std::vector<HomeEntry>& apps,
                  const HomeRunApp& runApp, std::string* error);

}  // namespace host
