// gl_guard.cpp - host side: the guarded GL entry points (what each checks is beside it).
#include "host/graphics/gl_guard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/graphics/egl_adapter.h"
#include "host/graphics/gl_service.h"
#include "host/graphics/gl_trace.h"
#include "host/graphics/unseen_frame.h"
#include "host/platform/event_thread.h"

namespace host {

namespace {

// Refuse sets it and Accept clears it. A guard that calls neither, such as GuardGetError, leaves
// the answer of the call before it.
thread_local bool gRefusedLast = false;
// Without a session (a call outside any call into a module) the error still goes somewhere.
thread_local GLenum gLooseError = GL_NO_ERROR;

// The unguarded table. The guards must go on through this one: through GuardedGLOps they would
// enter themselves again, and Query would see the handset's limits instead of Mesa's.
const GLServiceOps& Mesa() { return MesaGLOps(); }

// Returns nothing, so that a guard can leave with "return Refuse(...)" before it reaches Mesa.
void Refuse(GLenum error) {
    gRefusedLast = true;
    // The loose error keeps the first one until GuardGetError reads it, as GL's own error flag
    // does; later ones are dropped.
    if (EglAdapter* e = EglAdapter::Current())
        e->glNames().setError(error);
    else if (gLooseError == GL_NO_ERROR)
        gLooseError = error;
}

// Called once the checks have passed and before Mesa is, so the flag already tells of this call
// when the guard returns.
bool Accept() {
    gRefusedLast = false;
    return true;
}

// The guarded call in progress on this thread, for the line that names it.
thread_local const char* gCall = "";

// Where p points among the helper blocks (without a session: nowhere known).
BlockRoom RoomAt(const void* p) {
    EglAdapter* e = EglAdapter::Current();
    return e ? e->ledger().roomAt(p) : BlockRoom{};
}

// A pointer into a freed block never fits; the applet is told once per call.
bool RefuseFreed() {
    // Answers false whether or not the line is written, so Fits can return it as its own answer.
    // The name comes from gCall, which Entry::Call sets before the guard runs.
    EglAdapter* e = EglAdapter::Current();
    if (e && e->glNames().firstFreedPointer(gCall))
        std::fprintf(stderr,
                     "velkar: %s was given a pointer into a helper block the applet had freed; "
                     "refused with GL_INVALID_VALUE (reported once per call)\n",
                     gCall);
    return false;
}

// Whether bytes can be read or written at a pointer whose room is room: anywhere in the
// module's own memory, up to the end of a live helper block (at its end: nothing), never in a
// freed one.
bool Fits(const BlockRoom& room, uint64_t bytes) {
    // The comparison allows an exact fit: with 64 bytes left in a block a 64-byte matrix passes
    // and 65 bytes do not. Zero bytes pass at the very end of a live block.
    switch (room.kind) {
    case BlockRoom::Kind::Unknown:
        return true;
    case BlockRoom::Kind::Live:
        return bytes <= room.bytes;
    case BlockRoom::Kind::Freed:
        break;
    }
    // Only the freed kind gets here, and bytes plays no part: even a request for zero bytes is
    // refused.
    return RefuseFreed();
}

// For state of a single value only, since there is room for one GLint. It starts at 0 so that a
// query Mesa does not answer reads as 0, which callers such as SidesFit and CheckArrays take as
// "nothing to check against".
GLint Query(GLenum pname) {
    GLint v = 0;
    Mesa().glGetIntegerv(pname, &v);
    return v;
}

// The handset's GL for this call: the session's; none outside a call into a module.
const GlLimits* Limits() {
    EglAdapter* e = EglAdapter::Current();
    return e ? &e->glLimits() : nullptr;
}

// Sides a texture level may have: 0 to GL_MAX_TEXTURE_SIZE >> level, the handset's maximum
// (Mesa's outside a session). Without a current context Mesa answers no limit and ignores the
// call itself.
bool SidesFit(GLint level, GLsizei width, GLsizei height) {
    // The bound on level also keeps the shift below defined for a 32-bit GLint, and the sides are
    // known not to be negative before they are compared.
    if (width < 0 || height < 0 || level < 0 || level > 30) return false;
    GLint max = Query(GL_MAX_TEXTURE_SIZE);
    if (max <= 0) return true;
    if (const GlLimits* limits = Limits()) max = std::min(max, limits->maxTextureSize);
    // With a maximum of 1024, level 0 takes sides up to 1024 and level 3 up to 128. At level 11
    // the limit is 0, so only an empty image passes.
    GLint limit = max >> level;
    return width <= limit && height <= limit;
}

// The bytes a width x height image of format/type takes with rows aligned to alignment.
uint64_t ImageBytes(GLsizei width, GLsizei height, GLenum format, GLenum type, GLint alignment) {
    // A format and type without a known pixel size give 0 bytes, so the extent check lets them
    // through to Mesa, unless the pointer is into a freed block.
    int bpp = BytesPerPixel(format, type);
    if (bpp <= 0 || width <= 0 || height <= 0) return 0;
    // Widened before multiplying, because width times bytes per pixel may not fit 32 bits.
    uint64_t row = static_cast<uint64_t>(width) * static_cast<uint64_t>(bpp);
    uint64_t a = alignment > 0 ? static_cast<uint64_t>(alignment) : 1;
    // Each row but the last is padded up to the alignment. A 3 x 2 image of 2-byte pixels at
    // alignment 4 has rows of 6 bytes and a stride of 8, so it takes 8 + 6 = 14 bytes, not 16.
    uint64_t stride = (row + a - 1) / a * a;
    return stride * static_cast<uint64_t>(height - 1) + row;
}

bool Fits(const void* p, uint64_t bytes) { return Fits(RoomAt(p), bytes); }

// A type not listed gives 0, which makes the element size in CheckArray 0 and ends its check
// there.
int TypeBytes(GLenum type) {
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
        return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
        return 2;
    case GL_FIXED:
    case GL_FLOAT:
        return 4;
    default:
        return 0;
    }
}

// ---- textures ------------------------------------------------------------------------------

void GL_APIENTRY GuardTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                 GLsizei height, GLint border, GLenum format, GLenum type,
                                 const void* pixels) {
    // Null pixels are allowed here: GL then makes the level without filling it. The alignment is
    // asked of Mesa because glPixelStorei is not wrapped, so Mesa holds the value in force.
    if (!SidesFit(level, width, height) || border != 0 ||
        (pixels && !Fits(pixels, ImageBytes(width, height, format, type,
                                            Query(GL_UNPACK_ALIGNMENT)))))
        return Refuse(GL_INVALID_VALUE);
    Accept();
    Mesa().glTexImage2D(target, level, internalformat, width, height, border, format, type,
                        pixels);
    // Only level 0 carries the texture's own size; the smaller levels follow from it. The call
    // names no texture, so the one bound to the target is asked for.
    if (level == 0 && target == GL_TEXTURE_2D)
        if (EglAdapter* e = EglAdapter::Current())
            e->glNames().sized(e->currentContext,
                               static_cast<GLuint>(Query(GL_TEXTURE_BINDING_2D)), width, height);
}

