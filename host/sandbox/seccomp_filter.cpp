// seccomp_filter.cpp - host side, applet process: turning the policy table into a libseccomp
// filter.
#include "host/sandbox/seccomp_filter.h"

#include <errno.h>
#include <seccomp.h>
#include <string.h>
#include <sys/prctl.h>

#include <memory>

#include "host/sandbox/seccomp_policy.h"

namespace host::sandbox {

namespace {

// Builds a libseccomp filter from the policy table and loads it into the process.
// LoadSeccompPolicy starts from a filter that allows everything, sets the answer for foreign ABIs
// and thread syncing, adds one rule per table row through AddRule, and loads the result last, so a
// failure before that leaves no part of the policy in force. The context is owned by a unique_ptr
// whose deleter releases it on every return.
struct ReleaseFilter {
    void operator()(void* ctx) const { seccomp_release(ctx); }
};
using Filter = std::unique_ptr<void, ReleaseFilter>;

// libseccomp returns a negative errno instead of setting errno, so result is negated here; callers
// with an error of their own pass it negative too, as -ENOMEM.
std::string Failed(const std::string& what, int result) {
    return "velkar: cannot confine the applet's process: seccomp " + what + ": " +
           strerror(-result);
}

int AddRule(scmp_filter_ctx ctx, const SeccompRule& rule, int call, pid_t self) {
    uint32_t action = SCMP_ACT_ERRNO(static_cast<uint32_t>(rule.error));
    scmp_arg_cmp compare{};
    compare.arg = rule.argument;
    switch (rule.when) {
    case RefuseWhen::Always:
        return seccomp_rule_add(ctx, action, call, 0);
    // The kernel tests (argument & datum_a) == datum_b. With CLONE_THREAD as the mask and 0 as the
    // result, a clone without that flag matches and is refused.
    case RefuseWhen::FlagClear:
        compare.op = SCMP_CMP_MASKED_EQ;
        compare.datum_a = rule.value;
        compare.datum_b = 0;
        break;
    case RefuseWhen::Equals:
        compare.op = SCMP_CMP_EQ;
        compare.datum_a = rule.value;
        break;
    case RefuseWhen::NotSelf:
        // All 64 bits are compared: a target whose upper half is set is refused, though the
        // kernel reads only the lower one, which errs towards refusing.
        compare.op = SCMP_CMP_NE;
        compare.datum_a = static_cast<scmp_datum_t>(self);
        break;
    case RefuseWhen::NotZero:
        compare.op = SCMP_CMP_NE;
        compare.datum_a = 0;
        break;
    }
    return seccomp_rule_add_array(ctx, action, call, 1, &compare);
}

}  // namespace

bool LoadSeccompPolicy(pid_t self, std::string* error) {
    Filter ctx(seccomp_init(SCMP_ACT_ALLOW));
    if (!ctx) {
        *error = Failed("set-up", -ENOMEM);
        return false;
    }
    uint32_t foreign = SCMP_ACT_ERRNO(static_cast<uint32_t>(SeccompForeignAbiRule().error));
    int result = seccomp_attr_set(ctx.get(), SCMP_FLTATR_ACT_BADARCH, foreign);
    // Has to be set before the load: without it the filter would hold only the calling thread and
    // those it starts later.
    if (result == 0) result = seccomp_attr_set(ctx.get(), SCMP_FLTATR_CTL_TSYNC, 1);
    if (result != 0) {
        *error = Failed("set-up", result);
        return false;
    }
    for (const SeccompRule& rule : SeccompPolicy()) {
        int call = seccomp_syscall_resolve_name(rule.call);
        // An older libseccomp that lacks a newer name stops the whole load here, so a row is never
        // silently dropped.
        if (call == __NR_SCMP_ERROR) {
            *error = "velkar: cannot confine the applet's process: seccomp: no system call '" +
                     std::string(rule.call) + "' known to libseccomp";
            return false;
        }
        result = AddRule(ctx.get(), rule, call, self);
        if (result != 0) {
            *error = Failed(std::string("rule for ") + rule.call, result);
            return false;
        }
    }
    // The kernel keeps its own copy, so releasing the context on return does not lift the filter.
    result = seccomp_load(ctx.get());
    if (result != 0) {
        *error = Failed("load", result);
        return false;
    }
    return true;
}

bool SeccompOffered() {
    // PR_GET_SECCOMP fails with EINVAL only in a kernel built without seccomp.
    return prctl(PR_GET_SECCOMP, 0, 0, 0, 0) >= 0 || errno != EINVAL;
}

}  // namespace host::sandbox
