// gl_service.cpp - host side: the GL service objects and Mesa's operation table.
#include "host/graphics/gl_service.h"

#include "host/graphics/dead_service.h"
#include "host/graphics/gl_guard.h"
#include "host/graphics/gl_trace.h"
#include "host/platform/service_object.h"

namespace host {

namespace {

using HostGLService = HostObject<GLService>;

}  // namespace

const GLServiceOps& MesaGLOps() {
    static const GLServiceOps ops = {
        HostGLService::kObjectOps,
        nullptr,
#define VELKAR_GL_ENTRY(ret, name, params, args) &::name,
#define VELKAR_EGL_ENTRY(ret, name, params, args)
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
    };
    return ops;
}

int CreateGLService(Ledger& ledger, bool traced, void** out) {
    // Tracing wraps the table only when a trace is asked for; otherwise the calls go straight
    // to Mesa but for the guarded few.
    const GLServiceOps* ops = traced ? &TracingGLOps() : &GuardedGLOps();
    static const GLServiceOps dead = [] {
        GLServiceOps o = DeadGLEntries();
        o.object = HostGLService::kDeadObjectOps;
        return o;
    }();
    *out = HostGLService::Make(ops, &dead, ledger, ClsGLService, "GL service", 0);
    return StatusSuccess;
}

}  // namespace host
