// inert_service.h - both sides: GL and EGL operation tables whose every operation does nothing.
//
// Each operation takes its entry point's arguments and answers a zero of its result type (so
// eglGetError reports no success). The binding answers with them before any service is
// registered; the benchmarks start their null services from them. The object operations are
// left null: nobody holds a reference to an inert table.
#pragma once

#include "platform.h"

namespace velkar {

template <typename Operation>
struct InertOperation;
template <typename Result, typename... Args>
struct InertOperation<Result (*)(Args...)> {
    static Result call(Args...) { return Result(); }
};

inline constexpr GLServiceOps kInertGLOps = {
    {nullptr, nullptr},
    nullptr,
#define VELKAR_GL_ENTRY(ret, name, params, args) \
    &InertOperation<decltype(GLServiceOps::name)>::call,
#define VELKAR_EGL_ENTRY(ret, name, params, args)
#include "gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
};

inline constexpr EGLServiceOps kInertEGLOps = {
    {nullptr, nullptr},
    nullptr,
#define VELKAR_GL_ENTRY(ret, name, params, args)
#define VELKAR_EGL_ENTRY(ret, name, params, args) \
    &InertOperation<decltype(EGLServiceOps::name)>::call,
#include "gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
};

}  // namespace velkar
