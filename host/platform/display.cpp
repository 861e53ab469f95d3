// display.cpp - host side: the display, the device bitmap and its native window.
#include "host/platform/display.h"

#include <algorithm>

#include "host/platform/service_object.h"

namespace host {

namespace {

// Each object tells the service when it goes, so that the service hands out a new one next time.
struct NativeWindowState {
    DisplayService* service;
    ~NativeWindowState() { service->windowGone(); }
};
using HostNativeWindow = HostObject<NativeWindow, NativeWindowState>;

// One template gives both tables: Make is handed the live one and the one for a released object,
// and kLive picks the entries for each.
template <bool kLive>
constexpr NativeWindowOps kNativeWindowOps = {kLive ? HostNativeWindow::kObjectOps
                                                    : HostNativeWindow::kDeadObjectOps};

struct BitmapState {
    DisplayService* service;
    ~BitmapState() { service->bitmapGone(); }
};
using HostBitmap = HostObject<Bitmap, BitmapState>;

int BitmapQueryInterface(Bitmap* self, ClassId iid, void** out) {
    if (!out) return StatusFailure;
    *out = nullptr;
    // The native window is the one interface a bitmap gives out; for any other id the caller is
    // left with null in *out.
    if (iid != IidNativeWindow) return StatusFailure;
    return HostBitmap::Of(self)->state.service->nativeWindow(out);
}

int BitmapGetInfo(Bitmap* self, BitmapInfo* info, int32_t infoSize) {
    // The whole record or nothing: a shorter size would leave the caller's fields unwritten.
    if (!info || infoSize < static_cast<int32_t>(sizeof(BitmapInfo))) return StatusFailure;
    // Read from the service's screen at each call; the bitmap keeps no size of its own that could
    // go stale.
    const Screen& screen = HostBitmap::Of(self)->state.service->screen();
    info->width = static_cast<uint32_t>(screen.width());
    info->height = static_cast<uint32_t>(screen.height());
    info->depth = static_cast<uint32_t>(screen.depth());
    return StatusSuccess;
}

// Named arrays, because a string literal cannot be a template argument of Operation.
constexpr char kQueryInterface[] = "Bitmap_QueryInterface";
constexpr char kGetInfo[] = "Bitmap_GetInfo";

template <bool kLive>
constexpr BitmapOps kBitmapOps = {
    kLive ? HostBitmap::kObjectOps : HostBitmap::kDeadObjectOps,
    Operation<HostBitmap, BitmapQueryInterface, kQueryInterface, StatusFailure>::Entry<kLive>,
    Operation<HostBitmap, BitmapGetInfo, kGetInfo, StatusFailure>::Entry<kLive>};

// There can be several displays at once, so each carries its own address to tell the service which
// one went; the bitmap and the window are one of a kind and need only the service.
struct DisplayState {
    DisplayService* service;
    const void* self;
    ~DisplayState() { service->displayGone(self); }
};
using HostDisplay = HostObject<Display, DisplayState>;

int DisplayGetDeviceBitmap(Display* self, Bitmap** out) {
    if (!out) return StatusFailure;
    return HostDisplay::Of(self)->state.service->deviceBitmap(out);
}

constexpr char kGetDeviceBitmap[] = "Display_GetDeviceBitmap";

template <bool kLive>
constexpr DisplayOps kDisplayOps = {
    kLive ? HostDisplay::kObjectOps : HostDisplay::kDeadObjectOps,
    Operation<HostDisplay, DisplayGetDeviceBitmap, kGetDeviceBitmap, StatusFailure>::Entry<kLive>};

}  // namespace

int DisplayService::createDisplay(void** out) {
    HostDisplay* d = HostDisplay::Make(&kDisplayOps<true>, &kDisplayOps<false>, ledger_, ClsDisplay,
                                       "display", 0, this, nullptr);
    // The address is known only once Make has returned, so self starts as null and is filled in
    // here. Without it displayGone would look for null and leave a dangling entry in displays_.
    d->state.self = d;
    // The list takes no reference: it only records which displays are alive, and the destructor of
    // DisplayState takes the entry out again.
    displays_.push_back(d);
    *out = d;
    return StatusSuccess;
}

// Compares addresses and never reads through the pointer, so it can be asked about whatever value
// the applet passed as a display.
bool DisplayService::isLiveDisplay(const void* pointer) const {
    return pointer && std::find(displays_.begin(), displays_.end(), pointer) != displays_.end();
}

void DisplayService::displayGone(const void* display) {
    displays_.erase(std::remove(displays_.begin(), displays_.end(), display), displays_.end());
}

int DisplayService::deviceBitmap(Bitmap** out) {
    // One screen, one device bitmap: every display hands out the same object while it lives.
    if (bitmap_) {
        // The caller gets a reference of its own on either path: one added to the existing bitmap
        // here, or the one a new object starts with. Two displays asked in turn give the same
        // bitmap with two references.
        Object_AddRef(bitmap_);
    } else {
        bitmap_ = HostBitmap::Make(&kBitmapOps<true>, &kBitmapOps<false>, ledger_, 0,
                                   "device bitmap", 0, this);
    }
    *out = &static_cast<HostBitmap*>(bitmap_)->iface;
    return StatusSuccess;
}

// Reached through BitmapQueryInterface, and shared in the same way as the bitmap. The window has
// its own count and points at the service, not at the bitmap, so it does not need the bitmap to
// stay alive.
int DisplayService::nativeWindow(void** out) {
    if (window_) {
        Object_AddRef(window_);
    } else {
        window_ = HostNativeWindow::Make(&kNativeWindowOps<true>, &kNativeWindowOps<false>, ledger_,
                                         IidNativeWindow, "native window", 0, this);
    }
    *out = window_;
    return StatusSuccess;
}

}  // namespace host
