// The texture global scale: how often PNG decoding halves the images it may scale.
#pragma once
#include <cstdint>

// Set by the texture_global_scale builtin.
extern int32_t g_TextureGlobalScale;
