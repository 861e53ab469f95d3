// journal.cpp - test side: the ordered call record.
#include "journal.h"

namespace velkar::test {

// Records calls in the order they are made and lets a test search them by name, mostly from a
// given index on. add() returns an entry for the caller to fill in; with keep_ off it is the
// single scratch_ entry, which the next add() empties, and the searches don't see it. They return
// copies, counts or indexes and leave the record unchanged.
Call& Journal::add(std::string name) {
    if (!keep_) {  // emptied member by member, so that its buffers are reused
        scratch_.name = std::move(name);
        scratch_.args.clear();
        scratch_.strings.clear();
        scratch_.values.clear();
        scratch_.bytes.clear();
        scratch_.vertices.clear();
        scratch_.graphics = false;
        scratch_.serviceHeld = true;
        return scratch_;
    }
    calls_.emplace_back();
    calls_.back().name = std::move(name);
    return calls_.back();
}

std::vector<std::string> Journal::names(size_t from, std::vector<std::string> prefixes) const {
    std::vector<std::string> out;
    for (size_t i = from; i < calls_.size(); ++i) {
        const std::string& n = calls_[i].name;
        bool keep = prefixes.empty();
        // rfind with position 0 matches only at the start: "gl" keeps "glClear" but not
        // "eglSwapBuffers". An empty prefix list keeps every name.
        for (const auto& p : prefixes) keep = keep || n.rfind(p, 0) == 0;
        if (keep) out.push_back(n);
    }
    return out;
}

std::vector<Call> Journal::named(const std::string& name, size_t from) const {
    std::vector<Call> out;
    for (size_t i = from; i < calls_.size(); ++i)
        if (calls_[i].name == name) out.push_back(calls_[i]);
    return out;
}

size_t Journal::count(const std::string& name, size_t from) const {
    size_t n = 0;
    for (size_t i = from; i < calls_.size(); ++i) n += calls_[i].name == name;
    return n;
}

size_t Journal::find(const std::string& name, size_t from) const {
    for (size_t i = from; i < calls_.size(); ++i)
        if (calls_[i].name == name) return i;
    return npos;
}

std::vector<std::string> Journal::log(size_t from) const {
    std::vector<std::string> out;
    // debugLine stores the whole formatted line as the first string; at() would throw on an entry
    // without one.
    for (size_t i = from; i < calls_.size(); ++i)
        if (calls_[i].name == "Helper_DebugPrint") out.push_back(calls_[i].strings.at(0));
    return out;
}

std::vector<std::string> Journal::callsWithoutService() const {
    std::vector<std::string> out;
    for (const auto& c : calls_)
        if (c.graphics && !c.serviceHeld) out.push_back(c.name);
    return out;
}

}  // namespace velkar::test
