// menu_control.cpp - host side: the platform's menu control (class ClsMenuCtl).
//
// A list with a title, one row per item (its image and text), the selected row highlighted.
// Texts and images come from .bar resource files in the applet's folder, read when they are
// set. While active the control draws itself into the screen bitmap inside its rectangle
// (the whole screen until Menu_SetRect), takes EvtKey up, down and select, and on select posts
// EvtCommand with the item id to the applet, delivered after the current event. Inactive, it
// draws nothing and answers every event false; going inactive erases its rectangle to black.
// Set-up operations answer a platform status (0 success); Menu_HandleEvent answers handled.
#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "host/platform/menu_host.h"
#include "formats/bar/resource_file.h"
#include "host/platform/screen_canvas.h"
#include "host/platform/screen_text.h"

namespace host {

namespace {

// The look of the menu: a dark blue title bar, a light list, the selection in blue.
constexpr Rgb kTitleTop{0x1F, 0x3F, 0x7A};
constexpr Rgb kTitleBottom{0x2E, 0x5C, 0xAA};
constexpr Rgb kTitleText{0xFF, 0xFF, 0xFF};
constexpr Rgb kListBackground{0xF4, 0xF6, 0xFA};
constexpr Rgb kSeparator{0xD3, 0xD9, 0xE3};
constexpr Rgb kItemText{0x1C, 0x1C, 0x1C};
constexpr Rgb kDisabledText{0x8C, 0x8C, 0x8C};
constexpr Rgb kSelectionTop{0x4A, 0x8A, 0xE0};
constexpr Rgb kSelectionBottom{0x2B, 0x66, 0xC2};
constexpr Rgb kSelectedText{0xFF, 0xFF, 0xFF};
constexpr Rgb kErased{0, 0, 0};
constexpr int kPadding = 6;
// A text handed over as wide characters is read up to its NUL, and never further than this.
constexpr size_t kMaxWideText = 256;

// UTF-16 with surrogate pairs; a lone surrogate becomes U+FFFD.
std::u32string FromWide(const WideChar* text) {
    std::u32string out;
    if (!text) return out;
    for (size_t i = 0; i < kMaxWideText && text[i]; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < kMaxWideText && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        out.push_back(c);
    }
    return out;
}

struct Item {
    std::u32string text;
    std::optional<formats::ResourceImage> image;
    uint16_t id = 0;
    uint32_t data = 0;
};

class MenuControl;

// The object the applet holds: the platform's Menu head, then the way back to the control.
struct MenuObject {
    Menu base;
    MenuControl* control;
};

class MenuControl {
  public:
    explicit MenuControl(MenuHost& host);
    Menu* menu() { return &object_.base; }
    static MenuControl* Of(Menu* m) { return reinterpret_cast<MenuObject*>(m)->control; }
    static MenuControl* Of(Object* o) { return Of(reinterpret_cast<Menu*>(o)); }

    uint32_t addRef() { return ++refs_; }
    uint32_t release() {
        if (--refs_ > 0) return refs_;
        delete this;
        return 0;
    }
    int handleEvent(uint16_t code, uint16_t word, uint32_t dword);
    int setActive(bool active);
    int setRect(const MenuRect* rect);
    int setTitle(const char* resFile, uint16_t resId, const WideChar* text);
    int addItem(const MenuItemRecord* record);
    int enableCommand(bool enable);

  private:
    // The resource file of that bare name in the applet's folder, or none (missing or bad).
    std::optional<formats::ResourceFile> resources(const char* name);
    CanvasRect area();
    void redraw();
    void erase();
    bool loadFonts();

