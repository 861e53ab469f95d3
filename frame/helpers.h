// helpers.h - module side: the platform's helper functions, as the module code calls them.
//
// The table comes with AEEMod_Load and is kept module-wide. Helper_Malloc is the debug form: it
// tags every block with the name of the calling source file and the line of the allocation.
#pragma once

#include "platform.h"

// The helper table handed to AEEMod_Load; null before the module is loaded.
extern const HelperFuncs* moduleHelpers;

#define Helper_DebugPrint(...) (moduleHelpers->DebugPrint(__VA_ARGS__))
#define Helper_Malloc(size) (moduleHelpers->Malloc((size), __FILE_NAME__, __LINE__))
#define Helper_Free(block) (moduleHelpers->Free(block))
#define Helper_MemCopy(destination, source, count) \
    (moduleHelpers->MemCopy((destination), (source), (count)))
