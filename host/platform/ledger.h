// ledger.h - host side: the accounting of what a module holds.
//
// Every platform object the host makes is entered with its class and a short description, and
// every helper block with the source name and line of its allocation; held() lists what is
// still there. The session's end-of-run report and the robustness tests read it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "frame/platform.h"

namespace host {

// Something the module still holds: a platform object with references left, or a helper block.
struct HeldItem {
    enum class Kind { Object, Block };
    Kind kind = Kind::Object;
    ClassId classId = 0;  // objects: the class id they were created by (0: shell, bitmap, file ...)
    std::string what;     // objects: "display", "file velkar_02_t0.tga", ...; blocks: "cube.cpp:42"
    uint32_t refs = 0;    // objects: references still held
    uint64_t size = 0;    // blocks: bytes
};
// "block of 64 bytes from cube.cpp:42" / "file velkar_02_t0.tga (1 reference)".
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

    // Blocks: zero-filled, tagged "file:line". Null when size cannot be met.
    void* allocate(uint32_t size, const char* file, int line);
    // False (and nothing freed) for a block this ledger did not hand out.
    bool release(void* block);
    size_t blockCount() const { return blocks_.size(); }
    // Bytes in the blocks held now, and the most held at once so far.
    uint64_t blockBytes() const { return blockBytes_; }
    uint64_t peakBlockBytes() const { return peakBlockBytes_; }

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
    std::unordered_map<void*, BlockEntry> blocks_;
    uint64_t nextBlockSerial_ = 1;
    uint64_t blockBytes_ = 0, peakBlockBytes_ = 0;
};

}  // namespace host
