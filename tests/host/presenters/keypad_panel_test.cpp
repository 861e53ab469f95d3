// keypad_panel_test.cpp - host side tests: the on-screen keypad: its keys laid out as the
// device's rows draw them, the key under a pixel, the labels (handset key, window keys), and its
// picture with the held keys lit.
#include <gtest/gtest.h>

#include <vector>

#include "frame/platform.h"
#include "host/presenters/window/keypad_panel.h"
#include "host/session/keys.h"

namespace {

using host::KeypadPanel;

constexpr int kCellX = KeypadPanel::kKeyWidth + KeypadPanel::kGap;
constexpr int kCellY = KeypadPanel::kKeyHeight + KeypadPanel::kGap;

// The centre of the key in column c, row r.
int CentreX(int c) { return KeypadPanel::kMargin + c * kCellX + KeypadPanel::kKeyWidth / 2; }
int CentreY(int r) { return KeypadPanel::kMargin + r * kCellY + KeypadPanel::kKeyHeight / 2; }

TEST(KeypadPanel, LaysTheRowsOutAndFindsTheKeyUnderAPixel) {
    KeypadPanel panel;
    panel.layOut({{host::kKeySoft1, KeyUp, host::kKeySoft2}, {0, KeySelect}, {Key1}}, {});
    EXPECT_EQ(panel.width(),
              2 * KeypadPanel::kMargin + 3 * KeypadPanel::kKeyWidth + 2 * KeypadPanel::kGap);
    EXPECT_EQ(panel.height(),
              2 * KeypadPanel::kMargin + 3 * KeypadPanel::kKeyHeight + 2 * KeypadPanel::kGap);
    ASSERT_EQ(panel.keys().size(), 5u) << "a gap is no key";
    struct At {
        int x, y;
        uint16_t key;
    };
    for (const At& a :
         {At{CentreX(0), CentreY(0), host::kKeySoft1}, At{CentreX(2), CentreY(0), host::kKeySoft2},
          At{CentreX(1), CentreY(1), KeySelect}, At{CentreX(0), CentreY(2), Key1},
          At{CentreX(0), CentreY(1), 0},  // the gap in the middle row
          At{CentreX(2), CentreY(2), 0},  // past the short last row
          At{KeypadPanel::kMargin + KeypadPanel::kKeyWidth + 1, CentreY(0), 0},  // between keys
          At{1, 1, 0}, At{-5, CentreY(0), 0},
          At{KeypadPanel::kMargin, KeypadPanel::kMargin, host::kKeySoft1},  // a corner
          At{KeypadPanel::kMargin + KeypadPanel::kKeyWidth - 1,
             KeypadPanel::kMargin + KeypadPanel::kKeyHeight - 1, host::kKeySoft1}})
        EXPECT_EQ(panel.keyAt(a.x, a.y), a.key) << a.x << "," << a.y;
    panel.layOut({}, {});
    EXPECT_TRUE(panel.empty());
    EXPECT_EQ(panel.width(), 0);
    EXPECT_EQ(panel.keyAt(CentreX(0), CentreY(0)), 0);
}

TEST(KeypadPanel, EachKeyShowsItsHandsetKeyAndTheWindowKeysForIt) {
    KeypadPanel panel;
    panel.layOut({{KeyUp, Key5, KeyStar, KeySelect, host::kKeySoft2}},
                 {{"W", KeyUp, "config.toml line 2: keys.up"}});
    struct Label {
        const char* label;
        const char* windowKeys;
    };
    const Label expected[] = {
        {"\xE2\x86\x91", "W Up"}, {"5", "5"}, {"*", "*"}, {"select", "Return"}, {"soft2", "F4"}};
    ASSERT_EQ(panel.keys().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(panel.keys()[i].label, expected[i].label) << i;
        EXPECT_EQ(panel.keys()[i].windowKeys, expected[i].windowKeys) << i;
    }
}

TEST(KeypadPanel, DrawsTheKeysWithTheHeldOnesLit) {
    KeypadPanel panel;
    panel.layOut({{Key1, Key2}, {0, Key3}}, {});
    std::vector<uint32_t> pixels(static_cast<size_t>(panel.width()) * panel.height(), 0xDEADBEEF);
    host::ScreenView view{pixels.data(), panel.width(), panel.height(), 32};
    ASSERT_TRUE(panel.draw(view, {Key2})) << "DejaVu Sans (fonts-dejavu-core) is installed";
    auto at = [&](int x, int y) { return host::PixelAt(view, x, y); };
    // Near a key's left edge, below its label: the face without text.
    auto face = [&](int c, int r) {
        return at(CentreX(c) - KeypadPanel::kKeyWidth / 2 + 3, CentreY(r));
    };
    host::Rgb plain = face(0, 0), lit = face(1, 0), other = face(1, 1);
    EXPECT_GT(plain.r, 0xC0);
    EXPECT_GT(plain.g, 0xC0);
    EXPECT_GT(plain.b, 0xC0);
    EXPECT_GT(lit.b, 0xB0) << "blue";
    EXPECT_LT(lit.r, 0x60);
    EXPECT_EQ(other.r, plain.r);
    EXPECT_EQ(other.b, plain.b);
    host::Rgb gap = at(CentreX(0), CentreY(1)), margin = at(1, 1);
    EXPECT_EQ(gap.r, KeypadPanel::kPanel.r);
    EXPECT_EQ(gap.g, KeypadPanel::kPanel.g);
    EXPECT_EQ(margin.b, KeypadPanel::kPanel.b);
    // The label's ink: dark on a plain key, white on the lit one.
    auto inked = [&](int c, int r, bool dark) {
        int n = 0;
        // Inside the face, its dark edge left out.
        for (int y = CentreY(r) - KeypadPanel::kKeyHeight / 2 + 2;
             y < CentreY(r) + KeypadPanel::kKeyHeight / 2 - 2; ++y)
            for (int x = CentreX(c) - 10; x < CentreX(c) + 10; ++x) {
                host::Rgb p = at(x, y);
                n += dark ? (p.r < 0x40 && p.g < 0x40) : (p.r > 0xF0 && p.g > 0xF0 && p.b > 0xF0);
            }
        return n;
    };
    EXPECT_GT(inked(0, 0, true), 10);
    EXPECT_GT(inked(1, 0, false), 10);
    EXPECT_EQ(inked(1, 0, true), 0) << "no dark label on the lit key";
    // Lit again with nothing held: the second key looks like the first.
    ASSERT_TRUE(panel.draw(view, {}));
    EXPECT_EQ(face(1, 0).b, plain.b);
}

}  // namespace
