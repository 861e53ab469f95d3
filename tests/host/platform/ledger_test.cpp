// ledger_test.cpp - test side: the ledger's budget, its lookups and what it remembers.
//
// A block costs its payload and kBlockCost against the budget; a pointer is found in a live
// block (its end included, with no room), in a freed one still kept, or nowhere; the freed
// blocks and the dead objects kept are bounded; a released object used or given as an argument
// is reported with its kind and description, a pointer velkar never handed out as such.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/platform/ledger.h"

namespace {

using host::BlockRoom;
using host::Ledger;

// The budget is filled, one block is given back, and the room is filled again to the last byte,
// with the charge, the peak and the refusals checked along the way.
TEST(LedgerBudget, EachBlockIsChargedItsPayloadAndItsCost) {
    Ledger ledger;
    constexpr uint64_t kCost = Ledger::kBlockCost;
    // Ten zero-byte blocks use 10 * kCost and leave 5 bytes, which is too little for another
    // block's cost even with no payload.
    ledger.setBudget(10 * kCost + 5);
    std::vector<void*> blocks;
    for (int i = 0; i < 10; ++i) blocks.push_back(ledger.allocate(0, "zero.cpp", i));
    for (void* b : blocks) ASSERT_NE(b, nullptr);
    EXPECT_EQ(ledger.bytesInUse(), 10 * kCost);
    EXPECT_EQ(ledger.allocate(0, "zero.cpp", 99), nullptr) << "no room for one more block's cost";
    EXPECT_EQ(ledger.refusedRequests(), 1u);
    ASSERT_TRUE(ledger.release(blocks.back()));
    blocks.pop_back();
    EXPECT_EQ(ledger.bytesInUse(), 9 * kCost);
    // Releasing one block left kCost + 5 bytes free, and this request is charged exactly that: its
    // cost and 5 bytes of payload.
    void* five = ledger.allocate(5, "five.cpp", 1);  // exactly the rest of the budget
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(ledger.bytesInUse(), 10 * kCost + 5);
    EXPECT_EQ(ledger.peakBytes(), 10 * kCost + 5);
    EXPECT_EQ(ledger.allocate(0, "zero.cpp", 100), nullptr);
    EXPECT_EQ(ledger.refusedRequests(), 2u);
    // What the report lists is the payload, not the charge.
    std::vector<host::HeldItem> held = ledger.held();
    // Nine zero-byte blocks remain, and the five-byte one, being the newest, comes last.
    ASSERT_EQ(held.size(), 10u);
    EXPECT_EQ(held.back().size, 5u);
    EXPECT_EQ(held.back().what, "five.cpp:1");
}

// In 32-bit arithmetic UINT32_MAX + kBlockCost would wrap to kBlockCost - 1 and seem to fit the
// budget of kBlockCost + 100. The sum has to be formed or compared in a way that cannot wrap.
TEST(LedgerBudget, ARequestLargerThanTheBudgetIsRefusedWithoutOverflow) {
    Ledger ledger;
    ledger.setBudget(Ledger::kBlockCost + 100);
    EXPECT_EQ(ledger.allocate(UINT32_MAX, "big.cpp", 1), nullptr);
    // One byte over the budget is refused and the next request, at exactly the budget, is granted.
    // That also shows that a refused request leaves no charge behind.
    EXPECT_EQ(ledger.allocate(101, "big.cpp", 2), nullptr);
    EXPECT_NE(ledger.allocate(100, "big.cpp", 3), nullptr);
    EXPECT_EQ(ledger.refusedRequests(), 2u);
}

// One row of the pointer lookup table. The address is computed by a function because the blocks
// exist only once the test runs; lambdas without captures convert to this pointer type.
struct RoomCase {
    const char* where;
    // The pointer, given a live 16-byte block, a live zero-byte block and a freed 16-byte block.
    const void* (*pointer)(const uint8_t* live, const uint8_t* empty, const uint8_t* freed);
    BlockRoom::Kind kind;
    // The room from the pointer to the end of its block, and 0 where the block is freed or
    // unknown.
    uint64_t bytes;
};

// Static storage that no ledger allocated, used both for the lookup and for a release that must be
// refused.
int moduleOwn[4];

// In a live block the room is the size less the offset: 16 - 5 = 11 inside it, 16 - 15 = 1 at the
// last byte, 16 - 16 = 0 at the end. The end still counts as Live, which sets it apart from an
// Unknown pointer that also reports 0.
const RoomCase kRoomCases[] = {
    {"a live block's start",
     [](const uint8_t* b, const uint8_t*, const uint8_t*) -> const void* { return b; },
     BlockRoom::Kind::Live, 16},
    {"inside a live block",
     [](const uint8_t* b, const uint8_t*, const uint8_t*) -> const void* { return b + 5; },
     BlockRoom::Kind::Live, 11},
    {"its last byte",
     [](const uint8_t* b, const uint8_t*, const uint8_t*) -> const void* { return b + 15; },
     BlockRoom::Kind::Live, 1},
    {"its end",
     [](const uint8_t* b, const uint8_t*, const uint8_t*) -> const void* { return b + 16; },
     BlockRoom::Kind::Live, 0},
    {"a zero-byte block",
     [](const uint8_t*, const uint8_t* e, const uint8_t*) -> const void* { return e; },
     BlockRoom::Kind::Live, 0},
    {"a freed block's start",
     [](const uint8_t*, const uint8_t*, const uint8_t* f) -> const void* { return f; },
     BlockRoom::Kind::Freed, 0},
    {"inside a freed block",
     [](const uint8_t*, const uint8_t*, const uint8_t* f) -> const void* { return f + 15; },
     BlockRoom::Kind::Freed, 0},
    {"the module's own data",
     [](const uint8_t*, const uint8_t*, const uint8_t*) -> const void* { return moduleOwn; },
     BlockRoom::Kind::Unknown, 0},
};

TEST(LedgerRoom, APointerIsFoundInALiveBlockAFreedOneOrNowhere) {
    Ledger ledger;
    auto* live = static_cast<uint8_t*>(ledger.allocate(16, "live.cpp", 1));
    auto* empty = static_cast<uint8_t*>(ledger.allocate(0, "empty.cpp", 1));
    auto* freed = static_cast<uint8_t*>(ledger.allocate(16, "freed.cpp", 1));
    ASSERT_TRUE(live && empty && freed);
    // From here on freed serves only as an address to look up; its memory is not read or written.
    ASSERT_TRUE(ledger.release(freed));
    for (const RoomCase& c : kRoomCases) {
        BlockRoom room = ledger.roomAt(c.pointer(live, empty, freed));
        EXPECT_EQ(room.kind, c.kind) << c.where;
        EXPECT_EQ(room.bytes, c.bytes) << c.where;
    }
    // The ledger still knows this block as freed, yet a second release is refused just like one of
    // a foreign pointer.
    EXPECT_FALSE(ledger.release(freed)) << "freed twice";
    EXPECT_FALSE(ledger.release(moduleOwn)) << "never handed out";
}

// Two bounds are tested in turn, the number of freed blocks kept and their total bytes, each with
// a ledger of its own so that one does not disturb the other.
TEST(LedgerFreedBlocks, TheMostRecentAreKeptWithinTheirBounds) {
    Ledger ledger;
    constexpr size_t kExtra = 10;
    std::vector<uint8_t*> blocks;
    // Ten blocks more than the bound are freed in the order they were made, so the first ten are
    // forgotten and the rest are still found as Freed.
    for (size_t i = 0; i < host::FreedBlocks::kKeptBlocks + kExtra; ++i) {
        blocks.push_back(static_cast<uint8_t*>(ledger.allocate(8, "small.cpp", 1)));
        ASSERT_NE(blocks.back(), nullptr);
    }
    // Releasing starts only when all blocks exist. No address can then have been handed out twice,
    // and each pointer stands for a single block.
    for (uint8_t* b : blocks) ASSERT_TRUE(ledger.release(b));
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(ledger.roomAt(blocks[i]).kind,
                  i < kExtra ? BlockRoom::Kind::Unknown : BlockRoom::Kind::Freed)
            << i;

    // By bytes: one MiB blocks, the oldest go once the kept bytes would pass the bound.
    Ledger big;
    constexpr uint32_t kMiB = 1 << 20;
    // The number of whole MiB payloads that the byte bound can hold. Freeing three more than that
    // pushes out the three oldest.
    constexpr size_t kFits = host::FreedBlocks::kKeptBytes / kMiB;
    std::vector<uint8_t*> large;
    for (size_t i = 0; i < kFits + 3; ++i)
        large.push_back(static_cast<uint8_t*>(big.allocate(kMiB, "big.cpp", 1)));
    for (uint8_t* b : large) ASSERT_TRUE(big.release(b));
    // The lookup is made 100 bytes into each block, so freed blocks are matched by range and not
    // only by their start.
    for (size_t i = 0; i < large.size(); ++i)
        EXPECT_EQ(big.roomAt(large[i] + 100).kind,
                  i < 3 ? BlockRoom::Kind::Unknown : BlockRoom::Kind::Freed)
            << i;
    // A block larger than the bound is not kept at all.
    auto* huge =
        static_cast<uint8_t*>(big.allocate(host::FreedBlocks::kKeptBytes + 1, "huge.cpp", 1));
    ASSERT_NE(huge, nullptr);
    ASSERT_TRUE(big.release(huge));
    // Making room for this block by dropping older ones would empty the list for nothing. The
    // check after this one shows that the older blocks remain.
    EXPECT_EQ(big.roomAt(huge).kind, BlockRoom::Kind::Unknown);
    EXPECT_EQ(big.roomAt(large.back()).kind, BlockRoom::Kind::Freed) << "kept ones stay";
}

// The loop uses kMaxTags + 2 different lines: the first kMaxTags places get tags of their own and
// the last two share the common one.
TEST(LedgerTags, ManyAllocationPlacesShareOneTagPastTheBound) {
    Ledger ledger;
    for (size_t line = 1; line <= Ledger::kMaxTags + 2; ++line)
        ASSERT_NE(ledger.allocate(0, "place.cpp", static_cast<int>(line)), nullptr);
    ASSERT_NE(ledger.allocate(0, "place.cpp", 1), nullptr);  // a place seen before keeps its tag
    std::vector<host::HeldItem> held = ledger.held();
    // The loop's blocks and the repeated one make kMaxTags + 3. The indexes below rely on held()
    // listing blocks in the order of allocation, so index kMaxTags - 1 is the last place with its
    // own tag.
    ASSERT_EQ(held.size(), Ledger::kMaxTags + 3);
    EXPECT_EQ(held[0].what, "place.cpp:1");
    EXPECT_EQ(held[Ledger::kMaxTags - 1].what, "place.cpp:" + std::to_string(Ledger::kMaxTags));
    EXPECT_EQ(held[Ledger::kMaxTags].what, Ledger::kManyPlacesTag);
    EXPECT_EQ(held[Ledger::kMaxTags + 1].what, Ledger::kManyPlacesTag);
    EXPECT_EQ(held.back().what, "place.cpp:1");
}

// Collects the fault texts in the order they are reported, so that a test can compare them; the
// address given with each is ignored.
class Faults : public host::AppletFaultSink {
  public:
    void appletFault(const std::string& what, const void*) override { seen.push_back(what); }
    std::vector<std::string> seen;
};

// One reference counter shared by every object the tests register. Its address also serves as a
// pointer that was never registered as an object.
uint32_t gRefs = 1;
// Shared between tests, so each one that counts frees sets it back to 0 first.
int gFreed = 0;
// The free function handed to objectDied. It pairs with the plain ::operator new that the tests
// allocate their objects with.
void CountFree(void* p) {
    ++gFreed;
    ::operator delete(p);
}

TEST(LedgerObjects, ReleasedObjectsAreKnownUntilTheyLeaveTheQuarantine) {
    // Declared outside the inner block so that it outlives the ledger that holds a pointer to it.
    // The inner block ends the ledger before the last count is checked.
    Faults faults;
    gFreed = 0;
    {
        Ledger ledger;
        ledger.setFaultSink(&faults);
        void* live = ::operator new(16);
        void* gone = ::operator new(16);
        uint32_t liveId = ledger.addObject(ClsFileMgr, "file manager", &gRefs, 0, live);
        // With class 0 the reports describe the object by this name, as in "(file probe.dat)". The
        // one registered with ClsFileMgr is described by its class number instead.
        uint32_t goneId = ledger.addObject(0, "file probe.dat", &gRefs, 0, gone);
        // An object's death is told by the id from addObject, not by its pointer. The word given
        // here is the kind that the reports use.
        ledger.objectDied(goneId, "file", CountFree);
        EXPECT_EQ(ledger.objectState(live), Ledger::ObjectState::Live);
        EXPECT_EQ(ledger.objectState(gone), Ledger::ObjectState::Dead);
        EXPECT_EQ(ledger.objectState(&gRefs), Ledger::ObjectState::Unknown);
        EXPECT_EQ(ledger.objectCount(), 1u);
        EXPECT_EQ(ledger.deadObjectCount(), 1u);

        // A live argument returns true and reports nothing; a dead or unknown one returns false
        // and adds a fault. With the deadCall between them that makes three.
        EXPECT_TRUE(ledger.liveArgument(live, "Menu_AddItem", nullptr));
        EXPECT_TRUE(faults.seen.empty());
        EXPECT_FALSE(ledger.liveArgument(gone, "Menu_AddItem", nullptr));
        ledger.deadCall(gone, "File_Read", nullptr);
        EXPECT_FALSE(ledger.liveArgument(&gRefs, "eglGetDisplay", nullptr));
        ASSERT_EQ(faults.seen.size(), 3u);
        EXPECT_EQ(faults.seen[0],
                  "Menu_AddItem given a file the applet had released (file probe.dat)");
        EXPECT_EQ(faults.seen[1], "File_Read through a released file (file probe.dat)");
        // The address differs from run to run, so only the text before and after it is compared.
        EXPECT_EQ(faults.seen[2].rfind("eglGetDisplay given 0x", 0), 0u) << faults.seen[2];
        EXPECT_NE(faults.seen[2].find(", which is no object velkar handed out"), std::string::npos);

        ledger.objectDied(liveId, "file manager", CountFree);
        ledger.deadCall(live, "Object_Release", nullptr);
        EXPECT_EQ(faults.seen.back(),
                  "Object_Release through a released file manager (class 0x01001003)");
        EXPECT_EQ(gFreed, 0) << "dead objects keep their memory";
    }
    EXPECT_EQ(gFreed, 2) << "the ledger's end frees the dead objects";
}

TEST(LedgerObjects, TheQuarantineKeepsTheMostRecentOnes) {
    gFreed = 0;
    constexpr size_t kExtra = 5;
    std::vector<void*> objects;
    {
        Ledger ledger;
        for (size_t i = 0; i < host::DeadObjects::kKept + kExtra; ++i) {
            void* o = ::operator new(8);
            objects.push_back(o);
            // Each object dies right after it is registered, so they enter the quarantine in the
            // order of the vector.
            ledger.objectDied(ledger.addObject(0, "display", &gRefs, 0, o), "display", CountFree);
        }
        EXPECT_EQ(gFreed, static_cast<int>(kExtra)) << "the oldest go when more come";
        EXPECT_EQ(ledger.deadObjectCount(), host::DeadObjects::kKept);
        // Only objects still in quarantine are looked up. The first kExtra have had their memory
        // freed, and a later ::operator new may have returned the same addresses.
        EXPECT_EQ(ledger.objectState(objects.back()), Ledger::ObjectState::Dead);
        EXPECT_EQ(ledger.objectState(objects[kExtra]), Ledger::ObjectState::Dead);
        EXPECT_EQ(ledger.objectCount(), 0u);
    }
    // The ledger's end frees the kKept objects still in quarantine, on top of the kExtra that had
    // already been pushed out.
    EXPECT_EQ(gFreed, static_cast<int>(host::DeadObjects::kKept + kExtra));
}

}  // namespace
