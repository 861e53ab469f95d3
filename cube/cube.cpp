// cube.cpp - module side: the cube's model, its texture set, its frame and its keys.
//
// Every GL call goes through the module's graphics binding. Angles are whole degrees turned
// into GLfixed by a shift, in 32-bit two's-complement arithmetic: past 32767 degrees the angle
// wraps, as the fixed-point value would on the handset.
#include "cube/cube.h"

#include <new>

#include "frame/helpers.h"

namespace {

constexpr GLfixed kOne = 0x10000;
constexpr GLfixed kTwo = 0x20000;
constexpr GLfixed kA33 = 0x210000;  // alpha 33.0 and 67.0: whole numbers, as the model has them
constexpr GLfixed kA67 = 0x430000;

struct ModelVertex {
    GLfixed x, y, z;
    GLfixed r, g, b, a;
    GLshort s, t;
};

// Four vertices per face, counter-clockwise seen from outside: 0 bottom, 1 top, 2 left,
// 3 right, 4 front, 5 back. Every corner has the same colour in the three faces that meet there.
constexpr ModelVertex kModel[Cube::kVertexCount] = {
    {-kTwo, -kTwo, kTwo, 0, 0, kOne, kA33, 0, 0},
    {-kTwo, -kTwo, -kTwo, 0, 0, 0, 0, 1, 0},
    {kTwo, -kTwo, -kTwo, kOne, 0, 0, kA33, 1, 1},
    {kTwo, -kTwo, kTwo, kOne, 0, kOne, kA67, 0, 1},

    {-kTwo, kTwo, kTwo, 0, kOne, kOne, kA67, 0, 0},
    {kTwo, kTwo, kTwo, kOne, kOne, kOne, kOne, 1, 0},
    {kTwo, kTwo, -kTwo, kOne, kOne, 0, kA67, 1, 1},
    {-kTwo, kTwo, -kTwo, kOne, kOne, 0, kA67, 0, 1},

    {-kTwo, -kTwo, -kTwo, 0, 0, 0, 0, 0, 0},
    {-kTwo, -kTwo, kTwo, 0, 0, kOne, kA33, 1, 0},
    {-kTwo, kTwo, kTwo, 0, kOne, kOne, kA67, 1, 1},
    {-kTwo, kTwo, -kTwo, kOne, kOne, 0, kA67, 0, 1},

    {kTwo, -kTwo, kTwo, kOne, 0, kOne, kA67, 0, 0},
    {kTwo, -kTwo, -kTwo, kOne, 0, 0, kA33, 1, 0},
    {kTwo, kTwo, -kTwo, kOne, kOne, 0, kA67, 1, 1},
    {kTwo, kTwo, kTwo, kOne, kOne, kOne, kOne, 0, 1},

    {-kTwo, -kTwo, kTwo, 0, 0, kOne, kA33, 0, 0},
    {kTwo, -kTwo, kTwo, kOne, 0, kOne, kA67, 1, 0},
    {kTwo, kTwo, kTwo, kOne, kOne, kOne, kOne, 1, 1},
    {-kTwo, kTwo, kTwo, 0, kOne, kOne, kA67, 0, 1},

    {kTwo, -kTwo, -kTwo, kOne, 0, 0, kA33, 0, 0},
    {-kTwo, -kTwo, -kTwo, 0, 0, 0, 0, 1, 0},
    {-kTwo, kTwo, -kTwo, kOne, kOne, 0, kA67, 1, 1},
    {kTwo, kTwo, -kTwo, kOne, kOne, 0, kA67, 0, 1},
};

// Image i is read from kTextureFiles[kImageFile[i]]: the last three files are read twice, into
// two images that become two textures with the same pixels.
constexpr const char* kTextureFiles[] = {"velkar_02_t0.tga", "velkar_02_t1.tga", "velkar_02_t2.tga",
                                         "velkar_02_t3.tga"};
constexpr int kImageFile[Cube::kImageCount] = {0, 1, 1, 2, 2, 3, 3};
constexpr const char* kLoadedLines[Cube::kImageCount] = {
    "_X_LOADTEXTURE __0 loaded ", "_X_LOADTEXTURE __1 loaded ", "_X_LOADTEXTURE __2 loaded ",
    "_X_LOADTEXTURE __3 loaded ", "_X_LOADTEXTURE __4 loaded ", "_X_LOADTEXTURE __5 loaded ",
    "_X_LOADTEXTURE __6 loaded "};

// Whole degrees as GLfixed, wrapping in 32 bits instead of overflowing.
GLfixed DegreesFx(int32_t a, int32_t b) {
    const uint32_t sum = static_cast<uint32_t>(a) + static_cast<uint32_t>(b);
    return static_cast<GLfixed>(sum << 16);
}

int32_t WrappingAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

void Cube::setup() {
    Helper_DebugPrint("%s", "_X_cube __CONSTRUCTOR_MEMCPY___ ");
    for (int i = 0; i < kVertexCount; ++i) {
        const ModelVertex& v = kModel[i];
        vertices[3 * i] = v.x;
        vertices[3 * i + 1] = v.y;
        vertices[3 * i + 2] = v.z;
        colors[4 * i] = v.r;
        colors[4 * i + 1] = v.g;
        colors[4 * i + 2] = v.b;
        colors[4 * i + 3] = v.a;
        tex_coords[2 * i] = v.s;
        tex_coords[2 * i + 1] = v.t;
        indices[i] = static_cast<GLubyte>(i);
    }
    texture_mode = 1;
    step = 1;
    spin = 0;
    textures_loaded = false;
    spinning = true;
}

// Construct each image in place, bound to the shell. An image constructed before (an earlier
// start) is destroyed first, so that a reconstruction never loses a pixel buffer.
void Cube::bind_images(Shell* shell) {
    for (int i = 0; i < kImageCount; ++i) {
        if (images_bound) images[i].~tga_image();
        new (&images[i]) tga_image(shell);
        Helper_DebugPrint("_X_LOADTEXTURE __NEW_TGA=%d", i);
    }
    images_bound = true;
}

void Cube::load_textures(Shell* shell) {
    if (!textures_loaded) {
        Helper_DebugPrint("%s", "_X_LOADTEXTURE __BEGIN");
        bind_images(shell);
        Helper_DebugPrint("%s", "_X_LOADTEXTURE __ALL created ");
        for (int i = 0; i < kImageCount; ++i) {
            // A missing or refused file leaves the image empty; the start goes on regardless.
            images[i].load(kTextureFiles[kImageFile[i]]);
            Helper_DebugPrint("%s", kLoadedLines[i]);
        }
        textures_loaded = true;
        texture_mode = 1;
        glGenTextures(kImageCount, texture_names);
        for (int i = 0; i < kImageCount; ++i) {
            const tga_image& image = images[i];
            glBindTexture(GL_TEXTURE_2D, texture_names[i]);
            glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // image rows are packed
            const GLenum format = image.get_format();
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), image.get_width(),
                         image.get_height(), 0, format, image.get_type(), image.get_pixels());
        }
    }
    Helper_DebugPrint("%s", "_X_LOADTEXTURE __COMPLETE___ ");
    Helper_DebugPrint("%s", "_X_LOADTEXTURE __COMPLETE___ ");
}

