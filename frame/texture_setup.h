// texture_setup.h - module side: the state every module's textures are made with.
//
// The cube and the skybox give each of their textures the same parameters before its image is
// uploaded: linear filtering, edges clamped, the image replacing the fragment colour, rows packed.
#pragma once

#include "platform.h"

// Bind name as the 2D texture and set its parameters; the upload (glTexImage2D) comes next.
inline void BindTextureForUpload(GLuint name) {
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // image rows carry no padding
}
