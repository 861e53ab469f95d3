// plugins_test.cpp - test side: a run maps the libraries of what it does and no others.
//
// FreeType comes through the text plug-in once a menu draws, libpng through the PNG plug-in once
// a PNG is written, giflib and libwebp through the capture plug-in once a capture starts; the
// program and the applet's process link none of them. The runs are --in-process, so that one
// process does it all and the dynamic loader's own record (LD_DEBUG=libs) shows it: a confined
// applet's process writes no such record (the golden pictures show its menus' text).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "elf_dynamic.h"
#include "host_test_util.h"

namespace {

// Whether the loader started an object whose file name begins with name: its "calling init:
// PATH" line.
bool Loaded(const std::string& record, const std::string& name) {
    std::istringstream lines(record);
    std::string line;
    while (std::getline(lines, line)) {
        size_t at = line.find("calling init: ");
        if (at == std::string::npos) continue;
        size_t slash = line.rfind('/');
        if (slash != std::string::npos && slash > at &&
            line.compare(slash + 1, name.size(), name) == 0)
            return true;
    }
    return false;
}

TEST(Plugins, ARunLoadsTheLibrariesOfWhatItDoesAlone) {
    hosttest::TempDir out;
    const std::string o = " --in-process --out '" + (out / "o") + "'";
    struct Case {
        std::string args;
        std::vector<std::string> loaded, notLoaded;
    };
    const std::vector<std::string> text = {"velkar_text.so", "libfreetype.so"};
    const std::vector<std::string> png = {"velkar_png.so", "libpng16.so"};
    const std::vector<std::string> capture = {"velkar_capture.so", "libgif.so", "libwebp.so"};
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"list", {}, join(join(text, png), capture)},
        // The cube draws no menu; its last picture is a PNG.
        {"run velkar_02 --headless --frames 1" + o, png, join(text, capture)},
        // The triangle's menu is text.
        {"run velkar_01 --headless --keys 'frames 2'" + o, join(text, png), capture},
        {"run velkar_02 --headless --frames 3 --capture '" + (out / "c.gif") + "'" + o,
         join(png, capture), text},
        {"run velkar_02 --headless --frames 3 --capture '" + (out / "c.webp") + "'" + o,
         join(png, capture), text},
    };
    for (const Case& c : cases) {
        std::string record = hosttest::LoadedLibraries(c.args);
        ASSERT_TRUE(Loaded(record, "libEGL.so.1")) << c.args << ": no loader record";
        for (const std::string& name : c.loaded)
            EXPECT_TRUE(Loaded(record, name)) << c.args << ": " << name;
        for (const std::string& name : c.notLoaded)
            EXPECT_FALSE(Loaded(record, name)) << c.args << ": " << name;
    }
}

TEST(Plugins, TheProgramsNeedNoneOfThePluginsLibraries) {
    for (const char* path : {VELKAR_PROGRAM, VELKAR_APPLET_PROGRAM}) {
        velkar::test::ElfDynamic program;
        std::string error;
        ASSERT_TRUE(velkar::test::ReadElfDynamic(path, program, error)) << error;
        ASSERT_FALSE(program.needed.empty());
        for (const std::string& needed : program.needed)
            for (const char* library : {"libfreetype", "libpng", "libgif", "libwebp", "libSDL2"})
                EXPECT_NE(needed.rfind(library, 0), 0u) << path << " needs " << needed;
    }
}

}  // namespace
