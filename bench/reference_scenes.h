// reference_scenes.h - host side (benchmarks): the three scenes written straight against GL ES,
// with no platform, no module and no binding in between.
//
// Each scene issues the GL calls its applet issues, in the same order with the same values: the
// default state of the render target, the texture uploads of the start, and per frame the draw.
// They are templates over how a call is made: DirectGL calls Mesa's functions themselves (the
// benchmark's reference), TableGL calls through a GL service table (the tests record what the
// reference does and hold it against the applet).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "frame/platform.h"

namespace velkar::bench {

// Mesa's entry points, called directly.
struct DirectGL {
#define VELKAR_GL_ENTRY(ret, name, params, args) \
    static ret name params { return ::name args; }
#define VELKAR_EGL_ENTRY(ret, name, params, args)
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
};

// The operations of a GL service table.
struct TableGL {
    const GLServiceOps* ops;
#define VELKAR_GL_ENTRY(ret, name, params, args) \
    ret name params const { return ops->name args; }
#define VELKAR_EGL_ENTRY(ret, name, params, args)
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
};

// A decoded image, ready for glTexImage2D (rows in the file's order, no padding).
struct TextureImage {
    int width = 0;
    int height = 0;
    GLenum format = GL_RGB;  // GL_RGB or GL_RGBA, GL_UNSIGNED_BYTE
    std::vector<uint8_t> pixels;
};

constexpr GLfixed kFxOne = 0x10000;

// The render target's default state: what every scene starts from.
template <typename GL>
void ApplyGLDefaults(const GL& gl, int width, int height) {
    gl.glShadeModel(GL_SMOOTH);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    gl.glViewport(0, 0, width, height);
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    gl.glDisable(GL_LIGHTING);
    gl.glDisable(GL_BLEND);
    gl.glFrustumx(-5 * kFxOne, 5 * kFxOne, -5 * kFxOne, 5 * kFxOne, 10 * kFxOne, 100 * kFxOne);
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    gl.glGetError();
}

// Linear filtering, clamped edges, replace: the parameters both textured scenes use.
template <typename GL>
void UploadTexture(const GL& gl, GLuint name, const TextureImage* image) {
    gl.glBindTexture(GL_TEXTURE_2D, name);
    gl.glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (image)
        gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(image->format), image->width,
                        image->height, 0, image->format, GL_UNSIGNED_BYTE, image->pixels.data());
}

// --- triangle ----------------------------------------------------------------------------------

class TriangleScene {
  public:
    template <typename GL>
    void start(const GL& gl, int width, int height) {
        ApplyGLDefaults(gl, width, height);
    }
    template <typename GL>
    void frame(const GL& gl) {
        constexpr GLfixed s = 2 * kFxOne;
        static const GLfixed vertices[9] = {-s, -s, s, s, -s, s, -s, s, s};
        static const GLfixed colours[12] = {0,      kFxOne, kFxOne, 0, kFxOne, 0,
                                            kFxOne, 0,      kFxOne, 0, 0,      0};
        static const GLubyte indices[3] = {0, 1, 2};
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.glPushMatrix();
        gl.glLoadIdentity();
        gl.glTranslatex(0, 0, -15 * kFxOne);
        gl.glEnableClientState(GL_VERTEX_ARRAY);
        gl.glEnableClientState(GL_COLOR_ARRAY);
        gl.glVertexPointer(3, GL_FIXED, 0, vertices);
        gl.glColorPointer(4, GL_FIXED, 0, colours);
        gl.glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_BYTE, indices);
        gl.glPopMatrix();
    }
    template <typename GL>
    void stop(const GL&) {}
};

// --- cube --------------------------------------------------------------------------------------

class CubeScene {
  public:
    static constexpr int kImages = 7;
    // Image i comes from texture file kImageFile[i] (velkar_02_t0.tga ... velkar_02_t3.tga).
    static constexpr int kImageFile[kImages] = {0, 1, 1, 2, 2, 3, 3};

