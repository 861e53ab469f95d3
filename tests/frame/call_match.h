// call_match.h - test side: comparing a stretch of the journal with the calls a test expects.
//
// A test writes the calls it expects as {name, arguments, text}; a wildcard stands for an
// argument whose value the test cannot know (an address on the module's stack). On a mismatch
// the message shows both lists side by side from the first difference.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "journal.h"

namespace velkar::test {

// Matches any argument value.
inline constexpr int64_t kAny = std::numeric_limits<int64_t>::min();
// Matches any first text (a block's allocation tag, ...).
inline const std::string kAnyText = "*";

struct ExpectedCall {
    std::string name;
    std::vector<int64_t> args = {};
    // The call's first text: the object kind of Object_Release, the line of Helper_DebugPrint.
    std::string text = {};
};

// The calls from index `from` up to (not including) `to`.
std::vector<Call> Slice(const Journal& journal, size_t from, size_t to = Journal::npos);
// Only the calls whose name starts with one of the prefixes.
std::vector<Call> Only(const std::vector<Call>& calls, const std::vector<std::string>& prefixes);
// Without the calls whose name starts with one of the prefixes.
std::vector<Call> Without(const std::vector<Call>& calls, const std::vector<std::string>& prefixes);
std::vector<std::string> Names(const std::vector<Call>& calls);

// One call as text: name[text](arg, ...), arguments in hex.
std::string Show(const Call& call);
std::string Show(const ExpectedCall& call);

// The calls are exactly the expected ones, in order.
::testing::AssertionResult CallsAre(const std::vector<Call>& actual,
                                    const std::vector<ExpectedCall>& expected);

// An address as the journal holds it.
template <typename T>
int64_t Addr(T* pointer) {
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer));
}
inline int64_t Addr(std::nullptr_t) { return 0; }

}  // namespace velkar::test