void GL_APIENTRY GuardTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                    GLsizei width, GLsizei height, GLenum format, GLenum type,
                                    const void* pixels) {
    // Unlike glTexImage2D, null is refused as soon as there is a pixel to copy, since there is
    // nothing to read from. The offsets are not looked at here; Mesa compares them with the level.
    if (!SidesFit(level, width, height) || (!pixels && width > 0 && height > 0) ||
        (pixels && !Fits(pixels, ImageBytes(width, height, format, type,
                                            Query(GL_UNPACK_ALIGNMENT)))))
        return Refuse(GL_INVALID_VALUE);
    Accept();
    Mesa().glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels);
}

void GL_APIENTRY GuardCompressedTexImage2D(GLenum target, GLint level, GLenum internalformat,
                                           GLsizei width, GLsizei height, GLint border,
                                           GLsizei imageSize, const void* data) {
    // The extent is what the caller states in imageSize, not one worked out from the sides. It
    // must be known not to be negative before the cast, which would turn -1 into an enormous
    // unsigned count.
    if (!SidesFit(level, width, height) || border != 0 || imageSize < 0 ||
        (!data && imageSize > 0) || (data && !Fits(data, static_cast<uint64_t>(imageSize))))
        return Refuse(GL_INVALID_VALUE);
    Accept();
    Mesa().glCompressedTexImage2D(target, level, internalformat, width, height, border, imageSize,
                                  data);
}

void GL_APIENTRY GuardCompressedTexSubImage2D(GLenum target, GLint level, GLint xoffset,
                                              GLint yoffset, GLsizei width, GLsizei height,
                                              GLenum format, GLsizei imageSize, const void* data) {
    // The same rules as for a whole compressed level, without a border to check.
    if (!SidesFit(level, width, height) || imageSize < 0 || (!data && imageSize > 0) ||
        (data && !Fits(data, static_cast<uint64_t>(imageSize))))
        return Refuse(GL_INVALID_VALUE);
    Accept();
    Mesa().glCompressedTexSubImage2D(target, level, xoffset, yoffset, width, height, format,
                                     imageSize, data);
}

void GL_APIENTRY GuardCopyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x,
                                     GLint y, GLsizei width, GLsizei height, GLint border) {
    // The pixels come from the framebuffer, so there is no pointer to check, only the sides of the
    // level to be made.
    if (!SidesFit(level, width, height) || border != 0) return Refuse(GL_INVALID_VALUE);
    Accept();
    Mesa().glCopyTexImage2D(target, level, internalformat, x, y, width, height, border);
}

void GL_APIENTRY GuardReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                                 GLenum type, void* pixels) {
    // The sides are not held against the texture maximum, as no texture is involved. Here GL
    // writes to the applet's memory, so the pack alignment sets the row stride, not the unpack
    // one.
    if (width < 0 || height < 0 || (!pixels && width > 0 && height > 0) ||
        (pixels &&
         !Fits(pixels, ImageBytes(width, height, format, type, Query(GL_PACK_ALIGNMENT)))))
        return Refuse(GL_INVALID_VALUE);
    Accept();
    Mesa().glReadPixels(x, y, width, height, format, type, pixels);
}

