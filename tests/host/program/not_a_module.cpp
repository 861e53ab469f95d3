// not_a_module.cpp - a shared object that is no applet module: built without AEEMod_Load, or
// (with VELKAR_FAILING_LOAD) with one that answers status 2. For the host's loading errors.
#include "frame/platform.h"

#ifdef VELKAR_FAILING_LOAD
extern "C" __attribute__((visibility("default"))) int AEEMod_Load(Shell*, const HelperFuncs*,
                                                                  Module** out) {
    if (out) *out = nullptr;
    return StatusNoMemory;
}
#else
extern "C" __attribute__((visibility("default"))) int velkar_not_a_module() { return 0; }
#endif
