// test_selection.cpp - host side: expanding tests into runs, --only and --shard.
#include "host/program/suite/test_selection.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unordered_set>

namespace host {

std::string ExpectFolderOf(const std::string& expect, const std::string& device) {
    // Without the mark the device becomes a subfolder: "exp" and "a" give "exp/a". With it,
    // "exp/{device}/x" gives "exp/a/x" and no folder is appended.
    const std::string mark = kExpectDeviceMark;
    size_t at = expect.find(mark);
    if (at == std::string::npos) return (std::filesystem::path(expect) / device).string();
    std::string folder = expect;
    // The search goes on behind the inserted name, so a device name that itself contains the mark
    // is not expanded again and the loop ends.
    for (; at != std::string::npos; at = folder.find(mark, at + device.size()))
        folder.replace(at, mark.size(), device);
    return folder;
}

std::vector<TestRun> ExpandRuns(const std::vector<TestDefinition>& tests) {
    std::vector<TestRun> runs;
    for (const TestDefinition& t : tests) {
        if (t.devices.empty()) {
            TestRun run;
            // The run points into tests, so that vector must outlive the runs and must not
            // reallocate meanwhile.
            run.test = &t;
            run.device.label = kDefaultDeviceLabel;
            // The default handset's pictures are in expect itself, unless it says where.
            run.expectDir = t.expect.find(kExpectDeviceMark) == std::string::npos
                                ? t.expect
                                : ExpectFolderOf(t.expect, kDefaultDeviceLabel);
            runs.push_back(run);
            continue;
        }
        for (const TestDevice& d : t.devices) {
            TestRun run;
            run.test = &t;
            run.device = d;
            run.expectDir = ExpectFolderOf(t.expect, d.label);
            runs.push_back(run);
        }
    }
    return runs;
}

bool ParseShard(const std::string& text, Shard* shard, std::string* error) {
    size_t slash = text.find('/');
    auto number = [](const std::string& s, int* out) {
        // Digits only, so signs and blanks are refused, and at most five of them, so atoi cannot
        // overflow an int. 99999 passes here and falls to the range check.
        if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos)
            return false;
        *out = std::atoi(s.c_str());
        return true;
    };
    // Filled apart from *shard, which keeps its old value when the text is refused.
    Shard s;
    // The slash is tested first because the substr calls rely on it. "2/4/8" leaves "4/8" as the
    // count, refused for its slash.
    if (slash == std::string::npos || !number(text.substr(0, slash), &s.index) ||
        !number(text.substr(slash + 1), &s.count) || s.count < 1 || s.count > 10000 ||
        s.index < 1 || s.index > s.count) {
        *error = "--shard needs K/N with 1 <= K <= N <= 10000 (such as 2/4), not '" + text + "'";
        return false;
    }
    *shard = s;
    return true;
}

std::vector<TestRun> SelectRuns(const std::vector<TestRun>& runs,
                                const std::vector<std::string>& patterns, const Shard& shard) {
    std::vector<const TestRun*> chosen;
    for (const TestRun& run : runs) {
        bool match = patterns.empty();
        std::string both = run.test->name + "/" + run.device.label;
        // With flags 0 a '*' matches '/' too, so "*a" can match on the end of a device label.
        for (const std::string& p : patterns)
            match = match || fnmatch(p.c_str(), run.test->name.c_str(), 0) == 0 ||
                    fnmatch(p.c_str(), both.c_str(), 0) == 0;
        if (match) chosen.push_back(&run);
    }
    // Dealt out in the order of their names, whatever order they were found in.
    std::vector<const TestRun*> sorted = chosen;
    // Stable, so runs equal in name and label keep their given order and the deal stays the same
    // for the same input.
    std::stable_sort(sorted.begin(), sorted.end(), [](const TestRun* a, const TestRun* b) {
        if (a->test->name != b->test->name) return a->test->name < b->test->name;
        return a->device.label < b->device.label;
    });
    std::unordered_set<const TestRun*> mine;
    // With index 2 of 3, positions 1, 4 and 7 of the sorted list are taken.
    for (size_t i = 0; i < sorted.size(); ++i)
        if (static_cast<int>(i % static_cast<size_t>(shard.count)) == shard.index - 1)
            mine.insert(sorted[i]);
    // Walks chosen, not sorted, to give the runs back in the caller's order; the set holds
    // addresses, so two equal runs still count as two.
    std::vector<TestRun> out;
    for (const TestRun* run : chosen)
        if (mine.count(run)) out.push_back(*run);
    return out;
}

}  // namespace host
