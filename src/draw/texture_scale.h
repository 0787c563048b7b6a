// The texture global scale: how often PNG decoding halves the images it may scale.
#pragma once
#include <cstdint>

// least real: the texture_global_scale builtin sets it from its argument.
extern int32_t g_TextureGlobalScale;
