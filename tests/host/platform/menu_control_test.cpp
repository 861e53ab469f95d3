// menu_control_test.cpp - test side: the host's menu control on its own, drawing into a screen.
//
// A small MenuHost stands in for the host: files in memory, posted events kept in a list, and
// a screen buffer with guard words after it. Rows and highlights are found by their colours,
// not by fixed coordinates, so the look may change without the tests losing their grip.
#include <gtest/gtest.h>

#include <map>

#include "bar_source.h"
#include "bar_writer.h"
#include "host/platform/menu_host.h"

namespace {

// Fills the buffer's tail, so a drawing write that runs past the last pixel changes one of these
// words and is noticed by guardsIntact.
constexpr uint32_t kGuard = 0xA5A5A5A5u;
constexpr size_t kGuardWords = 64;

struct Posted {
    uint16_t code, word;
    uint32_t dword;
};

struct Pixel {
    int r, g, b;
};

class TestHost : public host::MenuHost {
  public:
    // Pixel bytes are rounded up to whole words before the guards are added. For 176x220 at 16
    // bits that is 77440 bytes, or 19360 words, plus 64 guards. The buffer must exist before paint
    // runs, because paint reaches it through screen().
    TestHost(int width, int height, int depth) : width_(width), height_(height), depth_(depth) {
        size_t bytes = size_t(width) * size_t(height) * size_t(depth / 8);
        memory_.assign((bytes + 3) / 4 + kGuardWords, kGuard);
        paint(0x12, 0x34, 0x56);
    }

    // Logs the name before looking it up, so requests for absent files appear in reads too. An
    // unknown name gives nullopt, which is how the tests stage a missing file.
    std::optional<std::vector<uint8_t>> readAppFile(const std::string& name) override {
        reads.push_back(name);
        auto f = files.find(name);
        if (f == files.end()) return std::nullopt;
        return f->second;
    }
    void postEvent(uint16_t code, uint16_t word, uint32_t dword) override {
        posted.push_back({code, word, dword});
    }
    // The view borrows memory_. The vector is not resized after construction, so a view handed out
    // earlier stays valid for the host's lifetime.
    host::ScreenView screen() override {
        return host::ScreenView{memory_.data(), width_, height_, depth_};
    }
    void screenChanged() override { ++changes; }
    host::MenuFontSizes menuFontSizes() override { return fonts; }

    // Fills the pixels directly, without counting a screen change or touching the guards. Tests
    // call it again to wipe earlier drawing and show up later drawing.
    void paint(uint8_t r, uint8_t g, uint8_t b) {
        host::ScreenView s = screen();
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) host::PutPixel(s, x, y, host::Rgb{r, g, b});
    }
    // Brings both depths to 0..255 per channel so one set of colour tests serves both. At 16 bits
    // the division loses precision: a 5-bit red of 2 comes back as 16, so the colour tests allow
    // ranges. The coordinates are not checked and must lie on the screen.
    Pixel at(int x, int y) const {
        size_t i = size_t(y) * size_t(width_) + size_t(x);
        if (depth_ == 16) {
            uint16_t v = reinterpret_cast<const uint16_t*>(memory_.data())[i];
            return {((v >> 11) & 31) * 255 / 31, ((v >> 5) & 63) * 255 / 63, (v & 31) * 255 / 31};
        }
        uint32_t v = memory_[i];
        return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)};
    }
    // Starts at the same rounded-up word as the constructor, so the two sums must change together.
    bool guardsIntact() const {
        size_t bytes = size_t(width_) * size_t(height_) * size_t(depth_ / 8);
        for (size_t w = (bytes + 3) / 4; w < memory_.size(); ++w)
            if (memory_[w] != kGuard) return false;
        return true;
    }
    // A copy of every pixel, to compare before and after.
    std::vector<uint32_t> snapshot() const { return memory_; }

    std::map<std::string, std::vector<uint8_t>> files;
    std::vector<std::string> reads;
    std::vector<Posted> posted;
    int changes = 0;
    host::MenuFontSizes fonts;  // the handset's
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    int width_, height_, depth_;
    std::vector<uint32_t> memory_;
};