void GL_APIENTRY GuardGenTextures(GLsizei n, GLuint* textures) {
    // Each name takes 4 bytes, so 3 names need 12. With n at 0 the pointer is not looked at and
    // may be null.
    if (n < 0 || (n > 0 && (!textures || !Fits(textures, 4ull * static_cast<uint64_t>(n)))))
        return Refuse(GL_INVALID_VALUE);
    Accept();
    // Mesa has to fill the array first: the names recorded on the next line are read from it.
    Mesa().glGenTextures(n, textures);
    if (EglAdapter* e = EglAdapter::Current()) e->glNames().generated(e->currentContext, textures, n);
}

void GL_APIENTRY GuardDeleteTextures(GLsizei n, const GLuint* textures) {
    // The array is read twice, by Mesa and then by the session's record of names, so its whole
    // extent has to fit before either.
    if (n < 0 || (n > 0 && (!textures || !Fits(textures, 4ull * static_cast<uint64_t>(n)))))
        return Refuse(GL_INVALID_VALUE);
    Accept();
    Mesa().glDeleteTextures(n, textures);
    if (EglAdapter* e = EglAdapter::Current()) e->glNames().deleted(e->currentContext, textures, n);
}

// ---- drawing -------------------------------------------------------------------------------

struct ArrayState {
    // The enumerants with which CheckArray asks GL about one client array: whether it is on, where
    // it starts, and how its elements are laid out.
    GLenum enable, pointer, size, type, stride;
    int fixedSize;  // the normal array has 3 components and no size query
};

constexpr ArrayState kVertexArray = {GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_POINTER,
                                     GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE,
                                     GL_VERTEX_ARRAY_STRIDE, 0};
constexpr ArrayState kColorArray = {GL_COLOR_ARRAY, GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_SIZE,
                                    GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE, 0};
// The size enumerant is 0 because it is never queried: a fixedSize other than 0 takes its place.
constexpr ArrayState kNormalArray = {GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_POINTER, 0,
                                     GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE, 3};
// GL keeps this array once per texture unit and answers for the client-active one, so the unit has
// to be selected before CheckArray is given this entry.
constexpr ArrayState kTexCoordArray = {GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_POINTER,
                                       GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE,
                                       GL_TEXTURE_COORD_ARRAY_STRIDE, 0};

// GL_NO_ERROR when the enabled array can give vertices 0 to vertices - 1.
GLenum CheckArray(const ArrayState& a, uint64_t vertices) {
    // A draw does not read a disabled array, so whatever its pointer was left at does not matter.
    if (!glIsEnabled(a.enable)) return GL_NO_ERROR;
    void* p = nullptr;
    glGetPointerv(a.pointer, &p);
    if (!p) return GL_INVALID_OPERATION;
    BlockRoom room = RoomAt(p);
    if (room.kind == BlockRoom::Kind::Unknown) return GL_NO_ERROR;  // the module's own data
    // The comma runs RefuseFreed for its line on stderr, drops its false, and returns the error.
    if (room.kind == BlockRoom::Kind::Freed) return RefuseFreed(), GL_INVALID_VALUE;
    int components = a.fixedSize ? a.fixedSize : Query(a.size);
    int element = components * TypeBytes(static_cast<GLenum>(Query(a.type)));
    if (element <= 0) return GL_NO_ERROR;  // Mesa refused the pointer call itself
    GLint stride = Query(a.stride);
    // A stride of 0 means tightly packed in GL, so the step is then the size of one element.
    uint64_t step = stride > 0 ? static_cast<uint64_t>(stride) : static_cast<uint64_t>(element);
    // The last vertex needs its element only, not a full step: 4 vertices of three GL_FIXED (12
    // bytes) at stride 16 need 3 * 16 + 12 = 60 bytes. The count must be at least 1 or the
    // subtraction wraps; CheckArrays returns early on 0.
    uint64_t need = (vertices - 1) * step + static_cast<uint64_t>(element);
    return Fits(room, need) ? GL_NO_ERROR : GL_INVALID_VALUE;
}

// Checks the arrays a draw may read for vertices 0 to vertices - 1 and answers the first error
// found, which the draw guards pass to Refuse.
GLenum CheckArrays(uint64_t vertices) {
    if (vertices == 0) return GL_NO_ERROR;
    for (const ArrayState* a : {&kVertexArray, &kColorArray, &kNormalArray})
        if (GLenum e = CheckArray(*a, vertices)) return e;
    // Texture coordinates per unit, each chosen with glClientActiveTexture.
    GLint units = Query(GL_MAX_TEXTURE_UNITS);
    // Remembered so that it can be put back: the loop below moves the selection that the applet's
    // own glTexCoordPointer calls depend on.
    GLint active = Query(GL_CLIENT_ACTIVE_TEXTURE);
    GLenum result = GL_NO_ERROR;
    // The number of units is Mesa's, as Query goes past the guard. An error ends the loop through
    // its condition, not with a return, so that the line restoring the unit still runs.
    for (GLint u = 0; u < units && result == GL_NO_ERROR; ++u) {
        Mesa().glClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
        result = CheckArray(kTexCoordArray, vertices);
    }
    // Needed after a failed check too; otherwise a refused draw would leave the applet on another
    // unit.
    if (units > 0) Mesa().glClientActiveTexture(static_cast<GLenum>(active));
    return result;
}

