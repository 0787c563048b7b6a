// The texture global scale, 1 at start.
#include "gpu/texture_scale.h"

int32_t g_TextureGlobalScale = 1;
