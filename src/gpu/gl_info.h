// The driver's description for scripts: version, vendor, renderer, extensions, shading language and
// the largest texture size.
#pragma once
#include <cstdint>

// The driver's texts under "GL_VERSION", "GL_VENDOR", "GL_RENDERER", "GL_EXTENSIONS" and
// "GL_SHADING_LANGUAGE_VERSION" ("0" without shader support), and "GL_MAX_TEXTURE_SIZE" (1024 when the
// query fails), added to the ds_map.
void Graphics_GetGLInfo(int32_t map);