void GL_APIENTRY GuardDrawArrays(GLenum mode, GLint first, GLsizei count) {
    // The check counts from vertex 0, not from first: first 2 and count 3 read vertices 2 to 4, so
    // the arrays must hold 5. The sum is made in 64 bits so it cannot overflow. A negative first
    // or a count of 0 or less goes to Mesa unchecked, which draws nothing for it.
    if (first >= 0 && count > 0) {
        if (GLenum e = CheckArrays(static_cast<uint64_t>(first) + static_cast<uint64_t>(count)))
            return Refuse(e);
    }
    Accept();
    // Has to stay alive until after the draw: what it sets up holds for the length of this scope.
    UnseenFrameScope unseen;
    Mesa().glDrawArrays(mode, first, count);
}

void GL_APIENTRY GuardDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    // Any other index type gets 0 and skips the checks, leaving Mesa to answer it with its own
    // error.
    int size = type == GL_UNSIGNED_BYTE ? 1 : type == GL_UNSIGNED_SHORT ? 2 : 0;
    if (count > 0 && size > 0) {
        // This has to come before the loop, because the loop itself reads every index.
        if (!indices || !Fits(indices, static_cast<uint64_t>(count) * static_cast<uint64_t>(size)))
            return Refuse(GL_INVALID_VALUE);
        // The largest index decides how far the arrays are read: 0, 1, 2, 2, 1, 3 gives 3, so they
        // must hold 4 vertices although 6 are drawn.
        uint64_t highest = 0;
        for (GLsizei i = 0; i < count; ++i) {
            uint64_t index = size == 1 ? static_cast<const GLubyte*>(indices)[i]
                                       : static_cast<const GLushort*>(indices)[i];
            highest = std::max(highest, index);
        }
        if (GLenum e = CheckArrays(highest + 1)) return Refuse(e);
    }
    Accept();
    UnseenFrameScope unseen;
    Mesa().glDrawElements(mode, count, type, indices);
}

// glClear checks nothing; on an unseen frame it clears no pixel. It keeps Mesa's own handling
// on any other thread (no session is current there: the scope does nothing).
void GL_APIENTRY GuardClear(GLbitfield mask) {
    UnseenFrameScope unseen;
    Mesa().glClear(mask);
}

// ---- values read or written through a pointer ----------------------------------------------

void GL_APIENTRY GuardLoadMatrixx(const GLfixed* m) {
    // A matrix is 16 values of 4 bytes, so 64 bytes must be left in the block.
    if (!m || !Fits(m, 16 * sizeof(GLfixed))) return Refuse(GL_INVALID_VALUE);
    Accept();
    Mesa().glLoadMatrixx(m);
}

void GL_APIENTRY GuardMultMatrixx(const GLfixed* m) {
    if (!m || !Fits(m, 16 * sizeof(GLfixed))) return Refuse(GL_INVALID_VALUE);
    Accept();
    Mesa().glMultMatrixx(m);
}

// How many values glGetIntegerv writes for pname.
uint64_t IntegerValues(GLenum pname) {
    // Get uses this for all four getters and multiplies it by the size of the type: GL_VIEWPORT
    // takes 16 bytes as GLint and 4 as GLboolean. A pname that writes more than one value must be
    // listed, since the default counts one.
    switch (pname) {
    case GL_VIEWPORT:
    case GL_SCISSOR_BOX:
    case GL_COLOR_WRITEMASK:
    case GL_COLOR_CLEAR_VALUE:
    case GL_FOG_COLOR:
    case GL_LIGHT_MODEL_AMBIENT:
    case GL_CURRENT_COLOR:
    case GL_CURRENT_TEXTURE_COORDS:
        return 4;
    case GL_MAX_VIEWPORT_DIMS:
    case GL_ALIASED_POINT_SIZE_RANGE:
    case GL_ALIASED_LINE_WIDTH_RANGE:
    case GL_SMOOTH_POINT_SIZE_RANGE:
    case GL_SMOOTH_LINE_WIDTH_RANGE:
    case GL_DEPTH_RANGE:
        return 2;
    case GL_CURRENT_NORMAL:
        return 3;
    case GL_MODELVIEW_MATRIX:
    case GL_PROJECTION_MATRIX:
    case GL_TEXTURE_MATRIX:
        return 16;
    case GL_COMPRESSED_TEXTURE_FORMATS:
        // The list's length is Mesa's own number, which fits because Mesa also answers the list.
        // The max keeps a negative answer from becoming a huge count in the cast.
        return static_cast<uint64_t>(std::max(0, Query(GL_NUM_COMPRESSED_TEXTURE_FORMATS)));
    default:
        return 1;
    }
}

