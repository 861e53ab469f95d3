// module_test.h - test side: a GoogleTest fixture around one built module and its applet.
//
// Each test gets a fresh fake platform and a freshly loaded module. At the end the applet and
// the module are released and the test fails if anything is still held or was done wrong.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fake_platform.h"
#include "loaded_module.h"

namespace velkar::test {

class ModuleTest : public ::testing::Test {
  protected:
    ModuleTest(std::string path, ClassId cls) : path_(std::move(path)), cls_(cls) {}

    void SetUp() override {
        module_ = std::make_unique<LoadedModule>(platform_, path_);
        ASSERT_TRUE(module_->loaded()) << module_->error();
    }

    void TearDown() override {
        if (module_) module_->release(applet_);
        module_.reset();
        EXPECT_EQ(platform_.problems(), "");
    }

    // Create the applet (must succeed) and deliver EvtAppStart; answers the start's answer.
    bool start() {
        applet_ = module_->create(cls_);
        EXPECT_NE(applet_, nullptr);
        return applet_ && module_->event(applet_, EvtAppStart);
    }
    bool event(uint16_t code, uint16_t word = 0, uint32_t dword = 0) {
        return module_->event(applet_, code, word, dword);
    }
    std::pair<bool, bool> press(uint16_t key) { return module_->press(applet_, key); }
    void releaseApplet() { module_->release(applet_); }
    Journal& journal() { return platform_.journal(); }

    FakePlatform platform_;
    std::unique_ptr<LoadedModule> module_;
    AppletBase* applet_ = nullptr;

  private:
    std::string path_;
    ClassId cls_;
};

}  // namespace velkar::test
