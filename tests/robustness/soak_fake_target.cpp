// soak_fake_target.cpp - test side: the soak's platform is the fake one of tests/support.
//
// After every event: nothing released too often or used after release, no block freed twice,
// no timer for a freed block, no GL or EGL call without a live service of its kind, at most one
// timer and only the applet's; while suspended no service, timer or image at all. The journal
// is read and emptied at every check, so a run of a million events keeps little memory.
#include <memory>

#include "fake_platform.h"
#include "loaded_module.h"
#include "scenario.h"
#include "soak_driver.h"

namespace velkar::robust {

namespace {

using test::FakePlatform;
using test::LoadedModule;

class FakeTarget : public SoakTarget {
  public:
    explicit FakeTarget(const AppletCase& applet) : applet_(applet) {}
    ~FakeTarget() override {
        if (module_) module_->release(instance_);
        module_.reset();
    }

    bool open(std::string* error) override {
        AddDataFiles(platform_, applet_);
        module_ = std::make_unique<LoadedModule>(platform_, applet_.modulePath);
        if (!module_->loaded()) {
            *error = module_->error();
            return false;
        }
        instance_ = module_->create(applet_.classId);
        if (!instance_) {
            *error = "the module refused its own class";
            return false;
        }
        baselineBlocks_ = platform_.heldBlocks().size();
        return true;
    }

    void deliver(uint16_t code, uint16_t word, uint32_t dword) override {
        module_->event(instance_, code, word, dword);
    }
    void advance(uint32_t ms) override { platform_.advance(ms); }

    std::string check(bool suspended) override {
        std::string wrong;
        for (size_t i = reported_; i < platform_.violations().size(); ++i)
            wrong += platform_.violations()[i] + "; ";
        reported_ = platform_.violations().size();
        for (const std::string& call : platform_.journal().callsWithoutService())
            wrong += call + " without a live service; ";
        frames_ += platform_.journal().count("eglSwapBuffers");
        platform_.journal().clear();
        const size_t timers = platform_.pendingTimers();
        if (timers > 1) wrong += std::to_string(timers) + " timers pending; ";
        if (timers != platform_.pendingTimers(instance_)) wrong += "a timer for another pointer; ";
        if (suspended) {
            if (timers) wrong += "a timer while suspended; ";
            for (const std::string& kind : TrackedKinds())
                if (platform_.liveObjects(kind)) wrong += kind + " held while suspended; ";
            if (platform_.heldBlocks().size() != baselineBlocks_)
                wrong += std::to_string(platform_.heldBlocks().size() - baselineBlocks_) +
                         " blocks held while suspended; ";
        }
        return wrong;
    }

    std::string close() override {
        module_->release(instance_);
        module_.reset();
        std::string wrong = platform_.problems();
        if (platform_.pendingTimers()) wrong += "a timer left after the final release";
        return wrong;
    }

    uint64_t framesSwapped() const override { return frames_; }

  private:
    const AppletCase& applet_;
    FakePlatform platform_;
    std::unique_ptr<LoadedModule> module_;
    AppletBase* instance_ = nullptr;
    size_t baselineBlocks_ = 0;
    size_t reported_ = 0;
    uint64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<SoakTarget> MakeFakeTarget(const AppletCase& applet) {
    return std::make_unique<FakeTarget>(applet);
}

}  // namespace velkar::robust
