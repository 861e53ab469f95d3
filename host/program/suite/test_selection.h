// test_selection.h - host side: the runs a suite is made of (each test on each of its devices)
// and the share of them one velkar test runs: --only names, --shard K/N.
//
// Shards are stable: the runs sorted by test and device name are dealt out in turn, run i to
// shard (i mod N) + 1, so that every run is in exactly one shard and the shards differ in size
// by one at most, whatever order the definitions were named in.
#pragma once

#include <string>
#include <vector>

#include "host/program/suite/test_definition.h"

namespace host {

// The device label of a test that names none: the default handset.
constexpr const char* kDefaultDeviceLabel = "default";

struct TestRun {
    const TestDefinition* test = nullptr;
    TestDevice device;      // option empty: the default handset
    std::string expectDir;  // where its expected pictures are
};

// In a test's expect, the device's name (as in velkar run's --expect).
constexpr const char* kExpectDeviceMark = "{device}";

// The expectations folder of a test's run on device: expect with {device} replaced by the
// device's name, or, without {device}, the device's folder in expect.
std::string ExpectFolderOf(const std::string& expect, const std::string& device);

// Every test on every device, in the definitions' order.
std::vector<TestRun> ExpandRuns(const std::vector<TestDefinition>& tests);

struct Shard {
    int index = 1, count = 1;  // shard index of count, from 1
};

// "K/N" with 1 <= K <= N <= 10000. False and what is wrong otherwise.
bool ParseShard(const std::string& text, Shard* shard, std::string* error);

// The runs whose test matches one of patterns (shell wildcards on the test's name, or on
// "name/device"; no patterns: all), then this shard's share of them, in the given order.
std::vector<TestRun> SelectRuns(const std::vector<TestRun>& runs,
                                const std::vector<std::string>& patterns, const Shard& shard);

}  // namespace host
