// shared_region.cpp - host side, both processes: making, sealing and mapping the shared region.
#include "host/process/shared_region.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <new>

namespace host {

namespace {

// Computes where the control block and the screen buffers sit in one memfd, and makes or maps that
// memory for the two processes. Offsets come from a SharedLayout, so both sides must be given the
// same numbers. Create has to size the memfd before sealing it, and builds the control block in
// the fresh mapping; Attach checks size and seals, then maps what is there without building it
// again.
constexpr size_t kPage = 4096;

size_t RoundUp(size_t n) { return (n + kPage - 1) / kPage * kPage; }

// Reads errno, so it must run before close() or another call that may change it.
std::string Failed(const char* what) {
    if (errno == EFBIG)
        return std::string("velkar: cannot ") + what +
               " the shared frames: they exceed the file size limit (ulimit -f); raise it, or "
               "run with --in-process";
    return std::string("velkar: cannot ") + what + " the shared frames: " + std::strerror(errno);
}

// The region is memory, but the kernel counts a memfd's size against the file size limit
// (ulimit -f) meant for the files a run writes: lifted for the one call where the process may.
bool SizeBeyondFileLimit(int fd, size_t total) {
    rlimit before;
    if (errno != EFBIG || getrlimit(RLIMIT_FSIZE, &before) != 0) return false;
    rlimit lifted{RLIM_INFINITY, RLIM_INFINITY};
    if (setrlimit(RLIMIT_FSIZE, &lifted) != 0) {
        // Raising the hard limit takes privilege; the soft limit may go up to the hard one without
        // it.
        lifted = rlimit{before.rlim_max, before.rlim_max};
        if (setrlimit(RLIMIT_FSIZE, &lifted) != 0) return false;
    }
    bool sized = ftruncate(fd, static_cast<off_t>(total)) == 0;
    // Kept because setrlimit may overwrite errno, from which Create builds its message.
    int why = errno;
    setrlimit(RLIMIT_FSIZE, &before);
    errno = sized ? 0 : why;
    return sized;
}

}  // namespace

size_t SharedLayout::ControlBytes() { return RoundUp(sizeof(SharedControl)); }

size_t SharedLayout::slotOffset(int slot) const {
    return ControlBytes() + static_cast<size_t>(slot) * RoundUp(frameBytes());
}

size_t SharedLayout::totalBytes() const { return slotOffset(slots); }

// The slot bounds keep n % slots defined and inside SharedControl's ring.
bool SharedLayout::valid() const {
    return width >= 1 && height >= 1 && width <= 4096 && height <= 4096 &&
           (depth == 16 || depth == 32) && slots >= 1 && slots <= kMaxFrameSlots;
}

int SharedLayout::SlotsFor(int width, int height, int depth) {
    SharedLayout probe;
    probe.width = width;
    probe.height = height;
    probe.depth = depth;
    // A frame of zero bytes counts as one page, so that the division below is not by zero.
    size_t frame = RoundUp(std::max<size_t>(probe.frameBytes(), 1));
    size_t fit = kRingBytes / frame;
    // 240 x 320 at 16 bits is 153600 bytes, 155648 in whole pages, so 26 slots fit; 640 x 480 at
    // 32 bits fits 3 times and gets 4.
    return static_cast<int>(std::clamp<size_t>(fit, 4, kMaxFrameSlots));
}

// F_SEAL_WRITE is left out because both sides map the region shared and writable.
int SharedRegionSeals() { return F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL; }

std::unique_ptr<SharedRegion> SharedRegion::Create(const SharedLayout& layout,
                                                   std::string* error) {
    if (!layout.valid()) {
        if (error) *error = "velkar: no shared frames for that screen";
        return nullptr;
    }
    int fd = memfd_create("velkar-frames", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        if (error) *error = Failed("make");
        return nullptr;
    }
    size_t total = layout.totalBytes();
    if ((ftruncate(fd, static_cast<off_t>(total)) != 0 && !SizeBeyondFileLimit(fd, total)) ||
        fcntl(fd, F_ADD_SEALS, SharedRegionSeals()) != 0) {
        if (error) *error = Failed("size and seal");
        close(fd);
        return nullptr;
    }
    void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        if (error) *error = Failed("map");
        close(fd);
        return nullptr;
    }
    auto* control = new (base) SharedControl();
    control->magic = kSharedMagic;
    control->slots = static_cast<uint32_t>(layout.slots);
    return std::unique_ptr<SharedRegion>(new SharedRegion(layout, base, fd));
}

std::unique_ptr<SharedRegion> SharedRegion::Attach(int fd, const SharedLayout& layout,
                                                   std::string* error) {
    struct stat st;
    // A shorter file would still map, then raise SIGBUS at the first touch past its last page.
    if (!layout.valid() || fstat(fd, &st) != 0 ||
        static_cast<uint64_t>(st.st_size) != layout.totalBytes()) {
        if (error) *error = "velkar: the shared frames are not of this screen's size";
        return nullptr;
    }
    int seals = fcntl(fd, F_GET_SEALS);
    if (seals < 0 || (seals & SharedRegionSeals()) != SharedRegionSeals()) {
        if (error) *error = "velkar: the shared frames are not sealed";
        return nullptr;
    }
    void* base = mmap(nullptr, layout.totalBytes(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        if (error) *error = Failed("map");
        return nullptr;
    }
    // With -1 the region does not close the caller's descriptor when it is destroyed.
    return std::unique_ptr<SharedRegion>(new SharedRegion(layout, base, -1));
}

SharedRegion::~SharedRegion() {
    munmap(base_, layout_.totalBytes());
    closeFd();
}

// The mapping outlives its descriptor, so this may run long before the destructor; the -1 makes a
// second call do nothing.
void SharedRegion::closeFd() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

}  // namespace host
