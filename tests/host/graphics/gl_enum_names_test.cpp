// gl_enum_names_test.cpp - test side: GL ES and EGL enumerants by name, in the context of the
// parameter that takes them, and plain trace lines turned into the readable form.
#include "host/graphics/gl_enum_names.h"

#include <gtest/gtest.h>

#include "host/graphics/gl_trace.h"

namespace {

// Checks how GL and EGL numbers are turned into names at three levels: one value seen through the
// function and parameter that take it, a bare value looked up in the GL or the EGL table, and a
// whole trace line rewritten. The first and last tests walk tables of input and expected text, and
// an empty parameter there stands for the call's return value. No session or GL context is opened,
// so the tests share no state and can run in any order.
struct NameCase {
    const char* function;
    const char* param;
    uint32_t value;
    const char* expected;
};

TEST(GlNames, ValuesReadAsTheirParameterMeansThem) {
    // The same number must read differently by context: 0x4000 is a bit in glClear's mask but
    // GL_LIGHT0 for glEnable, and 0x3000 is a clip plane in GL but success in EGL. A mask is split
    // into bits, so 0x4100 gives 0x4000 and 0x0100, while 0x4001 leaves 0x0001 as hex.
    const NameCase cases[] = {
        {"glShadeModel", "mode", 0x1D00, "GL_FLAT"},
        {"glBindTexture", "target", 0x0DE1, "GL_TEXTURE_2D"},
        {"glClear", "mask", 0x4100, "GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT"},
        {"glClear", "mask", 0x4001, "GL_COLOR_BUFFER_BIT | 0x0001"},
        {"glClear", "mask", 0, "0x0000"},
        {"glDrawArrays", "mode", 4, "GL_TRIANGLES"},
        {"glDrawElements", "mode", 6, "GL_TRIANGLE_FAN"},
        {"glDrawArrays", "mode", 9, "0x0009"},
        {"glBlendFunc", "sfactor", 1, "GL_ONE"},
        {"glBlendFunc", "dfactor", 0x0303, "GL_ONE_MINUS_SRC_ALPHA"},
        {"glStencilOp", "zfail", 0, "GL_ZERO"},
        {"glGetError", "", 0, "GL_NO_ERROR"},
        {"glGetError", "", 0x0500, "GL_INVALID_ENUM"},
        {"glEnable", "cap", 0x4000, "GL_LIGHT0"},  // a bit only in a mask
        {"glActiveTexture", "texture", 0x84C1, "GL_TEXTURE1"},
        {"glTexParameterx", "param", 0x812F, "GL_CLAMP_TO_EDGE"},
        {"glEnable", "cap", 0x3000, "GL_CLIP_PLANE0"},
        {"eglGetError", "", 0x3000, "EGL_SUCCESS"},
        {"eglQueryString", "name", 0x3053, "EGL_VENDOR"},
        {"eglGetConfigAttrib", "attribute", 0x3025, "EGL_DEPTH_SIZE"},
        {"glHint", "mode", 0xBEEF, "0xBEEF"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(host::SymbolicValue(c.function, c.param, c.value), c.expected)
            << c.function << " " << c.param << " " << c.value;
}

TEST(GlNames, EveryNameIsFoundByItsValue) {
    // The tables are searched by halving: a value out of order would be missed.
    EXPECT_STREQ(host::GlEnumName(0x0104), "GL_ADD");  // the first
    EXPECT_STREQ(host::GlEnumName(0x8B9B), "GL_IMPLEMENTATION_COLOR_READ_FORMAT_OES");  // last
    // Values from inside the table, so that both halves of the search are walked as well as its
    // ends.
    EXPECT_STREQ(host::GlEnumName(0x1908), "GL_RGBA");
    EXPECT_STREQ(host::GlEnumName(0x8363), "GL_UNSIGNED_SHORT_5_6_5");
    EXPECT_EQ(host::GlEnumName(0x1234), nullptr);
    EXPECT_STREQ(host::EglEnumName(0x3038), "EGL_NONE");
    // 0x1D00 is GL_FLAT in the GL table; the EGL lookup must miss it, since the two tables are
    // kept apart.
    EXPECT_EQ(host::EglEnumName(0x1D00), nullptr);
}

TEST(GlNames, PlainTraceLinesBecomeReadable) {
    // Only hex arguments whose parameter has names change: in glTexImage2D the level and border
    // stay 0, while 0x1907 is named in both format positions. A line that is no call, names an
    // unknown function or lacks its closing bracket comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"glShadeModel(0x1D00)", "glShadeModel(GL_FLAT)"},
        {"glBindTexture(0x0DE1, 3)", "glBindTexture(GL_TEXTURE_2D, 3)"},
        {"glClear(0x4100)", "glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)"},
        {"glGetError() = 0x0000", "glGetError() = GL_NO_ERROR"},
        {"eglGetError() = 0x3000", "eglGetError() = EGL_SUCCESS"},
        {"glTexImage2D(0x0DE1, 0, 0x1907, 64, 64, 0, 0x1907, 0x1401, 12288:00112233aabbccdd)",
         "glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, "
         "12288:00112233aabbccdd)"},
        // A matrix's commas are not argument separators; the integers stay as they are.
        {"glLoadMatrixx([0x00010000,0x00000000])", "glLoadMatrixx([0x00010000,0x00000000])"},
        {"glViewport(0, 0, 176, 220)", "glViewport(0, 0, 176, 220)"},
        {"eglMakeCurrent(dpy1, surf1, surf1, ctx1) = 1", "eglMakeCurrent(dpy1, surf1, surf1, ctx1) = 1"},
        {"not a call", "not a call"},
        {"glNoSuchCall(0x1D00)", "glNoSuchCall(0x1D00)"},
        {"glShadeModel(0x1D00", "glShadeModel(0x1D00"},
    };
    for (const auto& [plain, readable] : cases) EXPECT_EQ(host::ReadableTraceLine(plain), readable);
}

}  // namespace