void Cube::draw() {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    glLoadIdentity();
    glTranslatex(0, 0, -15 * kOne);

    y_angle = DegreesFx(spin, y_offset);
    diag_angle = DegreesFx(spin, diag_offset);
    if (spinning) spin = WrappingAdd(spin, step);  // shows in the next frame

    glRotatex(y_angle, 0, kTwo, 0);
    glRotatex(diag_angle, 3 * kOne, kOne, kOne);

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    if (texture_mode != -1) {
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_SHORT, 0, tex_coords);
    }
    glColorPointer(4, GL_FIXED, 0, colors);
    glVertexPointer(3, GL_FIXED, 0, vertices);

    for (int i = 0; i < kFaceCount; ++i) {
        if (texture_mode == -1) {
            glShadeModel(GL_SMOOTH);
        } else {
            const int k = texture_mode == 0 ? 0 : i + texture_mode;
            glBindTexture(GL_TEXTURE_2D, texture_names[k]);
        }
        glDrawElements(GL_TRIANGLE_FAN, 4, GL_UNSIGNED_BYTE, indices + 4 * i);
    }

    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);  // also when it was not enabled
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
}

bool Cube::handle_key(uint16_t key) {
    switch (key) {
    case 0xE022:
        texture_mode = 0;
        return true;
    case 0xE023:
        texture_mode = 1;
        return true;
    case 0xE024:
        texture_mode = -1;
        return true;
    case 0xE030:
        // The names stay: the textures come back only with the next start or resume.
        glDeleteTextures(kImageCount, texture_names);
        return false;
    case 0xE031:
        spinning = false;
        diag_offset = WrappingAdd(diag_offset, 3 * step);
        return true;
    case 0xE032:
        spinning = false;
        diag_offset = WrappingAdd(diag_offset, -3 * step);
        return true;
    case 0xE033:
        spinning = false;
        y_offset = WrappingAdd(y_offset, -3 * step);
        return true;
    case 0xE034:
        spinning = false;
        y_offset = WrappingAdd(y_offset, 3 * step);
        return true;
    case 0xE035:
        spinning = true;
        return true;
    default:
        return true;  // 0xE025 to 0xE02F and every other code: nothing
    }
}

void Cube::release_textures() {
    glDeleteTextures(kImageCount, texture_names);
    free_images();
}

void Cube::free_images() {
    if (!images_bound) return;  // never constructed: nothing to free
    for (int i = 0; i < kImageCount; ++i) images[i].free_pixels();
}
