// mesa_limits_cache_test.cpp - test side: Mesa's limits kept in a file between processes.
//
// What is kept reads back exactly under the same key and not under another; a file that is cut,
// altered, of another form or short of a limit is not taken; the key names the loaded driver and
// follows the variables Mesa reads, but not LP_NUM_THREADS; an applet's process keeps the limits
// in its shader cache and the next run starts from them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "host/graphics/mesa_display.h"
#include "host/graphics/mesa_limits_cache.h"
#include "host_test_util.h"

namespace {

host::GlLimits Unusual() {
    host::GlLimits l;
    l.maxTextureSize = 2048;
    l.maxTextureUnits = 3;
    l.maxViewportDims = {4096, 2048};
    l.aliasedPointSizeRange = {0.5, 255.875};
    l.smoothLineWidthRange = {0.125, 7.5};
    l.extensions = "GL_OES_read_format GL_OES_compressed_paletted_texture";
    return l;
}

void ExpectSame(const host::GlLimits& a, const host::GlLimits& b) {
#define VELKAR_GL_LIMIT(kind, member, name, initial, allowed, description) \
    EXPECT_EQ(a.member, b.member) << name;
#include "host/graphics/gl_limits.def"
#undef VELKAR_GL_LIMIT
}

std::string FileOf(const hosttest::TempDir& dir) { return dir / host::kMesaLimitsFile; }

TEST(MesaLimitsCache, KeptLimitsReadBackUnderTheirKeyAlone) {
    hosttest::TempDir dir;
    host::KeepMesaLimits(dir.path(), "driver a", Unusual());
    host::GlLimits read;
    ASSERT_TRUE(host::ReadKeptMesaLimits(dir.path(), "driver a", &read));
    ExpectSame(read, Unusual());
    EXPECT_FALSE(host::ReadKeptMesaLimits(dir.path(), "driver b", &read));
    EXPECT_FALSE(host::ReadKeptMesaLimits(dir.path(), "", &read));
    EXPECT_FALSE(host::ReadKeptMesaLimits(dir / "missing", "driver a", &read));
}

TEST(MesaLimitsCache, AFileThatIsNotWholeIsNotTaken) {
    hosttest::TempDir dir;
    host::KeepMesaLimits(dir.path(), "k", Unusual());
    const std::string whole = hosttest::ReadFile(FileOf(dir));
    const size_t firstRow = whole.find('\n', whole.find("key k")) + 1;
    struct Case {
        const char* what;
        std::string text;
    };
    std::string noRow = whole;
    noRow.erase(firstRow, whole.find('\n', firstRow) + 1 - firstRow);
    std::string badValue = whole;
    badValue.replace(badValue.find("max_texture_size 2048"), 21, "max_texture_size 20x8");
    const Case cases[] = {
        // Cut inside a row: whatever that row reads as, the limits after it are missing.
        {"cut short", whole.substr(0, whole.find("max_texture_size 2048") + 18)},
        {"a limit missing", noRow},
        {"a value that is not one", badValue},
        {"an unknown row", whole + "max_bananas 3\n"},
        {"a row twice", whole + whole.substr(firstRow, whole.find('\n', firstRow) + 1 - firstRow)},
        {"another form", "velkar Mesa GL limits 2" + whole.substr(whole.find('\n'))},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        std::ofstream(FileOf(dir), std::ios::trunc) << c.text;
        host::GlLimits read;
        EXPECT_FALSE(host::ReadKeptMesaLimits(dir.path(), "k", &read)) << c.what;
    }
    // Kept again, it reads again.
    host::KeepMesaLimits(dir.path(), "k", Unusual());
    host::GlLimits read;
    EXPECT_TRUE(host::ReadKeptMesaLimits(dir.path(), "k", &read));
    // An extension string that is not one line is not kept.
    host::GlLimits twoLines = Unusual();
    twoLines.extensions = "GL_A\nGL_B";
    hosttest::TempDir other;
    host::KeepMesaLimits(other.path(), "k", twoLines);
    EXPECT_FALSE(host::ReadKeptMesaLimits(other.path(), "k", &read));
}

TEST(MesaLimitsCache, TheKeyNamesTheDriverAndTheVariablesMesaReads) {
    EGLDisplay display = EGL_NO_DISPLAY;
    std::string error;
    ASSERT_TRUE(host::AcquireMesaDisplay(&display, &error)) << error;
    unsetenv("MESA_VELKAR_TEST");
    const std::string key = host::MesaLimitsKey();
    EXPECT_NE(key.find("_dri.so "), std::string::npos) << key;
    setenv("MESA_VELKAR_TEST", "1", 1);
    EXPECT_NE(host::MesaLimitsKey(), key);
    unsetenv("MESA_VELKAR_TEST");
    EXPECT_EQ(host::MesaLimitsKey(), key);
    const char* threads = getenv("LP_NUM_THREADS");
    std::string saved = threads ? threads : "";
    setenv("LP_NUM_THREADS", "5", 1);
    EXPECT_EQ(host::MesaLimitsKey(), key);
    if (threads)
        setenv("LP_NUM_THREADS", saved.c_str(), 1);
    else
        unsetenv("LP_NUM_THREADS");
    host::ReleaseMesaDisplay();
}

TEST(MesaLimitsCache, AnAppletsProcessKeepsThemForTheNextRun) {
    hosttest::TempDir cache, out;
    const std::string run = "env XDG_CACHE_HOME='" + cache.path() +
                            "' '" VELKAR_PROGRAM
                            "' run velkar_02 --no-config --headless --frames 2 --log /dev/null "
                            "--out '" +
                            out.path() + "' 2>&1";
    auto velkar = [&](std::string* said) {
        FILE* p = popen(run.c_str(), "r");
        char buffer[4096];
        size_t n;
        said->clear();
        while (p && (n = fread(buffer, 1, sizeof buffer, p)) > 0) said->append(buffer, n);
        return p ? pclose(p) : -1;
    };
    std::string said;
    ASSERT_EQ(velkar(&said), 0) << said;
    const std::string kept = cache.path() + "/velkar/mesa_shader_cache/" + host::kMesaLimitsFile;
    const std::string first = hosttest::ReadFile(kept);
    const size_t row = first.find("\nmax_texture_size ");
    ASSERT_NE(row, std::string::npos) << kept << ": " << first;
    // The next run takes the kept limits, not Mesa's: a texture side below the handset's stops it.
    std::string small = first;
    small.replace(row, first.find('\n', row + 1) - row, "\nmax_texture_size 8");
    std::ofstream(kept, std::ios::trunc) << small;
    EXPECT_NE(velkar(&said), 0);
    EXPECT_NE(said.find("GL_MAX_TEXTURE_SIZE 1024 is above the 8 Mesa gives"), std::string::npos)
        << said;
    // As Mesa gave them, the run goes again.
    std::ofstream(kept, std::ios::trunc) << first;
    EXPECT_EQ(velkar(&said), 0) << said;
}

}  // namespace
