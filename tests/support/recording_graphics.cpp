// recording_graphics.cpp - test side: GL and EGL services that record every call.
//
// Every operation journals its name and arguments and answers a default (EGL success, fake
// handles, GL_NO_ERROR) unless the test set a result for it. A few operations read what their
// pointers show at the call, because the module's arrays may live on its stack: matrices,
// texture names, texture data and, for draw calls, the vertices of the enabled client arrays.
#include <cstring>
#include <tuple>
#include <type_traits>

#include "fake_platform.h"

namespace velkar::test {

// Builds the GL and EGL operation tables that a module calls in place of a real driver. The entry
// point list is expanded once into plain recorders and once more for each table; hand-written
// versions then replace the entries that must read memory or track state. Every recorder goes
// through Record, which journals the call on the current fake platform. The pointer and
// client-state calls also update gArrays, which draw calls read to copy out the vertices, so that
// state lasts across calls until ResetRecordingState clears it.
const ObjectOps& FakeObjectOps();  // fake_platform.cpp

namespace {

// Looked up afresh at each call and dereferenced unchecked, so a FakePlatform must be current
// whenever a recorder runs.
FakePlatform& P() { return *FakePlatform::current(); }

template <typename T>
int64_t Arg(T value) {
    if constexpr (std::is_pointer_v<T>)
        return static_cast<int64_t>(reinterpret_cast<intptr_t>(value));
    else
        return static_cast<int64_t>(value);
}

template <typename... A>
Call& Record(const char* name, bool gl, std::tuple<A...> args) {
    // The reference points into the journal's storage, so a caller has to finish filling it before
    // anything else is journaled.
    Call& c = P().journal().add(name);
    c.graphics = true;
    // Judged now rather than at the end of the test, because the service may be released or
    // created again later.
    c.serviceHeld = P().liveObjects(gl ? "GLService" : "EGLService") > 0;
    std::apply([&](auto... a) { c.args = {Arg(a)...}; }, args);
    return c;
}

int64_t DefaultValue(const char* name) {
    static const std::pair<const char*, int64_t> kDefaults[] = {
        {"eglGetError", EGL_SUCCESS},
        {"eglGetDisplay", reinterpret_cast<intptr_t>(kFakeEglDisplay)},
        {"eglCreateWindowSurface", reinterpret_cast<intptr_t>(kFakeEglSurface)},
        {"eglCreateContext", reinterpret_cast<intptr_t>(kFakeEglContext)},
    };
    // Compared by content: the names come from stringified macro arguments, whose addresses need
    // not match these literals.
    for (const auto& [n, v] : kDefaults)
        if (std::strcmp(n, name) == 0) return v;
    return 0;
}

// The answer of an operation: the test's result if it set one, else the default.
template <typename R>
R Answer(const char* name, bool egl) {
    if constexpr (std::is_void_v<R>) {
        return;
    } else {
        int64_t v = DefaultValue(name);
        // EGLBoolean is a different type from EGLint, so eglGetError keeps EGL_SUCCESS from the
        // table while operations such as eglGetConfigs start from EGL_TRUE.
        if (egl && std::is_same_v<R, EGLBoolean>) v = EGL_TRUE;
        // Comes after both defaults so that a result set by the test wins over them.
        P().takeResult(name, v);
        if constexpr (std::is_pointer_v<R>)
            return reinterpret_cast<R>(static_cast<intptr_t>(v));
        else
            return static_cast<R>(v);
    }
}

// --- default recorders, one per entry point ----------------------------------------------------
#define VELKAR_GL_ENTRY(ret, name, params, args)   \
    ret GL_APIENTRY Record_##name params {         \
        Record(#name, true, std::make_tuple args); \
        return Answer<ret>(#name, false);          \
    }
// The .def file names only the entry points, so each inclusion defines both macros first and
// undefines them afterwards, ready for the next expansion.
#define VELKAR_EGL_ENTRY(ret, name, params, args)   \
    ret EGLAPIENTRY Record_##name params {          \
        Record(#name, false, std::make_tuple args); \
        return Answer<ret>(#name, true);            \
    }
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY

// --- client arrays, so that a draw call can show what it drew ------------------------------------
struct ClientArray {
    bool enabled = false;
    GLint size = 0;
    GLenum type = 0;
    GLsizei stride = 0;
    const void* pointer = nullptr;
};
struct ClientArrays {
    ClientArray vertex, color, texCoord;
    // Null for an array that is not tracked; the enable and disable calls are then journaled
    // without changing any state.
    ClientArray* of(GLenum array) {
        switch (array) {
        case GL_VERTEX_ARRAY:
            return &vertex;
        case GL_COLOR_ARRAY:
            return &color;
        case GL_TEXTURE_COORD_ARRAY:
            return &texCoord;
        default:
            return nullptr;
        }
    }
} gArrays;

size_t TypeSize(GLenum type) {
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
        return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
        return 2;
    default:
        return 4;  // GL_FIXED, GL_FLOAT
    }
}

// Wider types are copied with memcpy because a client array with an odd stride or offset may leave
// them unaligned.
int64_t ReadComponent(const uint8_t* at, GLenum type) {
    switch (type) {
    case GL_BYTE:
        return *reinterpret_cast<const int8_t*>(at);
    case GL_UNSIGNED_BYTE:
        return *at;
    case GL_SHORT: {
        int16_t v;
        std::memcpy(&v, at, 2);
        return v;
    }
    case GL_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, at, 2);
        return v;
    }
    case GL_FLOAT: {
        float v;
        std::memcpy(&v, at, 4);
        // Brought to 16.16 fixed point, the scale of GL_FIXED, so a test can compare both kinds
        // alike: 1.5 becomes 98304.
        return static_cast<int64_t>(v * 65536.0f);
    }
    default: {
        int32_t v;
        std::memcpy(&v, at, 4);
        return v;
    }
    }
}

std::vector<int64_t> ReadElement(const ClientArray& a, size_t index) {
    std::vector<int64_t> out;
    // An empty result marks an array that was off or had no pointer, which a test can tell apart
    // from components that are zero.
    if (!a.enabled || !a.pointer) return out;
    // A stride of 0 means tightly packed elements: with three GL_FIXED components the step is 12
    // bytes, so index 2 starts at byte 24.
    size_t stride = a.stride ? static_cast<size_t>(a.stride) : a.size * TypeSize(a.type);
    const uint8_t* at = static_cast<const uint8_t*>(a.pointer) + index * stride;
    for (GLint i = 0; i < a.size; ++i)
        out.push_back(ReadComponent(at + i * TypeSize(a.type), a.type));
    return out;
}

void CaptureVertices(Call& c, const std::vector<int64_t>& indices) {
    for (int64_t i : indices) {
        Call::Vertex v;
        v.position = ReadElement(gArrays.vertex, static_cast<size_t>(i));
        v.color = ReadElement(gArrays.color, static_cast<size_t>(i));
        v.texCoord = ReadElement(gArrays.texCoord, static_cast<size_t>(i));
        c.vertices.push_back(std::move(v));
    }
}

// Stores only the description of the array. Its contents are read at the draw call, as GL does
// with client arrays, so changes the module makes in between are seen.
void GL_APIENTRY SetPointer(ClientArray& a, const char* name, GLint size, GLenum type,
                            GLsizei stride, const void* pointer) {
    Record(name, true, std::make_tuple(size, type, stride, pointer));
    a.size = size;
    a.type = type;
    a.stride = stride;
    a.pointer = pointer;
}
void GL_APIENTRY VertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    SetPointer(gArrays.vertex, "glVertexPointer", size, type, stride, pointer);
}
void GL_APIENTRY ColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    SetPointer(gArrays.color, "glColorPointer", size, type, stride, pointer);
}
void GL_APIENTRY TexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    SetPointer(gArrays.texCoord, "glTexCoordPointer", size, type, stride, pointer);
}
void GL_APIENTRY EnableClientState(GLenum array) {
    Record("glEnableClientState", true, std::make_tuple(array));
    if (ClientArray* a = gArrays.of(array)) a->enabled = true;
}
void GL_APIENTRY DisableClientState(GLenum array) {
    Record("glDisableClientState", true, std::make_tuple(array));
    if (ClientArray* a = gArrays.of(array)) a->enabled = false;
}