// The colours as a person would name them.
bool IsBackdrop(Pixel p) {
    // The tolerance absorbs the coarse steps of 16-bit colour: 5-bit channels lie about 8 apart
    // once widened to 0..255.
    return std::abs(p.r - 0x12) < 9 && std::abs(p.g - 0x34) < 9 && std::abs(p.b - 0x56) < 9;
}
bool IsSelection(Pixel p) { return p.b > 0xB0 && p.r < 0x60 && p.g > 0x50 && p.g < 0x98; }
bool IsTitleBar(Pixel p) {
    return p.r < 0x40 && p.g > 0x30 && p.g < 0x70 && p.b > 0x70 && p.b < 0xB8;
}
bool IsListBackground(Pixel p) { return p.r > 0xE8 && p.g > 0xE8 && p.b > 0xF0; }
// The backdrop colour passes this test as well, so it stands for text only where the area is known
// to be painted over.
bool IsDark(Pixel p) { return p.r < 0x70 && p.g < 0x70 && p.b < 0x70; }
// Full white: the text on the title bar and on the selection (the list is a little grey).
bool IsWhite(Pixel p) { return p.r > 0xF8 && p.g > 0xF8 && p.b > 0xF8; }
// Exact zero works at both depths, since a zero channel widens to zero.
bool IsBlack(Pixel p) { return p.r == 0 && p.g == 0 && p.b == 0; }
bool IsPureGreen(Pixel p) { return p.r < 8 && p.g > 0xF0 && p.b < 8; }

// Turns a textual resource source into the bytes of a resource file in two stages, parse and
// write. A failure in either is reported with the error text that stage left.
std::vector<uint8_t> MakeBar(const std::string& source) {
    std::string error;
    auto resources = barc::ParseBarSource(source, "menu.txt", &error);
    EXPECT_TRUE(resources) << error;
    auto bytes = barc::WriteBar(*resources, &error);
    EXPECT_TRUE(bytes) << error;
    return *bytes;
}

// Titles, three item texts and a solid green 12x12 image.
std::vector<uint8_t> MenuBar() {
    // Twelve rows of twelve g pixels make 144 pure green pixels, the number the image checks
    // count.
    std::string image = "image 5001 12 12\n  color g #00FF00\n  pixels\n";
    for (int i = 0; i < 12; ++i) image += "  gggggggggggg\n";
    image += "end\n";
    return MakeBar(
        "text 10 \"Velkar 3D\"\ntext 11 \"Triangle\"\ntext 12 \"Cube\"\ntext 13 \"Skybox\"\n" +
        image);
}

// The parameter is the screen depth in bits, so each TEST_P below runs once per depth.
class MenuControl : public ::testing::TestWithParam<int> {
  protected:
    // The resource file is in place before the control exists. If creation fails, menu_ stays null
    // and TearDown skips the release.
    void SetUp() override {
        host_ = std::make_unique<TestHost>(176, 220, GetParam());
        host_->files["menu.bar"] = MenuBar();
        void* object = nullptr;
        ASSERT_EQ(host::CreateMenuControl(*host_, &object), StatusSuccess);
        ASSERT_NE(object, nullptr);
        menu_ = static_cast<Menu*>(object);
    }
    void TearDown() override {
        if (menu_) {
            // The fixture must hold the last reference here, so a test that leaves an extra one
            // fails. The host is still alive at this point, which matters because the control was
            // created with a reference to it.
            EXPECT_EQ(Object_Release(menu_), 0u);
        }
        EXPECT_TRUE(host_->guardsIntact());
    }

