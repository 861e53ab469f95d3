// no_allocation_test.cpp - host side (perf tests): a tick allocates nothing.
//
// This program replaces malloc and operator new with counting ones. Each applet runs on the host
// with null graphics (no Mesa: every GL operation does nothing), and between the first and the
// last of a thousand ticks the test counts every malloc, calloc, realloc and aligned allocation
// of the process, every operator new, and every Helper_Malloc the module makes. Ticks with a key
// held (the cube and the skybox apply it once more on every tick) are counted too.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>

#include "host/session/session_testing.h"
#include "bench/null_session.h"
#include "host/session/app_folder.h"
#include "host/session/session_impl.h"

// --- the counting allocator ------------------------------------------------------------------

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<bool> gCounting{false};
std::atomic<uint64_t> gMallocs{0};  // every allocation through the C allocator
std::atomic<uint64_t> gNews{0};     // every operator new (which then also calls malloc)

void CountMalloc() {
    if (gCounting.load(std::memory_order_relaxed)) gMallocs.fetch_add(1);
}

}  // namespace

extern "C" {
void* malloc(size_t size) {
    CountMalloc();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    CountMalloc();
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    CountMalloc();
    return __libc_realloc(block, size);
}
void free(void* block) { __libc_free(block); }
void* memalign(size_t alignment, size_t size) {
    CountMalloc();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    CountMalloc();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    CountMalloc();
    void* block = __libc_memalign(alignment, size);
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}
}

namespace {

void* CountedNew(size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) gNews.fetch_add(1);
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}

void* CountedAlignedNew(size_t size, std::align_val_t alignment) {
    if (gCounting.load(std::memory_order_relaxed)) gNews.fetch_add(1);
    void* block = nullptr;
    if (posix_memalign(&block, static_cast<size_t>(alignment), size ? size : 1) == 0) return block;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t size) { return CountedNew(size); }