    // images: the four decoded texture files, in file order.
    template <typename GL>
    void start(const GL& gl, int width, int height, const std::vector<TextureImage>& files) {
        fill();
        ApplyGLDefaults(gl, width, height);
        gl.glGenTextures(kImages, names_);
        for (int i = 0; i < kImages; ++i) {
            size_t file = static_cast<size_t>(kImageFile[i]);
            UploadTexture(gl, names_[i], file < files.size() ? &files[file] : nullptr);
        }
        spin_ = 0;
    }
    template <typename GL>
    void frame(const GL& gl) {
        gl.glEnable(GL_DEPTH_TEST);
        gl.glEnable(GL_CULL_FACE);
        gl.glCullFace(GL_BACK);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.glPushMatrix();
        gl.glLoadIdentity();
        gl.glTranslatex(0, 0, -15 * kFxOne);
        GLfixed angle = static_cast<GLfixed>(static_cast<uint32_t>(spin_) << 16);
        spin_ = static_cast<int32_t>(static_cast<uint32_t>(spin_) + 1u);
        gl.glRotatex(angle, 0, 2 * kFxOne, 0);
        gl.glRotatex(angle, 3 * kFxOne, kFxOne, kFxOne);
        gl.glEnableClientState(GL_VERTEX_ARRAY);
        gl.glEnableClientState(GL_COLOR_ARRAY);
        gl.glEnable(GL_TEXTURE_2D);
        gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.glTexCoordPointer(2, GL_SHORT, 0, texCoords_);
        gl.glColorPointer(4, GL_FIXED, 0, colours_);
        gl.glVertexPointer(3, GL_FIXED, 0, vertices_);
        for (int face = 0; face < 6; ++face) {
            gl.glBindTexture(GL_TEXTURE_2D, names_[face + 1]);  // one texture per face
            gl.glDrawElements(GL_TRIANGLE_FAN, 4, GL_UNSIGNED_BYTE, indices_ + 4 * face);
        }
        gl.glDisableClientState(GL_VERTEX_ARRAY);
        gl.glDisableClientState(GL_COLOR_ARRAY);
        gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.glDisable(GL_TEXTURE_2D);
        gl.glPopMatrix();
    }
    template <typename GL>
    void stop(const GL& gl) {
        gl.glDeleteTextures(kImages, names_);
    }

  private:
    // x, y, z, r, g, b, a as multiples of 1.0; s, t. Four vertices a face: bottom, top, left,
    // right, front, back, counter-clockwise from outside.
    struct Vertex {
        int8_t x, y, z;
        int8_t r, g, b, a;
        int8_t s, t;
    };
    void fill() {
        static const Vertex kModel[24] = {
            {-2, -2, 2, 0, 0, 1, 33, 0, 0}, {-2, -2, -2, 0, 0, 0, 0, 1, 0},
            {2, -2, -2, 1, 0, 0, 33, 1, 1}, {2, -2, 2, 1, 0, 1, 67, 0, 1},
            {-2, 2, 2, 0, 1, 1, 67, 0, 0},  {2, 2, 2, 1, 1, 1, 1, 1, 0},
            {2, 2, -2, 1, 1, 0, 67, 1, 1},  {-2, 2, -2, 1, 1, 0, 67, 0, 1},
            {-2, -2, -2, 0, 0, 0, 0, 0, 0}, {-2, -2, 2, 0, 0, 1, 33, 1, 0},
            {-2, 2, 2, 0, 1, 1, 67, 1, 1},  {-2, 2, -2, 1, 1, 0, 67, 0, 1},
            {2, -2, 2, 1, 0, 1, 67, 0, 0},  {2, -2, -2, 1, 0, 0, 33, 1, 0},
            {2, 2, -2, 1, 1, 0, 67, 1, 1},  {2, 2, 2, 1, 1, 1, 1, 0, 1},
            {-2, -2, 2, 0, 0, 1, 33, 0, 0}, {2, -2, 2, 1, 0, 1, 67, 1, 0},
            {2, 2, 2, 1, 1, 1, 1, 1, 1},    {-2, 2, 2, 0, 1, 1, 67, 0, 1},
            {2, -2, -2, 1, 0, 0, 33, 0, 0}, {-2, -2, -2, 0, 0, 0, 0, 1, 0},
            {-2, 2, -2, 1, 1, 0, 67, 1, 1}, {2, 2, -2, 1, 1, 0, 67, 0, 1},
        };
        for (int i = 0; i < 24; ++i) {
            const Vertex& v = kModel[i];
            vertices_[3 * i] = v.x * kFxOne;
            vertices_[3 * i + 1] = v.y * kFxOne;
            vertices_[3 * i + 2] = v.z * kFxOne;
            colours_[4 * i] = v.r * kFxOne;
            colours_[4 * i + 1] = v.g * kFxOne;
            colours_[4 * i + 2] = v.b * kFxOne;
            colours_[4 * i + 3] = v.a * kFxOne;
            texCoords_[2 * i] = v.s;
            texCoords_[2 * i + 1] = v.t;
            indices_[i] = static_cast<GLubyte>(i);
        }
    }

    GLfixed vertices_[72];
    GLfixed colours_[96];
    GLshort texCoords_[48];
    GLubyte indices_[24];
    GLuint names_[kImages] = {};
    int32_t spin_ = 0;
};

// --- skybox ------------------------------------------------------------------------------------

class SkyboxScene {
  public:
    // Faces in file order: top, bottom, left, right, front, back.
    enum { Top, Bottom, Left, Right, Front, Back, FaceCount };