void GL_APIENTRY DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    Call& c = Record("glDrawElements", true, std::make_tuple(mode, count, type, indices));
    if (!indices) return;
    // Indices are widened by their own type: with GL_UNSIGNED_SHORT, index i is read from byte 2 *
    // i. A negative count reads nothing.
    for (GLsizei i = 0; i < count; ++i)
        c.values.push_back(
            ReadComponent(static_cast<const uint8_t*>(indices) + i * TypeSize(type), type));
    // Passing the call's own values is fine because CaptureVertices appends to vertices only and
    // journals nothing, so neither the list nor the reference moves.
    CaptureVertices(c, c.values);
}
void GL_APIENTRY DrawArrays(GLenum mode, GLint first, GLsizei count) {
    Call& c = Record("glDrawArrays", true, std::make_tuple(mode, first, count));
    std::vector<int64_t> indices;
    // Makes the index list that the draw implies, so both draw calls share one capture: first 2
    // and count 3 give 2, 3, 4.
    for (GLsizei i = 0; i < count; ++i) indices.push_back(first + i);
    CaptureVertices(c, indices);
}

void GL_APIENTRY GenTextures(GLsizei n, GLuint* names) {
    Call& c = Record("glGenTextures", true, std::make_tuple(n, names));
    // The null test sits in the loop condition, so a call without an output array is still
    // journaled, with no values, and uses up no texture names.
    for (GLsizei i = 0; names && i < n; ++i) {
        names[i] = P().nextTextureName();
        c.values.push_back(names[i]);
    }
}
void GL_APIENTRY DeleteTextures(GLsizei n, const GLuint* names) {
    Call& c = Record("glDeleteTextures", true, std::make_tuple(n, names));
    for (GLsizei i = 0; names && i < n; ++i) c.values.push_back(names[i]);
}
void GL_APIENTRY MultMatrixx(const GLfixed* m) {
    Call& c = Record("glMultMatrixx", true, std::make_tuple(m));
    // A fixed-point matrix has 16 entries, copied in memory order, which GL reads column by
    // column: the translation is in values 12 to 14.
    for (int i = 0; m && i < 16; ++i) c.values.push_back(m[i]);
}
void GL_APIENTRY LoadMatrixx(const GLfixed* m) {
    Call& c = Record("glLoadMatrixx", true, std::make_tuple(m));
    for (int i = 0; m && i < 16; ++i) c.values.push_back(m[i]);
}

