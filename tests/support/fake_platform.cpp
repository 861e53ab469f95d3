// fake_platform.cpp - test side: the fake platform's objects, timers, files and helpers.
#include "fake_platform.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velkar::test {

// Stands in for the platform a module runs on: free functions fill the ops tables and helper
// table, and reach the live FakePlatform through gCurrent, since their signatures carry no pointer
// to it. Its methods journal the calls and answer them from scripted results or from in-memory
// models of timers, files and heap blocks. Objects stay in objects_ after their last release, so a
// late call becomes a noted violation instead of a read of freed memory. A FakePlatform must be
// alive before any table entry runs, and a test reads what is still held before destroying it.
const GLServiceOps& RecordingGLOps();    // recording_graphics.cpp
const EGLServiceOps& RecordingEGLOps();  // recording_graphics.cpp
void ResetRecordingState();              // recording_graphics.cpp

// One record serves every kind of object; data and position matter only to files. The module's
// Shell, Menu or File pointer is the address of this struct, so F can cast it straight back.
struct FakePlatform::FakeObject {
    const void* ops;  // first, as the module sees every object
    uint32_t refs = 1;
    std::string kind;
    std::vector<uint8_t> data;  // a file's bytes
    size_t position = 0;        // a file's read position
};

namespace {

// P() dereferences this unchecked, so ops and helper functions may run only between a
// FakePlatform's construction and destruction.
FakePlatform* gCurrent = nullptr;
FakePlatform& P() { return *gCurrent; }
using FakeObject = FakePlatform::FakeObject;
FakeObject* F(const void* object) {
    return reinterpret_cast<FakeObject*>(const_cast<void*>(object));
}

// A dead object is noted as a violation but still counted up: refs goes from 0 to 1, and later
// checks take it as alive again.
uint32_t AddRef(Object* o) {
    FakeObject* f = F(o);
    P().checkAlive(f, "AddRef");
    P().journal().add("Object_AddRef").strings.push_back(f->kind);
    return ++f->refs;
}
uint32_t Release(Object* o) {
    FakeObject* f = F(o);
    P().journal().add("Object_Release").strings.push_back(f->kind);
    // refs is unsigned, so an extra release must stop here; counting down from 0 would wrap to
    // 4294967295 and make the object look alive.
    if (f->refs == 0) {
        P().noteViolation(f->kind + " released more often than referenced");
        return 0;
    }
    // Reaching zero destroys nothing. The record keeps its kind and its zero count, which
    // checkAlive reads on any later use.
    return --f->refs;
}
const ObjectOps kObject = {AddRef, Release};

// --- shell -------------------------------------------------------------------------------------
int ShellCreate(Shell* s, ClassId cls, void** out) {
    // A released shell is turned away before createInstance, so the attempt leaves a violation but
    // no journal entry, and *out is not written.
    if (!P().checkAlive(s, "Shell_CreateInstance")) return StatusFailure;
    return P().createInstance(cls, out);
}
int ShellSetTimer(Shell* s, int32_t ms, TimerCallback cb, void* user) {
    P().checkAlive(s, "Shell_SetTimer");
    return P().setTimer(ms, cb, user);
}
int ShellCancelTimer(Shell* s, TimerCallback cb, void* user) {
    P().checkAlive(s, "Shell_CancelTimer");
    return P().cancelTimer(cb, user);
}
const ShellOps kShell = {kObject, ShellCreate, ShellSetTimer, ShellCancelTimer};

// --- display, bitmap, native window --------------------------------------------------------------
int DisplayGetDeviceBitmap(Display* d, Bitmap** out) {
    if (!P().checkAlive(d, "Display_GetDeviceBitmap")) return StatusFailure;
    return P().getDeviceBitmap(out);
}
const DisplayOps kDisplay = {kObject, DisplayGetDeviceBitmap};

int BitmapQueryInterface(Bitmap* b, ClassId iid, void** out) {
    if (!P().checkAlive(b, "Bitmap_QueryInterface")) return StatusFailure;
    return P().queryInterface(iid, out);
}
int BitmapGetInfo(Bitmap* b, BitmapInfo* info, int32_t size) {
    if (!P().checkAlive(b, "Bitmap_GetInfo")) return StatusFailure;
    return P().getInfo(info, size);
}
const BitmapOps kBitmap = {kObject, BitmapQueryInterface, BitmapGetInfo};
const NativeWindowOps kNativeWindow = {kObject};

// --- files -----------------------------------------------------------------------------------
File* FileMgrOpen(FileMgr* m, const char* name, int mode) {
    if (!P().checkAlive(m, "FileMgr_OpenFile")) return nullptr;
    return P().openFile(name, mode);
}
const FileMgrOps kFileMgr = {kObject, FileMgrOpen};

int32_t FileRead(File* file, void* buffer, uint32_t count) {
    FakeObject* f = F(file);
    P().journal().add("File_Read").args = {count};
    if (!P().checkAlive(file, "File_Read")) return 0;
    // A read near the end is cut short: with 10 bytes, position 8 and count 4, n is min(4, 2) = 2,
    // and the next read returns 0. position never passes the size, so the subtraction can't wrap.
    size_t n = std::min<size_t>(count, f->data.size() - f->position);
    // An empty file's data() may be null, which memcpy must not be given even for zero bytes.
    if (n) std::memcpy(buffer, f->data.data() + f->position, n);
    f->position += n;
    return static_cast<int32_t>(n);
}
const FileOps kFile = {kObject, FileRead};

// --- menu control (records; Menu_HandleEvent answers 1 unless a result is set)
// --------------------
int MenuResult(const char* name, int64_t fallback) {
    int64_t v = fallback;
    P().takeResult(name, v);
    return static_cast<int>(v);
}
// The menu operations journal first and ignore the answer of checkAlive, so a call on a released
// menu is still recorded and answered, with a violation beside it.
int MenuHandleEvent(Menu* m, uint16_t code, uint16_t word, uint32_t dword) {
    P().journal().add("Menu_HandleEvent").args = {code, word, dword};
    P().checkAlive(m, "Menu_HandleEvent");
    return MenuResult("Menu_HandleEvent", 1);
}
int MenuSetActive(Menu* m, int active) {
    P().journal().add("Menu_SetActive").args = {active};
    P().checkAlive(m, "Menu_SetActive");
    return MenuResult("Menu_SetActive", 1);
}
int MenuSetRect(Menu* m, const MenuRect* r) {
    P().journal().add("Menu_SetRect").args = {r->x, r->y, r->width, r->height};
    P().checkAlive(m, "Menu_SetRect");
    return MenuResult("Menu_SetRect", 1);
}
int MenuSetTitle(Menu* m, const char* file, uint16_t id, const WideChar* text) {
    // c may be the journal's shared scratch entry, so it has to be filled before the next add().
    Call& c = P().journal().add("Menu_SetTitle");
    // Only the address of the text is recorded, so a test can compare pointers but can't rely on
    // the characters still being there.
    c.args = {id, reinterpret_cast<intptr_t>(text)};
    c.strings = {file ? file : "(null)"};
    P().checkAlive(m, "Menu_SetTitle");
    return MenuResult("Menu_SetTitle", 1);
}
int MenuAddItem(Menu* m, const MenuItemRecord* item) {
    Call& c = P().journal().add("Menu_AddItem");
    c.args = {reinterpret_cast<intptr_t>(item->itemText),
              reinterpret_cast<intptr_t>(item->itemImage),
              item->textResId,
              item->font,
              item->imageResId,
              item->itemId,
              item->itemData};
    c.strings = {item->imageResFile ? item->imageResFile : "(null)",
                 item->textResFile ? item->textResFile : "(null)"};
    P().checkAlive(m, "Menu_AddItem");
    return MenuResult("Menu_AddItem", 1);
}
int MenuEnableCommand(Menu* m, int enable) {
    P().journal().add("Menu_EnableCommand").args = {enable};
    P().checkAlive(m, "Menu_EnableCommand");
    return MenuResult("Menu_EnableCommand", 1);
}
const MenuOps kMenu = {kObject,      MenuHandleEvent, MenuSetActive,    MenuSetRect,
                       MenuSetTitle, MenuAddItem,     MenuEnableCommand};

// --- helper functions ------------------------------------------------------------------------
void HelperDebugPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The arguments are walked twice, to measure and then to write, and a va_list can't be walked
    // again once vsnprintf has used it.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The extra byte is for the terminating zero. "x=%d" with 42 measures n = 4, so the size
    // passed is 5; without the + 1 the last character would be cut off.
    if (n > 0) std::vsnprintf(line.data(), line.size() + 1, format, args);
    va_end(args);
    P().debugLine(std::move(line));
}
void* HelperMalloc(uint32_t size, const char* file, int line) {
    return P().malloc(size, file, line);
}
void HelperFree(void* block) { P().free(block); }
void* HelperMemCopy(void* destination, const void* source, uint32_t count) {
    P().journal().add("Helper_MemCopy").args = {count};
    // memmove rather than memcpy, so source and destination may overlap.
    return std::memmove(destination, source, count);
}

}  // namespace

