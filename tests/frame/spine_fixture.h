// spine_fixture.h - test side: the ModuleTest fixture around the spine module.
//
// The spine is the frame around an empty scene: class 0x0101FFFF, a 5 ms interval, log lines
// "spine start", "spine started", "spine suspend", "spine resume", "spine release" (each run of
// the free hook's teardown) and "spine key 0x%04X" (each time a key reaches the module).
#pragma once

#include <cstdio>
#include <string>

#include "frame/applet.h"
#include "module_test.h"

namespace velkar::test {

inline constexpr ClassId kSpineClass = 0x0101FFFF;
inline constexpr int32_t kSpineInterval = 5;  // ms

class SpineTest : public ModuleTest {
  protected:
    SpineTest() : ModuleTest(VELKAR_SPINE_PATH, kSpineClass) {}

    // The frame's part of the applet record, for the few facts no behaviour shows.
    const FrameRecord& record() const { return *reinterpret_cast<const FrameRecord*>(applet_); }
    int64_t applet() const { return static_cast<int64_t>(reinterpret_cast<intptr_t>(applet_)); }
    int64_t display() const {
        return static_cast<int64_t>(reinterpret_cast<intptr_t>(platform_.displays().at(0)));
    }
    size_t here() { return journal().size(); }

    static std::string KeyLine(uint16_t key) {
        char line[32];
        std::snprintf(line, sizeof line, "spine key 0x%04X", key);
        return line;
    }
};

}  // namespace velkar::test
