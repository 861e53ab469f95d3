// soak_driver.h - test side: a seeded random driver that runs an applet through long sequences
// of events in virtual time, checking the platform's accounting after every event.
//
// The events: key presses, releases and EvtKeys of every key (0xE030 included, and codes no
// applet knows), held keys across ticks, menu commands with good and bad ids, suspend/resume in
// pairs and unpaired, EvtAppStart again, EvtAppStop mid-run, Evt0405 and unknown event codes.
// A run is a series of applet lifetimes, each ended by EvtAppStop and the final release. The
// same seed gives the same run; a failing run reports its seed and event index for replay.
// The platform is a SoakTarget: the fake platform (soak_fake_target.cpp) or the host library
// (soak_host_target.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "applets.h"

namespace velkar::robust {

// One applet lifetime on a platform.
class SoakTarget {
  public:
    virtual ~SoakTarget() = default;
    // Load the module and create the applet; false (and why) when that fails.
    virtual bool open(std::string* error) = 0;
    virtual void deliver(uint16_t code, uint16_t word, uint32_t dword) = 0;
    virtual void advance(uint32_t ms) = 0;
    // What is wrong with the platform's accounting now, or empty. `suspended`: the applet's last
    // lifecycle event was EvtAppSuspend, so it must hold no service, timer, image or texture.
    virtual std::string check(bool suspended) = 0;
    // EvtAppStop's successor: the final release and the unload. What is left or wrong, or empty.
    virtual std::string close() = 0;
    virtual uint64_t framesSwapped() const = 0;
};

using TargetMaker = std::function<std::unique_ptr<SoakTarget>(const AppletCase&)>;

struct SoakOptions {
    uint64_t seed = 1;
    uint64_t events = 1000;          // in all, over every lifetime
    uint64_t lifetimeEvents = 2000;  // events per applet lifetime, at most
};

struct SoakReport {
    bool ok = true;
    std::string failure;  // what went wrong, with the seed and the event index
    uint64_t events = 0;  // events delivered (advances of the clock included)
    uint64_t lifetimes = 0;
    uint64_t frames = 0;
    std::string recent;  // the last events before a failure, one per line
};

SoakReport RunSoak(const AppletCase& applet, const TargetMaker& make, const SoakOptions& options);

std::unique_ptr<SoakTarget> MakeFakeTarget(const AppletCase& applet);
std::unique_ptr<SoakTarget> MakeHostTarget(const AppletCase& applet);

}  // namespace velkar::robust