void* operator new[](size_t size) { return CountedNew(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedNew(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedNew(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(size_t size, std::align_val_t a) { return CountedAlignedNew(size, a); }
void* operator new[](size_t size, std::align_val_t a) { return CountedAlignedNew(size, a); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { std::free(block); }

namespace {

using velkar::bench::NullSession;

// What was allocated inside one window.
struct Allocations {
    uint64_t mallocs = 0;
    uint64_t news = 0;
    uint64_t helperMallocs = 0;
};

// Counts every allocation between its making and stop(); nothing in between may allocate but
// what is being measured.
class CountingWindow {
  public:
    explicit CountingWindow(const uint64_t* helperMallocs)
        : helper_(helperMallocs), helperStart_(*helperMallocs) {
        gMallocs = 0;
        gNews = 0;
        gCounting = true;
    }
    Allocations stop() {
        gCounting = false;
        return Allocations{gMallocs.load(), gNews.load(), *helper_ - helperStart_};
    }

  private:
    const uint64_t* helper_;
    uint64_t helperStart_;
};

std::string AppDir(const std::string& name) {
    if (name == "velkar_01") return VELKAR_01_APP_DIR;
    if (name == "velkar_02") return VELKAR_02_APP_DIR;
    return VELKAR_03_APP_DIR;
}

std::unique_ptr<NullSession> OpenNull(const std::string& app, uint64_t* helperMallocs) {
    std::string error;
    auto folder = host::LoadAppFolder(AppDir(app), &error);
    EXPECT_TRUE(folder) << error;
    if (!folder) return nullptr;
    auto n = NullSession::Open(*folder, false, &error);
    EXPECT_TRUE(n) << error;
    if (!n) return nullptr;
    // Every Helper_Malloc passes the filter first: counting there sees each one.
    host::SessionTesting(n->session()).setAllocationFilter([helperMallocs](uint32_t, const char*, int) {
        ++*helperMallocs;
        return true;
    });
    return n;
}

struct TickCase {
    const char* app;
    uint16_t heldKey;  // 0: no key held
    const char* label;
};

std::ostream& operator<<(std::ostream& out, const TickCase& c) { return out << c.label; }

class TickAllocations : public ::testing::TestWithParam<TickCase> {};

TEST_P(TickAllocations, AThousandTicksAllocateNothing) {
    const TickCase& c = GetParam();
    uint64_t helperMallocs = 0;
    auto n = OpenNull(c.app, &helperMallocs);
    ASSERT_TRUE(n);
    if (c.heldKey) n->session().press(c.heldKey);  // down from now on: every tick repeats it
    n->tick();                                     // the first of the thousand

    CountingWindow window(&helperMallocs);
    uint64_t swapped = n->ticks(999);  // up to and including the last
    Allocations a = window.stop();

    EXPECT_EQ(swapped, 999u) << "the applet did not tick once per interval";
    EXPECT_EQ(a.mallocs, 0u) << "C allocations during 999 ticks";
    EXPECT_EQ(a.news, 0u) << "operator new during 999 ticks";
    EXPECT_EQ(a.helperMallocs, 0u) << "Helper_Malloc during 999 ticks";
    if (c.heldKey) n->session().release(c.heldKey);
}

INSTANTIATE_TEST_SUITE_P(
    EveryApplet, TickAllocations,
    ::testing::Values(TickCase{"velkar_01", 0, "triangle"}, TickCase{"velkar_02", 0, "cube"},
                      TickCase{"velkar_02", KeyRight, "cube_turning_by_hand"},
                      TickCase{"velkar_02", 0xE024, "cube_vertex_colours"},
                      TickCase{"velkar_03", 0, "skybox"},
                      TickCase{"velkar_03", KeyLeft, "skybox_turning_by_hand"},
                      TickCase{"velkar_03", 0xE022, "skybox_camera_moving_in"}),
    [](const ::testing::TestParamInfo<TickCase>& test) { return std::string(test.param.label); });

// The window sees what it must: operator new, the C allocator, and a Helper_Malloc made on the
// module's side of a session (the helper table the module is given).
TEST(CountingWindowTest, SeesEveryKindOfAllocation) {
    uint64_t helperMallocs = 0;
    auto n = OpenNull("velkar_02", &helperMallocs);
    ASSERT_TRUE(n);
    static int* volatile kept = nullptr;
    static void* volatile block = nullptr;
    void* helperBlock = nullptr;

    CountingWindow window(&helperMallocs);
    kept = new int(7);
    block = std::malloc(24);
    host::SessionTesting(n->session()).callAsModule([&] { helperBlock = host::HostHelpers().Malloc(16, "probe", 1); });
    Allocations a = window.stop();

    EXPECT_GE(a.news, 1u);
    EXPECT_GE(a.mallocs, 2u);
    EXPECT_EQ(a.helperMallocs, 1u);
    delete kept;
    std::free(block);
    host::SessionTesting(n->session()).callAsModule([&] { host::HostHelpers().Free(helperBlock); });
}

// A tick on null graphics is the applet's own work: the swaps counted are the ticks asked for,
// and the clock moves on by one interval each (1 ms for the triangle and the skybox, 10 ms for
// the cube).
TEST(NullSessionTest, TicksOncePerInterval) {
    struct Expect {
        const char* app;
        uint64_t interval;
    };
    for (Expect e : {Expect{"velkar_01", 1}, Expect{"velkar_02", 10}, Expect{"velkar_03", 1}}) {
        uint64_t helperMallocs = 0;
        auto n = OpenNull(e.app, &helperMallocs);
        ASSERT_TRUE(n) << e.app;
        EXPECT_EQ(n->interval(), e.interval) << e.app;
        uint64_t before = n->session().now();
        EXPECT_EQ(n->ticks(25), 25u) << e.app;
        EXPECT_EQ(n->session().now() - before, 25 * e.interval) << e.app;
        EXPECT_EQ(helperMallocs, 0u) << e.app << ": ticks made Helper_Malloc calls";
    }
}

}  // namespace
