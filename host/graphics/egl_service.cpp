// egl_service.cpp - host side: the EGL service objects.
#include "host/graphics/egl_service.h"

#include "host/graphics/dead_service.h"
#include "host/graphics/gl_trace.h"
#include "host/platform/service_object.h"

namespace host {

namespace {

using HostEGLService = HostObject<EGLService>;

}  // namespace

const ObjectOps& EglServiceObjectOps() { return HostEGLService::kObjectOps; }

int CreateEGLService(EglAdapter& adapter, Ledger& ledger, bool traced, void** out) {
    // Traced and plain objects differ only in this live table; the dead one below serves both.
    const EGLServiceOps* ops = traced ? &TracingEGLOps() : &AdapterEGLOps();
    // Initialised once, on the first call, so the address passed to Make stays valid after this
    // function returns. Only the object member differs from what DeadEGLEntries gives.
    static const EGLServiceOps dead = [] {
        EGLServiceOps o = DeadEGLEntries();
        o.object = HostEGLService::kDeadObjectOps;
        return o;
    }();
    *out = HostEGLService::Make(ops, &dead, ledger, ClsEGLService, "EGL service", 0);
    adapter.displayHandle();
    return StatusSuccess;
}

}  // namespace host