    // Text and image come from the same file. The record dies when this returns, yet its item is
    // drawn and selected later, so the control has to take what it needs during the call.
    void addItem(uint16_t textId, uint16_t itemId, uint16_t imageId = 5001,
                 const char* file = "menu.bar") {
        MenuItemRecord item = {};
        item.textResFile = file;
        item.imageResFile = file;
        item.textResId = textId;
        item.imageResId = imageId;
        item.font = 0x8000;
        item.itemId = itemId;
        item.itemData = 77;
        Menu_AddItem(menu_, &item);
    }
    // Leaves the menu complete but inactive, so each test chooses when drawing starts. The default
    // rectangle covers x 10 to 159 and y 20 to 199. Item ids equal the text ids, so a posted 12
    // means "Cube".
    void build(MenuRect rect = {10, 20, 150, 180}) {
        Menu_SetRect(menu_, &rect);
        Menu_SetTitle(menu_, "menu.bar", 10, nullptr);
        addItem(11, 11);
        addItem(12, 12);
        addItem(13, 13);
        Menu_EnableCommand(menu_, true);
    }
    bool key(uint16_t k) { return Menu_HandleEvent(menu_, EvtKey, k, 0) != 0; }

    // Rows (y) of column x whose pixel passes the test, as [first, last] bands.
    std::vector<std::pair<int, int>> bands(int x, bool (*test)(Pixel)) const {
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < host_->height(); ++y) {
            if (!test(host_->at(x, y))) continue;
            // A matching row directly below the last band extends it, and a gap starts a new one.
            // Rows 20 to 37 give one band {20, 37}. The whole screen height is scanned, so a
            // second highlight in the column would show up as a second band.
            if (!out.empty() && out.back().second == y - 1)
                out.back().second = y;
            else
                out.push_back({y, y});
        }
        return out;
    }
    // Both corners are inclusive: (0, 0, 175, 19) covers 176 * 20 = 3520 pixels. Each bool adds 0
    // or 1.
    int count(int x0, int y0, int x1, int y1, bool (*test)(Pixel)) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += test(host_->at(x, y));
        return n;
    }

    std::unique_ptr<TestHost> host_;
    Menu* menu_ = nullptr;
};

TEST_P(MenuControl, InactiveItDrawsNothingAndAnswersFalse) {
    build();
    // The copy includes the guard words, so the later comparison covers those too.
    auto before = host_->snapshot();
    EXPECT_FALSE(key(KeyDown));
    EXPECT_FALSE(key(KeySelect));
    EXPECT_EQ(host_->snapshot(), before);
    EXPECT_EQ(host_->changes, 0);
    EXPECT_TRUE(host_->posted.empty());
}

TEST_P(MenuControl, ActiveItDrawsTitleItemsAndImagesInsideItsRectangle) {
    build();
    Menu_SetActive(menu_, true);
    // A lower bound, because how many updates the control announces for one drawing is left open.
    EXPECT_GE(host_->changes, 1);
    // Outside the rectangle the screen is as it was.
    EXPECT_EQ(count(0, 0, 175, 19, IsBackdrop), 176 * 20);
    EXPECT_EQ(count(0, 20, 9, 219, IsBackdrop), 10 * 200);
    EXPECT_EQ(count(160, 20, 175, 219, IsBackdrop), 16 * 200);
    // Inside it nothing of the backdrop is left.
    EXPECT_EQ(count(10, 20, 159, 199, IsBackdrop), 0);
    // A title bar at the top with white text in it.
    auto title = bands(12, IsTitleBar);
    // Fatal, because front() on an empty list would be undefined.
    ASSERT_FALSE(title.empty());
    EXPECT_EQ(title.front().first, 20);
    EXPECT_GT(count(10, title.front().first, 159, title.front().second, IsWhite), 20);
    // The first item highlighted right below it, then two plain rows with dark text.
    auto selection = bands(157, IsSelection);
    // Column 157 lies near the right edge, where a short text does not reach. Text crossing the
    // column would split the highlight into several bands.
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_EQ(selection[0].first, title.front().second + 1);
    // The other rows are located from this measured height, not from a fixed one. A highlight from
    // 40 to 57 would give 18, putting the second row at 58.
    int rowHeight = selection[0].second - selection[0].first + 1;
    EXPECT_GE(rowHeight, 16);
    int secondRow = selection[0].second + 1;
    // Counting starts at x 40 to keep clear of the image at the left of the row.
    EXPECT_GT(count(40, secondRow, 159, secondRow + rowHeight - 1, IsDark), 20);
    EXPECT_GT(count(40, selection[0].first, 159, selection[0].second, IsWhite), 20);
    // Every row shows the green image at its left.
    for (int row = 0; row < 3; ++row) {
        int top = selection[0].first + row * rowHeight;
        EXPECT_GE(count(10, top, 40, top + rowHeight - 1, IsPureGreen), 12 * 12) << row;
    }
}

