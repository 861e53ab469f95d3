// ppm_image.h - module side: the reader of the skybox's face images (raw PPM, 8-bit RGB).
//
// One load reads the text header (magic, size, maximum value; '#' comment lines wherever a
// header line is expected) and then the pixel data with one read, straight into a buffer from
// the platform allocator that goes unchanged to glTexImage2D as GL_RGB / GL_UNSIGNED_BYTE.
#pragma once

#include "frame/platform.h"

// Room for one header line: 255 characters and the terminating zero.
constexpr int PpmLineBufferSize = 256;

// Read the file name from the applet's folder. Answers a buffer of width x height x 3 bytes
// (rows in the file's order, no padding) that the caller gives back with Helper_Free, and writes
// width and height; on any failure answers null and leaves width and height as they were.
unsigned char* ppm_image_load(Shell* shell, const char* name, int32_t* width, int32_t* height);

// Read the next line that is not a comment into buffer (PpmLineBufferSize bytes), without its
// line feed, zero-terminated. False when the file ends before the line feed or the line runs
// past 255 characters: the header is then unusable; the buffer holds what was read, cut to 255
// characters and zero-terminated.
bool ppm_image_read_line(File* file, char* buffer);
