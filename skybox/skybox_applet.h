// skybox_applet.h - module side: the record of the skybox applet velkar_03.
//
// The frame's fields (AppletBase head, render target, held key) come first, then the scene's.
// The record is made zero-filled by the platform glue and never constructed, so every field is a
// plain value whose zero means none, false or 0.
#pragma once

#include "frame/applet.h"

// The six faces, in the order of faceImages, faceTextures and the image files.
enum SkyboxFace { FaceTop, FaceBottom, FaceLeft, FaceRight, FaceFront, FaceBack, FaceCount };

struct SkyboxApp : FrameRecord {
    bool texturesLoaded;                   // the six faces are loaded; cleared by every start-up
    unsigned char* faceImages[FaceCount];  // RGB pixels from the platform allocator, or none
    GLuint faceTextures[FaceCount];        // one GL texture name per face, 0 when none
    int32_t frameInterval;                 // delay of the next tick, ms; 1 from every draw
    int32_t turnCounter;                   // automatic turn, whole degrees
    int32_t pitch;                         // height the camera looks at, quarter units, -12..12
    int32_t yawOffset;                     // turn added by keys, whole degrees
    int32_t zoom;                          // camera distance control, -7..7
    int32_t keyStep;                       // change per key action
    bool autoTurn;                         // the box turns by itself
    GLfixed turnAngle;                     // turn of the frame being drawn, degrees
    int32_t autoTurnStep;                  // automatic turn per frame, whole degrees
};
