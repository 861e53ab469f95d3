// soak_driver.cpp - test side: the random event sequences of the soak, and their checks.
#include "soak_driver.h"

#include <cstdio>
#include <deque>
#include <random>
#include <vector>

namespace velkar::robust {

namespace {

// The keys the applets know, 0xE021 to 0xE035 (0xE030 among them), and a few that none does.
uint16_t RandomKey(std::mt19937_64& rng) {
    // Out of 100 draws on average, 15 give KeyClr, 70 a key in the applets' range, 5 zero, 5
    // 0xFFFF and 5 an arbitrary 16-bit value.
    std::uniform_int_distribution<int> pick(0, 99);
    int p = pick(rng);
    if (p < 15) return KeyClr;
    // A second draw is needed because p is confined to 15..84 here. A draw of 62 gives 62 % 21 =
    // 20, hence 0xE035, the last key of the range.
    if (p < 85) return static_cast<uint16_t>(0xE021 + pick(rng) % 21);
    if (p < 90) return 0;
    if (p < 95) return 0xFFFF;
    return static_cast<uint16_t>(rng());
}

// Lets the generator keep these codes out of its unknown-event band, so their frequency is set by
// their own bands alone.
bool KnownEvent(uint16_t code) {
    switch (code) {
    case EvtAppStart:
    case EvtAppStop:
    case EvtAppSuspend:
    case EvtAppResume:
    case EvtKey:
    case EvtKeyPress:
    case EvtKeyRelease:
    case EvtCommand:
    case Evt0405:
        return true;
    default:
        return false;
    }
}

// A Deliver event uses code, word and dword; an Advance uses only ms.
struct Event {
    enum class Kind { Deliver, Advance } kind = Kind::Deliver;
    uint16_t code = 0, word = 0;
    uint32_t dword = 0;
    uint32_t ms = 0;
    std::string text() const {
        char buffer[64];
        if (kind == Kind::Advance)
            std::snprintf(buffer, sizeof buffer, "advance %u ms", ms);
        else
            std::snprintf(buffer, sizeof buffer, "event 0x%04X word 0x%04X long 0x%08X", code, word,
                          dword);
        return buffer;
    }
};

// Turns a seed into a stream of events. Each result depends on every earlier draw from rng_, so
// adding, removing or reordering a draw changes what existing seeds replay. The applet is held by
// reference and must outlive the generator.
class Generator {
  public:
    Generator(uint64_t seed, const AppletCase& applet) : rng_(seed), applet_(applet) {}

    Event next() {
        Event e;
        // Per mille: keys 51%, time 25%, commands 8%, suspend and resume 2% each (a start-up
        // costs a new EGL display and context), other events 12%.
        std::uniform_int_distribution<int> pick(0, 999);
        // The tests below are cumulative bounds, so a band's width is its share: p = 845 fails p <
        // 840 and passes p < 860, a suspend, with 20 chances in 1000. Widening one band takes from
        // its neighbour unless the later bounds move too.
        const int p = pick(rng_);
        if (p < 210) {  // key press, held until a release
            e.code = EvtKeyPress;
            e.word = RandomKey(rng_);
            e.dword = static_cast<uint32_t>(rng_());
            // A key pressed twice is listed twice, and each matching release removes one entry.
            held_.push_back(e.word);
        } else if (p < 380) {  // key release: mostly of a held key
            e.code = EvtKeyRelease;
            // With nothing held the second draw is not made. Otherwise about 70% of releases pick
            // a held key; the rest are random and leave held_ as it is, even if the key happens to
            // be in it.
            if (!held_.empty() && pick(rng_) < 700) {
                size_t i = rng_() % held_.size();
                e.word = held_[i];
                held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                e.word = RandomKey(rng_);
            }
        } else if (p < 510) {
            e.code = EvtKey;
            e.word = RandomKey(rng_);
            e.dword = static_cast<uint32_t>(rng_());
        } else if (p < 760) {  // time: ticks run, held keys repeat
            static const uint32_t kSteps[] = {0, 1, 1, 2, 3, 5, 10, 20};
            e.kind = Event::Kind::Advance;
            // The modulus must match the table's length. The entry 1 appears twice, so it comes up
            // in a quarter of advances, and 0 tests an advance that moves no time.
            e.ms = kSteps[rng_() % 8];
        } else if (p < 840) {  // menu command: the good id, or a bad one
            e.code = EvtCommand;
            static const uint16_t kBad[] = {0, 1, 10, 12, 5001, 0xFFFF};
            int q = pick(rng_);
            // With a menu item, half the commands carry it, 40% a listed id and 10% a random word.
            // When menuItem is 0 the first case drops out and the listed ids take 90%.
            e.word = q < 500 && applet_.menuItem ? applet_.menuItem
                     : q < 900                   ? kBad[rng_() % 6]
                                                 : static_cast<uint16_t>(rng_());
        } else if (p < 860) {  // suspend, paired or not
            e.code = EvtAppSuspend;
        } else if (p < 880) {  // resume, paired or not
            e.code = EvtAppResume;
        } else if (p < 910) {
            e.code = Evt0405;
        } else if (p < 960) {  // an event code nobody defines
            // Redraws until the code is outside KnownEvent; so few codes are excluded that a
            // repeat is rare.
            do {
                e.code = static_cast<uint16_t>(rng_());
            } while (KnownEvent(e.code));
            e.word = static_cast<uint16_t>(rng_());
            e.dword = static_cast<uint32_t>(rng_());
        } else if (p < 990) {
            e.code = EvtAppStop;  // the applet goes on: stop releases nothing
        } else {
            e.code = EvtAppStart;  // a start over a running (or suspended) applet
        }
        return e;
    }
    // Forgets the held keys, since the new applet never saw them pressed, but leaves the random
    // stream running so that lifetimes differ.
    void newLifetime() { held_.clear(); }
    std::mt19937_64& rng() { return rng_; }

