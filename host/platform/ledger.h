// ledger.h - host side: the accounting of what a module holds.
//
// Every platform object the host makes is entered with its class and a short description, and
// every helper block with the source name and line of its allocation, and every GL name whose
// context went while the name was alive; held() lists what is still there. Blocks come from a
// heap budget, as on a handset: each costs its payload and kBlockCost of bookkeeping, and a
// request past the budget answers null. Released objects (dead_objects.h) and freed blocks
// (freed_blocks.h) are remembered for a while, so that a later use of one is known for what it
// is; such a use is reported to the AppletFaultSink. The end-of-run report and the robustness
// tests read it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "frame/platform.h"
#include "host/platform/applet_fault.h"
#include "host/platform/dead_objects.h"
#include "host/platform/freed_blocks.h"

namespace host {

// Something the module still holds: a platform object with references left, or a helper block.
struct HeldItem {
    enum class Kind { Object, Block, GlName, Thread };
    Kind kind = Kind::Object;
    ClassId classId = 0;  // objects: the class id they were created by (0: shell, bitmap, file ...)
    std::string what;     // objects: "display", "file velkar_02_t0.tga", ...; blocks: "cube.cpp:42";
                          // GL names: "GL texture 3 (64x64)"; threads: "thread 123 still in ..."
    uint32_t refs = 0;    // objects: references still held
    uint64_t size = 0;    // blocks: bytes
};
// "block of 64 bytes from cube.cpp:42" / "file velkar_02_t0.tga (1 reference)" /
// "GL texture 3 (64x64)".
std::string Describe(const HeldItem& item);

// Where a pointer handed to the host points, as far as the helper blocks go.
struct BlockRoom {
    enum class Kind {
        Unknown,  // in no block velkar knows: the module's own memory
        Live,     // in a live block (or at its end): bytes left to the block's end
        Freed,    // in a block the module freed
    };
    Kind kind = Kind::Unknown;
    uint64_t bytes = 0;
};

class Ledger {
  public:
    Ledger() = default;
    ~Ledger();  // frees the blocks still entered
    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;

    // Objects: refs points at the object's live count; hostRefs of them are the host's own and
    // are not reported. discard, if given, frees the object when the session ends with it still
    // entered. Answers the entry's id for removeObject.
    uint32_t addObject(ClassId cls, std::string what, const uint32_t* refs, uint32_t hostRefs = 0,
                       void* object = nullptr, void (*discard)(void*) = nullptr);
    void removeObject(uint32_t id);
    // The object's last release: it leaves the live objects and waits among the dead ones
    // (kind names its interface in reports); free gives its memory back when it leaves those.
    void objectDied(uint32_t id, const char* kind, void (*free)(void*));
    // The session ends: free every object still entered that has a discard function.
    void discardObjects();
    size_t objectCount() const { return objects_.size(); }
    size_t deadObjectCount() const { return dead_.size(); }

    // What a pointer given as an object is: one of the live objects entered with their
    // address, one the module released (and still remembered), or neither.
    enum class ObjectState { Live, Dead, Unknown };
    ObjectState objectState(const void* object) const;

    // The applet's faults go to sink (null: nowhere; the first one is still kept).
    void setFaultSink(AppletFaultSink* sink) { faults_ = sink; }
    // A call through a dead object: the fault, naming the object, the call and the caller.
    void deadCall(const void* object, const char* call, const void* caller);
    // For an object given as an argument: true when it is live; else (released, or never handed
    // out) the fault is reported, naming the call, and false.
    bool liveArgument(const void* object, const char* call, const void* caller);
    // Any other fault of the applet's.
    void fault(const std::string& what, const void* caller);

    // Blocks: zero-filled, tagged "file:line". Null when size cannot be met or its cost would
    // take the heap in use past the budget.
    void* allocate(uint32_t size, const char* file, int line);
    // False (and nothing freed) for a block this ledger did not hand out, or handed out and
    // freed before.
    bool release(void* block);
    size_t blockCount() const { return blocks_.size(); }
    // Where p points: a live block's end has no bytes left.
    BlockRoom roomAt(const void* p) const;

    // What a block costs the budget beyond its payload: the ledger's entry for it (64 bytes)
    // and the allocator's header and rounding of its memory (32), the same on every machine.
    static constexpr uint64_t kBlockCost = 96;
    // The heap budget: the most bytes of blocks, with their cost, alive at once (default
    // kDefaultHeapBudget).
    static constexpr uint64_t kDefaultHeapBudget = 256ull << 20;
    void setBudget(uint64_t bytes) { budget_ = bytes; }
    uint64_t budget() const { return budget_; }
    uint64_t bytesInUse() const { return inUse_; }
    uint64_t peakBytes() const { return peak_; }
    uint64_t refusedRequests() const { return refused_; }  // requests past the budget

    // Distinct allocation places kept as tags; the blocks of a module with more share the tag
    // kManyPlacesTag, rather than a table that grows without end.
    static constexpr size_t kMaxTags = 4096;
    static constexpr const char* kManyPlacesTag = "(one of too many allocation places)";

    // A GL name (texture, buffer) whose context went while it was alive; stays entered.
    void addGlName(std::string what);

    // Everything held beyond the host's own references, objects in creation order, then blocks
    // in allocation order.
    std::vector<HeldItem> held() const;

  private:
    struct ObjectEntry {
        ClassId cls;
        std::string what;
        const uint32_t* refs;
        uint32_t hostRefs;
        void* object;
        void (*discard)(void*);
    };
    struct BlockEntry {
        uint64_t serial;
        uint32_t size;
        uint32_t tag;  // in tags_
    };
    // The "file:line" of an allocation, kept once per place.
    uint32_t tagFor(const char* file, int line);

    std::unordered_map<uint32_t, ObjectEntry> objects_;  // by id; ids grow in creation order
    std::unordered_map<const void*, uint32_t> byAddress_;
    uint32_t nextObjectId_ = 1;
    DeadObjects dead_;
    AppletFaultSink* faults_ = nullptr;

    // Ordered by address, so that a pointer into a block finds it (roomAt).
    std::map<const uint8_t*, BlockEntry> blocks_;
    uint64_t nextBlockSerial_ = 1;
    FreedBlocks freed_;
    struct TagKey {
        const char* file;
        int line;
        bool operator==(const TagKey& o) const { return file == o.file && line == o.line; }
    };
    struct TagHash {
        size_t operator()(const TagKey& k) const {
            return std::hash<const void*>()(k.file) * 31 + static_cast<size_t>(k.line);
        }
    };
    std::unordered_map<TagKey, uint32_t, TagHash> tagIndex_;
    std::vector<std::string> tags_;
    uint64_t budget_ = kDefaultHeapBudget;
    uint64_t inUse_ = 0, peak_ = 0, refused_ = 0;
    std::vector<std::string> glNames_;
};

}  // namespace host
