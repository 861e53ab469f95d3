// module_glue.h - module side: the entry contract that every module carries.
//
// AEEMod_Load hands the platform a module object; the module object answers every request for
// an applet with AEEClsCreateInstance (frame/applet.cpp), which has AEEApplet_New make the
// reference-counted applet record headed by AppletBase.
#pragma once

#include "platform.h"

extern "C" __attribute__((visibility("default"))) int AEEMod_Load(Shell* shell,
                                                                  const HelperFuncs* helpers,
                                                                  Module** out);

// Answered by each module's frame: 0 and a new applet for the module's own class, 1 otherwise.
int AEEClsCreateInstance(ClassId cls, Shell* shell, Module* module, void** out);

// Allocate a zero-filled applet record of recordSize bytes, fill its AppletBase head and create
// its display. False (and *out null where given) on any failure, with nothing held.
bool AEEApplet_New(int16_t recordSize, ClassId cls, Shell* shell, Module* module, AppletBase** out,
                   AppletEventHandler handler, AppletFreeHook freeHook);
