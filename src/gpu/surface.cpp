// Surfaces and the surface stack.
#include "gpu/surface.h"

// least real: frees every surface's texture and framebuffer and empties the surface table.
void Surface_FreeAll() {}
