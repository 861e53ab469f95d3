// cube.h - module side: the textured cube of velkar_02, its seven images and its keys.
//
// 24 vertices, four per face, each with a colour and texture coordinates, drawn as six
// triangle fans. Both rotation angles are the spin counter plus a per-axis offset, in whole
// degrees. The cube lives by value inside the zero-filled applet record and is never
// constructed as a whole: setup fills the model, load_textures constructs the images in place.
#pragma once

#include <stdint.h>

#include "cube/tga_image.h"
#include "frame/platform.h"

class Cube {
  public:
    static constexpr int kVertexCount = 24;
    static constexpr int kFaceCount = 6;
    static constexpr int kImageCount = 7;

    // Fill the model and start spinning from 0 in texture mode 1; the offsets stay as they are.
    void setup();
    // Read the four texture files into the seven images and upload them as seven textures.
    // Once loaded since the last setup, it only logs the two completion lines.
    void load_textures(Shell* shell);
    // One frame; the caller swaps the buffers afterwards.
    void draw();
    // True when handled: every key but KeyClr, which deletes the textures.
    bool handle_key(uint16_t key);
    // Delete the seven GL textures, then free the images' pixels.
    void release_textures();
    // Free the images' pixels without reaching GL (the teardown when no GL service is held).
    void free_images();

    // Read by the tests and the applet; the fields below keep the model's order.
    int32_t get_texture_mode() const { return texture_mode; }
    int32_t get_spin() const { return spin; }
    int32_t get_y_offset() const { return y_offset; }
    int32_t get_diag_offset() const { return diag_offset; }
    bool is_spinning() const { return spinning; }
    bool are_textures_loaded() const { return textures_loaded; }
    const tga_image* image(int i) const { return images_bound ? &images[i] : nullptr; }

  private:
    GLshort tex_coords[kVertexCount * 2];
    GLfixed colors[kVertexCount * 4];
    GLubyte indices[kVertexCount];
    GLfixed vertices[kVertexCount * 3];
    tga_image images[kImageCount];
    GLuint texture_names[kImageCount];
    bool textures_loaded;
    int32_t texture_mode;
    int32_t step;
    int32_t diag_offset;
    int32_t y_offset;
    bool spinning;
    GLfixed y_angle;
    GLfixed diag_angle;
    int32_t spin;
    // False in the zero-filled record until load_textures first constructs the images: nothing
    // may touch an image before that.
    bool images_bound;

    void bind_images(Shell* shell);
};