TEST_P(MenuControl, TheHandsetsFontSizesSizeTheTitleBarAndTheRows) {
    // The same menu with the default fonts and with a handset's larger ones, the two title bars
    // and selected rows measured.
    auto measure = [this](host::MenuFontSizes fonts) {
        host_->fonts = fonts;
        void* object = nullptr;
        // The fixture's control is replaced so that the new one is created after the font sizes
        // are set. menu_ then holds the replacement, which the next measurement or TearDown
        // releases.
        EXPECT_EQ(Object_Release(menu_), 0u);
        EXPECT_EQ(host::CreateMenuControl(*host_, &object), StatusSuccess);
        menu_ = static_cast<Menu*>(object);
        // Wipes the previous menu, whose bars would otherwise remain and be measured along with
        // the new ones.
        host_->paint(0x12, 0x34, 0x56);
        build();
        Menu_SetActive(menu_, true);
        auto title = bands(12, IsTitleBar);
        auto selection = bands(157, IsSelection);
        EXPECT_EQ(title.size(), 1u);
        EXPECT_EQ(selection.size(), 1u);
        if (title.empty() || selection.empty()) return std::pair<int, int>{0, 0};
        return std::pair<int, int>{title[0].second - title[0].first + 1,
                                   selection[0].second - selection[0].first + 1};
    };
    auto normal = measure(host::MenuFontSizes{});
    auto large = measure(host::MenuFontSizes{30, 24});
    // Only the title size differs from the defaults here, which shows that the two sizes act
    // independently.
    auto titleOnly = measure(host::MenuFontSizes{30, host::MenuFontSizes{}.item});
    EXPECT_GT(large.first, normal.first + 10) << "a 30-pixel title";
    EXPECT_GT(large.second, normal.second + 8) << "24-pixel items";
    EXPECT_EQ(titleOnly.first, large.first);
    EXPECT_EQ(titleOnly.second, normal.second) << "the items keep their own size";
}

TEST_P(MenuControl, UpAndDownMoveTheHighlightAndWrapRound) {
    build();
    Menu_SetActive(menu_, true);
    auto first = bands(157, IsSelection);
    ASSERT_EQ(first.size(), 1u);
    int rowHeight = first[0].second - first[0].first + 1;
    EXPECT_TRUE(key(KeyDown));
    auto second = bands(157, IsSelection);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].first, first[0].first + rowHeight);
    // The first row is plain again.
    EXPECT_TRUE(IsListBackground(host_->at(157, first[0].first + 2)));
    EXPECT_TRUE(key(KeyUp));
    // The first KeyUp goes from the second row back to the first, and this one leaves the top, so
    // the highlight must land two rows below where it began.
    EXPECT_TRUE(key(KeyUp));  // from the first row round to the last
    auto last = bands(157, IsSelection);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].first, first[0].first + 2 * rowHeight);
    EXPECT_TRUE(key(KeyDown));  // and back round to the first
    EXPECT_EQ(bands(157, IsSelection), first);
}

