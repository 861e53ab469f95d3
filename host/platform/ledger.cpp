// ledger.cpp - host side: the object and block accounting behind the end-of-run report.
#include "host/platform/ledger.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace host {

namespace {

// Pads to eight digits, so 0x1A2B becomes 0x00001A2B; a longer value is not cut, and 24 characters
// hold all sixteen digits of a 64-bit one.
std::string Hex(uintptr_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

std::string Address(const void* p) {
    char text[24];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

}  // namespace

// Frees only blocks never released, as release takes a block out of blocks_. Objects are not
// discarded here; that is discardObjects' work.
Ledger::~Ledger() {
    for (auto& [block, entry] : blocks_) std::free(const_cast<uint8_t*>(block));
}

// Keeps the refs pointer, not the count behind it, so the counter must outlive the entry: held()
// reads it later. Without an object address the entry is still reported, but objectState cannot
// find it.
uint32_t Ledger::addObject(ClassId cls, std::string what, const uint32_t* refs, uint32_t hostRefs,
                           void* object, void (*discard)(void*)) {
    uint32_t id = nextObjectId_++;
    objects_.emplace(id, ObjectEntry{cls, std::move(what), refs, hostRefs, object, discard});
    if (object) byAddress_[object] = id;
    return id;
}

void Ledger::discardObjects() {
    // The discard functions leave the ledger themselves; work on the entries in creation order.
    std::vector<std::pair<uint32_t, ObjectEntry>> entries(objects_.begin(), objects_.end());
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, e] : entries)
        if (e.discard && objects_.count(id)) e.discard(e.object);
    objects_.clear();
    byAddress_.clear();
}

// An unknown id, or one already removed, is ignored.
void Ledger::removeObject(uint32_t id) {
    auto it = objects_.find(id);
    if (it == objects_.end()) return;
    if (it->second.object) byAddress_.erase(it->second.object);
    objects_.erase(it);
}

void Ledger::objectDied(uint32_t id, const char* kind, void (*free)(void*)) {
    auto it = objects_.find(id);
    if (it == objects_.end()) return;
    ObjectEntry& e = it->second;
    // The entry's description is moved into the dead record, so this has to come before the erase
    // that destroys the entry.
    dead_.add(DeadObject{e.object, free, e.cls, kind, std::move(e.what)});
    byAddress_.erase(e.object);
    objects_.erase(it);
}

// The live table is asked first, so an address found in both, as when memory is used again for a
// new object, counts as live.
Ledger::ObjectState Ledger::objectState(const void* object) const {
    if (byAddress_.count(object)) return ObjectState::Live;
    if (dead_.find(object)) return ObjectState::Dead;
    return ObjectState::Unknown;
}

void Ledger::fault(const std::string& what, const void* caller) {
    if (faults_) faults_->appletFault(what, caller);
}

// Builds the message from what is remembered: a kind "file" described as "file a.tga" with class 0
// gives "... through a released file (file a.tga)". A description equal to the kind is left out,
// and with class 0 too there are no brackets. If the object is no longer remembered, it is just
// "object".
void Ledger::deadCall(const void* object, const char* call, const void* caller) {
    const DeadObject* d = dead_.find(object);
    std::string what = std::string(call) + " through a released " + (d ? d->kind : "object");
    if (d) {
        std::string details;
        if (d->what != d->kind) details = d->what;
        if (d->cls) details += (details.empty() ? "class " : ", class ") + Hex(d->cls);
        if (!details.empty()) what += " (" + details + ")";
    }
    fault(std::move(what), caller);
}

bool Ledger::liveArgument(const void* object, const char* call, const void* caller) {
    ObjectState state = objectState(object);
    if (state == ObjectState::Live) return true;
    if (state == ObjectState::Dead) {
        const DeadObject* d = dead_.find(object);
        fault(std::string(call) + " given a " + d->kind + " the applet had released (" + d->what +
                  ")",
              caller);
    } else {
        fault(std::string(call) + " given " + Address(object) +
                  ", which is no object velkar handed out",
              caller);
    }
    return false;
}

// Places are matched by the address of the file name, not its text, so one name at two addresses
// gets two tags that read alike. A null name is written as "?".
uint32_t Ledger::tagFor(const char* file, int line) {
    TagKey key{file, line};
    auto it = tagIndex_.find(key);
    if (it != tagIndex_.end()) return it->second;
    if (tags_.empty()) tags_.push_back(kManyPlacesTag);  // tag 0
    // tags_ also holds tag 0, so this lets exactly kMaxTags places have their own tag. Places
    // already known were answered above and keep theirs; new ones share tag 0.
    if (tags_.size() > kMaxTags) return 0;
    std::string tag = file ? file : "?";
    tag += ':';
    tag += std::to_string(line);
    uint32_t index = static_cast<uint32_t>(tags_.size());
    tags_.push_back(std::move(tag));
    tagIndex_.emplace(key, index);
    return index;
}