// The handset's answer for a limit: its values (one or two) and how many; 0 for a pname that
// is no limit of the handset's, which Mesa answers.
int LimitValues(const GlLimits& l, GLenum pname, double values[2]) {
    // Both helpers fill values and return how many they filled, so each case is a single return.
    // Doubles hold the integer limits exactly and the fractional ranges too; Get converts them to
    // the caller's type.
    auto one = [&](double v) {
        values[0] = v;
        return 1;
    };
    auto two = [&](double a, double b) {
        values[0] = a;
        values[1] = b;
        return 2;
    };
    switch (pname) {
    case GL_MAX_TEXTURE_SIZE: return one(l.maxTextureSize);
    case GL_MAX_TEXTURE_UNITS: return one(l.maxTextureUnits);
    case GL_MAX_LIGHTS: return one(l.maxLights);
    case GL_MAX_CLIP_PLANES: return one(l.maxClipPlanes);
    case GL_MAX_MODELVIEW_STACK_DEPTH: return one(l.maxModelviewStackDepth);
    case GL_MAX_PROJECTION_STACK_DEPTH: return one(l.maxProjectionStackDepth);
    case GL_MAX_TEXTURE_STACK_DEPTH: return one(l.maxTextureStackDepth);
    case GL_MAX_VIEWPORT_DIMS: return two(l.maxViewportDims[0], l.maxViewportDims[1]);
    case GL_ALIASED_POINT_SIZE_RANGE:
        return two(l.aliasedPointSizeRange[0], l.aliasedPointSizeRange[1]);
    case GL_ALIASED_LINE_WIDTH_RANGE:
        return two(l.aliasedLineWidthRange[0], l.aliasedLineWidthRange[1]);
    case GL_SMOOTH_POINT_SIZE_RANGE:
        return two(l.smoothPointSizeRange[0], l.smoothPointSizeRange[1]);
    case GL_SMOOTH_LINE_WIDTH_RANGE:
        return two(l.smoothLineWidthRange[0], l.smoothLineWidthRange[1]);
    case GL_SUBPIXEL_BITS: return one(l.subpixelBits);
    case GL_RED_BITS: return one(l.redBits);
    case GL_GREEN_BITS: return one(l.greenBits);
    case GL_BLUE_BITS: return one(l.blueBits);
    case GL_ALPHA_BITS: return one(l.alphaBits);
    case GL_DEPTH_BITS: return one(l.depthBits);
    case GL_STENCIL_BITS: return one(l.stencilBits);
    default: return 0;
    }
}

// A getter: the data checked against its block, then the handset's limit converted as GL
// converts state (to the nearest integer, to 16.16, to a boolean), or Mesa's own answer.
template <typename T>
void Get(GLenum pname, T* data, void(GL_APIENTRY* mesa)(GLenum, T*), T (*convert)(double)) {
    // Looked up once and kept, so that memory of the module's own skips the size check, and with
    // it the query IntegerValues may make.
    BlockRoom room = RoomAt(data);
    if (!data ||
        (room.kind != BlockRoom::Kind::Unknown && !Fits(room, sizeof(T) * IntegerValues(pname))))
        return Refuse(GL_INVALID_VALUE);
    Accept();
    double values[2];
    int count = 0;
    // Without a session the count stays 0 and Mesa answers, as it does for a pname that is no
    // limit.
    if (const GlLimits* limits = Limits()) count = LimitValues(*limits, pname, values);
    if (count == 0) return mesa(pname, data);
    for (int i = 0; i < count; ++i) data[i] = convert(values[i]);
}

// Halves round away from zero: 1.5 becomes 2.
GLint ToInteger(double v) { return static_cast<GLint>(std::lround(v)); }
// 16.16 has 65536 steps to the unit, so 1.5 becomes 98304. Values must stay below 32768 to fit.
GLfixed ToFixed(double v) { return static_cast<GLfixed>(std::lround(v * 65536.0)); }
GLfloat ToFloat(double v) { return static_cast<GLfloat>(v); }
// A limit of 0, such as no stencil bits, reads as GL_FALSE and any other as GL_TRUE.
GLboolean ToBoolean(double v) { return v != 0 ? GL_TRUE : GL_FALSE; }

void GL_APIENTRY GuardGetIntegerv(GLenum pname, GLint* data) {
    Get<GLint>(pname, data, Mesa().glGetIntegerv, ToInteger);
}
void GL_APIENTRY GuardGetFixedv(GLenum pname, GLfixed* data) {
    Get<GLfixed>(pname, data, ::glGetFixedv, ToFixed);
}
void GL_APIENTRY GuardGetFloatv(GLenum pname, GLfloat* data) {
    Get<GLfloat>(pname, data, ::glGetFloatv, ToFloat);
}
void GL_APIENTRY GuardGetBooleanv(GLenum pname, GLboolean* data) {
    Get<GLboolean>(pname, data, ::glGetBooleanv, ToBoolean);
}

