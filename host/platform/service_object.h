// service_object.h - host side: the one shape of every platform object the host hands a module.
//
// A HostObject is the interface the module sees (its ops pointer first), the reference count and
// ledger entry, the ledger itself, the table the object takes when it dies, and the kind's own
// State. AddRef and Release are the generic first two operations of every table. At the last
// reference State is destroyed (its destructor is the place for whatever else the kind must
// give back: a file descriptor, the owner's pointer to it), the object's table becomes its dead
// one, and its memory goes to the ledger's quarantine of dead objects: a later call through it
// is reported as the applet's fault instead of reaching freed memory. Objects the host keeps
// alive itself (the shell) are made with Lifetime::HostOwned: their last reference is their
// owner's, and a release of it by the applet is the applet's fault (it changes nothing). Every live operation first checks that it is called on the event thread
// (event_thread.h); Operation<...> makes a table's live and dead entries from one function.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "frame/platform.h"
#include "host/platform/event_thread.h"
#include "host/platform/ledger.h"

namespace host {

struct NoState {};

enum class Lifetime { ModuleReleased, HostOwned };

// What the reports call an object of each interface.
template <typename Interface>
inline constexpr const char* kInterfaceKind = "object";
template <>
inline constexpr const char* kInterfaceKind<Shell> = "shell";
template <>
inline constexpr const char* kInterfaceKind<Display> = "display";
template <>
inline constexpr const char* kInterfaceKind<Bitmap> = "bitmap";
template <>
inline constexpr const char* kInterfaceKind<NativeWindow> = "native window";
template <>
inline constexpr const char* kInterfaceKind<File> = "file";
template <>
inline constexpr const char* kInterfaceKind<FileMgr> = "file manager";
template <>
inline constexpr const char* kInterfaceKind<Menu> = "menu control";
template <>
inline constexpr const char* kInterfaceKind<GLService> = "GL service";
template <>
inline constexpr const char* kInterfaceKind<EGLService> = "EGL service";

template <typename Interface, typename State = NoState,
          Lifetime kLifetime = Lifetime::ModuleReleased>
struct HostObject {
    using OpsPointer = decltype(Interface::ops);

    Interface iface;  // first: the module's pointer to the object is a pointer to this
    uint32_t refs;
    uint32_t ledgerId;
    Ledger* ledger;
    OpsPointer deadOps;  // iface's table once the object is dead
    union {
        State state;  // alive from Make to the last release (or Destroy)
    };

    // A new object with one reference, entered in the ledger as cls/what, with the table ops
    // while alive and dead (may be null for a HostOwned object) after. hostRefs of its
    // references are the host's own and never reported as held.
    template <typename... Args>
    static HostObject* Make(OpsPointer ops, OpsPointer dead, Ledger& ledger, ClassId cls,
                            std::string what, uint32_t hostRefs, Args&&... args) {
        auto* object = new HostObject(ops, dead, ledger, std::forward<Args>(args)...);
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

    static uint32_t AddRef(Object* self) {
        if (OffEventThread("Object_AddRef", __builtin_return_address(0))) return 0;
        return ++Of(self)->refs;
    }

    static uint32_t Release(Object* self) {
        const void* caller = __builtin_return_address(0);
        if (OffEventThread("Object_Release", caller)) return 0;
        HostObject* object = Of(self);
        if (object->refs > 1) return --object->refs;
        if constexpr (kLifetime == Lifetime::ModuleReleased) {
            object->refs = 0;
            Die(object);
        } else {
            // The last reference is the owner's: the applet gives back one it does not hold.
            object->ledger->fault(std::string("Object_Release of a ") +
                                      kInterfaceKind<Interface> +
                                      " the applet no longer holds (its last reference is "
                                      "velkar's own)",
                                  caller);
        }
        return 0;
    }

    // Leaves the ledger and frees the object, whatever references are left (the host's end of
    // an object the module never released).
    static void Destroy(HostObject* object) {
        object->ledger->removeObject(object->ledgerId);
        object->state.~State();
        delete object;
    }

    // A call through the object after its death.
    template <typename Self>
    static void DeadCall(Self* self, const char* call, const void* caller) {
        Of(self)->ledger->deadCall(self, call, caller);
    }

  private:
    template <typename... Args>
    HostObject(OpsPointer ops, OpsPointer dead, Ledger& l, Args&&... args)
        : iface{ops}, refs(1), ledgerId(0), ledger(&l), deadOps(dead) {
        new (&state) State{std::forward<Args>(args)...};
    }
    ~HostObject() {}  // State is destroyed by Die or Destroy, never here

    static void Die(HostObject* object) {
        object->state.~State();
        object->iface.ops = object->deadOps;
        object->ledger->objectDied(object->ledgerId, kInterfaceKind<Interface>, FreeDead);
    }
    static void FreeDead(void* p) { delete static_cast<HostObject*>(p); }

    static uint32_t DeadAddRef(Object* self) {
        DeadCall(self, "Object_AddRef", __builtin_return_address(0));
        return 0;
    }
    static uint32_t DeadRelease(Object* self) {
        DeadCall(self, "Object_Release", __builtin_return_address(0));
        return 0;
    }

  public:
    // The two operations every table starts with, while the object lives and once it is dead.
    static constexpr ObjectOps kObjectOps = {AddRef, Release};
    static constexpr ObjectOps kDeadObjectOps = {DeadAddRef, DeadRelease};
};

// One operation of an interface's table, from the function fn that does it on a live object:
// Entry<true> checks the thread first (a call from another thread answers failure), Entry<false>
// is the dead object's (the call is reported as the applet's fault and answers failure).
// name is the call as the applet writes it ("File_Read").
template <typename Object, auto kFn, const char* kName, auto kFailure>
struct Operation;

template <typename Object, typename Result, typename Self, typename... Args,
          Result (*kFn)(Self*, Args...), const char* kName, auto kFailure>
struct Operation<Object, kFn, kName, kFailure> {
    static Result Live(Self* self, Args... args) {
        if (OffEventThread(kName, __builtin_return_address(0))) return Result(kFailure);
        return kFn(self, args...);
    }
    static Result Dead(Self* self, Args...) {
        Object::DeadCall(self, kName, __builtin_return_address(0));
        return Result(kFailure);
    }
    template <bool kLive>
    static constexpr Result (*Entry)(Self*, Args...) = kLive ? &Live : &Dead;
};

}  // namespace host
