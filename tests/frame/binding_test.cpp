// binding_test.cpp - test side: the GL and EGL entry points of frame/gl_binding.cpp, compiled
// into this program on their own and driven against probe services that note every call.
//
// Each probe operation knows its table and its place in it and answers a value of its own, so
// a call that reached the wrong operation, the wrong service, or lost or changed an argument
// or the result shows at once.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "frame/gl_binding.h"

// The underscore aliases are exported but not declared in any header.
extern "C" {
// C linkage leaves parameter types out of the symbol name, so the linker would not notice a
// mismatch here. Keep these signatures equal to the definitions.
EGLDisplay _eglGetDisplay(EGLNativeDisplayType display);
EGLSurface _eglCreateWindowSurface(EGLDisplay dpy, EGLConfig config, EGLNativeWindowType win,
                                   const EGLint* attribs);
EGLSurface _eglCreatePixmapSurface(EGLDisplay dpy, EGLConfig config, EGLNativePixmapType pixmap,
                                   const EGLint* attribs);
EGLBoolean _eglCopyBuffers(EGLDisplay dpy, EGLSurface surface, EGLNativePixmapType target);
}

namespace {

// Values start at 1 because CallAll takes kind 0 to mean both kinds.
enum Kind { kGL = 1, kEGL = 2 };

// Numbers the GL entries from 0 in the order of the .def list; the EGL macro expands to nothing.
// Both macros need a definition at each include, since the list uses both. The closing enumerator
// equals the number of GL entries.
enum GLIndex {
#define VELKAR_GL_ENTRY(ret, name, params, args) kGL_##name,
#define VELKAR_EGL_ENTRY(ret, name, params, args)
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
    kGLCount
};
enum EGLIndex {
#define VELKAR_GL_ENTRY(ret, name, params, args)
#define VELKAR_EGL_ENTRY(ret, name, params, args) kEGL_##name,
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
    kEGLCount
};

template <typename T>
int64_t ToInt(T value) {
    // Pointers go through intptr_t, since static_cast cannot turn a pointer into an integer. Once
    // widened, arguments of different types fit in one vector and can be compared.
    if constexpr (std::is_pointer_v<T>)
        return static_cast<int64_t>(reinterpret_cast<intptr_t>(value));
    else
        return static_cast<int64_t>(value);
}
template <typename T>
T FromInt(int64_t value) {
    // Integers narrower than 64 bits lose their high bits here: 0x1040 as a one-byte GLboolean
    // becomes 0x40. Expected values must take the same conversion before they are compared.
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(static_cast<intptr_t>(value));
    else
        return static_cast<T>(value);
}

// The answer of one probe operation: distinct for every kind, table and place.
int64_t ResultFor(int kind, int table, int index) {
    // The parts do not overlap: the largest GL index, 76, gives 0x4C0, still below the 0x1000 step
    // of the kind. EGL index 1 in table 1 gives 0x100000 + 0x2000 + 0x10 + 7 = 0x102017. The final
    // 7 keeps even the lowest byte from being zero, so a probe's answer differs from that of an
    // unregistered service.
    return 0x100000 * table + 0x1000 * kind + 0x10 * index + 0x7;
}

// One probe call as it arrived: the identity compiled into the probe and its arguments, widened by
// ToInt in parameter order.
struct Seen {
    int kind, table, index;
    std::vector<int64_t> args;
};
std::vector<Seen> gSeen;
// Counts add-ref and release together, so a balanced pair shows as 2 instead of cancelling out to
// 0.
int gObjectCalls = 0;

template <int K, int Table, int Index, typename Operation>
struct Probe;
// Takes a function pointer type apart into result and parameters. The general template has no
// body, so using it with another kind of type fails to compile.
template <int K, int Table, int Index, typename Result, typename... Args>
struct Probe<K, Table, Index, Result (*)(Args...)> {
    // A static member has a plain function address that fits a table slot. The call receives no
    // extra context, so its identity has to come from the template arguments, which give each slot
    // a function of its own.
    static Result call(Args... args) {
        gSeen.push_back({K, Table, Index, {ToInt(args)...}});
        if constexpr (!std::is_void_v<Result>) return FromInt<Result>(ResultFor(K, Table, Index));
    }
};

uint32_t CountAddRef(Object*) { return static_cast<uint32_t>(++gObjectCalls); }
uint32_t CountRelease(Object*) { return static_cast<uint32_t>(++gObjectCalls); }

template <int Table>
GLServiceOps ProbeGL() {
    // The empty braces zero the whole table, so a slot that is not assigned below stays null.
    GLServiceOps ops{};
    ops.object = {CountAddRef, CountRelease};
// decltype reads the slot's own pointer type, so the probe takes its signature from the table and
// needs no second copy of the parameter list.
#define VELKAR_GL_ENTRY(ret, name, params, args) \
    ops.name = &Probe<kGL, Table, kGL_##name, decltype(GLServiceOps::name)>::call;
#define VELKAR_EGL_ENTRY(ret, name, params, args)
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
    return ops;
}
template <int Table>
EGLServiceOps ProbeEGL() {
    EGLServiceOps ops{};
    ops.object = {CountAddRef, CountRelease};
// The mirror of ProbeGL: here the GL half of the list expands to nothing and the EGL half fills
// the slots.
#define VELKAR_GL_ENTRY(ret, name, params, args)
#define VELKAR_EGL_ENTRY(ret, name, params, args) \
    ops.name = &Probe<kEGL, Table, kEGL_##name, decltype(EGLServiceOps::name)>::call;
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
    return ops;
}

// One call of an entry point with distinct arguments made from `base`, and what a probe of
// the given table would answer for it.
struct Outcome {
    // Holds the arguments as they look after conversion to the parameter types, which is how the
    // probe sees them. For a void entry point hasResult stays false and both results stay 0.
    std::vector<int64_t> args;
    bool hasResult = false;
    int64_t result = 0, expected = 0;
};

template <typename Result, typename... Args, size_t... I>
Outcome InvokeWith(Result (*entry)(Args...), int64_t base, int kind, int table, int index,
                   std::index_sequence<I...>) {
    Outcome o;
    o.args = {ToInt(FromInt<Args>(base + static_cast<int64_t>(I)))...};
    if constexpr (std::is_void_v<Result>) {
        entry(FromInt<Args>(base + static_cast<int64_t>(I))...);
    } else {
        o.hasResult = true;
        o.result = ToInt(entry(FromInt<Args>(base + static_cast<int64_t>(I))...));
        // The expected answer passes through Result as well, so a narrow return type cuts both
        // sides alike.
        o.expected = ToInt(FromInt<Result>(ResultFor(kind, table, index)));
    }
    return o;
}
// Deduces the signature from the function pointer and supplies the index sequence that InvokeWith
// needs to number the arguments.
template <typename Result, typename... Args>
Outcome Invoke(Result (*entry)(Args...), int64_t base, int kind, int table, int index) {
    return InvokeWith(entry, base, kind, table, index, std::index_sequence_for<Args...>{});
}

struct Entry {
    const char* name;
    int kind, index;
    // A single pointer type for entry points of differing signatures: the real signature is hidden
    // inside the lambda, so one loop can call them all.
    Outcome (*invoke)(int64_t base, int table);
};

// The lambda captures nothing, as kind and index are enumerators, and so converts to a plain
// function pointer. The leading :: picks the exported function at global scope. The name shown in
// failures is the symbol itself, so an alias is told apart from its plain form.
#define VELKAR_ENTRY(kind, index, symbol)                                                       \
    Entry {                                                                                     \
#symbol, kind, index,                                                                   \
            [](int64_t base, int table) { return Invoke(&::symbol, base, kind, table, index); } \
    }
const std::vector<Entry> kEntries = {
#define VELKAR_GL_ENTRY(ret, name, params, args) VELKAR_ENTRY(kGL, kGL_##name, name),
#define VELKAR_EGL_ENTRY(ret, name, params, args) VELKAR_ENTRY(kEGL, kEGL_##name, name),
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
    // The aliases reach the operation of the name without the underscore.
    VELKAR_ENTRY(kEGL, kEGL_eglGetDisplay, _eglGetDisplay),
    VELKAR_ENTRY(kEGL, kEGL_eglCreateWindowSurface, _eglCreateWindowSurface),
    VELKAR_ENTRY(kEGL, kEGL_eglCreatePixmapSurface, _eglCreatePixmapSurface),
    VELKAR_ENTRY(kEGL, kEGL_eglCopyBuffers, _eglCopyBuffers),
};
#undef VELKAR_ENTRY

// The template number is the table number that CallAll compares. These tables stand above the
// services that hold their addresses and live as long as the program.
const GLServiceOps kGLOps1 = ProbeGL<1>(), kGLOps2 = ProbeGL<2>();
const EGLServiceOps kEGLOps1 = ProbeEGL<1>(), kEGLOps2 = ProbeEGL<2>();
GLService gl1{&kGLOps1}, gl2{&kGLOps2};
EGLService egl1{&kEGLOps1}, egl2{&kEGLOps2};

class Binding : public ::testing::Test {
  protected:
    // Registration lasts beyond a single test, so each one starts from none. The counter is reset
    // last, so that it covers only what the test body does.
    void SetUp() override {
        RegisterGLService(nullptr);
        RegisterEGLService(nullptr);
        gSeen.clear();
        gObjectCalls = 0;
    }
    // Drops what the test registered, including the pointers to services that are local variables
    // in the error test.
    void TearDown() override {
        RegisterGLService(nullptr);
        RegisterEGLService(nullptr);
    }
    // Call every entry point of the kind (0: all) once; check that each reached the probe of
    // its own name in `table` with its arguments, and answered the probe's result.
    void CallAll(int kind, int table) {
        // The position in kEntries also fixes the argument base, so skipped entries still use up
        // their numbers.
        for (size_t i = 0; i < kEntries.size(); ++i) {
            const Entry& e = kEntries[i];
            if (kind && e.kind != kind) continue;
            // Clearing before each call makes the size check below mean exactly one probe ran for
            // this entry, neither none nor two.
            gSeen.clear();
            // Bases lie 0x40 apart: entry 0 starts at 0x1000, entry 1 at 0x1040. Arguments left
            // over from a neighbouring entry would not match.
            Outcome o = e.invoke(0x1000 + 0x40 * static_cast<int64_t>(i), table);
            SCOPED_TRACE(e.name);
            // This has to be an ASSERT, because the following lines read gSeen[0]. It leaves
            // CallAll only; the calling test goes on.
            ASSERT_EQ(gSeen.size(), 1u);
            EXPECT_EQ(gSeen[0].kind, e.kind);
            EXPECT_EQ(gSeen[0].table, table);
            EXPECT_EQ(gSeen[0].index, e.index);
            EXPECT_EQ(gSeen[0].args, o.args);
            if (o.hasResult) {
                EXPECT_EQ(o.result, o.expected);
            }
        }
    }
};

// The services' tables: add-ref, release, one unused slot, then the entry points in this order.
const std::vector<std::string> kGLOrder = {"glActiveTexture",
                                           "glAlphaFuncx",
                                           "glBindTexture",
                                           "glBlendFunc",
                                           "glClear",
                                           "glClearColorx",
                                           "glClearDepthx",
                                           "glClearStencil",
                                           "glClientActiveTexture",
                                           "glColor4x",
                                           "glColorMask",
                                           "glColorPointer",
                                           "glCompressedTexImage2D",
                                           "glCompressedTexSubImage2D",
                                           "glCopyTexImage2D",
                                           "glCopyTexSubImage2D",
                                           "glCullFace",
                                           "glDeleteTextures",
                                           "glDepthFunc",
                                           "glDepthMask",
                                           "glDepthRangex",
                                           "glDisable",
                                           "glDisableClientState",
                                           "glDrawArrays",
                                           "glDrawElements",
                                           "glEnable",
                                           "glEnableClientState",
                                           "glFinish",
                                           "glFlush",
                                           "glFogx",
                                           "glFogxv",
                                           "glFrontFace",
                                           "glFrustumx",
                                           "glGenTextures",
                                           "glGetError",
                                           "glGetIntegerv",
                                           "glGetString",
                                           "glHint",
                                           "glLightModelx",
                                           "glLightModelxv",
                                           "glLightx",
                                           "glLightxv",
                                           "glLineWidthx",
                                           "glLoadIdentity",
                                           "glLoadMatrixx",
                                           "glLogicOp",
                                           "glMaterialx",
                                           "glMaterialxv",
                                           "glMatrixMode",
                                           "glMultMatrixx",
                                           "glMultiTexCoord4x",
                                           "glNormal3x",
                                           "glNormalPointer",
                                           "glOrthox",
                                           "glPixelStorei",
                                           "glPointSizex",
                                           "glPolygonOffsetx",
                                           "glPopMatrix",
                                           "glPushMatrix",
                                           "glReadPixels",
                                           "glRotatex",
                                           "glSampleCoveragex",
                                           "glScalex",
                                           "glScissor",
                                           "glShadeModel",
                                           "glStencilFunc",
                                           "glStencilMask",
                                           "glStencilOp",
                                           "glTexCoordPointer",
                                           "glTexEnvx",
                                           "glTexEnvxv",
                                           "glTexImage2D",
                                           "glTexParameterx",
                                           "glTexSubImage2D",
                                           "glTranslatex",
                                           "glVertexPointer",
                                           "glViewport"};
// Written out by hand, like the GL list, and not generated from the .def file. A reordered, added
// or dropped entry there then disagrees with this list.
const std::vector<std::string> kEGLOrder = {"eglGetError",
                                            "eglGetDisplay",
                                            "eglInitialize",
                                            "eglTerminate",
                                            "eglQueryString",
                                            "eglGetProcAddress",
                                            "eglGetConfigs",
                                            "eglChooseConfig",
                                            "eglGetConfigAttrib",
                                            "eglCreateWindowSurface",
                                            "eglCreatePixmapSurface",
                                            "eglCreatePbufferSurface",
                                            "eglDestroySurface",
                                            "eglQuerySurface",
                                            "eglCreateContext",
                                            "eglDestroyContext",
                                            "eglMakeCurrent",
                                            "eglGetCurrentContext",
                                            "eglGetCurrentSurface",
                                            "eglGetCurrentDisplay",
                                            "eglQueryContext",
                                            "eglWaitGL",
                                            "eglWaitNative",
                                            "eglSwapBuffers",
                                            "eglCopyBuffers"};

TEST(ServiceTables, ListTheEntryPointsInTheirPlaces) {
    std::vector<std::string> gl, egl;
    std::vector<size_t> glOffsets, eglOffsets;
// Collects name and byte offset in step, so index i means the same entry point in both vectors.
#define VELKAR_GL_ENTRY(ret, name, params, args) \
    gl.push_back(#name);                         \
    glOffsets.push_back(offsetof(GLServiceOps, name));
#define VELKAR_EGL_ENTRY(ret, name, params, args) \
    egl.push_back(#name);                         \
    eglOffsets.push_back(offsetof(EGLServiceOps, name));
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
    EXPECT_EQ(gl, kGLOrder);
    EXPECT_EQ(egl, kEGLOrder);
    // Three slots come before the first entry point, so glAlphaFuncx at index 1 sits in slot 4, at
    // byte 32 with 8-byte pointers. A caller built against this layout would reach another
    // operation if an entry moved.
    for (size_t i = 0; i < glOffsets.size(); ++i)
        EXPECT_EQ(glOffsets[i], (3 + i) * sizeof(void*)) << gl[i];
    for (size_t i = 0; i < eglOffsets.size(); ++i)
        EXPECT_EQ(eglOffsets[i], (3 + i) * sizeof(void*)) << egl[i];
    // The sizes rule out extra members after the last entry point, which the offsets alone would
    // not reveal.
    EXPECT_EQ(sizeof(GLServiceOps), (3 + 77) * sizeof(void*));
    EXPECT_EQ(sizeof(EGLServiceOps), (3 + 25) * sizeof(void*));
}

TEST_F(Binding, EveryEntryPointForwardsItsArgumentsAndResultUnchanged) {
    RegisterGLService(&gl1);
    RegisterEGLService(&egl1);
    CallAll(0, 1);
    // CallAll checks only what is in the list, so the total guards against entries silently
    // missing: 77 GL, 25 EGL and 4 aliases make 106.
    EXPECT_EQ(kEntries.size(), 77u + 25u + 4u);
}

TEST_F(Binding, SecondGLRegistrationTakesEveryLaterCallAndTheFirstGetsNone) {
    RegisterGLService(&gl1);
    RegisterEGLService(&egl1);
    CallAll(kGL, 1);
    RegisterGLService(&gl2);
    // CallAll demands a single record per call and table 2 in it, which also proves that the first
    // service was not called.
    CallAll(kGL, 2);
    // The EGL registration is a separate one and stays.
    CallAll(kEGL, 1);
}

TEST_F(Binding, SecondEGLRegistrationTakesEveryLaterCallAndTheFirstGetsNone) {
    RegisterGLService(&gl1);
    RegisterEGLService(&egl1);
    CallAll(kEGL, 1);
    RegisterEGLService(&egl2);
    CallAll(kEGL, 2);
    // The GL registration must survive the change of the EGL one.
    CallAll(kGL, 1);
}

// Covers first registration, replacement and clearing. The probes bump the counter on add-ref and
// on release, so 0 means neither was called.
TEST_F(Binding, RegistrationTakesNoReference) {
    RegisterGLService(&gl1);
    RegisterEGLService(&egl1);
    RegisterGLService(&gl2);
    RegisterEGLService(&egl2);
    RegisterGLService(nullptr);
    EXPECT_EQ(gObjectCalls, 0);
}

TEST_F(Binding, UnderscoreGetDisplayReachesTheSameOperationWithTheSameArgumentAndResult) {
    RegisterEGLService(&egl1);
    // An arbitrary non-null value that is only passed along and compared; the probe never
    // dereferences it.
    auto* native = reinterpret_cast<EGLNativeDisplayType>(0xD15B1A7);
    EGLDisplay plain = eglGetDisplay(native);
    EGLDisplay aliased = _eglGetDisplay(native);
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[0].index, kEGL_eglGetDisplay);
    EXPECT_EQ(gSeen[1].index, gSeen[0].index);
    EXPECT_EQ(gSeen[1].args, gSeen[0].args);
    EXPECT_EQ(gSeen[0].args, std::vector<int64_t>{ToInt(native)});
    EXPECT_EQ(aliased, plain);
    // Comparing the two calls with each other would miss a fault they share, so the plain result
    // is also checked against the probe's known answer.
    EXPECT_EQ(ToInt(plain), ResultFor(kEGL, 1, kEGL_eglGetDisplay));
}

// The error queries hand the service's value through as it is, whatever it is.
GLenum gGLError = 0;
// These values live at namespace scope because the replacement operations are lambdas stored as
// plain function pointers, which cannot capture locals.
EGLint gEGLError = 0;

// Inherits the registration reset from Binding and adds the error value as the test parameter.
class ErrorPassThrough : public Binding, public ::testing::WithParamInterface<int64_t> {};

TEST_P(ErrorPassThrough, GLAndEGLErrorsReachTheCallerUnchanged) {
    GLServiceOps glOps = ProbeGL<3>();
    // Replaces one slot of an otherwise complete probe table. This must write to the local copy,
    // as the shared tables are const.
    glOps.glGetError = []() -> GLenum { return gGLError; };
    EGLServiceOps eglOps = ProbeEGL<3>();
    eglOps.eglGetError = []() -> EGLint { return gEGLError; };
    GLService gl{&glOps};
    EGLService egl{&eglOps};
    RegisterGLService(&gl);
    RegisterEGLService(&egl);
    // Set after registration: the lambdas read the globals when called, so the value has to be in
    // place only before the queries below.
    gGLError = static_cast<GLenum>(GetParam());
    gEGLError = static_cast<EGLint>(GetParam());
    // Both sides are cast alike, so the parameter -1 is compared as 0xFFFFFFFF for the unsigned
    // GLenum and as -1 for EGLint.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GetParam()));
    EXPECT_EQ(eglGetError(), static_cast<EGLint>(GetParam()));
}

// Each value goes through both queries, so GL also gets EGL codes and the other way round. The
// last two values test the extremes: the largest signed 32-bit number and all bits set.
INSTANTIATE_TEST_SUITE_P(Table, ErrorPassThrough,
                         ::testing::Values(GL_NO_ERROR, GL_INVALID_ENUM, GL_INVALID_VALUE,
                                           GL_OUT_OF_MEMORY, EGL_SUCCESS, EGL_NOT_INITIALIZED,
                                           EGL_BAD_DISPLAY, EGL_CONTEXT_LOST, 0x7FFFFFFF, -1));

// With no service registered, or after registering none, every entry point does nothing and
// answers zero: a stray call is harmless and reports no success.
TEST_F(Binding, WithNoServiceEveryEntryPointAnswersZeroAndReachesNothing) {
    // Registers real probes first, so the test shows that a null registration undoes an earlier
    // one, not just that the initial state is empty.
    RegisterGLService(&gl1);
    RegisterEGLService(&egl1);
    RegisterGLService(nullptr);
    RegisterEGLService(nullptr);
    for (size_t i = 0; i < kEntries.size(); ++i) {
        // Table 1 only shapes the expected value, which is not used here; the result is compared
        // with 0.
        Outcome o = kEntries[i].invoke(0x1000 + 0x40 * static_cast<int64_t>(i), 1);
        if (o.hasResult) {
            EXPECT_EQ(o.result, 0) << kEntries[i].name;
        }
    }
    // The record is not cleared inside the loop, so this one check covers all the calls made
    // above.
    EXPECT_TRUE(gSeen.empty());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Zero means different things in the two interfaces: GL_NO_ERROR is 0, but EGL_SUCCESS is
    // 0x3000, so an unserved eglGetError does not read as success.
    EXPECT_NE(eglGetError(), EGL_SUCCESS);
    EXPECT_EQ(eglGetDisplay(nullptr), EGL_NO_DISPLAY);
}

}  // namespace