TEST_P(MenuControl, SelectPostsTheCommandOfTheSelectedItem) {
    build();
    Menu_SetActive(menu_, true);
    EXPECT_TRUE(key(KeySelect));
    // Fatal, so posted[0] is read only when it exists.
    ASSERT_EQ(host_->posted.size(), 1u);
    EXPECT_EQ(host_->posted[0].code, EvtCommand);
    EXPECT_EQ(host_->posted[0].word, 11);
    EXPECT_TRUE(key(KeyDown));
    EXPECT_TRUE(key(KeyDown));
    EXPECT_TRUE(key(KeySelect));
    ASSERT_EQ(host_->posted.size(), 2u);
    EXPECT_EQ(host_->posted[1].word, 13);
}

TEST_P(MenuControl, OtherKeysAndOtherEventsAreNotItsOwn) {
    build();
    Menu_SetActive(menu_, true);
    for (uint16_t k : {uint16_t(KeyClr), uint16_t(KeyLeft), uint16_t(KeyRight), uint16_t(Key1)})
        EXPECT_FALSE(key(k)) << k;
    // KeySelect and KeyDown are handled when they arrive as EvtKey, so a false answer here shows
    // that the event code decides, not the key alone.
    EXPECT_FALSE(Menu_HandleEvent(menu_, EvtKeyPress, KeySelect, 0));
    EXPECT_FALSE(Menu_HandleEvent(menu_, EvtKeyRelease, KeyDown, 0));
    EXPECT_TRUE(host_->posted.empty());
}

TEST_P(MenuControl, DisabledCommandsSendNothing) {
    build();
    Menu_EnableCommand(menu_, false);
    Menu_SetActive(menu_, true);
    // The key still counts as handled although nothing is posted; disabling commands does not pass
    // the key on to others.
    EXPECT_TRUE(key(KeySelect));
    EXPECT_TRUE(host_->posted.empty());
    Menu_EnableCommand(menu_, true);
    EXPECT_TRUE(key(KeySelect));
    EXPECT_EQ(host_->posted.size(), 1u);
}

TEST_P(MenuControl, GoingInactiveErasesItsRectangleAndStopsDrawing) {
    build();
    Menu_SetActive(menu_, true);
    Menu_SetActive(menu_, false);
    // All 150 * 180 = 27000 pixels must be exactly black, so neither text nor image may survive.
    EXPECT_EQ(count(10, 20, 159, 199, IsBlack), 150 * 180);
    EXPECT_EQ(count(0, 0, 175, 19, IsBackdrop), 176 * 20);
    // Puts the backdrop back over the erased area, so any drawing by the inactive menu would leave
    // a visible mark. The change count is taken afterwards for the same reason.
    host_->paint(0x12, 0x34, 0x56);
    int changes = host_->changes;
    addItem(11, 14);
    EXPECT_FALSE(key(KeyDown));
    EXPECT_FALSE(key(KeySelect));
    EXPECT_EQ(count(0, 0, 175, 219, IsBackdrop), 176 * 220);
    EXPECT_EQ(host_->changes, changes);
    EXPECT_TRUE(host_->posted.empty());
}

TEST_P(MenuControl, WithoutSetRectItCoversTheScreen) {
    Menu_SetTitle(menu_, "menu.bar", 10, nullptr);
    addItem(11, 11);
    Menu_SetActive(menu_, true);
    // All 176 * 220 pixels are checked, so a default area that is even one column short would
    // fail.
    EXPECT_EQ(count(0, 0, 175, 219, IsBackdrop), 0);
    EXPECT_EQ(bands(2, IsTitleBar).front().first, 0);
}

