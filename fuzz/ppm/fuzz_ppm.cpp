// fuzz_ppm.cpp - libFuzzer target on the skybox's PPM reader (module side code, driven from a
// minimal platform here: a shell that makes file managers, one file holding the input, and a
// helper table over the C heap).
//
// Beyond the sanitizers it checks what the reader promises: a buffer of exactly width x height
// x 3 bytes (all of it touched here), positive sizes whose product fits in 32 bits, out-
// parameters untouched on failure, and every file and file manager given back.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frame/helpers.h"
#include "skybox/ppm_image.h"

const HelperFuncs* moduleHelpers = nullptr;

namespace {

const uint8_t* gData = nullptr;
size_t gSize = 0;
size_t gOffset = 0;
int gLiveObjects = 0;
void* gBlock = nullptr;
uint32_t gBlockSize = 0;
bool gFailAllocation = false;

void Check(bool ok) {
    if (!ok) std::abort();
}

uint32_t AddRef(Object*) { return ++gLiveObjects; }
uint32_t Release(Object*) {
    Check(gLiveObjects > 0);
    return --gLiveObjects;
}

int32_t Read(File*, void* buffer, uint32_t count) {
    size_t n = gSize - gOffset < count ? gSize - gOffset : count;
    std::memcpy(buffer, gData + gOffset, n);
    gOffset += n;
    return static_cast<int32_t>(n);
}
const FileOps kFileOps = {{AddRef, Release}, Read};
File gFile = {&kFileOps};

File* OpenFile(FileMgr*, const char* name, int mode) {
    Check(mode == FileModeRead && std::strcmp(name, "face.ppm") == 0);
    ++gLiveObjects;
    return &gFile;
}
const FileMgrOps kFileMgrOps = {{AddRef, Release}, OpenFile};
FileMgr gFileMgr = {&kFileMgrOps};

int CreateInstance(Shell*, ClassId cls, void** out) {
    Check(cls == ClsFileMgr);
    ++gLiveObjects;
    *out = &gFileMgr;
    return StatusSuccess;
}
int SetTimer(Shell*, int32_t, TimerCallback, void*) { return StatusFailure; }
int CancelTimer(Shell*, TimerCallback, void*) { return StatusFailure; }
const ShellOps kShellOps = {{AddRef, Release}, CreateInstance, SetTimer, CancelTimer};
Shell gShell = {&kShellOps};

void DebugPrint(const char*, ...) {}
// Like a handset's heap, this one has a limit: past it the reader gets null and must say so.
constexpr uint32_t kHeapLimit = 16u << 20;

void* Malloc(uint32_t size, const char*, int) {
    Check(gBlock == nullptr);  // one pixel buffer per load
    if (gFailAllocation || size > kHeapLimit) return nullptr;
    gBlock = std::calloc(size ? size : 1, 1);
    gBlockSize = size;
    return gBlock;
}
void Free(void* block) {
    Check(block == gBlock);
    std::free(block);
    gBlock = nullptr;
}
void* MemCopy(void* d, const void* s, uint32_t n) { return std::memmove(d, s, n); }
const HelperFuncs kHelpers = {DebugPrint, Malloc, Free, MemCopy};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    moduleHelpers = &kHelpers;
    gData = data;
    gSize = size;
    gOffset = 0;
    gLiveObjects = 0;
    // A first byte with its top and bottom bits set makes the allocation fail, so that the
    // failure path is fuzzed even for small sizes.
    gFailAllocation = size > 0 && (data[0] & 0x80) != 0 && (data[0] & 1) != 0;

    int32_t width = -7, height = -7;
    unsigned char* pixels = ppm_image_load(&gShell, "face.ppm", &width, &height);
    Check(gLiveObjects == 0);  // file and file manager given back on every path
    if (!pixels) {
        Check(width == -7 && height == -7);
        Check(gBlock == nullptr);
        return 0;
    }
    Check(pixels == gBlock);
    Check(width > 0 && height > 0);
    Check(static_cast<int64_t>(width) * height * 3 <= INT32_MAX);
    Check(gBlockSize == static_cast<uint32_t>(width * 3 * height));
    // Every byte of the buffer is there to be handed to GL.
    unsigned sum = 0;
    for (uint32_t i = 0; i < gBlockSize; ++i) sum += pixels[i];
    (void)sum;
    Free(pixels);
    return 0;
}
