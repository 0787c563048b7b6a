// The texture global scale, 1 at start.
#include "gpu/texture_page.h"

int32_t g_TextureGlobalScale = 1;
