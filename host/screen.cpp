// screen.cpp - host side: the screen bitmap, the display, the device bitmap and its window.
#include "host/screen.h"

#include <algorithm>

#include "host/host_object.h"
#include "host/session_impl.h"

namespace host {

// Keeps the screen's pixels and gives a module the chain of counted objects that leads to them:
// display, then device bitmap, then native window. Each object points back to its session, which
// must outlive it, and the session holds plain pointers to the live ones. Destroy takes an object
// out of both the ledger and the session before freeing it. The bitmap and window are made on
// first request and shared while they live, whereas each CreateDisplay call makes a new display.
bool Screen::configure(int width, int height, int depth, std::string* error) {
    if (width < 1 || height < 1 || width > 4096 || height > 4096) {
        if (error) *error = "screen size must be 1x1 to 4096x4096";
        return false;
    }
    if (depth != 16 && depth != 32) {
        if (error) *error = "screen depth must be 16 or 32";
        return false;
    }
    width_ = width;
    height_ = height;
    depth_ = depth;
    // The casts make the product size_t, and depth / 8 is 2 or 4 bytes: 240x320 at depth 16 takes
    // 153600. Pointers taken earlier through view(), pixels() or data() may dangle after this.
    data_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * (depth / 8), 0);
    return true;
}

std::vector<uint8_t> ToRGB888(const ScreenView& screen) {
    size_t count = static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height);
    std::vector<uint8_t> rgb(count * 3);
    // Without pixels the result is still full size, and all black.
    if (!screen.pixels) return rgb;
    uint8_t* out = rgb.data();
    if (screen.depth == 16) {
        const auto* in = static_cast<const uint16_t*>(screen.pixels);
        for (size_t i = 0; i < count; ++i) {
            // The top bits of each channel are repeated in the low bits, so full scale stays full:
            // red 31 gives (31 << 3) | (31 >> 2) = 248 | 7 = 255, and green 32 gives 128 | 2 =
            // 130.
            uint16_t v = in[i];
            uint8_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
            *out++ = static_cast<uint8_t>((r << 3) | (r >> 2));
            *out++ = static_cast<uint8_t>((g << 2) | (g >> 4));
            *out++ = static_cast<uint8_t>((b << 3) | (b >> 2));
        }
    } else {
        const auto* in = static_cast<const uint32_t*>(screen.pixels);
        for (size_t i = 0; i < count; ++i) {
            // The top byte is ignored: 0x00FF8000 becomes FF 80 00.
            uint32_t v = in[i];
            *out++ = static_cast<uint8_t>(v >> 16);
            *out++ = static_cast<uint8_t>(v >> 8);
            *out++ = static_cast<uint8_t>(v);
        }
    }
    return rgb;
}

namespace {

// iface must stay the first member, here and in the other Host structs: the object's own address
// is handed out and used as the interface pointer.
struct HostNativeWindow {
    NativeWindow iface;
    ObjectCore core;
    Session::Impl* session;
    static void Destroy(HostNativeWindow* w) {
        w->session->ledger.removeObject(w->core.ledgerId);
        // Clearing the session's pointer makes the next query build a new window instead of
        // returning freed memory.
        w->session->window = nullptr;
        delete w;
    }
};

const NativeWindowOps kNativeWindowOps = {
    {AddRefOf<HostNativeWindow>, ReleaseOf<HostNativeWindow>}};

struct HostBitmap {
    Bitmap iface;
    ObjectCore core;
    Session::Impl* session;
    static void Destroy(HostBitmap* b) {
        b->session->ledger.removeObject(b->core.ledgerId);
        b->session->bitmap = nullptr;
        delete b;
    }
};

int BitmapQueryInterface(Bitmap* self, ClassId iid, void** out) {
    if (!out) return StatusFailure;
    *out = nullptr;
    // *out is already null here, so a caller asking for another interface is left with no stale
    // pointer.
    if (iid != IidNativeWindow) return StatusFailure;
    Session::Impl& s = *ObjectOf<HostBitmap>(self)->session;
    if (s.window) {
        // The caller gets a reference of its own to the shared window.
        Object_AddRef(s.window);
    } else {
        auto* w = new HostNativeWindow{{&kNativeWindowOps}, {}, &s};
        EnterObject(s.ledger, w, IidNativeWindow, "native window");
        s.window = w;
    }
    *out = s.window;
    return StatusSuccess;
}

int BitmapGetInfo(Bitmap* self, BitmapInfo* info, int32_t infoSize) {
    // The whole record or nothing: a shorter size would leave the caller's fields unwritten.
    if (!info || infoSize < static_cast<int32_t>(sizeof(BitmapInfo))) return StatusFailure;
    const Screen& screen = ObjectOf<HostBitmap>(self)->session->screenBitmap;
    info->width = static_cast<uint32_t>(screen.width());
    info->height = static_cast<uint32_t>(screen.height());
    info->depth = static_cast<uint32_t>(screen.depth());
    return StatusSuccess;
}

const BitmapOps kBitmapOps = {
    {AddRefOf<HostBitmap>, ReleaseOf<HostBitmap>}, BitmapQueryInterface, BitmapGetInfo};

// Several displays can live at once, so the session keeps a list of them rather than a single
// pointer.
struct HostDisplay {
    Display iface;
    ObjectCore core;
    Session::Impl* session;
    static void Destroy(HostDisplay* d) {
        Session::Impl& s = *d->session;
        s.ledger.removeObject(d->core.ledgerId);
        s.displays.erase(std::remove(s.displays.begin(), s.displays.end(), d), s.displays.end());
        delete d;
    }
};

int DisplayGetDeviceBitmap(Display* self, Bitmap** out) {
    if (!out) return StatusFailure;
    Session::Impl& s = *ObjectOf<HostDisplay>(self)->session;
    // One screen, one device bitmap: every display hands out the same object while it lives.
    if (s.bitmap) {
        Object_AddRef(s.bitmap);
    } else {
        auto* b = new HostBitmap{{&kBitmapOps}, {}, &s};
        EnterObject(s.ledger, b, 0, "device bitmap");
        s.bitmap = b;
    }
    *out = static_cast<Bitmap*>(s.bitmap);
    return StatusSuccess;
}

const DisplayOps kDisplayOps = {{AddRefOf<HostDisplay>, ReleaseOf<HostDisplay>},
                                DisplayGetDeviceBitmap};

}  // namespace

int CreateDisplay(Session::Impl& s, void** out) {
    auto* d = new HostDisplay{{&kDisplayOps}, {}, &s};
    EnterObject(s.ledger, d, ClsDisplay, "display");
    s.displays.push_back(d);
    *out = d;
    return StatusSuccess;
}

// Only addresses are compared and pointer is never dereferenced, so a module's stale or made-up
// value can be asked about.
bool IsLiveDisplay(const Session::Impl& s, const void* pointer) {
    return pointer && std::find(s.displays.begin(), s.displays.end(), pointer) != s.displays.end();
}

bool IsLiveNativeWindow(const Session::Impl& s, const void* pointer) {
    return pointer && pointer == s.window;
}

}  // namespace host
