// parts_helpers.cpp - test side: the module-wide helper table for tests that link the skybox's
// parts (xxglu, ppm_image) directly instead of loading the module; each test points it at its
// fake platform's helpers.
#include "frame/helpers.h"

const HelperFuncs* moduleHelpers = nullptr;