    MenuObject object_;
    MenuHost& host_;
    uint32_t refs_ = 1;
    bool active_ = false;
    bool commandsEnabled_ = true;
    std::optional<MenuRect> rect_;  // none: the whole screen
    std::u32string title_;
    std::vector<Item> items_;
    size_t selected_ = 0;
    size_t firstVisible_ = 0;
    std::unique_ptr<TextRenderer> titleFont_;
    std::unique_ptr<TextRenderer> itemFont_;
    bool fontsTried_ = false;
};

uint32_t OpAddRef(Object* self) { return MenuControl::Of(self)->addRef(); }
uint32_t OpRelease(Object* self) { return MenuControl::Of(self)->release(); }
int OpHandleEvent(Menu* self, uint16_t code, uint16_t word, uint32_t dword) {
    return MenuControl::Of(self)->handleEvent(code, word, dword);
}
int OpSetActive(Menu* self, int active) { return MenuControl::Of(self)->setActive(active != 0); }
int OpSetRect(Menu* self, const MenuRect* rect) { return MenuControl::Of(self)->setRect(rect); }
int OpSetTitle(Menu* self, const char* file, uint16_t id, const WideChar* text) {
    return MenuControl::Of(self)->setTitle(file, id, text);
}
int OpAddItem(Menu* self, const MenuItemRecord* item) {
    return MenuControl::Of(self)->addItem(item);
}
int OpEnableCommand(Menu* self, int enable) {
    return MenuControl::Of(self)->enableCommand(enable != 0);
}

const MenuOps kMenuOps = {
    {OpAddRef, OpRelease}, OpHandleEvent, OpSetActive, OpSetRect, OpSetTitle, OpAddItem,
    OpEnableCommand};

MenuControl::MenuControl(MenuHost& host) : host_(host) {
    object_.base.ops = &kMenuOps;
    object_.control = this;
}

std::optional<formats::ResourceFile> MenuControl::resources(const char* name) {
    if (!name || !*name) return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes = host_.readAppFile(name);
    if (!bytes) return std::nullopt;
    return formats::ResourceFile::Parse(std::move(*bytes));
}

int MenuControl::handleEvent(uint16_t code, uint16_t word, uint32_t) {
    if (!active_ || code != EvtKey || items_.empty()) return false;
    switch (word) {
    case KeyUp:  // wraps round, as handset menus do
        selected_ = selected_ == 0 ? items_.size() - 1 : selected_ - 1;
        redraw();
        return true;
    case KeyDown:
        selected_ = selected_ + 1 >= items_.size() ? 0 : selected_ + 1;
        redraw();
        return true;
    case KeySelect:
        // Posted, not sent: the applet gets the command after this key event has returned.
        if (commandsEnabled_) host_.postEvent(EvtCommand, items_[selected_].id, 0);
        return true;
    default:
        return false;
    }
}

int MenuControl::setActive(bool active) {
    bool was = active_;
    active_ = active;
    if (active)
        redraw();
    else if (was)
        erase();
    return StatusSuccess;
}

int MenuControl::setRect(const MenuRect* rect) {
    if (!rect) return StatusFailure;
    if (active_) erase();
    rect_ = *rect;
    if (active_) redraw();
    return StatusSuccess;
}

int MenuControl::setTitle(const char* resFile, uint16_t resId, const WideChar* text) {
    if (text) {
        title_ = FromWide(text);
    } else {
        std::optional<formats::ResourceFile> file = resources(resFile);
        std::optional<std::u32string> found = file ? file->text(resId) : std::nullopt;
        title_ = found ? *found : std::u32string();
    }
    if (active_) redraw();
    return StatusSuccess;
}

int MenuControl::addItem(const MenuItemRecord* record) {
    if (!record) return StatusFailure;
    Item item;
    item.id = record->itemId;
    item.data = record->itemData;
    if (record->itemText) {
        item.text = FromWide(record->itemText);
    } else if (std::optional<formats::ResourceFile> file = resources(record->textResFile)) {
        if (std::optional<std::u32string> text = file->text(record->textResId)) item.text = *text;
    }
    // An image object handed over directly has no interface this control can draw from: only
    // resource images are shown. The font field asks for the normal font, the only one here.
    if (std::optional<formats::ResourceFile> file = resources(record->imageResFile))
        item.image = file->image(record->imageResId);
    items_.push_back(std::move(item));
    if (active_) redraw();
    return StatusSuccess;
}

int MenuControl::enableCommand(bool enable) {
    commandsEnabled_ = enable;
    if (active_) redraw();
    return StatusSuccess;
}

CanvasRect MenuControl::area() {
    ScreenView screen = host_.screen();
    if (!rect_) return CanvasRect{0, 0, screen.width, screen.height};
    return CanvasRect{rect_->x, rect_->y, rect_->width, rect_->height};
}

bool MenuControl::loadFonts() {
    if (!fontsTried_) {
        fontsTried_ = true;
        MenuFontSizes sizes = host_.menuFontSizes();
        titleFont_ = TextRenderer::Open(DejaVuSansPaths(true), sizes.title);
        itemFont_ = TextRenderer::Open(DejaVuSansPaths(false), sizes.item);
    }
    return titleFont_ && itemFont_;
}

void MenuControl::erase() {
    Canvas canvas(host_.screen(), area());
    if (canvas.clip().empty()) return;
    canvas.fill(canvas.clip(), kErased);
    host_.screenChanged();
}

void MenuControl::redraw() {
    CanvasRect box = area();
    Canvas canvas(host_.screen(), box);
    if (canvas.clip().empty()) return;
    bool fonts = loadFonts();  // without a font the texts are left out, the rest is drawn

    // Title bar, only when there is a title.
    int y = box.y;
    if (!title_.empty()) {
        int height = std::max(20, (fonts ? titleFont_->lineHeight() : 0) + 8);
        CanvasRect bar{box.x, y, box.width, height};
        canvas.verticalGradient(bar, kTitleTop, kTitleBottom);
        if (fonts) {
            std::u32string shown = titleFont_->fit(title_, box.width - 2 * kPadding);
            int x = box.x + std::max(kPadding, (box.width - titleFont_->measure(shown)) / 2);
            int baseline = y + (height - titleFont_->lineHeight()) / 2 + titleFont_->ascender();
            Canvas inside = canvas.within(bar);
            titleFont_->draw(inside, x, baseline, shown, kTitleText);
        }
        y += height;
    }
    CanvasRect list{box.x, y, box.width, box.y + box.height - y};
    canvas.fill(list, kListBackground);
    if (items_.empty() || list.height <= 0) {
        host_.screenChanged();
        return;
    }

    // Rows of one height: the tallest image or the text, whichever needs more.
    int imageWidth = 0;
    int rowHeight = (fonts ? itemFont_->lineHeight() : 0) + 12;
    for (const Item& item : items_) {
        if (!item.image) continue;
        imageWidth = std::max(imageWidth, item.image->width);
        rowHeight = std::max(rowHeight, item.image->height + 6);
    }
    rowHeight = std::max(rowHeight, 20);
    // Keep the selection in view.
    size_t rowsShown = std::max(1, list.height / rowHeight);
    if (selected_ >= items_.size()) selected_ = 0;
    if (selected_ < firstVisible_) firstVisible_ = selected_;
    if (selected_ >= firstVisible_ + rowsShown) firstVisible_ = selected_ + 1 - rowsShown;

    for (size_t n = firstVisible_; n < items_.size() && n < firstVisible_ + rowsShown + 1; ++n) {
        const Item& item = items_[n];
        CanvasRect row{box.x, y + static_cast<int>(n - firstVisible_) * rowHeight, box.width,
                       rowHeight};
        Canvas cell = canvas.within(list).within(row);
        bool selected = n == selected_;
        if (selected)
            cell.verticalGradient(row, kSelectionTop, kSelectionBottom);
        else
            cell.fill(CanvasRect{row.x, row.y + row.height - 1, row.width, 1}, kSeparator);
        int x = row.x + kPadding;
        if (item.image) {
            cell.image(x + (imageWidth - item.image->width) / 2,
                       row.y + (row.height - item.image->height) / 2, *item.image);
        }
        if (imageWidth) x += imageWidth + kPadding;
        if (fonts && !item.text.empty()) {
            std::u32string shown = itemFont_->fit(item.text, row.x + row.width - kPadding - x);
            int baseline =
                row.y + (row.height - itemFont_->lineHeight()) / 2 + itemFont_->ascender();
            Rgb colour = selected ? kSelectedText : commandsEnabled_ ? kItemText : kDisabledText;
            itemFont_->draw(cell, x, baseline, shown, colour);
        }
    }
    host_.screenChanged();
}

}  // namespace

int CreateMenuControl(MenuHost& host, void** out) {
    if (!out) return StatusFailure;
    *out = nullptr;
    auto* control = new (std::nothrow) MenuControl(host);
    if (!control) return StatusNoMemory;
    *out = control->menu();
    return StatusSuccess;
}

}  // namespace host
