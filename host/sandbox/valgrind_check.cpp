// valgrind_check.cpp - host side, applet process: RUNNING_ON_VALGRIND, where valgrind's header
// was there at the build.
#include "host/sandbox/valgrind_check.h"

#if VELKAR_HAVE_VALGRIND_H
#include <valgrind/valgrind.h>
#endif

namespace host::sandbox {

bool UnderValgrind() {
#if VELKAR_HAVE_VALGRIND_H
    return RUNNING_ON_VALGRIND != 0;
#else
    // Built where valgrind's header is missing: valgrind is not installed either.
    return false;
#endif
}

}  // namespace host::sandbox
