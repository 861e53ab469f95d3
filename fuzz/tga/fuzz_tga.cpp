// fuzz_tga.cpp - fuzz target (module code under test): tga_image::load on arbitrary bytes.
//
// The input is served as the one file of an in-memory file manager, through the same platform
// operations the module uses; the allocator refuses blocks over 16 MB, as a handset's would.
// After a load every in-place operation and conversion runs on the image, so that each of
// them meets whatever depth and size the header claimed.
#include <cstdlib>
#include <cstring>

#include "cube/tga_image.h"
#include "frame/helpers.h"

const HelperFuncs* moduleHelpers = nullptr;

namespace {

constexpr uint32_t kAllocationLimit = 16u << 20;

const uint8_t* gData = nullptr;
size_t gSize = 0;

struct MemoryFile {
    File base;
    size_t position;
};

uint32_t NoRef(Object*) { return 1; }
uint32_t FreeFile(Object* object) {
    std::free(object);
    return 0;
}

int32_t ReadFile(File* file, void* buffer, uint32_t count) {
    auto* f = reinterpret_cast<MemoryFile*>(file);
    size_t n = gSize - f->position < count ? gSize - f->position : count;
    if (n) std::memcpy(buffer, gData + f->position, n);
    f->position += n;
    return static_cast<int32_t>(n);
}
const FileOps kFileOps = {{NoRef, FreeFile}, ReadFile};

File* OpenFile(FileMgr*, const char*, int) {
    auto* f = static_cast<MemoryFile*>(std::calloc(1, sizeof(MemoryFile)));
    if (!f) return nullptr;
    f->base.ops = &kFileOps;
    return &f->base;
}
const FileMgrOps kFileMgrOps = {{NoRef, NoRef}, OpenFile};
FileMgr gFileMgr = {&kFileMgrOps};

int CreateInstance(Shell*, ClassId cls, void** out) {
    *out = cls == ClsFileMgr ? &gFileMgr : nullptr;
    return *out ? StatusSuccess : StatusFailure;
}
int NoTimer(Shell*, int32_t, TimerCallback, void*) { return StatusFailure; }
int NoCancel(Shell*, TimerCallback, void*) { return StatusSuccess; }
const ShellOps kShellOps = {{NoRef, NoRef}, CreateInstance, NoTimer, NoCancel};
Shell gShell = {&kShellOps};

void DebugPrint(const char*, ...) {}
void* Malloc(uint32_t size, const char*, int) {
    return size > kAllocationLimit ? nullptr : std::calloc(size ? size : 1, 1);
}
void Free(void* block) { std::free(block); }
void* MemCopy(void* destination, const void* source, uint32_t count) {
    return std::memmove(destination, source, count);
}
const HelperFuncs kHelpers = {DebugPrint, Malloc, Free, MemCopy};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    moduleHelpers = &kHelpers;
    gData = data;
    gSize = size;
    tga_image image(&gShell);
    if (!image.load("fuzz.tga")) return 0;
    const uint8_t key[3] = {data[0], data[1], data[2]};  // a load needs at least 18 bytes
    image.set_alpha(key, 0x80);
    image.swap_red_blue();
    image.flip_vertical();
    delete[] image.to_rgb565();
    delete[] image.to_alpha();
    delete[] image.to_luminance();
    delete[] image.to_rgba4444();  // widens a 24-bit image
    delete[] image.to_rgba5551();
    delete[] image.to_luminance_alpha();
    image.set_alpha(nullptr, 0xFF);
    image.flip_vertical();
    return 0;
}
