// privileges.cpp - host side, applet process: no_new_privs and the capabilities, through libcap.
#include "host/sandbox/privileges.h"

#include <errno.h>
#include <string.h>
#include <sys/capability.h>
#include <sys/prctl.h>

namespace host::sandbox {

namespace {

std::string Failed(const char* what) {
    return std::string("velkar: cannot confine the applet's process: ") + what + ": " +
           strerror(errno);
}

}  // namespace

bool DropPrivileges(std::string* error) {
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        *error = Failed("no_new_privs");
        return false;
    }
    // The bounding set can only be lowered with CAP_SETPCAP, so it goes first. A process without
    // that capability is refused (EPERM) and keeps its set, which no_new_privs makes harmless:
    // no exec can raise anything from it.
    for (cap_value_t cap = 0; CAP_IS_SUPPORTED(cap); ++cap) {
        if (cap_get_bound(cap) != 1 || cap_drop_bound(cap) == 0) continue;
        if (errno == EPERM) break;
        *error = Failed("capability bounding set");
        return false;
    }
    if (CAP_AMBIENT_SUPPORTED() && cap_reset_ambient() != 0) {
        *error = Failed("ambient capabilities");
        return false;
    }
    cap_t none = cap_init();
    bool dropped = none && cap_set_proc(none) == 0;
    if (!dropped) *error = Failed("capabilities");
    cap_free(none);
    return dropped;
}

}  // namespace host::sandbox