  private:
    std::mt19937_64 rng_;
    const AppletCase& applet_;
    std::vector<uint16_t> held_;
};

}  // namespace

SoakReport RunSoak(const AppletCase& applet, const TargetMaker& make, const SoakOptions& options) {
    SoakReport report;
    // One generator serves every lifetime, so a failure is replayed from the first event, not from
    // the start of its lifetime.
    Generator gen(options.seed, applet);
    std::deque<std::string> recent;
    auto remember = [&](const std::string& text) {
        recent.push_back(text);
        // Keeps the last 24 entries, which bounds memory however long the run is.
        if (recent.size() > 24) recent.pop_front();
    };
    // Marks the report failed and returns a copy, so a caller can end the run with return
    // fail(...).
    auto fail = [&](const std::string& what) {
        report.ok = false;
        char where[160];
        std::snprintf(where, sizeof where,
                      "%s: seed %llu, event %llu (lifetime %llu): ", applet.name.c_str(),
                      static_cast<unsigned long long>(options.seed),
                      static_cast<unsigned long long>(report.events),
                      static_cast<unsigned long long>(report.lifetimes));
        report.failure = where + what;
        for (const std::string& r : recent) report.recent += "  " + r + "\n";
        return report;
    };

    while (report.events < options.events) {
        std::unique_ptr<SoakTarget> target = make(applet);
        std::string error;
        // A null target fails here with an empty reason. The lifetime is not counted yet, so the
        // message gives the number opened before it.
        if (!target || !target->open(&error)) return fail("cannot open the applet: " + error);
        ++report.lifetimes;
        gen.newLifetime();
        remember("-- new applet, EvtAppStart");
        target->deliver(EvtAppStart, 0, 0);
        ++report.events;
        bool suspended = false;
        std::string wrong = target->check(suspended);
        if (!wrong.empty()) return fail(wrong);
        // The total caps the last lifetime: at event 4500 of 5000 with 2000 per lifetime, end is
        // 5000 and not 6500.
        const uint64_t end = std::min(options.events, report.events + options.lifetimeEvents);
        while (report.events < end) {
            Event e = gen.next();
            // Remembered before delivery, so the event that fails the check is the last one
            // listed.
            remember(e.text());
            if (e.kind == Event::Kind::Advance) {
                target->advance(e.ms);
            } else {
                target->deliver(e.code, e.word, e.dword);
                if (e.code == EvtAppSuspend) suspended = true;
                // A start also ends suspension. EvtAppStop leaves the flag alone, so an applet
                // stopped while suspended is still checked as suspended.
                if (e.code == EvtAppResume || e.code == EvtAppStart) suspended = false;
            }
            ++report.events;
            wrong = target->check(suspended);
            if (!wrong.empty()) return fail(wrong);
        }
        remember("-- EvtAppStop, final release");
        target->deliver(EvtAppStop, 0, 0);
        // Read before close ends the lifetime. A run that fails earlier in a lifetime returns
        // without adding that lifetime's frames.
        report.frames += target->framesSwapped();
        wrong = target->close();
        if (!wrong.empty()) return fail("at the end of the lifetime: " + wrong);
    }
    return report;
}

}  // namespace velkar::robust
