// gl_trace_test.cpp - test side: the GL trace's lines, and the digest it prints for texels.
#include <algorithm>
#include <set>
#include <string>

#include "host/session/session_testing.h"
#include "host/graphics/gl_guard.h"
#include "host/graphics/gl_service.h"
#include "host/graphics/gl_trace.h"
#include "host_test_util.h"

namespace {

using hosttest::MemoryFile;

// Runs sessions with the GL trace going to a memory file and compares the text with expected
// lines, once for a whole app run and once for single calls made as the module. The digest and
// texel size behind the trace's image arguments are checked on their own. With tracing off, the
// last test compares the service's table with Mesa's entry by entry. A trace is split into lines
// and then matched line by line or as a whole.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Matches a whole line, so a call with the right name but another argument or result does not
// count.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(GlTrace, Fnv1aAndBytesPerPixel) {
    // Known results of 64-bit FNV-1a. With no bytes the digest is its starting value.
    EXPECT_EQ(host::Fnv1a64("", 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(host::Fnv1a64("a", 1), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(host::Fnv1a64("foobar", 6), 0x85944171f73967e8ull);
    struct Case {
        GLenum format, type;
        int bytes;
    };
    // Packed types take two bytes however many components they hold. A pair that does not belong
    // together, such as GL_RGB with 4_4_4_4, or a type that is no texel type, answers 0.
    for (Case c :
         {Case{GL_RGB, GL_UNSIGNED_BYTE, 3}, Case{GL_RGBA, GL_UNSIGNED_BYTE, 4},
          Case{GL_LUMINANCE, GL_UNSIGNED_BYTE, 1}, Case{GL_ALPHA, GL_UNSIGNED_BYTE, 1},
          Case{GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2}, Case{GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
          Case{GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2}, Case{GL_RGB, GL_UNSIGNED_SHORT_4_4_4_4, 0},
          Case{GL_RGBA, GL_FIXED, 0}})
        EXPECT_EQ(host::BytesPerPixel(c.format, c.type), c.bytes) << c.format << " " << c.type;
}

TEST(GlTrace, TheSpinesCallsAsLines) {
    // Declared before the session so that it is destroyed after it: the session writes to this
    // file through options.glTrace.
    MemoryFile trace;
    auto options = hosttest::Quiet();
    options.glTrace = trace.get();
    auto s = hosttest::Open(hosttest::Spine(), options);
    ASSERT_TRUE(s);
    s->start();
    s->runFrames(1);
    // The lines that destroy the context and surface come from stopping, so the trace is read only
    // afterwards.
    s->stop();
    auto lines = Lines(trace.text());
    ASSERT_FALSE(lines.empty());
    // Handles are written as a kind and a number, and other pointers as ptr, so the lines do not
    // change with the addresses of a run.
    EXPECT_EQ(lines[0], "eglGetDisplay(ptr) = dpy1");
    EXPECT_EQ(lines[1], "eglGetError() = 0x3000");
    // These lines are looked for anywhere in the trace; only the first two above are tied to a
    // position.
    for (const char* line : {
             "eglInitialize(dpy1, null, null) = 1",
             "eglGetConfigs(dpy1, ptr, 1, ptr) = 1",
             "eglCreateWindowSurface(dpy1, cfg1, ptr, ptr) = surf1",
             "eglCreateContext(dpy1, cfg1, none, null) = ctx1",
             "eglMakeCurrent(dpy1, surf1, surf1, ctx1) = 1",
             "glShadeModel(0x1D01)",
             "glViewport(0, 0, 176, 220)",
             "glFrustumx(-327680, 327680, -327680, 327680, 655360, 6553600)",
             "glGetError() = 0x0000",
             "glClearColorx(16384, 32768, 49152, 65536)",
             "glClear(0x4100)",
             "eglSwapBuffers(dpy1, surf1) = 1",
             "eglMakeCurrent(none, none, none, none) = 1",
             "eglDestroyContext(dpy1, ctx1) = 1",
             "eglDestroySurface(dpy1, surf1) = 1",
             "eglTerminate(dpy1) = 1",
         })
        EXPECT_TRUE(Has(lines, line)) << line;
    // Starting and then running one frame gives two swaps in all.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "eglSwapBuffers(dpy1, surf1) = 1"), 2);
}

TEST(GlTrace, MatricesTexelsAndPointers) {
    MemoryFile trace;
    auto options = hosttest::Quiet();
    options.glTrace = trace.get();
    auto s = hosttest::Open(hosttest::Spine(), options);
    // The session is opened but not started, so the app adds no calls and the whole trace can be
    // compared below.
    ASSERT_TRUE(s);
    void* gl = nullptr;
    // Twelve bytes are one 2 by 2 image at three bytes a texel, the size the first digest must
    // cover.
    const unsigned char texels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The one negative entry shows how sign is written in a matrix: -0xF0000 appears as
    // 0xFFF10000.
    GLfixed m[16] = {0x10000, 0, 0, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000, 0, 0, 0, -0xF0000, 0x10000};
    host::SessionTesting(*s).callAsModule([&] {
        ASSERT_EQ(Shell_CreateInstance(host::SessionTesting(*s).shell(), ClsGLService, &gl), StatusSuccess);
        const GLServiceOps& ops = *static_cast<GLService*>(gl)->ops;
        // No context is current: Mesa ignores the calls, the trace still shows them.
        ops.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
        // One luminance texel is a single byte, so the digest covers 1 byte of the array and not
        // all 12.
        ops.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE, texels);
        ops.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        ops.glLoadMatrixx(m);
        // Single fixed-point arguments are written as signed decimals, unlike a matrix's hex:
        // -0x5A0000, or -90 degrees, becomes -5898240.
        ops.glRotatex(-0x5A0000, 0, 0x20000, 0);
        ops.glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        // Any address that is not null will do: the trace writes ptr and no digest, as this call
        // does not say how many vertices there are.
        ops.glVertexPointer(3, GL_FIXED, 0, texels);
        ops.glColorMask(1, 0, 1, 0);
        Object_Release(gl);
    });
    char digest[40];
    // Built from Fnv1a64 itself, whose results are checked separately, in the trace's form of byte
    // count, colon and sixteen hex digits.
    std::snprintf(digest, sizeof digest, "12:%016llx",
                  static_cast<unsigned long long>(host::Fnv1a64(texels, 12)));
    char one[40];
    std::snprintf(one, sizeof one, "1:%016llx",
                  static_cast<unsigned long long>(host::Fnv1a64(texels, 1)));
    // Compares the complete list, so an extra line, a missing one or a change of order fails too.
    EXPECT_EQ(
        Lines(trace.text()),
        (std::vector<std::string>{
            std::string("glTexImage2D(0x0DE1, 0, 0x1907, 2, 2, 0, 0x1907, 0x1401, ") + digest + ")",
            std::string("glTexSubImage2D(0x0DE1, 0, 0, 0, 1, 1, 0x1909, 0x1401, ") + one + ")",
            "glTexImage2D(0x0DE1, 0, 0x1908, 4, 4, 0, 0x1908, 0x1401, null)",
            "glLoadMatrixx([0x00010000,0x00000000,0x00000000,0x00000000,0x00000000,"
            "0x00010000,0x00000000,0x00000000,0x00000000,0x00000000,0x00010000,0x00000000,"
            "0x00000000,0x00000000,0xFFF10000,0x00010000])",
            "glRotatex(-5898240, 0, 131072, 0)",
            "glTexParameterx(0x0DE1, 0x2801, 0x2601)",
            "glVertexPointer(3, 0x140C, 0, ptr)",
            "glColorMask(1, 0, 1, 0)",
        }));
}

TEST(GlTrace, OffMeansTheServicesUseMesasTableItselfButForTheGuardedCalls) {
    auto s = hosttest::Open(hosttest::Spine());
    ASSERT_TRUE(s);
    host::SessionTesting(*s).callAsModule([&] {
        void* gl = nullptr;
        ASSERT_EQ(Shell_CreateInstance(host::SessionTesting(*s).shell(), ClsGLService, &gl), StatusSuccess);
        const GLServiceOps& ops = *static_cast<GLService*>(gl)->ops;
        // Compares addresses: the service must hand out the guarded table itself, not a copy.
        EXPECT_EQ(&ops, &host::GuardedGLOps());
        // An entry that is not guarded is Mesa's own function, with nothing called in between.
        EXPECT_EQ(ops.glClearColorx, &::glClearColorx);
        EXPECT_EQ(ops.glRotatex, &::glRotatex);
        EXPECT_NE(ops.glDrawElements, &::glDrawElements);
        // Only the guarded few differ from Mesa's own table: the calls through pointers and
        // sizes, and those the handset's limits answer or enforce.
        const GLServiceOps& mesa = host::MesaGLOps();
        std::set<std::string> differ;
// The included list expands to one comparison per GL entry, so an entry added to the list is
// checked here without further work.
#define VELKAR_GL_ENTRY(ret, name, params, args) \
    if (ops.name != mesa.name) differ.insert(#name);
// The list holds EGL entries as well; an empty definition drops them from this comparison.
#define VELKAR_EGL_ENTRY(ret, name, params, args)
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
        // The sets must be equal, so this list changes with the guard: a newly guarded call shows
        // up as extra, and one that falls back to Mesa's function as missing.
        const std::set<std::string> guarded = {
            "glTexImage2D", "glTexSubImage2D", "glCompressedTexImage2D",
            "glCompressedTexSubImage2D", "glCopyTexImage2D", "glReadPixels", "glGenTextures",
            "glDeleteTextures", "glDrawArrays", "glDrawElements", "glLoadMatrixx",
            "glMultMatrixx", "glGetIntegerv", "glFogxv", "glLightModelxv", "glLightxv",
            "glMaterialxv", "glTexEnvxv", "glGetError",
            // the handset's limits
            "glGetString", "glActiveTexture", "glClientActiveTexture", "glMultiTexCoord4x",
            "glEnable", "glDisable", "glLightx", "glMatrixMode", "glPushMatrix", "glPopMatrix",
            "glViewport",
            // what an unseen frame of a replay draws under velkar's empty scissor
            "glClear"};
        EXPECT_EQ(differ, guarded);
        Object_Release(gl);
    });
}

}  // namespace