const ObjectOps& FakeObjectOps() { return kObject; }

FakePlatform::FakePlatform() {
    gCurrent = this;
    ResetRecordingState();
    helpers_ = {HelperDebugPrint, HelperMalloc, HelperFree, HelperMemCopy};
    // Made directly, not through createInstance, so it leaves no journal entry. Its first
    // reference belongs to the test, and heldObjects expects exactly that one.
    shell_ = makeObject("Shell", &kShell);
}

FakePlatform::~FakePlatform() {
    // Returns the blocks the module never freed to the host heap; this comes too late for
    // heldBlocks to report them.
    for (auto& [block, info] : blocks_) std::free(block);
    // If a newer platform has already taken over gCurrent, destroying an older one must leave it
    // in place.
    if (gCurrent == this) gCurrent = nullptr;
}

FakePlatform* FakePlatform::current() { return gCurrent; }

Shell* FakePlatform::shell() { return reinterpret_cast<Shell*>(shell_); }
const HelperFuncs* FakePlatform::helpers() const { return &helpers_; }

void FakePlatform::setScreen(uint32_t width, uint32_t height, uint32_t depth) {
    width_ = width;
    height_ = height;
    depth_ = depth;
}

void FakePlatform::addFile(const std::string& name, std::vector<uint8_t> bytes) {
    files_[name] = std::move(bytes);
}
void FakePlatform::addFile(const std::string& name, const std::string& bytes) {
    files_[name] = std::vector<uint8_t>(bytes.begin(), bytes.end());
}
void FakePlatform::removeFile(const std::string& name) { files_.erase(name); }

