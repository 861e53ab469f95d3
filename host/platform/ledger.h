// ledger.h - host side: the accounting of what a module holds.
//
// Every platform object the host makes is entered with its class and a short description, and
// every helper block with the source name and line of its allocation, and every GL name whose
// context went while the name was alive; held() lists what is still there. Blocks come from a
// heap budget, as on a handset: a request past it answers null. The end-of-run report and the
// robustness tests read it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "frame/platform.h"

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
    // The session ends: free every object still entered that has a discard function.
    void discardObjects();
    size_t objectCount() const { return objects_.size(); }

    // Blocks: zero-filled, tagged "file:line". Null when size cannot be met or would take the
    // bytes in use past the budget.
    void* allocate(uint32_t size, const char* file, int line);
    // False (and nothing freed) for a block this ledger did not hand out.
    bool release(void* block);
    size_t blockCount() const { return blocks_.size(); }
    // The bytes from p to the end of the live block that holds it; 0 when no block holds it.
    uint64_t bytesFrom(const void* p) const;
    // True when p lies inside a live block.
    bool holds(const void* p) const { return bytesFrom(p) > 0; }

    // The heap budget: the most bytes of blocks alive at once (default kDefaultHeapBudget).
    static constexpr uint64_t kDefaultHeapBudget = 256ull << 20;
    void setBudget(uint64_t bytes) { budget_ = bytes; }
    uint64_t budget() const { return budget_; }
    uint64_t bytesInUse() const { return inUse_; }
    uint64_t peakBytes() const { return peak_; }
    uint64_t refusedRequests() const { return refused_; }  // requests past the budget

    // A GL name (texture, buffer) whose context went while it was alive; stays entered.
    void addGlName(std::string what);

    // Everything held beyond the host's own references, objects in creation order, then blocks
    // in allocation order.
    std::vector<HeldItem> held() const;

  private:
    struct ObjectEntry {
        uint32_t id;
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
        std::string tag;
    };
    std::vector<ObjectEntry> objects_;
    uint32_t nextObjectId_ = 1;
    // Ordered by address, so that a pointer into a block finds it (bytesFrom).
    std::map<const uint8_t*, BlockEntry> blocks_;
    uint64_t nextBlockSerial_ = 1;
    uint64_t budget_ = kDefaultHeapBudget;
    uint64_t inUse_ = 0, peak_ = 0, refused_ = 0;
    std::vector<std::string> glNames_;
};

}  // namespace host
