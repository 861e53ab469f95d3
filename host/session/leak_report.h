// leak_report.h - host side: the end-of-run report of what an applet left behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/platform/ledger.h"

namespace host {

// "velkar: APP left N items behind:", then one indented line per item and one for bad frees;
// nothing when nothing is held and nothing was freed wrongly.
std::vector<std::string> LeakReport(const std::string& app, const std::vector<HeldItem>& held,
                                    uint64_t badFrees);

}  // namespace host
