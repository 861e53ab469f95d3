// elf_dynamic_test.cpp - test side: the export checker finds what it is meant to find, on the
// built spine (as a module must be) and on a shared object built the way a module must not be.
#include "elf_dynamic.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velkar::test {
namespace {

// Runs the ELF reader and the module check on real files: the built spine, which must give no
// problems, and a fixture object, which must give specific ones. Each module test reads its file
// first and stops there on failure, since the later checks need the filled lists. The remaining
// tests cover files the reader refuses and the library name rule. The file paths come from macros
// the build has to define.
bool Has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(ElfDynamic, ReadsTheSpinesExportsAndNothingHidden) {
    ElfDynamic spine;
    std::string error;
    ASSERT_TRUE(ReadElfDynamic(VELKAR_SPINE_PATH, spine, error)) << error;
    EXPECT_TRUE(Has(spine.exports, "AEEMod_Load"));
    EXPECT_TRUE(Has(spine.exports, "glClear"));
    EXPECT_TRUE(Has(spine.exports, "_eglCopyBuffers"));
    // Module-internal names of the frame stay hidden.
    EXPECT_FALSE(Has(spine.exports, "moduleHelpers"));
    EXPECT_FALSE(Has(spine.exports, "appletTraits"));
    // The reader keeps duplicates, so this counts symbol table entries, 107 in all. It has to
    // change together with the export list whenever the spine gains or loses an export.
    EXPECT_EQ(spine.exports.size(), 1u + 77u + 25u + 4u);
    EXPECT_TRUE(std::is_sorted(spine.exports.begin(), spine.exports.end()));

    std::vector<std::string> intended;
    ASSERT_TRUE(ReadExportList(VELKAR_SPINE_EXPORTS, intended, error)) << error;
    // Comparing with an empty list, instead of testing for emptiness, makes a failure print the
    // problems themselves.
    EXPECT_EQ(CheckModule(spine, intended), std::vector<std::string>{});
}

TEST(ElfDynamic, FindsTheExtraExportAndTheSystemEGLOfABadObject) {
    ElfDynamic leaky;
    std::string error;
    ASSERT_TRUE(ReadElfDynamic(VELKAR_LEAKY_FIXTURE_PATH, leaky, error)) << error;
    EXPECT_TRUE(Has(leaky.exports, "velkar_leaked_helper"));
    EXPECT_FALSE(Has(leaky.exports, "velkar_hidden_helper"));
    EXPECT_FALSE(Has(leaky.exports, "eglGetError"));  // undefined here: not an export
    EXPECT_TRUE(Has(leaky.needed, "libEGL.so.1"));

    // The list is chosen to bring out each kind of problem: glClear is not exported by the
    // fixture, its two velkar names are not intended, and AEEMod_Load is on both sides and must
    // stay unmentioned.
    auto problems = CheckModule(leaky, {"AEEMod_Load", "glClear"});
    EXPECT_TRUE(Has(problems, "missing export glClear"));
    EXPECT_TRUE(Has(problems, "unexpected export velkar_leaked_helper"));
    EXPECT_TRUE(Has(problems, "unexpected export velkar_leaky_error"));
    EXPECT_TRUE(Has(problems, "needs libEGL.so.1"));
    EXPECT_FALSE(Has(problems, "missing export AEEMod_Load"));
}

TEST(ElfDynamic, RefusesWhatIsNotASharedObject) {
    ElfDynamic out;
    std::string error;
    // The file opens, so the refusal comes from the magic check; the second path fails earlier, at
    // opening. Checking the message tells the two causes apart.
    EXPECT_FALSE(ReadElfDynamic(VELKAR_SPINE_EXPORTS, out, error));  // a text file
    EXPECT_NE(error.find("not an ELF file"), std::string::npos) << error;
    EXPECT_FALSE(ReadElfDynamic("/nonexistent/velkar.so", out, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

struct Library {
    const char* soname;
    bool forbidden;
};

// Each row of the table below runs as its own test, so one wrong name does not hide the others.
class SystemGraphics : public ::testing::TestWithParam<Library> {};

TEST_P(SystemGraphics, NamesExactlyTheSystemGLAndEGL) {
    EXPECT_EQ(IsSystemGraphicsLibrary(GetParam().soname), GetParam().forbidden)
        << GetParam().soname;
}

// The rows cover a bare ".so" and versioned names, and near misses such as libGLdispatch.so.0,
// which shares the start "libGL" but must be allowed.
INSTANTIATE_TEST_SUITE_P(
    Table, SystemGraphics,
    ::testing::Values(Library{"libGLESv1_CM.so.1", true}, Library{"libEGL.so.1", true},
                      Library{"libEGL.so", true}, Library{"libGL.so.1", true},
                      Library{"libGLX.so.0", true}, Library{"libOpenGL.so.0", true},
                      Library{"libEGL_mesa.so.0", false}, Library{"libGLdispatch.so.0", false},
                      Library{"libc.so.6", false}, Library{"libstdc++.so.6", false},
                      Library{"libm.so.6", false}, Library{"libgcc_s.so.1", false}));

}  // namespace
}  // namespace velkar::test
