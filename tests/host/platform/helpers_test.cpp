// helpers_test.cpp - test side: the helper functions as a module calls them.
//
// Helper_DebugPrint writes the text exactly, trailing blanks kept, a newline added only where
// the text has none; Helper_Malloc is zero-filled and tagged; Helper_Free takes only its own
// blocks; Helper_MemCopy copies.
#include <cstring>

#include "host/session/session_testing.h"
#include "host/session/session_impl.h"
#include "host_test_util.h"

namespace {

using hosttest::MemoryFile;

// The same five prints are checked in two places: as raw bytes in the log file given in the
// options, and as entries of the session's own logLines().
TEST(Helpers, DebugPrintWritesEachLineExactly) {
    MemoryFile log;
    auto options = hosttest::Quiet();
    options.log = log.get();
    auto s = hosttest::Open(hosttest::Spine(), options);
    ASSERT_TRUE(s);
    const HelperFuncs& h = host::HostHelpers();
    // At 3000 characters the line shows that formatted text is not cut at some shorter buffer
    // length.
    std::string longLine(3000, 'x');
    host::SessionTesting(*s).callAsModule([&] {
        h.DebugPrint("[AEEClsCreateInstance] ");
        h.DebugPrint("ends with its own newline\n");
        h.DebugPrint("%d event posted", 256);
        h.DebugPrint("%s", longLine.c_str());
        h.DebugPrint("");
    });
    // Of the two newlines after longLine, the first ends that print and the second is all that the
    // empty print writes.
    EXPECT_EQ(log.text(), "[AEEClsCreateInstance] \nends with its own newline\n256 event posted\n" +
                              longLine + "\n\n");
    // The entries hold the text without its newline, whether the module wrote the newline or it
    // was added. The empty print still counts as an entry of its own.
    EXPECT_EQ(s->logLines(),
              (std::vector<std::string>{"[AEEClsCreateInstance] ", "ends with its own newline",
                                        "256 event posted", longLine, ""}));
}

TEST(Helpers, MallocIsZeroFilledAndTaggedFreeTakesOnlyItsOwnBlocks) {
    auto s = hosttest::Open(hosttest::Spine());
    ASSERT_TRUE(s);
    const HelperFuncs& h = host::HostHelpers();
    // The session already holds items once it is open, so the counts below are taken relative to
    // this one.
    size_t before = s->held().size();
    host::SessionTesting(*s).callAsModule([&] {
        auto* block = static_cast<unsigned char*>(h.Malloc(64, "cube.cpp", 42));
        // A failed ASSERT in here returns from the lambda only. The checks after callAsModule
        // still run.
        ASSERT_NE(block, nullptr);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(block[i], 0) << i;
        auto items = s->held();
        ASSERT_EQ(items.size(), before + 1);
        // The newest item is listed last, which is why back() is the block just allocated.
        EXPECT_EQ(items.back().kind, host::HeldItem::Kind::Block);
        EXPECT_EQ(items.back().what, "cube.cpp:42");
        EXPECT_EQ(items.back().size, 64u);
        EXPECT_EQ(host::Describe(items.back()), "block of 64 bytes from cube.cpp:42");

        unsigned char source[5] = {1, 2, 3, 4, 5};
        EXPECT_EQ(h.MemCopy(block, source, 5), block);
        EXPECT_EQ(std::memcmp(block, source, 5), 0);

        // A local variable's address can never have come from Malloc, so it stands for a foreign
        // pointer.
        int notMine = 0;
        h.Free(&notMine);  // left alone, counted
        h.Free(block);
        h.Free(block);  // twice: counted, nothing freed
        h.Free(nullptr);
        EXPECT_NE(h.Malloc(0, "zero.cpp", 1), nullptr);  // a block of its own, still tagged
    });
    // The two are &notMine and the second Free of block. Free(nullptr) is not counted.
    EXPECT_EQ(s->badFrees(), 2u);
    auto items = s->held();
    // The 64-byte block is gone from the list, and the zero-byte one, which nobody freed, is the
    // one item above the starting count.
    ASSERT_EQ(items.size(), before + 1);
    EXPECT_EQ(items.back().what, "zero.cpp:1");
}

TEST(Helpers, AllocationFilterAndCreateInstanceFailuresOnDemand) {
    auto s = hosttest::Open(hosttest::Spine());
    ASSERT_TRUE(s);
    // The filter returns true to let a request through: 10 < 100 passes, while 100 < 100 is false
    // and gives the module null.
    host::SessionTesting(*s).setAllocationFilter([](uint32_t size, const char*, int) { return size < 100; });
    host::SessionTesting(*s).failCreateInstance(ClsFileMgr);
    host::SessionTesting(*s).callAsModule([&] {
        const HelperFuncs& h = host::HostHelpers();
        void* small = h.Malloc(10, "a.cpp", 1);
        EXPECT_NE(small, nullptr);
        EXPECT_EQ(h.Malloc(100, "a.cpp", 2), nullptr);
        h.Free(small);
        // Starting from a non-null value proves that the refused call itself sets the output to
        // null.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_NE(Shell_CreateInstance(host::SessionTesting(*s).shell(), ClsFileMgr, &object), StatusSuccess);
        EXPECT_EQ(object, nullptr);
        EXPECT_NE(Shell_CreateInstance(host::SessionTesting(*s).shell(), 0x01234567, &object), StatusSuccess);
        // ClsDisplay is not on the list of classes made to fail, so this refusal comes from the
        // null output pointer alone.
        EXPECT_NE(Shell_CreateInstance(host::SessionTesting(*s).shell(), ClsDisplay, nullptr), StatusSuccess);
        // Passing false withdraws the failure, and the same request that was refused above now
        // succeeds. The object must be released, or it would be held beyond this call.
        host::SessionTesting(*s).failCreateInstance(ClsFileMgr, false);
        ASSERT_EQ(Shell_CreateInstance(host::SessionTesting(*s).shell(), ClsFileMgr, &object), StatusSuccess);
        Object_Release(object);
    });
    // With its GL service refused the spine starts nothing and ticks never.
    host::SessionTesting(*s).failCreateInstance(ClsGLService);
    // The refusal of the GL service has to be in place before start(), because that is when the
    // spine asks for it.
    s->start();
    EXPECT_EQ(s->framesSwapped(), 0u);
    EXPECT_EQ(s->timersArmed(), 0u);
    s->stop();
    // After stop() even the items held since the session was opened are gone, so the list is
    // compared with empty and not with an earlier count.
    EXPECT_TRUE(s->held().empty());
}

TEST(Helpers, DeviceBitmapAnswersTheScreenAndTheNativeWindow) {
    host::RunPlan plan;
    // Width and height differ so that a swapped pair would show in the checks below.
    plan.device.width = 120;
    plan.device.height = 90;
    plan.device.depth = 32;
    auto s = hosttest::Open(hosttest::Spine(), hosttest::Quiet(), plan);
    ASSERT_TRUE(s);
    size_t before = s->held().size();  // the applet's record, display and module
    host::SessionTesting(*s).callAsModule([&] {
        void* d = nullptr;
        ASSERT_EQ(Shell_CreateInstance(host::SessionTesting(*s).shell(), ClsDisplay, &d), StatusSuccess);
        Bitmap *b1 = nullptr, *b2 = nullptr;
        ASSERT_EQ(Display_GetDeviceBitmap(static_cast<Display*>(d), &b1), StatusSuccess);
        ASSERT_EQ(Display_GetDeviceBitmap(static_cast<Display*>(d), &b2), StatusSuccess);
        EXPECT_EQ(b1, b2);  // one screen
        // Zeros here mean that the figures checked next can only have been written by
        // Bitmap_GetInfo.
        BitmapInfo info = {0, 0, 0};
        EXPECT_EQ(Bitmap_GetInfo(b1, &info, sizeof info), StatusSuccess);
        EXPECT_EQ(info.width, 120u);
        EXPECT_EQ(info.height, 90u);
        EXPECT_EQ(info.depth, 32u);
        EXPECT_NE(Bitmap_GetInfo(b1, &info, 8), StatusSuccess);  // too small for the record
        void* w = nullptr;
        EXPECT_EQ(Bitmap_QueryInterface(b1, IidNativeWindow, &w), StatusSuccess);
        EXPECT_NE(w, nullptr);
        // A non-null start again, to show that a failed query clears its output.
        void* other = reinterpret_cast<void*>(1);
        EXPECT_NE(Bitmap_QueryInterface(b1, ClsDisplay, &other), StatusSuccess);
        EXPECT_EQ(other, nullptr);
        // The window's count reaches 0 while both bitmap references are still held, so it is
        // counted apart from the bitmap. Since b1 and b2 are one object with two references, the
        // first release leaves 1 and the second 0.
        EXPECT_EQ(Object_Release(w), 0u);
        EXPECT_EQ(Object_Release(b1), 1u);
        EXPECT_EQ(Object_Release(b2), 0u);
        EXPECT_EQ(Object_Release(d), 0u);
    });
    EXPECT_EQ(s->held().size(), before);
}

}  // namespace
