// gl_enum_names.cpp - host side (graphics): the GL ES 1.x and EGL enumerant names.
#include "host/graphics/gl_enum_names.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace host {

namespace {

// Turns GL and EGL numbers into readable text from two constant tables of number and name pairs,
// sorted by number and searched by halving. GlEnumName and EglEnumName give a bare look-up that
// may answer null; SymbolicValue sits on top, uses the function and parameter to settle numbers
// that mean several things, and falls back on hex so that it always yields text. The order of its
// tests matters, since glClear's bits and the small values must be dealt with before the general
// table is asked. Nothing here changes after start-up, so calls keep no state between them.
struct Named {
    // The sort key: each table must rise strictly by it, or the binary search in Find could miss
    // entries.
    uint32_t value;
    // Points at a string literal, so a name handed out by the look-ups lives as long as the
    // process and must not be freed.
    const char* name;
};

// Values below 0x100 are left out: 0 and 1 mean too many things; the few parameters that take
// them are named by SymbolicValue from the parameter itself.
constexpr Named kGl[] = {
    {0x0104, "GL_ADD"}, {0x0200, "GL_NEVER"}, {0x0201, "GL_LESS"}, {0x0202, "GL_EQUAL"},
    {0x0203, "GL_LEQUAL"}, {0x0204, "GL_GREATER"}, {0x0205, "GL_NOTEQUAL"},
    {0x0206, "GL_GEQUAL"}, {0x0207, "GL_ALWAYS"}, {0x0300, "GL_SRC_COLOR"},
    {0x0301, "GL_ONE_MINUS_SRC_COLOR"}, {0x0302, "GL_SRC_ALPHA"},
    {0x0303, "GL_ONE_MINUS_SRC_ALPHA"}, {0x0304, "GL_DST_ALPHA"},
    {0x0305, "GL_ONE_MINUS_DST_ALPHA"}, {0x0306, "GL_DST_COLOR"},
    {0x0307, "GL_ONE_MINUS_DST_COLOR"}, {0x0308, "GL_SRC_ALPHA_SATURATE"},
    {0x0404, "GL_FRONT"}, {0x0405, "GL_BACK"}, {0x0408, "GL_FRONT_AND_BACK"},
    {0x0500, "GL_INVALID_ENUM"}, {0x0501, "GL_INVALID_VALUE"}, {0x0502, "GL_INVALID_OPERATION"},
    {0x0503, "GL_STACK_OVERFLOW"}, {0x0504, "GL_STACK_UNDERFLOW"}, {0x0505, "GL_OUT_OF_MEMORY"},
    {0x0800, "GL_EXP"}, {0x0801, "GL_EXP2"}, {0x0900, "GL_CW"}, {0x0901, "GL_CCW"},
    {0x0B00, "GL_CURRENT_COLOR"}, {0x0B02, "GL_CURRENT_NORMAL"},
    {0x0B03, "GL_CURRENT_TEXTURE_COORDS"}, {0x0B10, "GL_POINT_SMOOTH"}, {0x0B11, "GL_POINT_SIZE"},
    {0x0B12, "GL_SMOOTH_POINT_SIZE_RANGE"}, {0x0B20, "GL_LINE_SMOOTH"}, {0x0B21, "GL_LINE_WIDTH"},
    {0x0B22, "GL_SMOOTH_LINE_WIDTH_RANGE"}, {0x0B44, "GL_CULL_FACE"},
    {0x0B45, "GL_CULL_FACE_MODE"}, {0x0B46, "GL_FRONT_FACE"}, {0x0B50, "GL_LIGHTING"},
    {0x0B52, "GL_LIGHT_MODEL_TWO_SIDE"}, {0x0B53, "GL_LIGHT_MODEL_AMBIENT"},
    {0x0B54, "GL_SHADE_MODEL"}, {0x0B57, "GL_COLOR_MATERIAL"}, {0x0B60, "GL_FOG"},
    {0x0B62, "GL_FOG_DENSITY"}, {0x0B63, "GL_FOG_START"}, {0x0B64, "GL_FOG_END"},
    {0x0B65, "GL_FOG_MODE"}, {0x0B66, "GL_FOG_COLOR"}, {0x0B70, "GL_DEPTH_RANGE"},
    {0x0B71, "GL_DEPTH_TEST"}, {0x0B72, "GL_DEPTH_WRITEMASK"}, {0x0B73, "GL_DEPTH_CLEAR_VALUE"},
    {0x0B74, "GL_DEPTH_FUNC"}, {0x0B90, "GL_STENCIL_TEST"}, {0x0B91, "GL_STENCIL_CLEAR_VALUE"},
    {0x0B92, "GL_STENCIL_FUNC"}, {0x0B93, "GL_STENCIL_VALUE_MASK"}, {0x0B94, "GL_STENCIL_FAIL"},
    {0x0B95, "GL_STENCIL_PASS_DEPTH_FAIL"}, {0x0B96, "GL_STENCIL_PASS_DEPTH_PASS"},
    {0x0B97, "GL_STENCIL_REF"}, {0x0B98, "GL_STENCIL_WRITEMASK"}, {0x0BA0, "GL_MATRIX_MODE"},
    {0x0BA1, "GL_NORMALIZE"}, {0x0BA2, "GL_VIEWPORT"}, {0x0BA3, "GL_MODELVIEW_STACK_DEPTH"},
    {0x0BA4, "GL_PROJECTION_STACK_DEPTH"}, {0x0BA5, "GL_TEXTURE_STACK_DEPTH"},
    {0x0BA6, "GL_MODELVIEW_MATRIX"}, {0x0BA7, "GL_PROJECTION_MATRIX"},
    {0x0BA8, "GL_TEXTURE_MATRIX"}, {0x0BC0, "GL_ALPHA_TEST"}, {0x0BC1, "GL_ALPHA_TEST_FUNC"},
    {0x0BC2, "GL_ALPHA_TEST_REF"}, {0x0BD0, "GL_DITHER"}, {0x0BE0, "GL_BLEND_DST"},
    {0x0BE1, "GL_BLEND_SRC"}, {0x0BE2, "GL_BLEND"}, {0x0BF0, "GL_LOGIC_OP_MODE"},
    {0x0BF2, "GL_COLOR_LOGIC_OP"}, {0x0C10, "GL_SCISSOR_BOX"}, {0x0C11, "GL_SCISSOR_TEST"},
    {0x0C22, "GL_COLOR_CLEAR_VALUE"}, {0x0C23, "GL_COLOR_WRITEMASK"},
    {0x0C50, "GL_PERSPECTIVE_CORRECTION_HINT"}, {0x0C51, "GL_POINT_SMOOTH_HINT"},
    {0x0C52, "GL_LINE_SMOOTH_HINT"}, {0x0C54, "GL_FOG_HINT"}, {0x0CF5, "GL_UNPACK_ALIGNMENT"},
    {0x0D05, "GL_PACK_ALIGNMENT"}, {0x0D1C, "GL_ALPHA_SCALE"}, {0x0D31, "GL_MAX_LIGHTS"},
    {0x0D32, "GL_MAX_CLIP_PLANES"}, {0x0D33, "GL_MAX_TEXTURE_SIZE"},
    {0x0D36, "GL_MAX_MODELVIEW_STACK_DEPTH"}, {0x0D38, "GL_MAX_PROJECTION_STACK_DEPTH"},
    {0x0D39, "GL_MAX_TEXTURE_STACK_DEPTH"}, {0x0D3A, "GL_MAX_VIEWPORT_DIMS"},
    {0x0D50, "GL_SUBPIXEL_BITS"}, {0x0D52, "GL_RED_BITS"}, {0x0D53, "GL_GREEN_BITS"},
    {0x0D54, "GL_BLUE_BITS"}, {0x0D55, "GL_ALPHA_BITS"}, {0x0D56, "GL_DEPTH_BITS"},
    {0x0D57, "GL_STENCIL_BITS"}, {0x0DE1, "GL_TEXTURE_2D"}, {0x1100, "GL_DONT_CARE"},
    {0x1101, "GL_FASTEST"}, {0x1102, "GL_NICEST"}, {0x1200, "GL_AMBIENT"}, {0x1201, "GL_DIFFUSE"},
    {0x1202, "GL_SPECULAR"}, {0x1203, "GL_POSITION"}, {0x1204, "GL_SPOT_DIRECTION"},
    {0x1205, "GL_SPOT_EXPONENT"}, {0x1206, "GL_SPOT_CUTOFF"}, {0x1207, "GL_CONSTANT_ATTENUATION"},
    {0x1208, "GL_LINEAR_ATTENUATION"}, {0x1209, "GL_QUADRATIC_ATTENUATION"}, {0x1400, "GL_BYTE"},
    {0x1401, "GL_UNSIGNED_BYTE"}, {0x1402, "GL_SHORT"}, {0x1403, "GL_UNSIGNED_SHORT"},
    {0x1406, "GL_FLOAT"}, {0x140C, "GL_FIXED"}, {0x1500, "GL_CLEAR"}, {0x1501, "GL_AND"},
    {0x1502, "GL_AND_REVERSE"}, {0x1503, "GL_COPY"}, {0x1504, "GL_AND_INVERTED"},
    {0x1505, "GL_NOOP"}, {0x1506, "GL_XOR"}, {0x1507, "GL_OR"}, {0x1508, "GL_NOR"},
    {0x1509, "GL_EQUIV"}, {0x150A, "GL_INVERT"}, {0x150B, "GL_OR_REVERSE"},
    {0x150C, "GL_COPY_INVERTED"}, {0x150D, "GL_OR_INVERTED"}, {0x150E, "GL_NAND"},
    {0x150F, "GL_SET"}, {0x1600, "GL_EMISSION"}, {0x1601, "GL_SHININESS"},
    {0x1602, "GL_AMBIENT_AND_DIFFUSE"}, {0x1700, "GL_MODELVIEW"}, {0x1701, "GL_PROJECTION"},
    {0x1702, "GL_TEXTURE"}, {0x1906, "GL_ALPHA"}, {0x1907, "GL_RGB"}, {0x1908, "GL_RGBA"},
    {0x1909, "GL_LUMINANCE"}, {0x190A, "GL_LUMINANCE_ALPHA"}, {0x1D00, "GL_FLAT"},
    {0x1D01, "GL_SMOOTH"}, {0x1E00, "GL_KEEP"}, {0x1E01, "GL_REPLACE"}, {0x1E02, "GL_INCR"},
    {0x1E03, "GL_DECR"}, {0x1F00, "GL_VENDOR"}, {0x1F01, "GL_RENDERER"}, {0x1F02, "GL_VERSION"},
    {0x1F03, "GL_EXTENSIONS"}, {0x2100, "GL_MODULATE"}, {0x2101, "GL_DECAL"},
    {0x2200, "GL_TEXTURE_ENV_MODE"}, {0x2201, "GL_TEXTURE_ENV_COLOR"}, {0x2300, "GL_TEXTURE_ENV"},
    {0x2600, "GL_NEAREST"}, {0x2601, "GL_LINEAR"}, {0x2700, "GL_NEAREST_MIPMAP_NEAREST"},
    {0x2701, "GL_LINEAR_MIPMAP_NEAREST"}, {0x2702, "GL_NEAREST_MIPMAP_LINEAR"},
    {0x2703, "GL_LINEAR_MIPMAP_LINEAR"}, {0x2800, "GL_TEXTURE_MAG_FILTER"},
    {0x2801, "GL_TEXTURE_MIN_FILTER"}, {0x2802, "GL_TEXTURE_WRAP_S"},
    {0x2803, "GL_TEXTURE_WRAP_T"}, {0x2901, "GL_REPEAT"}, {0x2A00, "GL_POLYGON_OFFSET_UNITS"},
    {0x3000, "GL_CLIP_PLANE0"}, {0x3001, "GL_CLIP_PLANE1"}, {0x3002, "GL_CLIP_PLANE2"},
    {0x3003, "GL_CLIP_PLANE3"}, {0x3004, "GL_CLIP_PLANE4"}, {0x3005, "GL_CLIP_PLANE5"},
    {0x4000, "GL_LIGHT0"}, {0x4001, "GL_LIGHT1"}, {0x4002, "GL_LIGHT2"}, {0x4003, "GL_LIGHT3"},
    {0x4004, "GL_LIGHT4"}, {0x4005, "GL_LIGHT5"}, {0x4006, "GL_LIGHT6"}, {0x4007, "GL_LIGHT7"},
    {0x8033, "GL_UNSIGNED_SHORT_4_4_4_4"}, {0x8034, "GL_UNSIGNED_SHORT_5_5_5_1"},
    {0x8037, "GL_POLYGON_OFFSET_FILL"}, {0x8038, "GL_POLYGON_OFFSET_FACTOR"},
    {0x803A, "GL_RESCALE_NORMAL"}, {0x8069, "GL_TEXTURE_BINDING_2D"}, {0x8074, "GL_VERTEX_ARRAY"},
    {0x8075, "GL_NORMAL_ARRAY"}, {0x8076, "GL_COLOR_ARRAY"}, {0x8078, "GL_TEXTURE_COORD_ARRAY"},
    {0x809D, "GL_MULTISAMPLE"}, {0x809E, "GL_SAMPLE_ALPHA_TO_COVERAGE"},
    {0x809F, "GL_SAMPLE_ALPHA_TO_ONE"}, {0x80A0, "GL_SAMPLE_COVERAGE"},
    {0x80A8, "GL_SAMPLE_BUFFERS"}, {0x80A9, "GL_SAMPLES"}, {0x80AA, "GL_SAMPLE_COVERAGE_VALUE"},
    {0x80AB, "GL_SAMPLE_COVERAGE_INVERT"}, {0x8126, "GL_POINT_SIZE_MIN"},
    {0x8127, "GL_POINT_SIZE_MAX"}, {0x8128, "GL_POINT_FADE_THRESHOLD_SIZE"},
    {0x8129, "GL_POINT_DISTANCE_ATTENUATION"}, {0x812F, "GL_CLAMP_TO_EDGE"},
    {0x8191, "GL_GENERATE_MIPMAP"}, {0x8192, "GL_GENERATE_MIPMAP_HINT"},
    {0x8363, "GL_UNSIGNED_SHORT_5_6_5"}, {0x846D, "GL_ALIASED_POINT_SIZE_RANGE"},
    {0x846E, "GL_ALIASED_LINE_WIDTH_RANGE"}, {0x84E0, "GL_ACTIVE_TEXTURE"},
    {0x84E1, "GL_CLIENT_ACTIVE_TEXTURE"}, {0x84E2, "GL_MAX_TEXTURE_UNITS"},
    {0x84E7, "GL_SUBTRACT"}, {0x8570, "GL_COMBINE"}, {0x8571, "GL_COMBINE_RGB"},
    {0x8572, "GL_COMBINE_ALPHA"}, {0x8573, "GL_RGB_SCALE"}, {0x8574, "GL_ADD_SIGNED"},
    {0x8575, "GL_INTERPOLATE"}, {0x8576, "GL_CONSTANT"}, {0x8577, "GL_PRIMARY_COLOR"},
    {0x8578, "GL_PREVIOUS"}, {0x8580, "GL_SRC0_RGB"}, {0x8581, "GL_SRC1_RGB"},
    {0x8582, "GL_SRC2_RGB"}, {0x8588, "GL_SRC0_ALPHA"}, {0x8589, "GL_SRC1_ALPHA"},
    {0x858A, "GL_SRC2_ALPHA"}, {0x8590, "GL_OPERAND0_RGB"}, {0x8591, "GL_OPERAND1_RGB"},
    {0x8592, "GL_OPERAND2_RGB"}, {0x8598, "GL_OPERAND0_ALPHA"}, {0x8599, "GL_OPERAND1_ALPHA"},
    {0x859A, "GL_OPERAND2_ALPHA"}, {0x86A2, "GL_NUM_COMPRESSED_TEXTURE_FORMATS"},
    {0x86A3, "GL_COMPRESSED_TEXTURE_FORMATS"}, {0x86AE, "GL_DOT3_RGB"}, {0x86AF, "GL_DOT3_RGBA"},
    {0x8861, "GL_POINT_SPRITE_OES"}, {0x8862, "GL_COORD_REPLACE_OES"},
    {0x8B90, "GL_PALETTE4_RGB8_OES"}, {0x8B91, "GL_PALETTE4_RGBA8_OES"},
    {0x8B92, "GL_PALETTE4_R5_G6_B5_OES"}, {0x8B93, "GL_PALETTE4_RGBA4_OES"},
    {0x8B94, "GL_PALETTE4_RGB5_A1_OES"}, {0x8B95, "GL_PALETTE8_RGB8_OES"},
    {0x8B96, "GL_PALETTE8_RGBA8_OES"}, {0x8B97, "GL_PALETTE8_R5_G6_B5_OES"},
    {0x8B98, "GL_PALETTE8_RGBA4_OES"}, {0x8B99, "GL_PALETTE8_RGB5_A1_OES"},
    {0x8B9A, "GL_IMPLEMENTATION_COLOR_READ_TYPE_OES"},
    {0x8B9B, "GL_IMPLEMENTATION_COLOR_READ_FORMAT_OES"},
};

// Kept apart from kGl because the two number spaces overlap: 0x3000 is GL_CLIP_PLANE0 there and
// EGL_SUCCESS here, and the clash runs on to 0x3005. A merged table could not rise strictly, and a
// look-up could not tell which name was meant.
constexpr Named kEgl[] = {
    {0x3000, "EGL_SUCCESS"}, {0x3001, "EGL_NOT_INITIALIZED"}, {0x3002, "EGL_BAD_ACCESS"},
    {0x3003, "EGL_BAD_ALLOC"}, {0x3004, "EGL_BAD_ATTRIBUTE"}, {0x3005, "EGL_BAD_CONFIG"},
    {0x3006, "EGL_BAD_CONTEXT"}, {0x3007, "EGL_BAD_CURRENT_SURFACE"}, {0x3008, "EGL_BAD_DISPLAY"},
    {0x3009, "EGL_BAD_MATCH"}, {0x300A, "EGL_BAD_NATIVE_PIXMAP"}, {0x300B, "EGL_BAD_NATIVE_WINDOW"},
    {0x300C, "EGL_BAD_PARAMETER"}, {0x300D, "EGL_BAD_SURFACE"}, {0x300E, "EGL_CONTEXT_LOST"},
    {0x3020, "EGL_BUFFER_SIZE"}, {0x3021, "EGL_ALPHA_SIZE"}, {0x3022, "EGL_BLUE_SIZE"},
    {0x3023, "EGL_GREEN_SIZE"}, {0x3024, "EGL_RED_SIZE"}, {0x3025, "EGL_DEPTH_SIZE"},
    {0x3026, "EGL_STENCIL_SIZE"}, {0x3027, "EGL_CONFIG_CAVEAT"}, {0x3028, "EGL_CONFIG_ID"},
    {0x3029, "EGL_LEVEL"}, {0x302A, "EGL_MAX_PBUFFER_HEIGHT"}, {0x302B, "EGL_MAX_PBUFFER_PIXELS"},
    {0x302C, "EGL_MAX_PBUFFER_WIDTH"}, {0x302D, "EGL_NATIVE_RENDERABLE"},
    {0x302E, "EGL_NATIVE_VISUAL_ID"}, {0x302F, "EGL_NATIVE_VISUAL_TYPE"}, {0x3031, "EGL_SAMPLES"},
    {0x3032, "EGL_SAMPLE_BUFFERS"}, {0x3033, "EGL_SURFACE_TYPE"}, {0x3034, "EGL_TRANSPARENT_TYPE"},
    {0x3035, "EGL_TRANSPARENT_BLUE_VALUE"}, {0x3036, "EGL_TRANSPARENT_GREEN_VALUE"},
    {0x3037, "EGL_TRANSPARENT_RED_VALUE"}, {0x3038, "EGL_NONE"},
    {0x3039, "EGL_BIND_TO_TEXTURE_RGB"}, {0x303A, "EGL_BIND_TO_TEXTURE_RGBA"},
    {0x303B, "EGL_MIN_SWAP_INTERVAL"}, {0x303C, "EGL_MAX_SWAP_INTERVAL"},
    {0x303D, "EGL_LUMINANCE_SIZE"}, {0x303E, "EGL_ALPHA_MASK_SIZE"},
    {0x303F, "EGL_COLOR_BUFFER_TYPE"}, {0x3040, "EGL_RENDERABLE_TYPE"}, {0x3042, "EGL_CONFORMANT"},
    {0x3050, "EGL_SLOW_CONFIG"}, {0x3051, "EGL_NON_CONFORMANT_CONFIG"},
    {0x3052, "EGL_TRANSPARENT_RGB"}, {0x3053, "EGL_VENDOR"}, {0x3054, "EGL_VERSION"},
    {0x3055, "EGL_EXTENSIONS"}, {0x3056, "EGL_HEIGHT"}, {0x3057, "EGL_WIDTH"},
    {0x3058, "EGL_LARGEST_PBUFFER"}, {0x3059, "EGL_DRAW"}, {0x305A, "EGL_READ"},
    {0x305B, "EGL_CORE_NATIVE_ENGINE"}, {0x305C, "EGL_NO_TEXTURE"}, {0x305D, "EGL_TEXTURE_RGB"},
    {0x305E, "EGL_TEXTURE_RGBA"}, {0x305F, "EGL_TEXTURE_2D"}, {0x3080, "EGL_TEXTURE_FORMAT"},
    {0x3081, "EGL_TEXTURE_TARGET"}, {0x3082, "EGL_MIPMAP_TEXTURE"}, {0x3083, "EGL_MIPMAP_LEVEL"},
    {0x3084, "EGL_BACK_BUFFER"}, {0x3085, "EGL_SINGLE_BUFFER"}, {0x3086, "EGL_RENDER_BUFFER"},
    {0x308D, "EGL_CLIENT_APIS"}, {0x308E, "EGL_RGB_BUFFER"},
    {0x3098, "EGL_CONTEXT_CLIENT_VERSION"},
};

// Checks a table's order at compile time. N is deduced from the array itself, so an added row is
// covered without a count to keep up to date.
template <size_t N>
constexpr bool Ascending(const Named (&table)[N]) {
    // Starts at 1 because each step compares an entry with the one before it. Equal values fail as
    // well as falling ones: with a duplicate, the search would find the first of the two and the
    // second name could never be returned.
    for (size_t i = 1; i < N; ++i)
        if (table[i - 1].value >= table[i].value) return false;
    // A table of one entry gets here without a comparison and counts as ascending.
    return true;
}
// The look-up is a binary search.
static_assert(Ascending(kGl) && Ascending(kEgl), "enumerant tables must ascend");

// Looks a value up in a table that Ascending has accepted, in a number of steps that grows with
// the logarithm of its size. Answers null for a value that is not there, leaving the fallback to
// the caller.
template <size_t N>
const char* Find(const Named (&table)[N], uint32_t value) {
    // One past the last entry: a bound for the search and its answer when every entry is smaller,
    // never to be read through.
    const Named* end = table + N;
    // Gives the first entry whose value is not less than the one sought, which need not be equal
    // to it. In kGl, 0x0203 lands on GL_LEQUAL itself, while 0x0105 lands on the next entry up,
    // 0x0200.
    const Named* it = std::lower_bound(table, end, value,
                                       [](const Named& n, uint32_t v) { return n.value < v; });
    // The end test has to come first: 0x8B9C is above the last entry of kGl, so the iterator is at
    // end and reading its value would run off the array. The equality test then turns a near miss
    // such as 0x0105 into null rather than GL_NEVER.
    return it != end && it->value == value ? it->name : nullptr;
}

// The fallback text for numbers without a name. Four digits are a minimum, not a limit: 1 gives
// 0x0001, and 0x12345678 keeps all eight digits.
std::string Hex(uint32_t value) {
    // The longest result is two characters of prefix, eight digits and the terminator, 11 bytes in
    // all, so 16 never truncates.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%04X", value);
    return buffer;
}

// Compares the text, not the pointers, since equal names from different callers may lie at
// different addresses. Both must be non-null, and case counts.
bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

// Answers texture units from an array by index and everything else from kGl. Having no function or
// parameter to go by, it gives a number its one general meaning: 0x4000 is GL_LIGHT0 here, even
// though glClear uses the same number as a bit.
const char* GlEnumName(uint32_t value) {
    // A half-open range of 32 values, 0x84C0 to 0x84DF. The next number, 0x84E0, is
    // GL_ACTIVE_TEXTURE and must go on to the table.
    if (value >= 0x84C0 && value < 0x84E0) {
        // Needs exactly one name for each value in the range tested above, in order, because the
        // index is not checked again.
        static const char* const kUnits[] = {
            "GL_TEXTURE0",  "GL_TEXTURE1",  "GL_TEXTURE2",  "GL_TEXTURE3",  "GL_TEXTURE4",
            "GL_TEXTURE5",  "GL_TEXTURE6",  "GL_TEXTURE7",  "GL_TEXTURE8",  "GL_TEXTURE9",
            "GL_TEXTURE10", "GL_TEXTURE11", "GL_TEXTURE12", "GL_TEXTURE13", "GL_TEXTURE14",
            "GL_TEXTURE15", "GL_TEXTURE16", "GL_TEXTURE17", "GL_TEXTURE18", "GL_TEXTURE19",
            "GL_TEXTURE20", "GL_TEXTURE21", "GL_TEXTURE22", "GL_TEXTURE23", "GL_TEXTURE24",
            "GL_TEXTURE25", "GL_TEXTURE26", "GL_TEXTURE27", "GL_TEXTURE28", "GL_TEXTURE29",
            "GL_TEXTURE30", "GL_TEXTURE31"};
        // The offset from the first unit is the index: 0x84C3 gives 3 and so GL_TEXTURE3.
        return kUnits[value - 0x84C0];
    }
    return Find(kGl, value);
}

const char* EglEnumName(uint32_t value) { return Find(kEgl, value); }

// Narrows the meaning step by step: first the API, then glClear's bit mask, then small values that
// depend on the function, and last the general GL table. Function and param must be non-null C
// strings. A number that reaches the last step is named by its value alone, so the parameter
// should be one that takes enumerants: a plain count of 512 would read as GL_NEVER.
std::string SymbolicValue(const char* function, const char* param, uint32_t value) {
    // The first letter is enough to tell egl names from gl ones. This branch always returns, so an
    // EGL value is never looked up in kGl, where 0x3000 would come out as a clip plane.
    if (function[0] == 'e') {
        const char* name = EglEnumName(value);
        return name ? name : Hex(value);
    }
    // Must come before the general look-up, which knows 0x4000 as GL_LIGHT0 and has no entry for a
    // combination of bits such as 0x4100.
    if (Is(function, "glClear") && Is(param, "mask")) {
        // The order here is the order of the names in the text, whatever the numeric order of the
        // bits; this table is scanned in full and need not ascend.
        static const Named kBits[] = {{0x4000, "GL_COLOR_BUFFER_BIT"},
                                      {0x0100, "GL_DEPTH_BUFFER_BIT"},
                                      {0x0400, "GL_STENCIL_BUFFER_BIT"}};
        std::string out;
        // Starts as the whole mask and loses each bit that gets a name, so what is left at the end
        // is the part nobody could name.
        uint32_t rest = value;
        for (const Named& bit : kBits) {
            if (!(value & bit.value)) continue;
            // The separator goes in front of every name but the first: 0x4100 becomes
            // GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT.
            if (!out.empty()) out += " | ";
            out += bit.name;
            rest &= ~bit.value;
        }
        // Keeps unknown bits visible: 0x4001 reads GL_COLOR_BUFFER_BIT | 0x0001. An empty text
        // means no bit was named, so a mask of 0 still yields 0x0000 instead of nothing.
        if (rest || out.empty()) out += (out.empty() ? "" : " | ") + Hex(rest);
        return out;
    }
    // The lowest entry in kGl is 0x0104, so the table could not help below this bound; the
    // function decides the meaning instead, and whatever it does not settle ends as hex.
    if (value < 0x100) {
        if ((Is(function, "glDrawArrays") || Is(function, "glDrawElements")) && Is(param, "mode")) {
            // Indexed by the mode itself, so the places must match GL's numbering from 0 for
            // points to 6 for a triangle fan.
            static const char* const kModes[] = {"GL_POINTS",    "GL_LINES",          "GL_LINE_LOOP",
                                                 "GL_LINE_STRIP", "GL_TRIANGLES",
                                                 "GL_TRIANGLE_STRIP", "GL_TRIANGLE_FAN"};
            // A mode of 7 or more is outside the array and falls through to the hex return below.
            if (value < std::size(kModes)) return kModes[value];
        }
        // These two share a meaning for 0 only. For 1 the blend function alone has a name, so
        // glStencilOp with 1 reads 0x0001.
        bool factor = Is(function, "glBlendFunc") || Is(function, "glStencilOp");
        if (factor && value == 0) return "GL_ZERO";
        if (Is(function, "glBlendFunc") && value == 1) return "GL_ONE";
        if (Is(function, "glGetError") && value == 0) return "GL_NO_ERROR";
        return Hex(value);
    }
    // Only values from 0x100 up get here; one that the table lacks, such as 0x0105, is shown as
    // hex.
    const char* name = GlEnumName(value);
    return name ? name : Hex(value);
}

}  // namespace host