// GL_EXTENSIONS: the handset's; the other strings are Mesa's.
const GLubyte* GL_APIENTRY GuardGetString(GLenum name) {
    Accept();
    const GlLimits* limits = Limits();
    // The pointer goes into the limits' own string, so it holds only while that string lives
    // unchanged.
    if (name == GL_EXTENSIONS && limits)
        return reinterpret_cast<const GLubyte*>(limits->extensions.c_str());
    return Mesa().glGetString(name);
}

// ---- the handset's counts: units, lights, clip planes ---------------------------------------

// Whether an enumerant of a numbered family (GL_TEXTURE0 + i, GL_LIGHT0 + i) is one the handset
// has: first + 0 to first + count - 1. Mesa's own are checked by Mesa.
bool WithinCount(GLenum value, GLenum first, int mesaCount, int count) {
    // A value outside the family passes, so one function can be asked about any enumerant. With 2
    // units, GL_TEXTURE1 passes (1 < 2), GL_TEXTURE2 is refused, and GL_TEXTURE0 + 32 goes on to
    // Mesa. Testing value < first beforehand keeps the unsigned subtraction from wrapping.
    if (value < first || value >= first + static_cast<GLenum>(mesaCount)) return true;
    return value - first < static_cast<GLenum>(count);
}

bool UnitAllowed(GLenum texture) {
    const GlLimits* limits = Limits();
    // 32 is the number of GL_TEXTUREi names the GL header defines, not how many units there are.
    return !limits || WithinCount(texture, GL_TEXTURE0, 32, limits->maxTextureUnits);
}

bool LightAllowed(GLenum light) {
    const GlLimits* limits = Limits();
    return !limits || WithinCount(light, GL_LIGHT0, 8, limits->maxLights);
}

bool CapabilityAllowed(GLenum cap) {
    const GlLimits* limits = Limits();
    // A capability lies in one of the two families at most; one in neither, such as GL_BLEND,
    // passes both tests.
    return !limits || (WithinCount(cap, GL_LIGHT0, 8, limits->maxLights) &&
                       WithinCount(cap, GL_CLIP_PLANE0, 6, limits->maxClipPlanes));
}

void GL_APIENTRY GuardActiveTexture(GLenum texture) {
    if (!UnitAllowed(texture)) return Refuse(GL_INVALID_ENUM);
    Accept();
    Mesa().glActiveTexture(texture);
    EglAdapter* e = EglAdapter::Current();
    GlContextState* state = e ? e->currentGlState() : nullptr;
    // Mirrors the unit Mesa now has, for choosing a texture matrix stack. The range test keeps
    // activeUnit between 0 and kUnits - 1, whatever value the applet passed.
    if (state && texture >= GL_TEXTURE0 && texture < GL_TEXTURE0 + GlContextState::kUnits)
        state->activeUnit = static_cast<int>(texture - GL_TEXTURE0);
}

void GL_APIENTRY GuardClientActiveTexture(GLenum texture) {
    if (!UnitAllowed(texture)) return Refuse(GL_INVALID_ENUM);
    Accept();
    // Not mirrored in the context state: CheckArrays asks Mesa for the client unit when it needs
    // it.
    Mesa().glClientActiveTexture(texture);
}

void GL_APIENTRY GuardMultiTexCoord4x(GLenum texture, GLfixed s, GLfixed t, GLfixed r,
                                      GLfixed q) {
    if (!UnitAllowed(texture)) return Refuse(GL_INVALID_ENUM);
    Accept();
    Mesa().glMultiTexCoord4x(texture, s, t, r, q);
}

void GL_APIENTRY GuardEnable(GLenum cap) {
    // Lights and clip planes share glEnable with every other capability, so both counts are tested
    // here.
    if (!CapabilityAllowed(cap)) return Refuse(GL_INVALID_ENUM);
    Accept();
    Mesa().glEnable(cap);
}

void GL_APIENTRY GuardDisable(GLenum cap) {
    if (!CapabilityAllowed(cap)) return Refuse(GL_INVALID_ENUM);
    Accept();
    Mesa().glDisable(cap);
}

void GL_APIENTRY GuardLightx(GLenum light, GLenum pname, GLfixed param) {
    // Only the light's number is checked; the value is passed directly, so there is no pointer to
    // look up.
    if (!LightAllowed(light)) return Refuse(GL_INVALID_ENUM);
    Accept();
    Mesa().glLightx(light, pname, param);
}

// ---- matrix stacks and the viewport ----------------------------------------------------------

void GL_APIENTRY GuardMatrixMode(GLenum mode) {
    Accept();
    Mesa().glMatrixMode(mode);
    EglAdapter* e = EglAdapter::Current();
    GlContextState* state = e ? e->currentGlState() : nullptr;
    // An unknown mode still reaches Mesa, which raises the error and keeps its mode; the mirror
    // keeps its own as well, so the two agree.
    if (state && (mode == GL_MODELVIEW || mode == GL_PROJECTION || mode == GL_TEXTURE))
        state->matrixMode = mode;
}

// The current stack's depth and the handset's limit for it; null outside a session's context.
int* CurrentStack(int* most) {
    // Hands out a pointer to the live counter of the stack that the mirrored mode selects, so push
    // and pop can check it and then change it in place. most is written only when a state exists.
    EglAdapter* e = EglAdapter::Current();
    GlContextState* state = e ? e->currentGlState() : nullptr;
    return state ? state->stack(e->glLimits(), most) : nullptr;
}

