// protections.cpp - host side, both processes: what the kernel offers, and its one-line
// description.
#include "host/sandbox/protections.h"

#include <algorithm>

#include "host/sandbox/landlock_abi.h"
#include "host/sandbox/seccomp_filter.h"
#include "host/sandbox/valgrind_check.h"

namespace host::sandbox {

// Reports which protections this kernel offers and words them as one line. OfferedProtections
// fills a Protections from the Landlock, valgrind and seccomp checks, and DescribeProtections
// turns such a struct into text. The two "missing" strings carry the reason for an absent
// protection from the first to the second.
const char kNoSandboxWarning[] =
    "velkar: warning: --no-sandbox: the applet runs unconfined, with all your rights: it can read "
    "and change your files, open network connections and start programs";

Protections OfferedProtections() {
    Protections offered;
    // The lower of the two counts: a kernel at ABI 9 with 7 the newest known here gives 7.
    offered.landlockAbi = std::min(LandlockAbi(&offered.landlockMissing), NewestKnownLandlockAbi());
    // Asked before the kernel, so under valgrind the reason given is valgrind even where the
    // kernel has seccomp.
    if (UnderValgrind()) {
        offered.seccompMissing = "off under valgrind";
    } else if (!SeccompOffered()) {
        offered.seccompMissing = "not in this kernel";
    } else {
        offered.seccomp = true;
    }
    return offered;
}

std::string DescribeProtections(const Protections& p) {
    if (!p.confined) return "confinement: off (--no-sandbox)";
    std::string line =
        p.landlockAbi > 0
            ? "landlock ABI " + std::to_string(p.landlockAbi) + ": " +
                  LandlockProtectionNames(p.landlockAbi)
            : "landlock: " + (p.landlockMissing.empty() ? std::string("none") : p.landlockMissing);
    line += "; seccomp: ";
    line += p.seccomp ? "on" : (p.seccompMissing.empty() ? std::string("off") : p.seccompMissing);
    return line;
}

}  // namespace host::sandbox
