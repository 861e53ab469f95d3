// call_match.cpp - test side: slicing the journal and matching expected calls.
#include "call_match.h"

#include <algorithm>
#include <cstdio>

namespace velkar::test {

namespace {

// Cuts stretches out of the journal, filters them by name prefix and compares them in order with
// the calls a test expects. CallsAre walks both lists through Matches until the first pair that
// differs, then prints the two sides around it. Both Show overloads go through ShowParts, so a
// made and an expected call that agree read the same apart from wildcards.
bool StartsWithAny(const std::string& name, const std::vector<std::string>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& p) { return name.rfind(p, 0) == 0; });
}

std::string Hex(int64_t v) {
    // Handled before the sign test because kAny is the smallest int64_t, whose negation overflows.
    if (v == kAny) return "*";
    char text[32];
    // Negative values print as a sign and a magnitude, so -16 gives -0x10 instead of sixteen hex
    // digits.
    if (v < 0)
        std::snprintf(text, sizeof text, "-0x%llx", static_cast<unsigned long long>(-v));
    else
        std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
    return text;
}

std::string ShowParts(const std::string& name, const std::string& text,
                      const std::vector<int64_t>& args) {
    std::string out = name;
    if (!text.empty()) out += "[" + text + "]";
    if (!args.empty()) {
        out += "(";
        for (size_t i = 0; i < args.size(); ++i) out += (i ? ", " : "") + Hex(args[i]);
        out += ")";
    }
    return out;
}

bool Matches(const Call& actual, const ExpectedCall& expected) {
    if (actual.name != expected.name) return false;
    // Only the first string takes part in the match; a call without strings counts as having empty
    // text, which is also ExpectedCall's default. A call that does carry text therefore fails
    // unless the test names that text or kAnyText.
    std::string text = actual.strings.empty() ? "" : actual.strings[0];
    if (expected.text != kAnyText && expected.text != text) return false;
    // The count must agree even where the arguments are wildcards: kAny replaces one value, not a
    // missing one. This check also keeps the index below valid for both lists.
    if (actual.args.size() != expected.args.size()) return false;
    for (size_t i = 0; i < actual.args.size(); ++i)
        if (expected.args[i] != kAny && expected.args[i] != actual.args[i]) return false;
    return true;
}

}  // namespace

std::vector<Call> Slice(const Journal& journal, size_t from, size_t to) {
    // Clamping lets the default npos mean "to the end". A start at or past the end gives an empty
    // list.
    to = std::min(to, journal.size());
    std::vector<Call> out;
    for (size_t i = from; i < to; ++i) out.push_back(journal[i]);
    return out;
}

std::vector<Call> Only(const std::vector<Call>& calls, const std::vector<std::string>& prefixes) {
    std::vector<Call> out;
    for (const auto& c : calls)
        if (StartsWithAny(c.name, prefixes)) out.push_back(c);
    return out;
}

std::vector<Call> Without(const std::vector<Call>& calls,
                          const std::vector<std::string>& prefixes) {
    std::vector<Call> out;
    for (const auto& c : calls)
        if (!StartsWithAny(c.name, prefixes)) out.push_back(c);
    return out;
}

std::vector<std::string> Names(const std::vector<Call>& calls) {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.name);
    return out;
}

std::string Show(const Call& call) {
    return ShowParts(call.name, call.strings.empty() ? "" : call.strings[0], call.args);
}

std::string Show(const ExpectedCall& call) { return ShowParts(call.name, call.text, call.args); }

::testing::AssertionResult CallsAre(const std::vector<Call>& actual,
                                    const std::vector<ExpectedCall>& expected) {
    size_t first = 0;
    while (first < actual.size() && first < expected.size() &&
           Matches(actual[first], expected[first]))
        ++first;
    // Success needs both lists used up. With 3 calls made, 4 expected and the first three
    // matching, first stops at 3 and the missing call is reported as #3.
    if (first == actual.size() && first == expected.size()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << "calls differ from #" << first << " (" << actual.size() << " made, "
            << expected.size() << " expected)\n";
    // Up to two matching calls are shown as context, then up to twelve entries from the difference
    // on. With first = 5 and 30 calls, the message covers #3 to #16. The test for 2 keeps the
    // unsigned subtraction from wrapping.
    size_t from = first >= 2 ? first - 2 : 0;
    size_t to = std::max(actual.size(), expected.size());
    for (size_t i = from; i < to && i < first + 12; ++i) {
        // The shorter list shows "-" once it has run out.
        std::string a = i < actual.size() ? Show(actual[i]) : "-";
        std::string e = i < expected.size() ? Show(expected[i]) : "-";
        failure << (i == first ? "> " : "  ") << "#" << i << "  made: " << a
                << "\n        expected: " << e << "\n";
    }
    return failure;
}

}  // namespace velkar::test