void GL_APIENTRY GuardPushMatrix() {
    int most = 0;
    int* depth = CurrentStack(&most);
    // The depth counts the current matrix too: with a limit of 2, one push takes it from 1 to 2
    // and the next is refused.
    if (depth && *depth >= most) return Refuse(GL_STACK_OVERFLOW);
    Accept();
    Mesa().glPushMatrix();
    // Counted only for a push that went through to Mesa; a refused one must leave the depth alone,
    // or the later pops would no longer match.
    if (depth) ++*depth;
}

void GL_APIENTRY GuardPopMatrix() {
    int most = 0;
    int* depth = CurrentStack(&most);
    // At depth 1 only the stack's last matrix is left, and that one cannot be popped.
    if (depth && *depth <= 1) return Refuse(GL_STACK_UNDERFLOW);
    Accept();
    Mesa().glPopMatrix();
    if (depth) --*depth;
}

// A viewport past the handset's widest or tallest is clamped to it, as its GL does.
void GL_APIENTRY GuardViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    Accept();
    if (const GlLimits* limits = Limits()) {
        // Only an upper bound: with a maximum of 2048, a width of 4096 becomes 2048, while a
        // negative one passes unchanged for Mesa to refuse. The origin is not moved.
        width = std::min(width, static_cast<GLsizei>(limits->maxViewportDims[0]));
        height = std::min(height, static_cast<GLsizei>(limits->maxViewportDims[1]));
    }
    Mesa().glViewport(x, y, width, height);
}

// How many values a ...xv call reads for pname: colours and positions 4, a direction 3.
uint64_t ParameterValues(GLenum pname) {
    // As in IntegerValues, a pname that reads more than one value must be listed, because the
    // default checks room for one.
    switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_EMISSION:
    case GL_POSITION:
    case GL_AMBIENT_AND_DIFFUSE:
    case GL_LIGHT_MODEL_AMBIENT:
    case GL_FOG_COLOR:
    case GL_TEXTURE_ENV_COLOR:
        return 4;
    case GL_SPOT_DIRECTION:
        return 3;
    default:
        return 1;
    }
}

bool ParametersFit(GLenum pname, const GLfixed* params) {
    // 4 is the size of a GLfixed, so a colour needs 16 bytes, a spot direction 12 and a single
    // value 4. Null is ruled out first.
    return params && Fits(params, 4 * ParameterValues(pname));
}

void GL_APIENTRY GuardFogxv(GLenum pname, const GLfixed* param) {
    if (!ParametersFit(pname, param)) return Refuse(GL_INVALID_VALUE);
    Accept();
    Mesa().glFogxv(pname, param);
}

void GL_APIENTRY GuardLightModelxv(GLenum pname, const GLfixed* param) {
    if (!ParametersFit(pname, param)) return Refuse(GL_INVALID_VALUE);
    Accept();
    Mesa().glLightModelxv(pname, param);
}

void GL_APIENTRY GuardLightxv(GLenum light, GLenum pname, const GLfixed* params) {
    // The light is tested before the pointer, so a light past the count answers GL_INVALID_ENUM
    // even when params would not fit either.
    if (!LightAllowed(light)) return Refuse(GL_INVALID_ENUM);
    if (!ParametersFit(pname, params)) return Refuse(GL_INVALID_VALUE);
    Accept();
    Mesa().glLightxv(light, pname, params);
}

void GL_APIENTRY GuardMaterialxv(GLenum face, GLenum pname, const GLfixed* param) {
    // The face is left to Mesa; only the room behind the pointer is decided here.
    if (!ParametersFit(pname, param)) return Refuse(GL_INVALID_VALUE);
    Accept();
    Mesa().glMaterialxv(face, pname, param);
}

void GL_APIENTRY GuardTexEnvxv(GLenum target, GLenum pname, const GLfixed* params) {
    if (!ParametersFit(pname, params)) return Refuse(GL_INVALID_VALUE);
    Accept();
    Mesa().glTexEnvxv(target, pname, params);
}

// ---- errors --------------------------------------------------------------------------------

// The guard's error first (it came from an earlier call), then Mesa's.
GLenum GL_APIENTRY GuardGetError() {
    GLenum mine = GL_NO_ERROR;
    if (EglAdapter* e = EglAdapter::Current()) {
        mine = e->glNames().takeError();
    } else {
        mine = gLooseError;
        // Reading clears the error, as glGetError does, so the next one can be kept.
        gLooseError = GL_NO_ERROR;
    }
    // When the guard has an error Mesa is not asked, so an error waiting there stays for the
    // applet's next call.
    return mine != GL_NO_ERROR ? mine : Mesa().glGetError();
}

