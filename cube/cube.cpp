// cube.cpp - module side: the cube's model, its texture set, its frame and its keys.
//
// Every GL call goes through the module's graphics binding. Angles are whole degrees turned
// into GLfixed by a shift, in 32-bit two's-complement arithmetic: past 32767 degrees the angle
// wraps, as the fixed-point value would on the handset.
#include "cube/cube.h"

#include <new>

#include "frame/fixed_point.h"
#include "frame/helpers.h"
#include "frame/texture_setup.h"

namespace {

constexpr GLfixed kTwo = FixedFromInt(2);
// Alpha 33.0 and 67.0: whole numbers, as the model has them.
constexpr GLfixed kA33 = FixedFromInt(33);
constexpr GLfixed kA67 = FixedFromInt(67);

struct ModelVertex {
    GLfixed x, y, z;
    GLfixed r, g, b, a;
    GLshort s, t;
};

// Four vertices per face, counter-clockwise seen from outside: 0 bottom, 1 top, 2 left,
// 3 right, 4 front, 5 back. Every corner has the same colour in the three faces that meet there.
constexpr ModelVertex kModel[Cube::kVertexCount] = {
    {-kTwo, -kTwo, kTwo, 0, 0, kFixedOne, kA33, 0, 0},
    {-kTwo, -kTwo, -kTwo, 0, 0, 0, 0, 1, 0},
    {kTwo, -kTwo, -kTwo, kFixedOne, 0, 0, kA33, 1, 1},
    {kTwo, -kTwo, kTwo, kFixedOne, 0, kFixedOne, kA67, 0, 1},

    {-kTwo, kTwo, kTwo, 0, kFixedOne, kFixedOne, kA67, 0, 0},
    {kTwo, kTwo, kTwo, kFixedOne, kFixedOne, kFixedOne, kFixedOne, 1, 0},
    {kTwo, kTwo, -kTwo, kFixedOne, kFixedOne, 0, kA67, 1, 1},
    {-kTwo, kTwo, -kTwo, kFixedOne, kFixedOne, 0, kA67, 0, 1},

    {-kTwo, -kTwo, -kTwo, 0, 0, 0, 0, 0, 0},
    {-kTwo, -kTwo, kTwo, 0, 0, kFixedOne, kA33, 1, 0},
    {-kTwo, kTwo, kTwo, 0, kFixedOne, kFixedOne, kA67, 1, 1},
    {-kTwo, kTwo, -kTwo, kFixedOne, kFixedOne, 0, kA67, 0, 1},

    {kTwo, -kTwo, kTwo, kFixedOne, 0, kFixedOne, kA67, 0, 0},
    {kTwo, -kTwo, -kTwo, kFixedOne, 0, 0, kA33, 1, 0},
    {kTwo, kTwo, -kTwo, kFixedOne, kFixedOne, 0, kA67, 1, 1},
    {kTwo, kTwo, kTwo, kFixedOne, kFixedOne, kFixedOne, kFixedOne, 0, 1},

    {-kTwo, -kTwo, kTwo, 0, 0, kFixedOne, kA33, 0, 0},
    {kTwo, -kTwo, kTwo, kFixedOne, 0, kFixedOne, kA67, 1, 0},
    {kTwo, kTwo, kTwo, kFixedOne, kFixedOne, kFixedOne, kFixedOne, 1, 1},
    {-kTwo, kTwo, kTwo, 0, kFixedOne, kFixedOne, kA67, 0, 1},

    {kTwo, -kTwo, -kTwo, kFixedOne, 0, 0, kA33, 0, 0},
    {-kTwo, -kTwo, -kTwo, 0, 0, 0, 0, 1, 0},
    {-kTwo, kTwo, -kTwo, kFixedOne, kFixedOne, 0, kA67, 1, 1},
    {kTwo, kTwo, -kTwo, kFixedOne, kFixedOne, 0, kA67, 0, 1},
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
            BindTextureForUpload(texture_names[i]);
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
    glTranslatex(0, 0, FixedFromInt(-15));

    y_angle = FixedFromInt(WrappingAdd(spin, y_offset));
    diag_angle = FixedFromInt(WrappingAdd(spin, diag_offset));
    if (spinning) spin = WrappingAdd(spin, step);  // shows in the next frame

    glRotatex(y_angle, 0, kTwo, 0);
    glRotatex(diag_angle, FixedFromInt(3), kFixedOne, kFixedOne);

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
    case Key1:
        texture_mode = 0;
        return true;
    case Key2:
        texture_mode = 1;
        return true;
    case Key3:
        texture_mode = -1;
        return true;
    case KeyClr:
        // The names stay: the textures come back only with the next start or resume.
        glDeleteTextures(kImageCount, texture_names);
        return false;
    case KeyUp:
        spinning = false;
        diag_offset = WrappingAdd(diag_offset, 3 * step);
        return true;
    case KeyDown:
        spinning = false;
        diag_offset = WrappingAdd(diag_offset, -3 * step);
        return true;
    case KeyLeft:
        spinning = false;
        y_offset = WrappingAdd(y_offset, -3 * step);
        return true;
    case KeyRight:
        spinning = false;
        y_offset = WrappingAdd(y_offset, 3 * step);
        return true;
    case KeySelect:
        spinning = true;
        return true;
    default:
        return true;  // the keys between Key3 and KeyClr, and every other code: nothing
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
