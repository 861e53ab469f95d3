// tga_image.h - module side: one Truevision TGA file read into a buffer for glTexImage2D.
//
// load reads types 2, 3, 10 and 11 (true-colour and greyscale, raw and run-length) through the
// platform's file manager; the pixel buffer comes from the platform allocator. The other
// operations work on that buffer in place, or return packed copies from the module's own heap.
#pragma once

#include <stdint.h>

#include "frame/platform.h"

class tga_image {
  public:
    explicit tga_image(Shell* fileShell);
    // Gives the pixel buffer back as free_pixels does.
    virtual ~tga_image();

    tga_image(const tga_image&) = delete;
    tga_image& operator=(const tga_image&) = delete;

    // Read the named file from the applet's directory. True when the image holds pixels after.
    // A refused header leaves the image unchanged; a header that passes the type test replaces
    // width and height and releases any pixels held before. A file that ends before its header
    // or its pixel data is complete is refused and leaves no pixels.
    bool load(const char* name);
    // Give the pixel buffer back to the platform allocator; the image holds no pixels after.
    void free_pixels();

    // Widen a 24-bit image to 32 bits with the given alpha; any other depth stays as it is.
    void expand_to_rgba(uint8_t alpha);
    // Exchange the rows top to bottom. False on an empty image or without a scratch row.
    bool flip_vertical();
    // Exchange bytes 0 and 2 of every pixel of a 24- or 32-bit image.
    void swap_red_blue();
    // 32-bit images only: set the alpha byte of every pixel, or with key (R, G, B) only of the
    // pixels of exactly that colour.
    void set_alpha(const uint8_t* key, uint8_t alpha);

    // Packed copies, width x height values from the module heap (delete[] by the caller), or
    // null on the wrong depth or without memory. to_rgba4444, to_rgba5551 and
    // to_luminance_alpha first widen a 24-bit image in place (alpha 255).
    uint16_t* to_rgba4444();
    uint16_t* to_rgba5551();
    uint16_t* to_rgb565();
    uint8_t* to_alpha();
    uint8_t* to_luminance();
    uint8_t* to_luminance_alpha();  // byte pairs: luminance, alpha

    int32_t get_width() const { return width; }
    int32_t get_height() const { return height; }
    uint32_t get_format() const { return format; }
    uint32_t get_type() const { return type; }
    uint8_t* get_pixels() const { return pixels; }
    int32_t get_bits_per_pixel() const { return bits_per_pixel; }
    uint32_t get_byte_size() const { return byte_size; }

  private:
    Shell* shell;
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits_per_pixel = 0;
    uint32_t format = 0;
    uint32_t type = 0;
    uint32_t byte_size = 0;

    bool read_pixels(File* file, int image_type, uint32_t bytes_per_pixel);
    uint32_t pixel_count() const;
};