size_t BytesPerPixel(GLenum format) {
    switch (format) {
    case GL_RGBA:
        return 4;
    case GL_RGB:
        return 3;
    case GL_LUMINANCE_ALPHA:
        return 2;
    default:
        return 1;
    }
}
void GL_APIENTRY TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                            GLsizei height, GLint border, GLenum format, GLenum type,
                            const void* pixels) {
    Call& c = Record("glTexImage2D", true,
                     std::make_tuple(target, level, internalformat, width, height, border, format,
                                     type, pixels));
    // GL accepts null pixels to reserve a texture without data; such a call keeps its arguments
    // and has empty bytes.
    if (!pixels || width <= 0 || height <= 0) return;
    // Widened to size_t before multiplying, so the product is not formed in 32-bit GLsizei. A 16 x
    // 8 GL_RGBA image gives 512 bytes.
    size_t n = static_cast<size_t>(width) * static_cast<size_t>(height) * BytesPerPixel(format);
    c.bytes.assign(static_cast<const uint8_t*>(pixels), static_cast<const uint8_t*>(pixels) + n);
}

EGLBoolean EGLAPIENTRY GetConfigs(EGLDisplay dpy, EGLConfig* configs, EGLint size, EGLint* count) {
    Record("eglGetConfigs", false, std::make_tuple(dpy, configs, size, count));
    // The call still answers EGL_TRUE by default here, so a module learns that there is no
    // configuration only from the count.
    if (P().emptyConfigs()) {
        if (count) *count = 0;
    } else if (configs && size > 0) {
        configs[0] = kFakeEglConfig;
        if (count) *count = 1;
    }
    return Answer<EGLBoolean>("eglGetConfigs", true);
}

GLServiceOps MakeGLOps() {
    GLServiceOps ops{};
    ops.object = FakeObjectOps();
#define VELKAR_GL_ENTRY(ret, name, params, args) ops.name = Record_##name;
#define VELKAR_EGL_ENTRY(ret, name, params, args)
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
    // These assignments must follow the expansion above, which points every GL entry at its plain
    // recorder and would otherwise overwrite them.
    ops.glVertexPointer = VertexPointer;
    ops.glColorPointer = ColorPointer;
    ops.glTexCoordPointer = TexCoordPointer;
    ops.glEnableClientState = EnableClientState;
    ops.glDisableClientState = DisableClientState;
    ops.glDrawElements = DrawElements;
    ops.glDrawArrays = DrawArrays;
    ops.glGenTextures = GenTextures;
    ops.glDeleteTextures = DeleteTextures;
    ops.glMultMatrixx = MultMatrixx;
    ops.glLoadMatrixx = LoadMatrixx;
    ops.glTexImage2D = TexImage2D;
    return ops;
}

EGLServiceOps MakeEGLOps() {
    EGLServiceOps ops{};
    ops.object = FakeObjectOps();
#define VELKAR_GL_ENTRY(ret, name, params, args)
// Here the GL macro expands to nothing, so the same list fills only the EGL members.
#define VELKAR_EGL_ENTRY(ret, name, params, args) ops.name = Record_##name;
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
    ops.eglGetConfigs = GetConfigs;
    return ops;
}

}  // namespace

const GLServiceOps& RecordingGLOps() {
    // Built once at the first call and kept for the whole process, so references to the table stay
    // valid from one test to the next.
    static const GLServiceOps ops = MakeGLOps();
    return ops;
}
const EGLServiceOps& RecordingEGLOps() {
    static const EGLServiceOps ops = MakeEGLOps();
    return ops;
}
// gArrays outlives a single platform, so without this a later test could draw through pointers
// left by an earlier module.
void ResetRecordingState() { gArrays = ClientArrays{}; }

}  // namespace velkar::test