void FakePlatform::failCreate(ClassId cls, int occurrence) {
    failCreate_[cls] = occurrence;
    // Restarts the count so that occurrence is relative to this call: failCreate(cls, 2) after
    // three creations fails the fifth overall.
    created_[cls] = 0;
}
void FakePlatform::failAllocation(int n) {
    failAllocationAt_ = n;
    allocationsSinceFail_ = 0;
}

void FakePlatform::setResult(const std::string& name, int64_t value) {
    stickyResults_[name] = value;
}
void FakePlatform::queueResult(const std::string& name, int64_t value) {
    queuedResults_[name].push_back(value);
}
// Queued values go first, in order, then the sticky one for good. With 0 and 2 queued and 1
// sticky, successive calls give 0, 2, 1, 1. With neither, value is left untouched.
bool FakePlatform::takeResult(const std::string& name, int64_t& value) {
    auto q = queuedResults_.find(name);
    if (q != queuedResults_.end() && !q->second.empty()) {
        value = q->second.front();
        q->second.erase(q->second.begin());
        return true;
    }
    auto s = stickyResults_.find(name);
    if (s == stickyResults_.end()) return false;
    value = s->second;
    return true;
}

FakeObject* FakePlatform::makeObject(const std::string& kind, const void* ops) {
    // Each object has its own heap allocation, so growth of objects_ never moves one that the
    // module points to. refs starts at 1, which the receiver owns.
    objects_.push_back(std::make_unique<FakeObject>());
    FakeObject* f = objects_.back().get();
    f->ops = ops;
    f->kind = kind;
    return f;
}

bool FakePlatform::checkAlive(const void* object, const char* operation) {
    const FakeObject* f = F(object);
    if (f->refs > 0) return true;
    noteViolation(std::string(operation) + " on a released " + f->kind);
    return false;
}

