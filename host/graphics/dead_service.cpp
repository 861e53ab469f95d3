// dead_service.cpp - host side: the GL and EGL entries of a released service, from the list of
// entry points.
#include "host/graphics/dead_service.h"

#include <string>

#include "host/graphics/egl_adapter.h"

namespace host {

namespace {

// Builds two function tables out of the entry point list, where each operation slot is an instance
// of one template stamped with the entry's name and the service's kind. A call through such a slot
// goes to DeadServiceCall, which files a fault in the ledger of the adapter current at that
// moment, and then a value-initialised result goes back. With no adapter current nothing is filed,
// and the caller still gets its zero.
void DeadServiceCall(const char* call, const char* kind, const void* caller) {
    if (EglAdapter* e = EglAdapter::Current())
        e->ledger().fault(std::string(call) + " through a released " + kind, caller);
}

template <typename Operation, const char* kName, const char* kKind>
struct DeadEntry;
template <typename Result, typename... Args, const char* kName, const char* kKind>
struct DeadEntry<Result (*)(Args...), kName, kKind> {
    static Result Call(Args...) {
        // The return address has to be taken here: one level deeper it would point into this stub
        // and not at the code that made the call.
        DeadServiceCall(kName, kKind, __builtin_return_address(0));
        return Result();
    }
};

constexpr char kGL[] = "GL service";
constexpr char kEGL[] = "EGL service";

#define VELKAR_GL_ENTRY(ret, name, params, args) constexpr char kName_##name[] = #name;
#define VELKAR_EGL_ENTRY(ret, name, params, args) constexpr char kName_##name[] = #name;
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY

}  // namespace

const GLServiceOps& DeadGLEntries() {
    static const GLServiceOps ops = {
        {nullptr, nullptr},
        nullptr,
#define VELKAR_GL_ENTRY(ret, name, params, args) \
    &DeadEntry<decltype(GLServiceOps::name), kName_##name, kGL>::Call,
#define VELKAR_EGL_ENTRY(ret, name, params, args)
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
    };
    return ops;
}

const EGLServiceOps& DeadEGLEntries() {
    static const EGLServiceOps ops = {
        {nullptr, nullptr},
        nullptr,
#define VELKAR_GL_ENTRY(ret, name, params, args)
#define VELKAR_EGL_ENTRY(ret, name, params, args) \
    &DeadEntry<decltype(EGLServiceOps::name), kName_##name, kEGL>::Call,
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
    };
    return ops;
}

}  // namespace host
