// Surfaces: render-target textures that scripts draw into.
#pragma once

// Frees every surface and its GL objects.
void Surface_FreeAll();
