// fake_platform.h - test side: a platform that a test drives by hand and looks inside.
//
// It plays every service a module meets: the shell (object creation, one-shot timers on a
// manual clock), the display with its device bitmap and native window, a file manager over an
// in-memory folder, a menu control that only records, the helper table (allocator that tags
// and counts blocks), and recording GL and EGL services (recording_graphics.cpp). Every call
// lands in one Journal. Any creation, allocation or set-up step can be made to fail. At the end
// a test asks what is still held and what was done wrong (released twice, used after release,
// freed twice, a timer left for a freed block).
//
// One FakePlatform exists at a time (the GL and EGL operations take no object, so they reach
// the current one).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frame/platform.h"
#include "journal.h"

namespace velkar::test {

// Fake handles the EGL service hands out by default.
inline EGLDisplay const kFakeEglDisplay = reinterpret_cast<EGLDisplay>(0xD15);
inline EGLConfig const kFakeEglConfig = reinterpret_cast<EGLConfig>(0xC0F);
inline EGLSurface const kFakeEglSurface = reinterpret_cast<EGLSurface>(0x5E5);
inline EGLContext const kFakeEglContext = reinterpret_cast<EGLContext>(0xC7C);

class FakePlatform {
  public:
    FakePlatform();
    ~FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;
    static FakePlatform* current();

    Shell* shell();
    const HelperFuncs* helpers() const;
    Journal& journal() { return journal_; }

    // --- set-up -------------------------------------------------------------------------------
    void setScreen(uint32_t width, uint32_t height, uint32_t depth = 16);
    void addFile(const std::string& name, std::vector<uint8_t> bytes);
    void addFile(const std::string& name, const std::string& bytes);
    void removeFile(const std::string& name);

    // Make Shell_CreateInstance of that class fail: every time, or only its n-th time (1-based).
    void failCreate(ClassId cls, int occurrence = 0);
    // Make the n-th Helper_Malloc (1-based, counted from now) answer null.
    void failAllocation(int n);
    // Helper_Malloc answers null for any block over maxBytes, as a handset's heap would.
    void limitAllocations(uint32_t maxBytes) { allocationLimit_ = maxBytes; }
    void failDeviceBitmap(bool fail = true) { failDeviceBitmap_ = fail; }
    void failBitmapInfo(bool fail = true) { failBitmapInfo_ = fail; }
    void failNativeWindow(bool fail = true) { failNativeWindow_ = fail; }
    // eglGetConfigs lists no config.
    void emptyConfigList(bool empty = true) { emptyConfigs_ = empty; }

    // Results of GL, EGL and menu operations: a sticky value, or one-shot values used first.
    void setResult(const std::string& name, int64_t value);
    void queueResult(const std::string& name, int64_t value);
    bool takeResult(const std::string& name, int64_t& value);

    // --- clock and timers ---------------------------------------------------------------------
    uint64_t now() const { return now_; }
    // Advance the clock by ms, firing every timer that falls due, in order of its due time.
    void advance(uint32_t ms);
    // Fire the earliest pending timer (the clock jumps to its due time); false if none.
    bool fireNextTimer();
    size_t pendingTimers() const { return timers_.size(); }
    size_t pendingTimers(const void* user) const;
    // Delay of the earliest pending timer from now, or -1.
    int64_t nextTimerDelay() const;

    // --- what is left ------------------------------------------------------------------------
    // Objects the platform made that are still referenced (the test's own shell reference
    // excepted), e.g. "GLService refs=1".
    std::vector<std::string> heldObjects() const;
    // Helper blocks not freed, e.g. "tga_image.cpp:120 (4097 bytes)".
    std::vector<std::string> heldBlocks() const;
    // Everything done wrong so far: over-release, use after release, unknown or double free,
    // a pending timer for a freed block.
    const std::vector<std::string>& violations() const { return violations_; }
    // One text of all of the above; empty when nothing is held and nothing went wrong.
    std::string problems() const;

    size_t allocationCount() const { return allocations_; }
    // Size of a helper block still allocated, or -1 when block is not one.
    int64_t blockSize(const void* block) const;
    size_t liveObjects(const std::string& kind) const;
    // The last native window handed out by Bitmap_QueryInterface.
    void* lastNativeWindow() const { return lastNativeWindow_; }
    // The display objects handed out, in order.
    const std::vector<void*>& displays() const { return displays_; }

    // Internal: used by the fake objects and the recording services.
    struct FakeObject;
    void noteViolation(std::string what) { violations_.push_back(std::move(what)); }
    FakeObject* makeObject(const std::string& kind, const void* ops);
    bool checkAlive(const void* object, const char* operation);
    int createInstance(ClassId cls, void** out);
    int setTimer(int32_t ms, TimerCallback cb, void* user);
    int cancelTimer(TimerCallback cb, void* user);
    void* malloc(uint32_t size, const char* file, int line);
    void free(void* block);
    void debugLine(std::string line);
    int getDeviceBitmap(Bitmap** out);
    int getInfo(BitmapInfo* info, int32_t size);
    int queryInterface(ClassId iid, void** out);
    File* openFile(const char* name, int mode);
    bool emptyConfigs() const { return emptyConfigs_; }
    GLuint nextTextureName() { return nextTexture_++; }

  private:
    struct Timer {
        uint64_t due;
        uint64_t order;
        TimerCallback callback;
        void* user;
    };
    void dropTimers(TimerCallback cb, void* user);
    struct Block {
        uint32_t size;
        std::string tag;
    };

    Journal journal_;
    std::vector<std::unique_ptr<FakeObject>> objects_;
    FakeObject* shell_ = nullptr;
    std::map<std::string, std::vector<uint8_t>> files_;
    std::map<ClassId, int> failCreate_;  // 0: always, n: the n-th creation
    std::map<ClassId, int> created_;
    int failAllocationAt_ = 0;
    int allocationsSinceFail_ = 0;
    uint32_t allocationLimit_ = UINT32_MAX;
    bool failDeviceBitmap_ = false, failBitmapInfo_ = false, failNativeWindow_ = false;
    bool emptyConfigs_ = false;
    std::map<std::string, int64_t> stickyResults_;
    std::map<std::string, std::vector<int64_t>> queuedResults_;
    uint64_t now_ = 0, timerOrder_ = 0;
    std::vector<Timer> timers_;
    std::map<void*, Block> blocks_;
    std::set<void*> freedBlocks_;
    size_t allocations_ = 0;
    std::vector<std::string> violations_;
    uint32_t width_ = 176, height_ = 220, depth_ = 16;
    void* lastNativeWindow_ = nullptr;
    std::vector<void*> displays_;
    GLuint nextTexture_ = 1;
    HelperFuncs helpers_{};
};

}  // namespace velkar::test
