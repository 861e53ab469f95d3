// journal.h - test side: one ordered record of every call a module makes out of itself.
//
// Platform operations, helper functions, GL and EGL calls all land in the same journal, so a
// test can check their order across services (the swap before the re-arming of the timer, the
// texture deletion before the EGL shutdown, ...).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velkar::test {

struct Call {
    std::string name;                  // "glRotatex", "Shell_SetTimer", "Object_Release", ...
    std::vector<int64_t> args;         // integers as they are, pointers as their address
    std::vector<std::string> strings;  // texts: file names, log lines, object kinds
    std::vector<int64_t> values;       // arrays read at the call: matrices, texture names, indices
    std::vector<uint8_t> bytes;        // texture data of glTexImage2D (width x height x bpp)
    // glDrawElements: for every index drawn, what the enabled client arrays hold there.
    struct Vertex {
        std::vector<int64_t> position, color, texCoord;
    };
    std::vector<Vertex> vertices;
    bool graphics = false;    // a GL or EGL call
    bool serviceHeld = true;  // GL/EGL: a service object of its kind was alive at the call
};

class Journal {
  public:
    Call& add(std::string name);
    void clear() { calls_.clear(); }
    // Off: add() fills one scratch call that is not kept (a fuzz target's millions of calls
    // would only cost time; what it checks is what the platform holds, not the order).
    void keepCalls(bool keep) { keep_ = keep; }
    size_t size() const { return calls_.size(); }
    const Call& operator[](size_t i) const { return calls_[i]; }
    const std::vector<Call>& calls() const { return calls_; }

    // Names of the calls from index `from` on, optionally only those whose name starts with
    // one of the prefixes ("gl", "egl", "Shell_", ...).
    std::vector<std::string> names(size_t from = 0, std::vector<std::string> prefixes = {}) const;
    // The calls of that exact name, from index `from` on.
    std::vector<Call> named(const std::string& name, size_t from = 0) const;
    size_t count(const std::string& name, size_t from = 0) const;
    // Index of the first call of that name at or after `from`, or npos.
    size_t find(const std::string& name, size_t from = 0) const;
    // The log lines written through Helper_DebugPrint, in order.
    std::vector<std::string> log(size_t from = 0) const;
    // GL or EGL calls made while no service of their kind was alive.
    std::vector<std::string> callsWithoutService() const;
    static constexpr size_t npos = static_cast<size_t>(-1);

  private:
    std::vector<Call> calls_;
    bool keep_ = true;
    Call scratch_;
};

}  // namespace velkar::test
