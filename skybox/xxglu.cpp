// xxglu.cpp - module side: the fixed-point vector routines and the look-at camera builder.
//
// Every step follows the same rules so that each bit of each result is fixed: 64-bit exact
// products and sums, arithmetic shift right by 16, low 32 bits kept, truncating division.
// Plain sums and negations wrap in 32 bits (done on unsigned values, where wrapping is defined).
#include "xxglu.h"

#include "frame/fixed_point.h"
#include "frame/helpers.h"

namespace {

// The exact product of the sign-extended operands, as 64 bits that sums may wrap: the bits
// that the rescale keeps (16 to 47) come out the same as those of the exact sum.
uint64_t Product(GLfixed a, GLfixed b) {
    return static_cast<uint64_t>(static_cast<int64_t>(a) * static_cast<int64_t>(b));
}

// Arithmetic shift right by 16, then the low 32 bits: rounds toward negative infinity and wraps.
// The low 32 bits of the shifted value do not depend on how the top is filled.
GLfixed Rescale(uint64_t value) { return static_cast<GLfixed>(static_cast<uint32_t>(value >> 16)); }

GLfixed Sub(GLfixed a, GLfixed b) {
    return static_cast<GLfixed>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

GLfixed Neg(GLfixed a) { return static_cast<GLfixed>(0u - static_cast<uint32_t>(a)); }

}  // namespace

GLfixed xxgluSqrtFx(GLfixed x) {
    // Bit-pair square root of x as a plain integer; root and rest never exceed 32 bits.
    int32_t root = 0;
    int32_t rest = x;
    for (int32_t bit = 0x40000000; bit != 0; bit >>= 2) {
        if (root + bit <= rest) {
            rest -= root + bit;
            root = (root >> 1) | bit;
        } else {
            root >>= 1;
        }
    }
    if (root < rest) ++root;  // round to nearest instead of down
    // sqrt(x / 65536) * 65536 = sqrt(x) * 256.
    return static_cast<GLfixed>(static_cast<uint32_t>(root) << 8);
}

void xxgluCrossFx(VectorFx* out, const VectorFx* a, const VectorFx* b) {
    out->x = Rescale(Product(a->y, b->z) - Product(a->z, b->y));
    out->y = Rescale(Product(a->z, b->x) - Product(a->x, b->z));
    out->z = Rescale(Product(a->x, b->y) - Product(a->y, b->x));
}

GLfixed xxgluDotFx(const VectorFx* a, const VectorFx* b) {
    return Rescale(Product(a->x, b->x) + Product(a->y, b->y) + Product(a->z, b->z));
}

GLfixed xxgluNormalizeFx(VectorFx* v) {
    GLfixed length = xxgluSqrtFx(xxgluDotFx(v, v));
    if (length == 0) return 0;
    // length is a positive multiple of 0x100 up to 0xB50500: the quotient fits in 32 bits.
    GLfixed reciprocal = static_cast<GLfixed>(
        static_cast<uint32_t>(static_cast<uint64_t>(INT64_C(0x100000000) / length)));
    v->x = Rescale(Product(v->x, reciprocal));
    v->y = Rescale(Product(v->y, reciprocal));
    v->z = Rescale(Product(v->z, reciprocal));
    return length;
}

GLfixed xxgluUnitFx(const VectorFx* source, VectorFx* destination) {
    Helper_MemCopy(destination, source, sizeof(VectorFx));
    return xxgluNormalizeFx(destination);
}

void xxgluLookAtMatrixFx(MatrixFx* out, GLfixed eyeX, GLfixed eyeY, GLfixed eyeZ, GLfixed centreX,
                         GLfixed centreY, GLfixed centreZ, GLfixed upX, GLfixed upY, GLfixed upZ) {
    const VectorFx eye = {eyeX, eyeY, eyeZ};
    const VectorFx up = {upX, upY, upZ};
    VectorFx f = {Sub(centreX, eyeX), Sub(centreY, eyeY), Sub(centreZ, eyeZ)};
    xxgluUnitFx(&f, &f);
    VectorFx s;
    xxgluCrossFx(&s, &f, &up);
    xxgluUnitFx(&s, &s);
    VectorFx u;
    xxgluCrossFx(&u, &s, &f);
    xxgluUnitFx(&u, &u);

    GLfixed* m = out->m;
    m[0] = s.x;
    m[1] = u.x;
    m[2] = Neg(f.x);
    m[3] = 0;
    m[4] = s.y;
    m[5] = u.y;
    m[6] = Neg(f.y);
    m[7] = 0;
    m[8] = s.z;
    m[9] = u.z;
    m[10] = Neg(f.z);
    m[11] = 0;
    m[12] = Neg(xxgluDotFx(&s, &eye));
    m[13] = Neg(xxgluDotFx(&u, &eye));
    m[14] = xxgluDotFx(&f, &eye);
    m[15] = kFixedOne;
}
