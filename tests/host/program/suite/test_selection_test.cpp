// test_selection_test.cpp - test side: a suite's runs (each test on each device), --only, and
// --shard K/N: shards disjoint, covering every run, stable whatever order the tests came in, and
// within one run of each other in size.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "host/program/suite/test_selection.h"

namespace {

// Multiplying by 7 modulo count shuffles the names: a count of 5 gives t0, t2, t4, t1, t3. The
// names are distinct only while count is not a multiple of 7; with 14, t0 would come up twice and
// the checks that rely on unique ids would fail.
std::vector<host::TestDefinition> Tests(int count, const std::vector<std::string>& devices) {
    std::vector<host::TestDefinition> tests(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        tests[i].name = "t" + std::to_string(i * 7 % count);  // not in name order
        tests[i].expect = "e/" + tests[i].name;
        for (const std::string& d : devices) tests[i].devices.push_back({d, d});
    }
    return tests;
}

// Builds the same name/device form that --only patterns are matched against. It identifies a run
// as long as test names are unique.
std::string Id(const host::TestRun& r) { return r.test->name + "/" + r.device.label; }

// Runs come out test by test, with the devices of each in their listed order: two tests on two
// devices fill places 0 to 3, and the test without a device is place 4.
TEST(TestSelection, EachTestOnEachDevice) {
    std::vector<host::TestDefinition> tests = Tests(2, {"small", "large"});
    tests.push_back(host::TestDefinition{});
    tests.back().name = "plain";
    tests.back().expect = "e/plain";
    std::vector<host::TestRun> runs = host::ExpandRuns(tests);
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(Id(runs[0]), "t0/small");
    EXPECT_EQ(runs[0].expectDir, "e/t0/small");
    EXPECT_EQ(Id(runs[1]), "t0/large");
    EXPECT_EQ(Id(runs[4]), "plain/default");
    EXPECT_EQ(runs[4].expectDir, "e/plain");  // the default handset: the folder itself
    EXPECT_EQ(runs[4].device.option, "");
    // Told where: the default handset's name in its place.
    tests.back().expect = "e/{device}/plain";
    EXPECT_EQ(host::ExpandRuns(tests)[4].expectDir, "e/default/plain");
}

// Without {device} the label is added as a last folder. With it, each occurrence is replaced and
// nothing is added, so a path holding it twice gets the label twice.
TEST(TestSelection, TheExpectationsFolderOfEachDevice) {
    struct Case {
        const char* expect;
        const char* folder;
    };
    for (const Case& c : {Case{"golden/cube", "golden/cube/small"},
                          Case{"golden/{device}/cube", "golden/small/cube"},
                          Case{"golden/cube-{device}", "golden/cube-small"},
                          Case{"{device}/{device}", "small/small"}})
        EXPECT_EQ(host::ExpectFolderOf(c.expect, "small"), c.folder) << c.expect;
}

TEST(TestSelection, ShardsAreDisjointCoverAndAreStable) {
    for (int count : {1, 2, 5, 13, 40}) {
        std::vector<host::TestDefinition> tests = Tests(count, {"a", "b", "c"});
        std::vector<host::TestRun> runs = host::ExpandRuns(tests);
        // The same runs in the opposite order. A shard must be decided by the runs themselves and
        // not by their place in the list, or machines that list tests differently would skip some
        // and repeat others.
        std::vector<host::TestRun> reversed(runs.rbegin(), runs.rend());
        for (int n : {1, 2, 3, 7, 200}) {
            // A multiset, so that a run picked by two shards is counted twice and shows up in the
            // checks after the loop.
            std::multiset<std::string> seen;
            size_t least = runs.size(), most = 0;
            for (int k = 1; k <= n; ++k) {
                std::vector<host::TestRun> mine = host::SelectRuns(runs, {}, {k, n});
                std::vector<host::TestRun> again = host::SelectRuns(reversed, {}, {k, n});
                // Sets, because only the membership of a shard is compared; the two selections may
                // list their runs in different orders.
                std::set<std::string> a, b;
                for (const host::TestRun& r : mine) a.insert(Id(r));
                for (const host::TestRun& r : again) b.insert(Id(r));
                EXPECT_EQ(a, b) << "shard " << k << "/" << n << " of " << count;
                for (const std::string& id : a) seen.insert(id);
                least = std::min(least, mine.size());
                most = std::max(most, mine.size());
            }
            EXPECT_EQ(seen.size(), runs.size()) << n << " shards of " << count;
            for (const host::TestRun& r : runs) EXPECT_EQ(seen.count(Id(r)), 1u) << Id(r);
            // With 40 tests on 3 devices, 120 runs over 7 shards make sizes of 17 and 18. With 200
            // shards there are more shards than runs, so some are empty and the others hold one.
            EXPECT_LE(most - least, 1u) << n << " shards of " << count;
        }
    }
}

// A pattern without a slash is matched against the test's name and takes all its devices; one with
// a slash is matched against name/device. Of t0 to t11, t1* fits t1, t10 and t11, which on two
// devices makes 6 runs, while plain t1 takes only its own 2. The default shard leaves nothing out.
TEST(TestSelection, OnlyByNameOrNameAndDevice) {
    std::vector<host::TestDefinition> tests = Tests(12, {"small", "large"});
    std::vector<host::TestRun> runs = host::ExpandRuns(tests);
    struct Case {
        std::vector<std::string> patterns;
        size_t count;
    };
    for (const Case& c : {Case{{"t1"}, 2}, Case{{"t1*"}, 6}, Case{{"t1", "t2"}, 4},
                          Case{{"*/large"}, 12}, Case{{"t3/small"}, 1}, Case{{"nothing"}, 0}}) {
        std::vector<host::TestRun> chosen = host::SelectRuns(runs, c.patterns, {});
        EXPECT_EQ(chosen.size(), c.count) << c.patterns[0];
    }
    // Chosen runs keep the order they were found in.
    std::vector<host::TestRun> chosen = host::SelectRuns(runs, {"t1*"}, {});
    for (size_t i = 1; i < chosen.size(); ++i) {
        // Gives a run's place in the full list by looking up its id, so rising places mean that
        // the order was kept.
        auto at = [&](const host::TestRun& r) {
            return std::find_if(runs.begin(), runs.end(),
                                [&](const host::TestRun& x) { return Id(x) == Id(r); }) -
                   runs.begin();
        };
        EXPECT_LT(at(chosen[i - 1]), at(chosen[i]));
    }
}

// Both numbers count from 1, K may not exceed N, and N stops at 10000. The whole text has to fit
// the form, so signs, letters and a third part are refused.
TEST(TestSelection, ShardText) {
    struct Case {
        const char* text;
        bool good;
        int index, count;
    };
    for (const Case& c :
         {Case{"1/1", true, 1, 1}, Case{"2/4", true, 2, 4}, Case{"4/4", true, 4, 4},
          Case{"0/4", false, 0, 0}, Case{"5/4", false, 0, 0}, Case{"1/0", false, 0, 0},
          Case{"1", false, 0, 0}, Case{"a/b", false, 0, 0}, Case{"-1/2", false, 0, 0},
          Case{"1/20000", false, 0, 0}, Case{"1/2/3", false, 0, 0}, Case{"", false, 0, 0}}) {
        host::Shard shard;
        std::string error;
        EXPECT_EQ(host::ParseShard(c.text, &shard, &error), c.good) << c.text;
        // The shard's values are checked only after success; after a refusal only the message is.
        if (c.good) {
            EXPECT_EQ(shard.index, c.index) << c.text;
            EXPECT_EQ(shard.count, c.count) << c.text;
        } else {
            EXPECT_EQ(error, std::string("--shard needs K/N with 1 <= K <= N <= 10000 (such as "
                                         "2/4), not '") +
                                 c.text + "'");
        }
    }
}

}  // namespace
