// xxglu.h - module side: 16.16 fixed-point vectors and the look-at camera of the skybox.
//
// Integer arithmetic only, bit-exact: products are exact in 64 bits, rescaled by an arithmetic
// shift right of 16 and cut to their low 32 bits, with no saturation anywhere. The skybox module
// exports xxgluSqrtFx, xxgluCrossFx, xxgluUnitFx and xxgluLookAtMatrixFx as C symbols.
#pragma once

#include "frame/platform.h"

#ifdef __cplusplus
extern "C" {
#endif

#define XXGLU_EXPORT __attribute__((visibility("default")))

// Three consecutive components x, y, z.
typedef struct VectorFx {
    GLfixed x, y, z;
} VectorFx;

// Sixteen values in column-major order, as glMultMatrixx takes them: row r, column c is m[4c + r].
typedef struct MatrixFx {
    GLfixed m[16];
} MatrixFx;

// round(sqrt(x)) * 256 for x >= 0, so the result is again 16.16; 0 for a negative x.
XXGLU_EXPORT GLfixed xxgluSqrtFx(GLfixed x);

// out = a x b; out must not be a or b.
XXGLU_EXPORT void xxgluCrossFx(VectorFx* out, const VectorFx* a, const VectorFx* b);

// a . b, summed exactly in 64 bits before the rescale. Internal to the module.
GLfixed xxgluDotFx(const VectorFx* a, const VectorFx* b);

// Scale v to (nearly) unit length in place; answers its length before, or 0 (v unchanged) when
// the length is zero. Internal to the module.
GLfixed xxgluNormalizeFx(VectorFx* v);

// Copy source to destination (the platform's memory copy), then normalise the destination.
// Source first, destination second; the two may be the same vector.
XXGLU_EXPORT GLfixed xxgluUnitFx(const VectorFx* source, VectorFx* destination);

// The camera matrix: rotation into the frame of a camera at eye looking at centre with up
// projected to the screen's upward direction, followed by the translation by -eye.
XXGLU_EXPORT void xxgluLookAtMatrixFx(MatrixFx* out, GLfixed eyeX, GLfixed eyeY, GLfixed eyeZ,
                                      GLfixed centreX, GLfixed centreY, GLfixed centreZ,
                                      GLfixed upX, GLfixed upY, GLfixed upZ);

#ifdef __cplusplus
}
#endif