void* Ledger::allocate(uint32_t size, const char* file, int line) {
    // The block's bookkeeping counts too, so that many small blocks cannot take the host's
    // memory while the budget sees nothing.
    uint64_t cost = uint64_t{size} + kBlockCost;
    // The first test keeps budget_ - cost from wrapping below zero. With a budget of 1000 and
    // nothing in use, 904 bytes cost exactly 1000 and pass; 905 are refused. Only these refusals
    // are counted, not a failed calloc.
    if (cost > budget_ || inUse_ > budget_ - cost) {
        ++refused_;
        return nullptr;
    }
    // A zero-byte request still gets a block of its own, so that it can be told apart and freed.
    void* block = std::calloc(1, size ? size : 1);
    if (!block) return nullptr;
    inUse_ += cost;
    if (inUse_ > peak_) peak_ = inUse_;
    // The serial records the allocation order, which blocks_, sorted by address, would lose;
    // held() sorts by it.
    blocks_.emplace(static_cast<const uint8_t*>(block),
                    BlockEntry{nextBlockSerial_++, size, tagFor(file, line)});
    return block;
}

// Only a block's exact start matches, so a pointer into its middle answers false. The budget gets
// back payload and kBlockCost at once, though the memory is not freed here but handed to freed_,
// which remembers the block.
bool Ledger::release(void* block) {
    auto it = blocks_.find(static_cast<const uint8_t*>(block));
    if (it == blocks_.end()) return false;
    uint32_t size = it->second.size;
    inUse_ -= uint64_t{size} + kBlockCost;
    blocks_.erase(it);
    freed_.add(static_cast<uint8_t*>(block), size);
    return true;
}

BlockRoom Ledger::roomAt(const void* p) const {
    const auto* at = static_cast<const uint8_t*>(p);
    // upper_bound finds the first block starting past p, so the one before it is the only live
    // block that could hold p. For a 16-byte block at 0x1000, 0x1004 has 12 bytes left, 0x1010 has
    // 0, and 0x1011 goes on to the freed blocks.
    auto it = blocks_.upper_bound(at);
    if (it != blocks_.begin()) {
        --it;
        // std::less orders unrelated pointers too; the difference is taken only inside the block
        // or at its end (a pointer one past the last byte, with no room left).
        const uint8_t* end = it->first + it->second.size;
        if (!std::less<const uint8_t*>()(end, at))
            return {BlockRoom::Kind::Live, static_cast<uint64_t>(end - at)};
    }
    if (freed_.holds(p)) return {BlockRoom::Kind::Freed, 0};
    return {};
}

void Ledger::addGlName(std::string what) { glNames_.push_back(std::move(what)); }

std::vector<HeldItem> Ledger::held() const {
    std::vector<HeldItem> items;
    std::vector<std::pair<uint32_t, const ObjectEntry*>> objects;
    for (const auto& [id, e] : objects_) objects.emplace_back(id, &e);
    // An unordered map has no order of its own; ids rise with creation, so sorting by them
    // restores it.
    std::sort(objects.begin(), objects.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, e] : objects) {
        uint32_t refs = e->refs ? *e->refs : 0;
        // Compared before subtracting, as the counts are unsigned. With 3 references, 1 of them
        // the host's, 2 are reported; an object with no counter reads as 0 and is left out.
        if (refs <= e->hostRefs) continue;
        HeldItem item;
        item.kind = HeldItem::Kind::Object;
        item.classId = e->cls;
        item.what = e->what;
        item.refs = refs - e->hostRefs;
        items.push_back(std::move(item));
    }
    std::vector<std::pair<uint64_t, HeldItem>> blocks;
    for (const auto& [block, e] : blocks_) {
        HeldItem item;
        item.kind = HeldItem::Kind::Block;
        item.what = tags_[e.tag];
        item.size = e.size;
        blocks.emplace_back(e.serial, std::move(item));
    }
    std::sort(blocks.begin(), blocks.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [serial, item] : blocks) items.push_back(std::move(item));
    // GL names come last, in the order they were added.
    for (const std::string& what : glNames_) {
        HeldItem item;
        item.kind = HeldItem::Kind::GlName;
        item.what = what;
        items.push_back(std::move(item));
    }
    return items;
}

std::string Describe(const HeldItem& item) {
    // These kinds carry their whole text in what; sizes and reference counts are added only for
    // the others.
    if (item.kind == HeldItem::Kind::GlName || item.kind == HeldItem::Kind::Thread) return item.what;
    if (item.kind == HeldItem::Kind::Block)
        return "block of " + std::to_string(item.size) + " byte" + (item.size == 1 ? "" : "s") +
               " from " + item.what;
    std::string text = item.what + " (" + std::to_string(item.refs) + " reference" +
                       (item.refs == 1 ? "" : "s") + ")";
    return text;
}

}  // namespace host
