// soak_host_target.cpp - test side: the soak's platform is the host library, with Mesa behind
// the GL and EGL services, the sandboxed file manager over the real app folder and the real
// menu control.
//
// After every event: no bad free, at most one timer; while suspended the host's ledger holds
// exactly what it held right after the applet was created (no service, image or texture
// block), and no timer. At the end nothing is held. (The host drops every timer of an applet it
// releases; the fake target is where a timer left for a freed record is caught.)
#include <memory>

#include "host/session/session.h"
#include "soak_driver.h"

namespace velkar::robust {

namespace {

std::vector<std::string> Described(const std::vector<host::HeldItem>& items) {
    std::vector<std::string> out;
    for (const host::HeldItem& item : items) out.push_back(host::Describe(item));
    return out;
}

class HostTarget : public SoakTarget {
  public:
    explicit HostTarget(const AppletCase& applet) : applet_(applet) {}

    bool open(std::string* error) override {
        auto app = host::LoadAppFolder(applet_.appDir, error);
        if (!app) return false;
        host::RunPlan plan;
        host::RunHandles options;
        options.log = nullptr;  // a million events log a lot
        plan.app = *app;
        session_ = host::Session::Open(plan, options, error);
        if (!session_) return false;
        baseline_ = Described(session_->held());
        return true;
    }

    void deliver(uint16_t code, uint16_t word, uint32_t dword) override {
        session_->deliver(code, word, dword);
    }
    void advance(uint32_t ms) override { session_->advance(ms); }

    std::string check(bool suspended) override {
        std::string wrong;
        if (session_->badFrees())
            wrong += std::to_string(session_->badFrees()) + " frees of unknown blocks; ";
        if (session_->timersArmed() > 1)
            wrong += std::to_string(session_->timersArmed()) + " timers armed; ";
        if (suspended) {
            if (session_->timersArmed()) wrong += "a timer while suspended; ";
            auto now = Described(session_->held());
            if (now != baseline_) {
                wrong += "held while suspended:";
                for (const std::string& h : now) wrong += " [" + h + "]";
                wrong += "; ";
            }
        }
        return wrong;
    }

    std::string close() override {
        session_->stop();
        std::string wrong;
        for (const std::string& h : Described(session_->held())) wrong += h + "; ";
        if (session_->badFrees())
            wrong += std::to_string(session_->badFrees()) + " frees of unknown blocks; ";
        return wrong;
    }

    uint64_t framesSwapped() const override { return session_ ? session_->framesSwapped() : 0; }

  private:
    const AppletCase& applet_;
    std::unique_ptr<host::Session> session_;
    std::vector<std::string> baseline_;
};

}  // namespace

std::unique_ptr<SoakTarget> MakeHostTarget(const AppletCase& applet) {
    return std::make_unique<HostTarget>(applet);
}

}  // namespace velkar::robust
