// service_object.h - host side: the one shape of every platform object the host hands a module.
//
// A HostObject is the interface the module sees (its ops pointer first), the reference count and
// ledger entry, the ledger itself and the kind's own State. AddRef and Release are the generic
// first two operations of every table; at the last reference the object leaves the ledger and
// is deleted, so State's destructor is the place for whatever else the kind must give back
// (a file descriptor, the owner's pointer to it). Objects the host keeps alive itself (the
// shell) are made with Lifetime::HostOwned: a release to zero leaves them to their owner.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "frame/platform.h"
#include "host/platform/ledger.h"

namespace host {

struct NoState {};

enum class Lifetime { ModuleReleased, HostOwned };

template <typename Interface, typename State = NoState,
          Lifetime kLifetime = Lifetime::ModuleReleased>
struct HostObject {
    Interface iface;  // first: the module's pointer to the object is a pointer to this
    uint32_t refs;
    uint32_t ledgerId;
    Ledger* ledger;
    State state;

    // A new object with one reference, entered in the ledger as cls/what. hostRefs of its
    // references are the host's own and never reported as held.
    template <typename Ops, typename... Args>
    static HostObject* Make(const Ops* ops, Ledger& ledger, ClassId cls, std::string what,
                            uint32_t hostRefs, Args&&... args) {
        auto* object = new HostObject{{ops}, 1, 0, &ledger, State{std::forward<Args>(args)...}};
        // Objects the module never gave back are freed when the session ends.
        void (*discard)(void*) = nullptr;
        if constexpr (kLifetime == Lifetime::ModuleReleased)
            discard = [](void* p) { Destroy(static_cast<HostObject*>(p)); };
        object->ledgerId =
            ledger.addObject(cls, std::move(what), &object->refs, hostRefs, object, discard);
        return object;
    }

    template <typename Self>
    static HostObject* Of(Self* self) {
        static_assert(std::is_standard_layout_v<HostObject>,
                      "the interface must sit at the object's start");
        return reinterpret_cast<HostObject*>(self);
    }

    static uint32_t AddRef(Object* self) { return ++Of(self)->refs; }

    static uint32_t Release(Object* self) {
        HostObject* object = Of(self);
        if (object->refs > 1) return --object->refs;
        object->refs = 0;
        if constexpr (kLifetime == Lifetime::ModuleReleased) Destroy(object);
        return 0;
    }

    // Leaves the ledger and frees the object, whatever references are left.
    static void Destroy(HostObject* object) {
        object->ledger->removeObject(object->ledgerId);
        delete object;
    }

    // The two operations every table starts with.
    static constexpr ObjectOps kObjectOps = {AddRef, Release};
};

}  // namespace host