TEST_P(MenuControl, AMissingFileOrResourceLeavesThatPartOut) {
    MenuRect rect = {0, 0, 176, 220};
    Menu_SetRect(menu_, &rect);
    Menu_SetTitle(menu_, "absent.bar", 10, nullptr);
    addItem(99, 21, 5001);             // text missing, image there
    addItem(11, 22, 7, "absent.bar");  // nothing from the file
    Menu_SetActive(menu_, true);
    // No title: the list starts at the top, the first item highlighted there.
    EXPECT_TRUE(bands(2, IsTitleBar).empty());
    auto selection = bands(173, IsSelection);
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_EQ(selection[0].first, 0);
    EXPECT_GE(count(0, selection[0].first, 40, selection[0].second, IsPureGreen), 144);
    // From x 60 on the row must hold no white, so a missing text leaves the row blank with no
    // placeholder.
    EXPECT_EQ(count(60, selection[0].first, 175, selection[0].second, IsWhite), 0);
    // The items are still there and still send their ids.
    EXPECT_TRUE(key(KeyDown));
    EXPECT_TRUE(key(KeySelect));
    // Menu_EnableCommand is not called in this test, so this also pins that a new menu sends
    // commands by default.
    ASSERT_EQ(host_->posted.size(), 1u);
    EXPECT_EQ(host_->posted[0].word, 22);
}

TEST_P(MenuControl, TextsHandedOverDirectlyAreDrawn) {
    const WideChar title[] = {'H', 'i', 0};
    // The lone high half is followed directly by the terminator, so a decoder that takes the next
    // unit as its partner would run past the end of the text.
    const WideChar text[] = {'G', 'o', 0xD834, 0xDD1E, 0xD800, 0};  // a pair and a lone half
    MenuRect rect = {0, 0, 176, 220};
    Menu_SetRect(menu_, &rect);
    Menu_SetTitle(menu_, nullptr, 0, title);
    MenuItemRecord item = {};
    item.itemText = text;
    item.itemId = 5;
    Menu_AddItem(menu_, &item);
    Menu_SetActive(menu_, true);
    auto bar = bands(2, IsTitleBar);
    ASSERT_FALSE(bar.empty());
    EXPECT_GT(count(0, bar.front().first, 175, bar.front().second, IsWhite), 10);
    auto selection = bands(173, IsSelection);
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_GT(count(0, selection[0].first, 175, selection[0].second, IsWhite), 10);
}

TEST_P(MenuControl, ARectangleBeyondTheScreenIsClipped) {
    // The cases are an origin off the top left, sizes far beyond the screen, extremes and a
    // negative width. In the second, 150 + 32767 = 32917 no longer fits a signed 16-bit value, so
    // right and bottom edges need wider arithmetic.
    for (MenuRect rect : {MenuRect{-50, -40, 400, 400}, MenuRect{150, 200, 32767, 32767},
                          MenuRect{-32768, -32768, 32767, 32767}, MenuRect{0, 0, -20, 100}}) {
        Menu_SetRect(menu_, &rect);
        Menu_SetTitle(menu_, "menu.bar", 10, nullptr);
        // The same menu is reused, so each pass adds one more item. That does not matter here,
        // since only the guards are checked.
        addItem(11, 11);
        Menu_SetActive(menu_, true);
        key(KeyDown);
        Menu_SetActive(menu_, false);
        EXPECT_TRUE(host_->guardsIntact());
    }
}

TEST_P(MenuControl, ManyItemsScrollToKeepTheSelectionInView) {
    build({0, 0, 176, 120});
    for (uint16_t id = 20; id < 40; ++id) addItem(12, id);
    Menu_SetActive(menu_, true);
    // From the first of 23 items, 22 steps reach the last, whose id is 39. One more step would
    // wrap to the top.
    for (int n = 0; n < 22; ++n) EXPECT_TRUE(key(KeyDown));  // the last of 23 items
    auto selection = bands(173, IsSelection);
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_LT(selection[0].second, 120);
    EXPECT_TRUE(key(KeySelect));
    ASSERT_EQ(host_->posted.size(), 1u);
    EXPECT_EQ(host_->posted[0].word, 39);
    // Nothing drawn below the rectangle.
    EXPECT_EQ(count(0, 120, 175, 219, IsBackdrop), 176 * 100);
}

