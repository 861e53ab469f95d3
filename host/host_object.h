// host_object.h - host side: the common shape of the service objects the host hands a module.
//
// Each kind is a standard-layout struct whose first member is the interface the module sees
// (its ops pointer first), followed by an ObjectCore with the reference count and the ledger
// entry. AddRefOf/ReleaseOf are the generic first two operations; at the last reference
// ReleaseOf calls the kind's static Destroy, which leaves the ledger and frees the object.
#pragma once

#include <cstdint>
#include <type_traits>

#include <string>

#include "frame/platform.h"
#include "host/ledger.h"

namespace host {

struct ObjectCore {
    uint32_t refs = 1;
    uint32_t ledgerId = 0;
};

template <typename T, typename Self>
T* ObjectOf(Self* self) {
    static_assert(std::is_standard_layout_v<T>, "the interface must sit at the object's start");
    return reinterpret_cast<T*>(self);
}

template <typename T, typename Self = Object>
uint32_t AddRefOf(Self* self) {
    return ++ObjectOf<T>(self)->core.refs;
}

template <typename T, typename Self = Object>
uint32_t ReleaseOf(Self* self) {
    T* object = ObjectOf<T>(self);
    if (object->core.refs > 1) return --object->core.refs;
    object->core.refs = 0;
    T::Destroy(object);
    return 0;
}

// Enter a new object in the ledger; an object still entered when the session ends is freed.
template <typename T>
void EnterObject(Ledger& ledger, T* object, ClassId cls, std::string what, uint32_t hostRefs = 0) {
    object->core.ledgerId =
        ledger.addObject(cls, std::move(what), &object->core.refs, hostRefs, object,
                         [](void* p) { T::Destroy(static_cast<T*>(p)); });
}

}  // namespace host
