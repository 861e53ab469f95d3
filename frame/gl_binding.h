// gl_binding.h - module side: the GL and EGL services that the module's entry points reach.
//
// Every module exports the standard GL ES and EGL entry points (gl_entry_points.def); each one
// forwards to the operation of the same name of the service registered last. The binding holds
// no reference: the applet that created a service owns it.
#pragma once

#include "platform.h"

// Make the object the current service of its kind for every later call of the entry points.
void RegisterGLService(GLService* service);
void RegisterEGLService(EGLService* service);
