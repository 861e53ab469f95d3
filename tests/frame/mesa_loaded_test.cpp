// mesa_loaded_test.cpp - test side: a module's GL and EGL calls reach its own binding even in a
// process that has the system's libGLESv1_CM and libEGL loaded (this program links both).
#include <dlfcn.h>

#include <string>

#include "call_match.h"
#include "spine_fixture.h"

namespace velkar::test {
namespace {

// Taking the addresses keeps the system libraries among this program's needed ones.
void (*const volatile kSystemClear)(GLbitfield) = &::glClear;
EGLint (*const volatile kSystemEGLError)() = &::eglGetError;

std::string LibraryOf(void* symbol) {
    Dl_info info{};
    if (!symbol || !dladdr(symbol, &info) || !info.dli_fname) return "";
    return info.dli_fname;
}

using MesaLoaded = SpineTest;

TEST_F(MesaLoaded, TheSystemsEntryPointsAreInTheProcess) {
    void* systemClear = dlsym(RTLD_DEFAULT, "glClear");
    ASSERT_NE(systemClear, nullptr);
    EXPECT_NE(LibraryOf(systemClear).find("libGLESv1_CM"), std::string::npos)
        << LibraryOf(systemClear);
    EXPECT_NE(LibraryOf(dlsym(RTLD_DEFAULT, "eglGetDisplay")).find("libEGL"), std::string::npos);
    EXPECT_EQ(reinterpret_cast<void*>(kSystemClear), systemClear);
    // The spine's own glClear is another function.
    void* ownClear = module_->symbol("glClear");
    ASSERT_NE(ownClear, nullptr);
    EXPECT_NE(ownClear, systemClear);
    EXPECT_NE(LibraryOf(ownClear).find("velkar_spine"), std::string::npos) << LibraryOf(ownClear);
    EXPECT_TRUE(kSystemEGLError != nullptr);
}

TEST_F(MesaLoaded, StartUpAndTheFirstFrameReachTheRegisteredServices) {
    ASSERT_TRUE(start());
    EXPECT_EQ(journal().count("eglGetDisplay"), 1u);
    EXPECT_EQ(journal().count("glShadeModel"), 1u);
    EXPECT_TRUE(
        CallsAre(Only(Slice(journal(), 0), {"glClear"}),
                 {{"glClearColorx", {0x4000, 0x8000, 0xC000, 0x10000}}, {"glClear", {0x4100}}}));
    EXPECT_EQ(journal().count("eglSwapBuffers"), 1u);
    platform_.advance(kSpineInterval);
    EXPECT_EQ(journal().count("glClear"), 2u);
    EXPECT_TRUE(journal().callsWithoutService().empty());
}

TEST_F(MesaLoaded, TheModulesExportedEntryPointCallsItsOwnService) {
    ASSERT_TRUE(start());
    auto ownClear = reinterpret_cast<void (*)(GLbitfield)>(module_->symbol("glClear"));
    ASSERT_NE(ownClear, nullptr);
    size_t mark = here();
    ownClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(CallsAre(Slice(journal(), mark), {{"glClear", {GL_COLOR_BUFFER_BIT}}}));
}

}  // namespace
}  // namespace velkar::test
