// memory_limit.h - host side, velkar: how much private memory an applet's process may hold.
//
// The applet's heap budget (--heap) plus what Mesa itself needs for the screen: measured with
// bench/mesa_memory.sh (BENCHMARKS.md) at 11 to 21 MB for a whole run at a handset's size,
// growing by about 10 bytes a pixel at depth 16 and 16 at depth 32 (colour, depth and read-back
// buffers), and some 25 KB per llvmpipe thread. The limit takes half as much again and leaves
// room above that for the textures an applet hands to GL, which no heap budget counts; the
// sanitizers' shadow memory and quarantine need far more.
#pragma once

#include <cstdint>

namespace host {

// Mesa's own private need for a screen of width x height at depth with threads rasteriser
// threads, with room for an applet's textures.
uint64_t MesaPrivateNeed(int width, int height, int depth, int threads);
// The limit velkar holds the applet's process to.
uint64_t AppletMemoryLimit(uint64_t heapBudget, int width, int height, int depth, int threads);

}  // namespace host