    template <typename GL>
    void start(const GL& gl, int width, int height, const std::vector<TextureImage>& faces) {
        ApplyGLDefaults(gl, width, height);
        for (int i = 0; i < FaceCount; ++i) {
            gl.glGenTextures(1, &names_[i]);
            size_t face = static_cast<size_t>(i);
            UploadTexture(gl, names_[i], face < faces.size() ? &faces[face] : nullptr);
        }
        LookAt(camera_, 0, 0, -10, 0, 0, 0, 0, 1, 0);  // the starting camera, never moved here
        turn_ = 0;
    }
    template <typename GL>
    void frame(const GL& gl) {
        // Corners as signs of the half size 12.0, with texture coordinates; fans of four.
        struct Corner {
            int8_t x, y, z;
            int16_t s, t;
        };
        static const Corner kCorners[24] = {
            {-1, -1, 1, 1, 1},  {-1, -1, -1, 0, 1}, {1, -1, -1, 0, 0}, {1, -1, 1, 1, 0},
            {-1, 1, 1, 1, 1},   {1, 1, 1, 0, 1},    {1, 1, -1, 0, 0},  {-1, 1, -1, 1, 0},
            {-1, -1, -1, 1, 1}, {-1, -1, 1, 0, 1},  {-1, 1, 1, 0, 0},  {-1, 1, -1, 1, 0},
            {1, -1, 1, 1, 1},   {1, -1, -1, 0, 1},  {1, 1, -1, 0, 0},  {1, 1, 1, 1, 0},
            {-1, -1, 1, 1, 1},  {1, -1, 1, 0, 1},   {1, 1, 1, 0, 0},   {-1, 1, 1, 1, 0},
            {1, -1, -1, 1, 1},  {-1, -1, -1, 0, 1}, {-1, 1, -1, 0, 0}, {1, 1, -1, 1, 0},
        };
        // Fan order and the face each shows (the x = -12 side is the viewer's right).
        static const int kFanFace[6] = {Bottom, Top, Right, Left, Front, Back};
        gl.glDisable(GL_DEPTH_TEST);
        gl.glShadeModel(GL_FLAT);
        gl.glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        gl.glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.glPushMatrix();
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadIdentity();
        gl.glMultMatrixx(camera_);
        GLfixed angle = static_cast<GLfixed>(static_cast<uint32_t>(turn_) << 16);
        // Whole turns off past 32767 degrees, so that the angle stays inside 16.16.
        turn_ = turn_ + 1 > 32767 ? turn_ + 1 - 360 * 91 : turn_ + 1;
        gl.glRotatex(angle, 0, kFxOne, 0);
        GLfixed vertices[72];
        GLshort texCoords[48];
        GLubyte indices[24];
        for (int i = 0; i < 24; ++i) {
            vertices[3 * i] = kCorners[i].x * 12 * kFxOne;
            vertices[3 * i + 1] = kCorners[i].y * 12 * kFxOne;
            vertices[3 * i + 2] = kCorners[i].z * 12 * kFxOne;
            texCoords[2 * i] = kCorners[i].s;
            texCoords[2 * i + 1] = kCorners[i].t;
            indices[i] = static_cast<GLubyte>(i);
        }
        gl.glEnableClientState(GL_VERTEX_ARRAY);
        gl.glEnable(GL_TEXTURE_2D);
        gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.glTexCoordPointer(2, GL_SHORT, 0, texCoords);
        gl.glVertexPointer(3, GL_FIXED, 0, vertices);
        for (int fan = 0; fan < 6; ++fan) {
            gl.glBindTexture(GL_TEXTURE_2D, names_[kFanFace[fan]]);
            gl.glDrawElements(GL_TRIANGLE_FAN, 4, GL_UNSIGNED_BYTE, indices + 4 * fan);
        }
        gl.glDisableClientState(GL_VERTEX_ARRAY);
        gl.glDisableClientState(GL_COLOR_ARRAY);
        gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.glDisable(GL_TEXTURE_2D);
        gl.glPopMatrix();
        gl.glShadeModel(GL_FLAT);
    }
    template <typename GL>
    void stop(const GL& gl) {
        for (GLuint& name : names_) {
            if (name) gl.glDeleteTextures(1, &name);
            name = 0;
        }
    }

  private:
    // The look-at matrix in column-major 16.16, worked out in floating point.
    static void LookAt(GLfixed* m, double ex, double ey, double ez, double cx, double cy, double cz,
                       double ux, double uy, double uz) {
        double f[3] = {cx - ex, cy - ey, cz - ez};
        Normalise(f);
        double s[3] = {f[1] * uz - f[2] * uy, f[2] * ux - f[0] * uz, f[0] * uy - f[1] * ux};
        Normalise(s);
        double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2],
                       s[0] * f[1] - s[1] * f[0]};
        double e[3] = {ex, ey, ez};
        double values[16] = {s[0], u[0], -f[0], 0, s[1],       u[1],       -f[1],     0,
                             s[2], u[2], -f[2], 0, -Dot(s, e), -Dot(u, e), Dot(f, e), 1};
        for (int i = 0; i < 16; ++i) m[i] = static_cast<GLfixed>(std::lround(values[i] * 65536.0));
    }
    static void Normalise(double* v) {
        double length = std::sqrt(Dot(v, v));
        if (length > 0)
            for (int i = 0; i < 3; ++i) v[i] /= length;
    }
    static double Dot(const double* a, const double* b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    }

    GLuint names_[FaceCount] = {};
    GLfixed camera_[16] = {};
    int32_t turn_ = 0;
};

}  // namespace velkar::bench