// A guarded entry as the table has it: on the event thread only (on any other it does nothing
// and answers zero, as Mesa's own entries do there, where no context is current), naming itself
// for the lines the guard writes.
template <auto kFn, const char* kName>
struct Entry;
template <typename Result, typename... Args, Result(GL_APIENTRY* kFn)(Args...), const char* kName>
struct Entry<kFn, kName> {
    // Has exactly the signature of the function it wraps, so its address can stand in the table in
    // place of Mesa's.
    static Result GL_APIENTRY Call(Args... args) {
        // The return address tells the check where the call came from. Result() is zero or null,
        // and for a void entry simply nothing.
        if (OffEventThread(kName, __builtin_return_address(0))) return Result();
        // Must be set before the guard runs, since RefuseFreed reads it for its report.
        gCall = kName;
        return kFn(args...);
    }
};

// Makes one kName_ array for each GL entry in the list and nothing for the EGL ones. They are
// named arrays because a template argument of type const char* cannot be a string literal.
#define VELKAR_GL_ENTRY(ret, name, params, args) constexpr char kName_##name[] = #name;
#define VELKAR_EGL_ENTRY(ret, name, params, args)
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
// The getters the service's table has no entry for.
constexpr char kName_glGetFixedv[] = "glGetFixedv";
constexpr char kName_glGetFloatv[] = "glGetFloatv";
constexpr char kName_glGetBooleanv[] = "glGetBooleanv";

}  // namespace

bool GuardRefusedLastCall() { return gRefusedLast; }

void* GuardedGetter(const char* name) {
    struct Named {
        const char* name;
        void* function;
    };
    static const Named getters[] = {
        {"glGetFixedv", reinterpret_cast<void*>(&Entry<GuardGetFixedv, kName_glGetFixedv>::Call)},
        {"glGetFloatv", reinterpret_cast<void*>(&Entry<GuardGetFloatv, kName_glGetFloatv>::Call)},
        {"glGetBooleanv",
         reinterpret_cast<void*>(&Entry<GuardGetBooleanv, kName_glGetBooleanv>::Call)},
    };
    // A null name matches nothing and falls through to the null answer; it is tested before
    // strcmp, which may not be given null.
    for (const Named& g : getters)
        if (name && std::strcmp(name, g.name) == 0) return g.function;
    return nullptr;
}

const GLServiceOps& GuardedGLOps() {
    // Built on the first call and kept for the life of the process. It starts as a copy of Mesa's
    // table, so an entry not replaced below stays Mesa's function.
    static const GLServiceOps ops = [] {
        GLServiceOps o = MesaGLOps();
// Ties the table's entry, its guard and its kName_ array together by one name, so a report cannot
// name another call.
#define VELKAR_GUARD(name, guard) o.name = Entry<guard, kName_##name>::Call
        VELKAR_GUARD(glTexImage2D, GuardTexImage2D);
        VELKAR_GUARD(glTexSubImage2D, GuardTexSubImage2D);
        VELKAR_GUARD(glCompressedTexImage2D, GuardCompressedTexImage2D);
        VELKAR_GUARD(glCompressedTexSubImage2D, GuardCompressedTexSubImage2D);
        VELKAR_GUARD(glCopyTexImage2D, GuardCopyTexImage2D);
        VELKAR_GUARD(glReadPixels, GuardReadPixels);
        VELKAR_GUARD(glGenTextures, GuardGenTextures);
        VELKAR_GUARD(glDeleteTextures, GuardDeleteTextures);
        VELKAR_GUARD(glDrawArrays, GuardDrawArrays);
        VELKAR_GUARD(glDrawElements, GuardDrawElements);
        VELKAR_GUARD(glLoadMatrixx, GuardLoadMatrixx);
        VELKAR_GUARD(glMultMatrixx, GuardMultMatrixx);
        VELKAR_GUARD(glGetIntegerv, GuardGetIntegerv);
        VELKAR_GUARD(glFogxv, GuardFogxv);
        VELKAR_GUARD(glLightModelxv, GuardLightModelxv);
        VELKAR_GUARD(glLightxv, GuardLightxv);
        VELKAR_GUARD(glMaterialxv, GuardMaterialxv);
        VELKAR_GUARD(glTexEnvxv, GuardTexEnvxv);
        VELKAR_GUARD(glGetError, GuardGetError);
        // The handset's limits.
        VELKAR_GUARD(glGetString, GuardGetString);
        VELKAR_GUARD(glActiveTexture, GuardActiveTexture);
        VELKAR_GUARD(glClientActiveTexture, GuardClientActiveTexture);
        VELKAR_GUARD(glMultiTexCoord4x, GuardMultiTexCoord4x);
        VELKAR_GUARD(glEnable, GuardEnable);
        VELKAR_GUARD(glDisable, GuardDisable);
        VELKAR_GUARD(glLightx, GuardLightx);
        VELKAR_GUARD(glMatrixMode, GuardMatrixMode);
        VELKAR_GUARD(glPushMatrix, GuardPushMatrix);
        VELKAR_GUARD(glPopMatrix, GuardPopMatrix);
        VELKAR_GUARD(glViewport, GuardViewport);
#undef VELKAR_GUARD
        // An unseen frame's (unseen_frame.h): the draws above, and the clear.
        o.glClear = GuardClear;
        return o;
    }();
    return ops;
}

}  // namespace host
