// xxglu_test.cpp - test side: the fixed-point vector routines, bit for bit.
//
// The listed cases, then many random inputs against a reference written here from the
// arithmetic rules alone (128-bit exact sums, floor division by 65536, low 32 bits kept), so a
// wrong rounding or a lost carry anywhere shows.
#include <gtest/gtest.h>

#include <random>

#include "fake_platform.h"
#include "frame/helpers.h"
#include "skybox/xxglu.h"

// VectorFx lives in the global namespace, where the comparisons must be found.
bool operator==(const VectorFx& a, const VectorFx& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
// The value prints as its 32-bit pattern, so -1 shows as ffffffff. The stream keeps its base
// between calls, hence std::dec at the end.
std::ostream& operator<<(std::ostream& os, const VectorFx& v) {
    return os << std::hex << "(" << v.x << ", " << v.y << ", " << v.z << ")" << std::dec;
}

namespace velkar::test {
namespace {

// --- reference ---------------------------------------------------------------------------------

using Wide = __int128;

// Going through the unsigned types makes the wrap modulo 2^32 well defined for negative sums too:
// -1 becomes 0xFFFFFFFF and comes back as -1.
GLfixed Low32(Wide v) {
    return static_cast<GLfixed>(static_cast<uint32_t>(static_cast<unsigned __int128>(v)));
}

// floor(v / 65536) written as a division, not a shift.
Wide FloorDiv65536(Wide v) {
    // C++ division truncates toward zero, so a negative inexact quotient is one too high: -1 /
    // 65536 gives 0 with remainder -1, and the floor is -1. Exact multiples such as -65536 need no
    // correction.
    Wide q = v / 65536;
    if (v % 65536 != 0 && v < 0) q -= 1;
    return q;
}

GLfixed RefRescale(Wide v) { return Low32(FloorDiv65536(v)); }

// With x in 16.16, the root in 16.16 is sqrt(x) * 256. The integer root is rounded first and
// scaled afterwards, so the result is a multiple of 0x100.
GLfixed RefSqrt(GLfixed x) {
    if (x <= 0) return 0;
    // Largest r with r * r <= x, by bisection; then round to nearest: up when x - r^2 > r.
    int64_t lo = 0, hi = 65536;
    // Invariant: lo * lo <= x < hi * hi. It holds at the start because 65536 squared is 2^32,
    // above every GLfixed; the squares need 64 bits.
    while (lo + 1 < hi) {
        int64_t mid = (lo + hi) / 2;
        if (mid * mid <= x)
            lo = mid;
        else
            hi = mid;
    }
    int64_t r = lo;
    // The midpoint (r + 1/2)^2 is r^2 + r + 1/4, so an integer x lies beyond it exactly when x -
    // r^2 > r. For x = 2, 1 > 1 fails and the root stays 0x100; for x = 3, 2 > 1 gives 0x200.
    if (x - r * r > r) ++r;
    return static_cast<GLfixed>(r * 256);
}

// Widening comes before the multiplication. One product fits 64 bits, but the three summed by
// RefDot can reach 3 * 2^62, which does not.
Wide P(GLfixed a, GLfixed b) { return static_cast<Wide>(a) * b; }

VectorFx RefCross(const VectorFx& a, const VectorFx& b) {
    // The products are subtracted at full width and rescaled once; flooring each product
    // separately could change the last bit.
    return {RefRescale(P(a.y, b.z) - P(a.z, b.y)), RefRescale(P(a.z, b.x) - P(a.x, b.z)),
            RefRescale(P(a.x, b.y) - P(a.y, b.x))};
}

GLfixed RefDot(const VectorFx& a, const VectorFx& b) {
    return RefRescale(P(a.x, b.x) + P(a.y, b.y) + P(a.z, b.z));
}

// Normalizes in place and returns the old length. A zero length leaves v untouched; that also
// happens when the squared length wraps to a negative value, since RefSqrt then gives 0.
GLfixed RefNormalize(VectorFx& v) {
    GLfixed length = RefSqrt(RefDot(v, v));
    if (length == 0) return 0;
    // 2^32 / length is the 16.16 reciprocal, rounded down. For length 0x50000 it is 0x3333, which
    // turns 0x30000 into 0x9999. The smallest non-zero length, 0x100, gives 2^24, so the result
    // still fits.
    GLfixed reciprocal = Low32((static_cast<Wide>(1) << 32) / length);
    v = {RefRescale(P(v.x, reciprocal)), RefRescale(P(v.y, reciprocal)),
         RefRescale(P(v.z, reciprocal))};
    return length;
}

// Callers subtract or negate in 64 bits first, because overflow in signed 32-bit arithmetic, such
// as negating the minimum, is undefined.
GLfixed Wrap(int64_t v) { return Low32(v); }

// Each vector is built from the already rounded ones before it, so the order of the crosses and
// normalizations affects the final bits.
MatrixFx RefLookAt(const VectorFx& eye, const VectorFx& centre, const VectorFx& up) {
    VectorFx f = {Wrap(int64_t{centre.x} - eye.x), Wrap(int64_t{centre.y} - eye.y),
                  Wrap(int64_t{centre.z} - eye.z)};
    RefNormalize(f);
    VectorFx s = RefCross(f, up);
    RefNormalize(s);
    VectorFx u = RefCross(s, f);
    RefNormalize(u);
    MatrixFx m = {};
    const GLfixed rows[3][4] = {
        {s.x, s.y, s.z, Wrap(-int64_t{RefDot(s, eye)})},
        {u.x, u.y, u.z, Wrap(-int64_t{RefDot(u, eye)})},
        {Wrap(-int64_t{f.x}), Wrap(-int64_t{f.y}), Wrap(-int64_t{f.z}), RefDot(f, eye)}};
    // The rows are stored column by column, which puts the translation in m[12] to m[14].
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m.m[4 * c + r] = rows[r][c];
    m.m[15] = 0x10000;
    return m;
}

// --- fixture: Helper_MemCopy goes through a fake platform's helper table -------------------------

class Xxglu : public ::testing::Test {
  protected:
    void SetUp() override { moduleHelpers = platform_.helpers(); }
    // The global pointer is cleared because the table's platform is destroyed with the fixture.
    void TearDown() override { moduleHelpers = nullptr; }
    FakePlatform platform_;
};

// --- the listed cases --------------------------------------------------------------------------

TEST_F(Xxglu, SquareRootTable) {
    const struct {
        GLfixed x, root;
    } kCases[] = {
        {0, 0},
        {0x1, 0x100},
        {0x2, 0x100},
        {0x3, 0x200},
        {0x4000, 0x8000},
        {0x8000, 0xB500},
        {0x10000, 0x10000},
        {0x20000, 0x16A00},
        {0x30000, 0x1BB00},
        {0x640000, 0xA0000},
        {0x12345678, 0x444400},
        {0x7FFFFFFF, 0xB50500},
        {-1, 0},
        {static_cast<GLfixed>(0x80000000u), 0},
    };
    for (const auto& c : kCases) EXPECT_EQ(xxgluSqrtFx(c.x), c.root) << std::hex << "x = 0x" << c.x;
}

TEST_F(Xxglu, CrossOfUnitAxes) {
    const VectorFx x = {0x10000, 0, 0}, y = {0, 0x10000, 0};
    // The non-zero start values expose a component that the routine fails to write.
    VectorFx out = {7, 7, 7};
    xxgluCrossFx(&out, &x, &y);
    EXPECT_EQ(out, (VectorFx{0, 0, 0x10000}));
    xxgluCrossFx(&out, &y, &x);
    EXPECT_EQ(out, (VectorFx{0, 0, -0x10000}));
}

TEST_F(Xxglu, NormalizeListedVectors) {
    const struct {
        VectorFx in, out;
        GLfixed length;
    } kCases[] = {
        {{0x30000, 0x40000, 0}, {0x9999, 0xCCCC, 0}, 0x50000},
        {{0, 0, 0xA0000}, {0, 0, 0xFFFA}, 0xA0000},
        {{0, 0, 0}, {0, 0, 0}, 0},
        // Every component below 0x80 in magnitude: the squared length rescales to 0.
        {{0x7F, -0x7F, 0x7F}, {0x7F, -0x7F, 0x7F}, 0},
    };
    for (const auto& c : kCases) {
        VectorFx v = c.in;
        EXPECT_EQ(xxgluNormalizeFx(&v), c.length) << c.in;
        EXPECT_EQ(v, c.out) << c.in;
    }
}

TEST_F(Xxglu, UnitCopiesThroughThePlatformAndKeepsTheSource) {
    const VectorFx source = {0x30000, 0x40000, 0};
    VectorFx destination = {1, 2, 3};
    EXPECT_EQ(xxgluUnitFx(&source, &destination), 0x50000);
    EXPECT_EQ(source, (VectorFx{0x30000, 0x40000, 0}));
    EXPECT_EQ(destination, (VectorFx{0x9999, 0xCCCC, 0}));
    auto copies = platform_.journal().named("Helper_MemCopy");
    // One copy of the whole vector is expected, with its byte count as the only recorded argument.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].args, (std::vector<int64_t>{sizeof(VectorFx)}));
}

TEST_F(Xxglu, UnitInPlace) {
    VectorFx v = {0, 0, 0xA0000};
    EXPECT_EQ(xxgluUnitFx(&v, &v), 0xA0000);
    EXPECT_EQ(v, (VectorFx{0, 0, 0xFFFA}));
}

struct LookAtCase {
    const char* name;
    GLfixed eyeZ, centreY;
    GLfixed m[16];
};

TEST_F(Xxglu, LookAtListedCases) {
    // In the first case, forward z is 0xFFFA, not 1.0, because the reciprocal of 10.0 is rounded
    // down. Its square rescales to 0xFFF4, the up entry, whose root rounds to 0x10000, so the
    // second normalization changes nothing. The translation is -10 * 0xFFFA = -0x9FFC4.
    const LookAtCase kCases[] = {
        {"eye -10",
         -0xA0000,
         0,
         {-0xFFFA, 0, 0, 0, 0, 0xFFF4, 0, 0, 0, 0, -0xFFFA, 0, 0, 0, -0x9FFC4, 0x10000}},
        {"eye -3",
         -0x30000,
         0,
         {-0xFFFF, 0, 0, 0, 0, 0xFFFE, 0, 0, 0, 0, -0xFFFF, 0, 0, 0, -0x2FFFD, 0x10000}},
        {"eye -17",
         -0x110000,
         0,
         {-0xFFFF, 0, 0, 0, 0, 0xFFFE, 0, 0, 0, 0, -0xFFFF, 0, 0, 0, -0x10FFEF, 0x10000}},
        {"eye -10, centre (0, 3, 0)",
         -0xA0000,
         0x30000,
         {-0x1002A, 0, 0, 0, 0, 0xF550, -0x498C, 0, 0, -0x4999, -0xF528, 0, 0, -0x2DFFA, -0x99390,
          0x10000}},
    };
    for (const auto& c : kCases) {
        MatrixFx out;
        // In the tilted case the side vector has z-derived length 0xF528, which the root rounds
        // down to 0xF500. Dividing by that shorter length pushes m[0] just past 1.0, to -0x1002A.
        xxgluLookAtMatrixFx(&out, 0, 0, c.eyeZ, 0, c.centreY, 0, 0, 0x10000, 0);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(out.m[i], c.m[i]) << c.name << ", out[" << i << "]";
    }
}

TEST_F(Xxglu, LookAtWithEyeAtCentreIsTranslationFree) {
    MatrixFx out;
    // The fill pattern shows any entry left unwritten. With a zero forward vector both crosses are
    // zero, so only m[15] may be non-zero.
    for (GLfixed& v : out.m) v = 0x5A5A;
    xxgluLookAtMatrixFx(&out, 0x10000, -0x20000, 0x30000, 0x10000, -0x20000, 0x30000, 0, 0x10000,
                        0);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(out.m[i], 0) << "out[" << i << "]";
    EXPECT_EQ(out.m[15], 0x10000);
}

// --- against the reference ---------------------------------------------------------------------

// Values from every range the routines meet: whole 32-bit words, camera-sized values, tiny ones.
GLfixed RandomFixed(std::mt19937& rng) {
    // One draw picks the range and a second the value. Vectors made wholly of the smallest values
    // have squared lengths that rescale to 0 to 3, around the zero-length branch.
    switch (rng() % 4) {
    case 0:
        return static_cast<GLfixed>(rng());
    case 1:
        return static_cast<GLfixed>(rng() % 0x2000000) - 0x1000000;  // within +-256.0
    case 2:
        return static_cast<GLfixed>(rng() % 0x300000) - 0x180000;  // within +-24.0
    default:
        return static_cast<GLfixed>(rng() % 0x200) - 0x100;  // a few 1/65536 steps
    }
}

VectorFx RandomVector(std::mt19937& rng) {
    // Braced initialization evaluates left to right, so a fixed seed gives the same vectors with
    // every compiler.
    return {RandomFixed(rng), RandomFixed(rng), RandomFixed(rng)};
}

TEST_F(Xxglu, SquareRootMatchesReference) {
    std::mt19937 rng(1);
    for (int i = 0; i < 200000; ++i) {
        // The first 70000 inputs run through 0 to 69999, past 1.0 at 65536; the rest are whole
        // 32-bit words, negative ones included.
        GLfixed x = i < 70000 ? i : static_cast<GLfixed>(rng());
        ASSERT_EQ(xxgluSqrtFx(x), RefSqrt(x)) << std::hex << "x = 0x" << x;
    }
    // Around every perfect square and every rounding midpoint r^2 + r.
    for (int64_t r = 0; r <= 46340; r += 7)
        for (int64_t x : {r * r - 1, r * r, r * r + 1, r * r + r, r * r + r + 1})
            if (x >= 0 && x <= INT32_MAX) {
                // For r = 7, 56 still rounds to 7 while 57 rounds to 8. The range check drops the
                // -1 that r = 0 produces.
                ASSERT_EQ(xxgluSqrtFx(GLfixed(x)), RefSqrt(GLfixed(x))) << x;
            }
}

TEST_F(Xxglu, CrossDotAndNormalizeMatchReference) {
    std::mt19937 rng(2);
    for (int i = 0; i < 50000; ++i) {
        const VectorFx a = RandomVector(rng), b = RandomVector(rng);
        VectorFx cross;
        xxgluCrossFx(&cross, &a, &b);
        ASSERT_EQ(cross, RefCross(a, b)) << a << " x " << b;
        ASSERT_EQ(xxgluDotFx(&a, &b), RefDot(a, b)) << a << " . " << b;
        VectorFx v = a, ref = a;
        ASSERT_EQ(xxgluNormalizeFx(&v), RefNormalize(ref)) << a;
        ASSERT_EQ(v, ref) << a;
    }
}

TEST_F(Xxglu, ExtremeComponentsWrapWithoutSaturating) {
    const GLfixed kMin = static_cast<GLfixed>(0x80000000u), kMax = 0x7FFFFFFF;
    // The all-minimum vector dotted with itself sums to 3 * 2^62; after rescaling, the low 32 bits
    // are 0, where saturation would give 0x7FFFFFFF.
    const VectorFx kCases[] = {{kMin, kMin, kMin}, {kMax, kMax, kMax}, {kMin, kMax, kMin},
                               {kMax, kMin, 0},    {-1, -1, -1},       {kMin, 0, 0}};
    for (const VectorFx& a : kCases)
        for (const VectorFx& b : kCases) {
            VectorFx cross;
            xxgluCrossFx(&cross, &a, &b);
            EXPECT_EQ(cross, RefCross(a, b)) << a << " x " << b;
            EXPECT_EQ(xxgluDotFx(&a, &b), RefDot(a, b)) << a << " . " << b;
        }
}

TEST_F(Xxglu, LookAtMatchesReference) {
    std::mt19937 rng(3);
    for (int i = 0; i < 20000; ++i) {
        const VectorFx eye = RandomVector(rng), centre = RandomVector(rng), up = RandomVector(rng);
        MatrixFx out;
        xxgluLookAtMatrixFx(&out, eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, up.x, up.y,
                            up.z);
        const MatrixFx ref = RefLookAt(eye, centre, up);
        for (int k = 0; k < 16; ++k)
            ASSERT_EQ(out.m[k], ref.m[k])
                << "eye " << eye << " centre " << centre << " up " << up << ", out[" << k << "]";
    }
}

// Every camera the skybox can build: zoom -7..7 and pitch -12..12.
TEST_F(Xxglu, SkyboxCamerasMatchReference) {
    for (int zoom = -7; zoom <= 7; ++zoom)
        for (int pitch = -12; pitch <= 12; ++pitch) {
            // The eye runs from z = -17.0 to -3.0 and the centre from y = -3.0 to 3.0 in steps of
            // 0.25.
            const VectorFx eye = {0, 0, (zoom - 10) * 0x10000}, centre = {0, pitch * 0x4000, 0},
                           up = {0, 0x10000, 0};
            MatrixFx out;
            xxgluLookAtMatrixFx(&out, eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, up.x, up.y,
                                up.z);
            const MatrixFx ref = RefLookAt(eye, centre, up);
            for (int k = 0; k < 16; ++k)
                ASSERT_EQ(out.m[k], ref.m[k])
                    << "zoom " << zoom << " pitch " << pitch << " [" << k << "]";
        }
}

}  // namespace
}  // namespace velkar::test