int FakePlatform::createInstance(ClassId cls, void** out) {
    journal_.add("Shell_CreateInstance").args = {cls};
    *out = nullptr;
    // Counts attempts, failed ones included. With failCreate(cls, 2) the first succeeds, the
    // second fails and the third succeeds again.
    int made = ++created_[cls];
    auto fail = failCreate_.find(cls);
    if (fail != failCreate_.end() && (fail->second == 0 || fail->second == made))
        return StatusFailure;
    FakeObject* f = nullptr;
    switch (cls) {
    case ClsDisplay:
        f = makeObject("Display", &kDisplay);
        displays_.push_back(f);
        break;
    case ClsFileMgr:
        f = makeObject("FileMgr", &kFileMgr);
        break;
    case ClsMenuCtl:
        f = makeObject("Menu", &kMenu);
        break;
    case ClsGLService:
        f = makeObject("GLService", &RecordingGLOps());
        break;
    case ClsEGLService:
        f = makeObject("EGLService", &RecordingEGLOps());
        break;
    default:
        return StatusFailure;
    }
    *out = f;
    return StatusSuccess;
}

int FakePlatform::setTimer(int32_t ms, TimerCallback cb, void* user) {
    journal_.add("Shell_SetTimer").args = {ms, reinterpret_cast<intptr_t>(user)};
    dropTimers(cb, user);  // the same callback and user pointer again: the new time replaces it
    // A negative delay counts as 0; cast directly to unsigned it would put the due time far in the
    // future. The order number separates timers due at the same time.
    timers_.push_back({now_ + static_cast<uint64_t>(ms < 0 ? 0 : ms), timerOrder_++, cb, user});
    return StatusSuccess;
}

int FakePlatform::cancelTimer(TimerCallback cb, void* user) {
    journal_.add("Shell_CancelTimer").args = {cb ? 1 : 0, reinterpret_cast<intptr_t>(user)};
    dropTimers(cb, user);
    return StatusSuccess;
}

// A null cb matches every timer of that user pointer; otherwise both must match.
void FakePlatform::dropTimers(TimerCallback cb, void* user) {
    timers_.erase(
        std::remove_if(timers_.begin(), timers_.end(),
                       [&](const Timer& t) { return t.user == user && (!cb || t.callback == cb); }),
        timers_.end());
}

size_t FakePlatform::pendingTimers(const void* user) const {
    return static_cast<size_t>(std::count_if(timers_.begin(), timers_.end(),
                                             [&](const Timer& t) { return t.user == user; }));
}

int64_t FakePlatform::nextTimerDelay() const {
    if (timers_.empty()) return -1;
    uint64_t due = timers_.front().due;
    for (const auto& t : timers_) due = std::min(due, t.due);
    return static_cast<int64_t>(due - now_);
}

bool FakePlatform::fireNextTimer() {
    if (timers_.empty()) return false;
    auto next =
        std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
    // Copied and erased before the call, because the callback may set or cancel timers, which
    // changes timers_ and invalidates next. It also lets a callback set itself again.
    Timer t = *next;
    timers_.erase(next);
    now_ = std::max(now_, t.due);
    t.callback(t.user);
    return true;
}

// The earliest timer is looked up afresh after each firing, so timers set by callbacks count too.
// advance(100) with a 40 ms timer that sets itself again fires at 40 and 80, then leaves the clock
// at 100.
void FakePlatform::advance(uint32_t ms) {
    uint64_t target = now_ + ms;
    for (;;) {
        int64_t delay = nextTimerDelay();
        if (delay < 0 || now_ + static_cast<uint64_t>(delay) > target) break;
        fireNextTimer();
    }
    now_ = target;
}

void* FakePlatform::malloc(uint32_t size, const char* file, int line) {
    std::string tag = std::string(file ? file : "?") + ":" + std::to_string(line);
    Call& c = journal_.add("Helper_Malloc");
    c.args = {size};
    c.strings = {tag};
    // The counter moves only while a failure is armed and equals n just once, so later allocations
    // succeed again. An n of 0 disarms it.
    if (failAllocationAt_ > 0 && ++allocationsSinceFail_ == failAllocationAt_) return nullptr;
    if (size > allocationLimit_) return nullptr;
    // A request for 0 bytes gets one, so that it has an address of its own; blockSize still
    // reports 0.
    void* block = std::calloc(size ? size : 1, 1);
    if (!block) return nullptr;
    blocks_[block] = {size, tag};
    // The host heap can hand out a freed address again, and from then on it is no longer a freed
    // block.
    freedBlocks_.erase(block);
    ++allocations_;
    return block;
}

