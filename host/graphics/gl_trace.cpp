// gl_trace.cpp - host side: the traced GL and EGL operation tables.
//
// One wrapper per entry point, generated from gl_entry_points.def: it calls the real operation
// (Mesa's GL function, or the EGL adapter's) and writes one line. How an argument is printed
// follows from its declared type and name in the list, parsed once per entry point.
#include "host/graphics/gl_trace.h"

#include <chrono>
#include <cinttypes>
#include <cstring>
#include <cstdlib>
#include <map>
#include <string_view>
#include <type_traits>

#include "host/graphics/egl_service.h"
#include "host/graphics/gl_enum_names.h"
#include "host/graphics/gl_guard.h"
#include "host/graphics/gl_service.h"
#include "host/platform/current_call.h"

namespace host {

// Builds operation tables whose entries make the real call and then report it. Each generated
// wrapper packs its arguments into an ArgList and goes through Traced, which makes the call and
// hands the outcome to AfterCall. The trace object comes from CurrentCall; without one the call is
// still made, but nothing is reported. AfterCall writes the plain and readable lines, then feeds
// the inspection if there is one. ReadableTraceLine turns a finished plain line into the readable
// form, using the same declaration parser and the same test for which values are hex.
uint64_t Fnv1a64(const void* data, size_t size) {
    uint64_t hash = 0xcbf29ce484222325ull;
    const auto* p = static_cast<const uint8_t*>(data);
    // With size 0 the data is not read and the start value comes back; AppendTexels relies on this
    // when it has no length.
    for (size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

int BytesPerPixel(GLenum format, GLenum type) {
    if (type == GL_UNSIGNED_BYTE) {
        switch (format) {
        case GL_ALPHA:
        case GL_LUMINANCE:
            return 1;
        case GL_LUMINANCE_ALPHA:
            return 2;
        case GL_RGB:
            return 3;
        case GL_RGBA:
            return 4;
        default:
            return 0;
        }
    }
    // The packed types hold a whole pixel in one 16-bit value, hence 2 whatever the number of
    // components. A packed type with another format, such as 5_6_5 with GL_RGBA, falls through to
    // 0.
    if (type == GL_UNSIGNED_SHORT_5_6_5 && format == GL_RGB) return 2;
    if ((type == GL_UNSIGNED_SHORT_4_4_4_4 || type == GL_UNSIGNED_SHORT_5_5_5_1) &&
        format == GL_RGBA)
        return 2;
    return 0;
}

// Looks the handle up by kind and value, so the same pointer under two kinds gets two ids. Entries
// are not removed, so a value seen again later keeps its first id.
std::string GlTrace::handleId(const char* kind, const void* handle) {
    if (!handle) return "none";
    for (const Known& k : known_)
        if (k.handle == handle && k.kind == kind) return k.id;
    // Numbers run per kind: with dpy1 and surf1 known, a new surface becomes surf2.
    int n = 1;
    for (const Known& k : known_)
        if (k.kind == kind) ++n;
    known_.push_back(Known{kind, handle, std::string(kind) + std::to_string(n)});
    return known_.back().id;
}

namespace {

struct Param {
    std::string type;  // as declared, blanks collapsed: "const GLfixed *"
    std::string name;
};

// The calls the inspection looks at beyond their text.
enum class Watch {
    None, GenTextures, DeleteTextures, BindTexture, ActiveTexture, PixelStore, TexImage,
    TexSubImage, CopyTexImage, CompressedTexImage, GetError, SwapBuffers
};

// What the parser learnt of one entry point. params stands in declaration order, so its index is
// also the index of the argument in ArgList.
struct EntrySpec {
    const char* name;
    std::string result;
    std::vector<Param> params;
    bool gl = true;  // a GL entry point (not EGL)
    Watch watch = Watch::None;
};

// A linear search by name is enough, since it runs while an entry is parsed and the answer is kept
// in the EntrySpec.
Watch WatchOf(const char* name) {
    static const std::pair<const char*, Watch> kWatched[] = {
        {"glGenTextures", Watch::GenTextures},   {"glDeleteTextures", Watch::DeleteTextures},
        {"glBindTexture", Watch::BindTexture},   {"glActiveTexture", Watch::ActiveTexture},
        {"glPixelStorei", Watch::PixelStore},    {"glTexImage2D", Watch::TexImage},
        {"glTexSubImage2D", Watch::TexSubImage}, {"glCopyTexImage2D", Watch::CopyTexImage},
        {"glCompressedTexImage2D", Watch::CompressedTexImage},
        {"glGetError", Watch::GetError},         {"eglSwapBuffers", Watch::SwapBuffers}};
    for (const auto& [n, w] : kWatched)
        if (std::strcmp(n, name) == 0) return w;
    return Watch::None;
}

std::string Trim(std::string_view s) {
    size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string_view::npos ? std::string() : std::string(s.substr(b, e - b + 1));
}

// Works on the text the macros make of a declaration, outer parentheses included. "(GLenum mode)"
// gives one Param of type "GLenum" and name "mode"; "(void)" gives none.
EntrySpec ParseEntry(const char* name, const char* result, const char* params) {
    EntrySpec spec{name, Trim(result), {}};
    spec.gl = name[0] == 'g';
    spec.watch = WatchOf(name);
    std::string_view list(params);
    if (list.size() >= 2 && list.front() == '(') list = list.substr(1, list.size() - 2);
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string piece = Trim(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (piece.empty() || piece == "void") continue;
        // The name starts after the last blank or star, and the star stays with the type: "const
        // GLuint *textures" splits into "const GLuint *" and "textures".
        size_t split = piece.find_last_of(" *");
        Param p;
        p.name = piece.substr(split + 1);
        p.type = Trim(piece.substr(0, split + 1));
        spec.params.push_back(std::move(p));
    }
    return spec;
}

// One argument or result with its type erased: p is meaningful when pointer is true, i otherwise.
// The unused one keeps its zero value.
struct Arg {
    bool pointer = false;
    const void* p = nullptr;
    long long i = 0;
};

// There is room for 12 arguments and MakeArgs does not check the count, so an entry point with
// more needs a larger array here.
struct ArgList {
    Arg args[12];
    int count = 0;
};

// Function pointers take their own branch because static_cast cannot turn one into const void*.
// Unsigned 32-bit values widen without a sign: 0xFFFFFFFF becomes 4294967295.
template <typename T>
Arg ToArg(T v) {
    Arg a;
    if constexpr (std::is_pointer_v<T>) {
        a.pointer = true;
        if constexpr (std::is_function_v<std::remove_pointer_t<T>>)
            a.p = reinterpret_cast<const void*>(v);
        else
            a.p = static_cast<const void*>(v);
    } else {
        a.i = static_cast<long long>(v);
    }
    return a;
}

// The comma fold runs left to right, which keeps the arguments in declaration order. With no
// arguments it does nothing and count stays 0.
template <typename... T>
ArgList MakeArgs(T... v) {
    ArgList list;
    ((list.args[list.count++] = ToArg(v)), ...);
    return list;
}

// Matches the declared type exactly. Null means the value is no EGL handle and AppendValue goes on
// to its other rules.
const char* HandleKind(const std::string& type) {
    if (type == "EGLDisplay") return "dpy";
    if (type == "EGLConfig") return "cfg";
    if (type == "EGLSurface") return "surf";
    if (type == "EGLContext") return "ctx";
    return nullptr;
}

// Decides by declared type and name, not by value. ReadableTraceLine asks the same question of a
// finished line, so a change here alters both what is printed in hex and what is later turned into
// names.
bool PrintedInHex(const EntrySpec& spec, const Param& p) {
    if (p.type == "GLenum" || p.type == "GLbitfield") return true;
    if (p.name == "internalformat") return true;
    // The values the applets set with these are enumerants (GL_LINEAR, GL_REPLACE ...).
    if (p.name == "param" && (std::strcmp(spec.name, "glTexParameterx") == 0 ||
                              std::strcmp(spec.name, "glTexEnvx") == 0))
        return true;
    if (p.type == "EGLint" &&
        (p.name == "attribute" || p.name == "name" || p.name == "readdraw" || p.name == "engine"))
        return true;
    return false;
}

// digits is a minimum width: with 4, the value 0xDE1 prints as 0x0DE1, while a longer value prints
// in full. The longest result, 0x and 16 digits, fits the buffer.
void AppendHex(std::string& out, unsigned long long v, int digits) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%0*llX", digits, v);
    out += buffer;
}

int FindParam(const EntrySpec& spec, const char* name) {
    for (size_t i = 0; i < spec.params.size(); ++i)
        if (spec.params[i].name == name) return static_cast<int>(i);
    return -1;
}

// Prints the byte count and digest of an image, finding the dimensions by parameter name so that
// one routine serves both glTexImage2D and glTexSubImage2D despite their different argument
// positions.
void AppendTexels(std::string& out, const EntrySpec& spec, const ArgList& a, const void* pixels) {
    int w = FindParam(spec, "width"), h = FindParam(spec, "height"), f = FindParam(spec, "format"),
        t = FindParam(spec, "type");
    if (w < 0 || h < 0 || f < 0 || t < 0) {
        out += "ptr";
        return;
    }
    long long width = a.args[w].i, height = a.args[h].i;
    int bpp = BytesPerPixel(static_cast<GLenum>(a.args[f].i), static_cast<GLenum>(a.args[t].i));
    // The length is width by height by pixel size, as for tightly packed rows: 64 x 64 of GL_RGB
    // bytes gives 12288. A size of zero or less, or an unknown format pair, gives 0, and then no
    // texel is read.
    size_t len = width > 0 && height > 0 && bpp > 0
                     ? static_cast<size_t>(width) * static_cast<size_t>(height) * bpp
                     : 0;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%zu:%016" PRIx64, len, Fnv1a64(pixels, len));
    out += buffer;
}

// named: enumerants and masks by name (the readable trace and the inspector).
void AppendValue(std::string& out, GlTrace& trace, const EntrySpec& spec, const ArgList& list,
                 const Param& p, const Arg& a, bool named) {
    // Handles come before the pointer test, so that a null handle prints as "none" and not as
    // "null".
    if (const char* kind = HandleKind(p.type)) {
        out += trace.handleId(kind, a.p);
        return;
    }
    if (a.pointer) {
        if (!a.p) {
            out += "null";
        } else if (GuardRefusedLastCall() && (std::strcmp(spec.name, "glLoadMatrixx") == 0 ||
                                              std::strcmp(spec.name, "glMultMatrixx") == 0 ||
                                              std::strcmp(spec.name, "glTexImage2D") == 0 ||
                                              std::strcmp(spec.name, "glTexSubImage2D") == 0)) {
            // The guard refused the call: what the pointer promises may not be there to read.
            out += "refused";
        } else if (p.name == "m" && (std::strcmp(spec.name, "glLoadMatrixx") == 0 ||
                                     std::strcmp(spec.name, "glMultMatrixx") == 0)) {
            const auto* m = static_cast<const GLfixed*>(a.p);
            out += '[';
            for (int i = 0; i < 16; ++i) {
                if (i) out += ',';
                // The cast to 32 bits keeps a negative entry at eight digits: -65536, which is
                // -1.0 in 16.16 fixed point, prints as 0xFFFF0000.
                AppendHex(out, static_cast<uint32_t>(m[i]), 8);
            }
            out += ']';
        } else if (p.name == "pixels" && (std::strcmp(spec.name, "glTexImage2D") == 0 ||
                                          std::strcmp(spec.name, "glTexSubImage2D") == 0)) {
            AppendTexels(out, spec, list, a.p);
        } else {
            out += "ptr";
        }
        return;
    }
    if (PrintedInHex(spec, p)) {
        // The mask undoes the sign extension of ToArg: an EGLint of -1 becomes 0xFFFFFFFF instead
        // of sixteen digits.
        unsigned long long v = static_cast<unsigned long long>(a.i) & 0xFFFFFFFFull;
        if (named)
            out += SymbolicValue(spec.name, p.name.c_str(), static_cast<uint32_t>(v));
        else
            AppendHex(out, v, 4);
    } else {
        out += std::to_string(a.i);
    }
}

// Runs after the call has returned, since it needs the result and the guard's answer. A null
// result means a void entry point and leaves out the " = " part.
std::string FormatLine(GlTrace& trace, const EntrySpec& spec, const ArgList& list,
                       const Arg* result, bool named) {
    std::string line = spec.name;
    line += '(';
    for (int i = 0; i < list.count && i < static_cast<int>(spec.params.size()); ++i) {
        if (i) line += ", ";
        AppendValue(line, trace, spec, list, spec.params[static_cast<size_t>(i)], list.args[i],
                    named);
    }
    line += ')';
    if (result) {
        line += " = ";
        // The result has no parameter name, so the rules for "m" and "pixels" cannot match it: a
        // returned pointer that is no EGL handle prints as ptr or null.
        Param r{spec.result, ""};
        // Error codes answer as enumerants.
        if (spec.result == "EGLint" || spec.result == "GLenum") r.type = "GLenum";
        AppendValue(line, trace, spec, list, r, *result, named);
    }
    return line;
}

void Write(FILE* out, std::string line) {
    line += '\n';
    std::fputs(line.c_str(), out);
}

// Nothing checks T against what was stored: a pointer read as an integer gives 0 and an integer
// read as a pointer gives null. The indexes used in Inspect must therefore follow each entry
// point's parameter order.
template <typename T>
T ArgAs(const ArgList& list, int i) {
    if constexpr (std::is_pointer_v<T>)
        return static_cast<T>(list.args[i].p);
    else
        return static_cast<T>(list.args[i].i);
}

// What the inspection keeps of a call that has just returned.
void Inspect(GlInspection& in, const EntrySpec& spec, const ArgList& a) {
    TextureTracker& t = in.textures;
    // What the guard refused never reached GL: no texture was made, changed or deleted.
    bool guarded = spec.watch == Watch::GenTextures || spec.watch == Watch::DeleteTextures ||
                   spec.watch == Watch::TexImage || spec.watch == Watch::TexSubImage ||
                   spec.watch == Watch::CopyTexImage || spec.watch == Watch::CompressedTexImage ||
                   spec.watch == Watch::ActiveTexture;
    if (guarded && GuardRefusedLastCall()) return;
    switch (spec.watch) {
    case Watch::GenTextures:
        t.generated(ArgAs<int>(a, 0), ArgAs<const GLuint*>(a, 1));
        break;
    case Watch::DeleteTextures:
        t.deleted(ArgAs<int>(a, 0), ArgAs<const GLuint*>(a, 1));
        break;
    case Watch::BindTexture:
        t.bound(ArgAs<GLenum>(a, 0), ArgAs<GLuint>(a, 1));
        break;
    case Watch::ActiveTexture:
        t.activeUnit(ArgAs<GLenum>(a, 0));
        break;
    case Watch::PixelStore:
        if (ArgAs<GLenum>(a, 0) == GL_UNPACK_ALIGNMENT) t.unpackAlignment(ArgAs<int>(a, 1));
        break;
    case Watch::TexImage:
        // Argument 5, the border, is not passed on.
        t.image(ArgAs<GLenum>(a, 0), ArgAs<int>(a, 1), ArgAs<GLenum>(a, 2), ArgAs<int>(a, 3),
                ArgAs<int>(a, 4), ArgAs<GLenum>(a, 6), ArgAs<GLenum>(a, 7),
                ArgAs<const void*>(a, 8), in.frame);
        break;
    case Watch::TexSubImage:
        t.subImage(ArgAs<GLenum>(a, 0), ArgAs<int>(a, 1), ArgAs<int>(a, 2), ArgAs<int>(a, 3),
                   ArgAs<int>(a, 4), ArgAs<int>(a, 5), ArgAs<GLenum>(a, 6), ArgAs<GLenum>(a, 7),
                   ArgAs<const void*>(a, 8));
        break;
    case Watch::CopyTexImage:  // target, level, internalformat, x, y, width, height, border
        t.otherImage(ArgAs<GLenum>(a, 0), ArgAs<int>(a, 1), ArgAs<GLenum>(a, 2), ArgAs<int>(a, 5),
                     ArgAs<int>(a, 6), false, in.frame);
        break;
    case Watch::CompressedTexImage:  // target, level, internalformat, width, height, ...
        t.otherImage(ArgAs<GLenum>(a, 0), ArgAs<int>(a, 1), ArgAs<GLenum>(a, 2), ArgAs<int>(a, 3),
                     ArgAs<int>(a, 4), true, in.frame);
        break;
    default:
        break;
    }
}

// Reports one finished call to whichever of the plain trace, the readable trace and the inspection
// is present.
void AfterCall(GlTrace* trace, const EntrySpec& spec, const ArgList& list, const Arg* result) {
    if (!trace) return;
    if (trace->out()) Write(trace->out(), FormatLine(*trace, spec, list, result, false));
    GlInspection* in = trace->inspection();
    bool recording = in && in->recordCalls;
    std::string named;
    // Built once for both users, the readable trace and the recorded call list, and skipped when
    // neither wants it.
    if (trace->named() || recording) named = FormatLine(*trace, spec, list, result, true);
    if (trace->named()) Write(trace->named(), named);
    if (!in) return;
    // Has to stay ahead of the glGetError below: Inspect asks whether the guard refused the last
    // call, and that read is itself a call through the guarded table.
    Inspect(*in, spec, list);
    if (spec.watch == Watch::GetError) {
        if (result && result->i) in->addError("glGetError", static_cast<uint32_t>(result->i));
    } else if (recording && spec.gl) {
        // Each call's error, read now; the applet's next glGetError answers the first one.
        GLenum error = GuardedGLOps().glGetError();
        if (error) {
            // The first error is held until the applet asks, as GL's own flag would do. If one
            // call raises 0x0500 and a later one 0x0502, both are added to the inspection but
            // 0x0500 stays pending.
            if (!in->pendingError) in->pendingError = error;
            in->addError(named, error);
        }
    }
    // The text is moved away here, so the uses of named above must come first.
    if (recording) in->calls.push_back(GlCallText{spec.name, std::move(named)});
}

// Makes the call and reports it, with separate branches because a void call has no value to keep.
// The call arrives as a lambda, so Traced can time it or leave it out.
template <typename R, typename F>
R Traced(const EntrySpec& spec, const ArgList& list, F call) {
    GlTrace* trace = CurrentCall<GlTrace>::get();
    GlInspection* in = trace ? trace->inspection() : nullptr;
    if constexpr (std::is_void_v<R>) {
        call();
        AfterCall(trace, spec, list, nullptr);
    } else {
        R r{};
        bool answered = false;
        if constexpr (std::is_integral_v<R>) {
            // Reading GL's error after each recorded call clears it, so the applet's glGetError
            // has to be answered from pendingError. It is handed out once; the next glGetError
            // with nothing pending goes to the guarded table.
            if (in && spec.watch == Watch::GetError && in->pendingError) {
                // The error the inspection read from GL in the applet's stead; GL's flag is clear.
                r = static_cast<R>(in->pendingError);
                in->pendingError = 0;
                answered = true;
            }
        }
        if (answered) {
        } else if (in && spec.watch == Watch::SwapBuffers) {
            // The clock stops before AfterCall, so swapNs holds the time of the swap without that
            // of formatting and writing.
            auto start = std::chrono::steady_clock::now();
            r = call();
            in->swapNs += static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                    std::chrono::steady_clock::now() - start)
                                                    .count());
        } else {
            r = call();
        }
        Arg a = ToArg(r);
        AfterCall(trace, spec, list, &a);
        return r;
    }
}

// args is a parenthesised list, so the same text serves as the arguments of MakeArgs and of the
// real call. Pointers are stored before the call but what they point to is read afterwards, which
// is how the names glGenTextures writes reach the inspection. The static spec is parsed on the
// wrapper's first call.
#define VELKAR_GL_ENTRY(ret, name, params, args)                                                 \
    ret GL_APIENTRY Trace_##name params {                                                        \
        static const EntrySpec spec = ParseEntry(#name, #ret, #params);                          \
        return Traced<ret>(spec, MakeArgs args, [&]() -> ret { return GuardedGLOps().name args; }); \
    }
#define VELKAR_EGL_ENTRY(ret, name, params, args)                               \
    ret EGLAPIENTRY Trace_##name params {                                       \
        static const EntrySpec spec = ParseEntry(#name, #ret, #params);         \
        return Traced<ret>(spec, MakeArgs args,                                 \
                           [&]() -> ret { return AdapterEGLOps().name args; }); \
    }
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY

// The wrappers keep their specs in local statics, which cannot be looked up by name; this map,
// filled on first use, serves lines that exist only as text. Null means the name is no listed
// entry point.
const EntrySpec* FindSpec(const std::string& name) {
    static const std::map<std::string, EntrySpec> specs = [] {
        std::map<std::string, EntrySpec> m;
#define VELKAR_GL_ENTRY(ret, name, params, args) m.emplace(#name, ParseEntry(#name, #ret, #params));
#define VELKAR_EGL_ENTRY(ret, name, params, args) m.emplace(#name, ParseEntry(#name, #ret, #params));
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
        return m;
    }();
    auto it = specs.find(name);
    return it == specs.end() ? nullptr : &it->second;
}

// "0x1D00" as a value, or false.
bool ParseHex(const std::string& text, uint32_t* value) {
    // At least one character must follow the 0x, so decimals and words such as "ptr" fail here.
    if (text.size() < 3 || text[0] != '0' || text[1] != 'x') return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str() + 2, &end, 16);
    // Anything left after the hex digits makes the whole text fail, and the caller then keeps it
    // as it was.
    if (*end) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

// Splits the line back into arguments and rewrites those that PrintedInHex picks out:
// "glShadeModel(0x1D00)" becomes "glShadeModel(GL_FLAT)". A line without a bracket, with an
// unknown name or without its closing bracket is returned as it came.
std::string ReadableTraceLine(const std::string& line) {
    size_t open = line.find('(');
    if (open == std::string::npos) return line;
    const EntrySpec* spec = FindSpec(line.substr(0, open));
    if (!spec) return line;
    // The arguments, split at the commas outside a matrix's brackets.
    size_t close = std::string::npos;
    std::vector<std::string> args;
    std::string current;
    int depth = 0;
    for (size_t i = open + 1; i < line.size(); ++i) {
        char c = line[i];
        // A matrix argument holds 15 commas of its own; counting brackets keeps it in one piece,
        // so later arguments still line up with their Param.
        if (depth == 0 && c == ')') {
            close = i;
            break;
        }
        if (c == '[') ++depth;
        if (c == ']') --depth;
        if (depth == 0 && c == ',') {
            args.push_back(Trim(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (close == std::string::npos) return line;
    // Without this test an empty list, as in "glFinish()", would count as one empty argument.
    if (!Trim(current).empty() || !args.empty()) args.push_back(Trim(current));
    std::string out = line.substr(0, open + 1);
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) out += ", ";
        uint32_t v = 0;
        // Arguments beyond the declared ones, and those that do not read as hex, are copied
        // unchanged.
        if (i < spec->params.size() && PrintedInHex(*spec, spec->params[i]) && ParseHex(args[i], &v))
            out += SymbolicValue(spec->name, spec->params[i].name.c_str(), v);
        else
            out += args[i];
    }
    out += ')';
    std::string rest = line.substr(close + 1);
    uint32_t v = 0;
    // Only results that FormatLine prints in hex are looked at. Text after the digits, a newline
    // included, makes ParseHex fail and leaves the rest of the line alone.
    if (rest.rfind(" = ", 0) == 0 && (spec->result == "EGLint" || spec->result == "GLenum") &&
        ParseHex(rest.substr(3), &v))
        rest = " = " + SymbolicValue(spec->name, "", v);
    return out + rest;
}

// Starts from a copy of the guarded table, so members outside the entry list keep their values,
// then replaces each listed GL entry. The wrappers call GuardedGLOps() and not this table, so they
// do not call themselves.
const GLServiceOps& TracingGLOps() {
    static const GLServiceOps ops = [] {
        GLServiceOps o = GuardedGLOps();
#define VELKAR_GL_ENTRY(ret, name, params, args) o.name = &Trace_##name;
#define VELKAR_EGL_ENTRY(ret, name, params, args)
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
        return o;
    }();
    return ops;
}

// The same for EGL, over the adapter's table; here the GL macro expands to nothing, as the EGL one
// does above.
const EGLServiceOps& TracingEGLOps() {
    static const EGLServiceOps ops = [] {
        EGLServiceOps o = AdapterEGLOps();
#define VELKAR_GL_ENTRY(ret, name, params, args)
#define VELKAR_EGL_ENTRY(ret, name, params, args) o.name = &Trace_##name;
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
        return o;
    }();
    return ops;
}

}  // namespace host