TEST_P(MenuControl, ReferencesAreCounted) {
    // Both calls return the count after the change. The pair must balance, or the final release in
    // TearDown would not reach 0.
    EXPECT_EQ(Object_AddRef(menu_), 2u);
    EXPECT_EQ(Object_Release(menu_), 1u);
}

TEST_P(MenuControl, NoItemsNoAnswers) {
    // With no items there is no selection to move or send, so even an active menu must leave both
    // keys to others.
    Menu_SetActive(menu_, true);
    EXPECT_FALSE(key(KeyDown));
    EXPECT_FALSE(key(KeySelect));
    EXPECT_TRUE(host_->posted.empty());
}

INSTANTIATE_TEST_SUITE_P(Depths, MenuControl, ::testing::Values(16, 32),
                         [](const auto& test) { return "Depth" + std::to_string(test.param); });

// Broken resource files: every truncation of a good one and a few corruptions. The control
// must go on without the parts it cannot read, with the screen memory untouched around it.
TEST(MenuControlFiles, BrokenResourceFilesAreLeftOut) {
    std::vector<uint8_t> good = MenuBar();
    std::vector<std::vector<uint8_t>> broken;
    // Lengths 0 to 63 are tried one by one, then every 37th from 64 on (64, 101, 138), which keeps
    // the number of runs small. The full length is not among them.
    for (size_t n = 0; n < good.size(); n += (n < 64 ? 1 : 37))
        broken.emplace_back(good.begin(), good.begin() + long(n));
    for (size_t at :
         {size_t(0), size_t(4), size_t(6), size_t(8 + 4), size_t(8 + 8), size_t(8 + 12 * 4 + 4)}) {
        auto b = good;
        // XOR with nonzero masks guarantees that both bytes differ from the good file, whatever
        // they held.
        b[at] ^= 0xFF;
        b[at + 1] ^= 0x7F;
        broken.push_back(b);
    }
    for (const auto& bytes : broken) {
        // A new host and control for each variant keep one broken file from influencing the next.
        TestHost host(176, 220, 16);
        host.files["menu.bar"] = bytes;
        void* object = nullptr;
        ASSERT_EQ(host::CreateMenuControl(host, &object), StatusSuccess);
        Menu* menu = static_cast<Menu*>(object);
        Menu_SetTitle(menu, "menu.bar", 10, nullptr);
        MenuItemRecord item = {};
        item.textResFile = item.imageResFile = "menu.bar";
        item.textResId = 11;
        item.imageResId = 5001;
        item.itemId = 11;
        Menu_AddItem(menu, &item);
        Menu_SetActive(menu, true);
        // The item must exist and answer even when neither its text nor its image could be read.
        EXPECT_TRUE(Menu_HandleEvent(menu, EvtKey, KeySelect, 0));
        ASSERT_EQ(host.posted.size(), 1u);
        EXPECT_EQ(host.posted[0].word, 11);
        EXPECT_EQ(Object_Release(menu), 0u);
        EXPECT_TRUE(host.guardsIntact());
    }
}

TEST(MenuControlFiles, ReadsItsFilesByTheirBareNames) {
    TestHost host(176, 220, 16);
    void* object = nullptr;
    ASSERT_EQ(host::CreateMenuControl(host, &object), StatusSuccess);
    Menu* menu = static_cast<Menu*>(object);
    Menu_SetTitle(menu, "velkar_01.bar", 10, nullptr);
    // Comparing the whole list pins three things: the name arrives unchanged, it is asked for
    // once, and the read happens in Menu_SetTitle, not at activation.
    EXPECT_EQ(host.reads, std::vector<std::string>{"velkar_01.bar"});
    Object_Release(menu);
}

TEST(MenuControlFiles, CreationNeedsAPlaceForTheObject) {
    TestHost host(176, 220, 16);
    // A null result pointer must be turned down with an error status and not written through.
    EXPECT_NE(host::CreateMenuControl(host, nullptr), StatusSuccess);
}

}  // namespace