void FakePlatform::free(void* block) {
    journal_.add("Helper_Free").args = {reinterpret_cast<intptr_t>(block)};
    if (!block) return;
    auto b = blocks_.find(block);
    // An unknown address never reaches std::free, so a wrong free becomes a violation instead of
    // corrupting the test's own heap.
    if (b == blocks_.end()) {
        noteViolation(freedBlocks_.count(block) ? "a block freed twice"
                                                : "a block freed that was never allocated");
        return;
    }
    // Matches timers whose user pointer is the block's start, not an address inside it. The free
    // still goes ahead.
    if (pendingTimers(block))
        noteViolation("block " + b->second.tag + " freed with a timer still pending for it");
    std::free(block);
    blocks_.erase(b);
    freedBlocks_.insert(block);
}

void FakePlatform::debugLine(std::string line) {
    journal_.add("Helper_DebugPrint").strings.push_back(std::move(line));
}

int FakePlatform::getDeviceBitmap(Bitmap** out) {
    journal_.add("Display_GetDeviceBitmap");
    *out = nullptr;
    if (failDeviceBitmap_) return StatusFailure;
    *out = reinterpret_cast<Bitmap*>(makeObject("Bitmap", &kBitmap));
    return StatusSuccess;
}

int FakePlatform::getInfo(BitmapInfo* info, int32_t size) {
    journal_.add("Bitmap_GetInfo").args = {size};
    if (failBitmapInfo_) return StatusFailure;
    // Compared as signed, so a negative size is rejected too. A larger record is accepted, and
    // only the BitmapInfo part is written.
    if (size < static_cast<int32_t>(sizeof(BitmapInfo))) {
        noteViolation("Bitmap_GetInfo with a record of " + std::to_string(size) + " bytes");
        return StatusFailure;
    }
    *info = {width_, height_, depth_};
    return StatusSuccess;
}

int FakePlatform::queryInterface(ClassId iid, void** out) {
    journal_.add("Bitmap_QueryInterface").args = {iid};
    *out = nullptr;
    if (failNativeWindow_ || iid != IidNativeWindow) return StatusFailure;
    FakeObject* window = makeObject("NativeWindow", &kNativeWindow);
    lastNativeWindow_ = window;
    *out = window;
    return StatusSuccess;
}

File* FakePlatform::openFile(const char* name, int mode) {
    Call& c = journal_.add("FileMgr_OpenFile");
    c.args = {mode};
    c.strings = {name ? name : "(null)"};
    // The call is already journaled as "(null)"; a null name can't be looked up, since the map's
    // key is a std::string.
    if (!name) return nullptr;
    auto file = files_.find(name);
    if (file == files_.end()) return nullptr;
    FakeObject* f = makeObject("File", &kFile);
    // The bytes are copied on opening, so a later addFile or removeFile doesn't affect a file
    // already open.
    f->data = file->second;
    return reinterpret_cast<File*>(f);
}

size_t FakePlatform::liveObjects(const std::string& kind) const {
    size_t n = 0;
    for (const auto& f : objects_) n += f->kind == kind && f->refs > 0;
    return n;
}

std::vector<std::string> FakePlatform::heldObjects() const {
    std::vector<std::string> out;
    for (const auto& f : objects_) {
        // The shell must end at exactly 1, so a module that releases it once too often shows up as
        // "Shell refs=0".
        uint32_t expected = f.get() == shell_ ? 1 : 0;
        if (f->refs != expected) out.push_back(f->kind + " refs=" + std::to_string(f->refs));
    }
    return out;
}

int64_t FakePlatform::blockSize(const void* block) const {
    auto b = blocks_.find(const_cast<void*>(block));
    return b == blocks_.end() ? -1 : static_cast<int64_t>(b->second.size);
}

std::vector<std::string> FakePlatform::heldBlocks() const {
    std::vector<std::string> out;
    for (const auto& [block, info] : blocks_)
        out.push_back(info.tag + " (" + std::to_string(info.size) + " bytes)");
    return out;
}

std::string FakePlatform::problems() const {
    std::string text;
    for (const auto& o : heldObjects()) text += "held object: " + o + "\n";
    for (const auto& b : heldBlocks()) text += "held block: " + b + "\n";
    for (const auto& v : violations_) text += "violation: " + v + "\n";
    return text;
}

}  // namespace velkar::test
