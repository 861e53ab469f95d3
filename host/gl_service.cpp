// gl_service.cpp - host side: the GL service objects and Mesa's operation table.
#include "host/gl_service.h"

#include "host/host_object.h"
#include "host/session_impl.h"

namespace host {

namespace {

struct HostGLService {
    GLService iface;
    ObjectCore core;
    Session::Impl* session;
    static void Destroy(HostGLService* g) {
        g->session->ledger.removeObject(g->core.ledgerId);
        delete g;
    }
};

}  // namespace

const GLServiceOps& MesaGLOps() {
    static const GLServiceOps ops = {
        {AddRefOf<HostGLService>, ReleaseOf<HostGLService>},
        nullptr,
#define VELKAR_GL_ENTRY(ret, name, params, args) &::name,
#define VELKAR_EGL_ENTRY(ret, name, params, args)
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
    };
    return ops;
}

int CreateGLService(Session::Impl& s, void** out) {
    // Tracing wraps the table only when a trace is asked for; otherwise the calls go straight
    // to Mesa.
    const GLServiceOps* ops = s.glTrace.on() ? &TracingGLOps() : &MesaGLOps();
    auto* g = new HostGLService{{ops}, {}, &s};
    EnterObject(s.ledger, g, ClsGLService, "GL service");
    *out = g;
    return StatusSuccess;
}

}  // namespace host
