// leak_report.cpp - host side: the lines of the end-of-run report.
#include "host/session/leak_report.h"

namespace host {

// Builds the report as a heading followed by indented lines, and returns an empty list when there
// is nothing to tell. Bad frees alone still get the heading, which then says "0 items", and are
// not included in its count.
std::vector<std::string> LeakReport(const std::string& app, const std::vector<HeldItem>& held,
                                    uint64_t badFrees) {
    std::vector<std::string> lines;
    if (held.empty() && !badFrees) return lines;
    lines.push_back("velkar: " + app + " left " + std::to_string(held.size()) + " item" +
                    (held.size() == 1 ? "" : "s") + " behind:");
    for (const HeldItem& item : held) lines.push_back("  " + Describe(item));
    if (badFrees)
        lines.push_back("  " + std::to_string(badFrees) + " free" + (badFrees == 1 ? "" : "s") +
                        " of blocks it had not allocated");
    return lines;
}

}  // namespace host
