// PNG files of RGBA texels in the save area: screenshots, surface and sprite saves.
#pragma once
#include <cstdint>

// Texels rows top first, red, green, blue, alpha. The file replaces an earlier one only once it is whole,
// with missing directories of the name made; false, creating nothing, for a name the save area refuses.
bool Graphics_SavePNG(const char* name, const uint8_t* texels, int32_t width, int32_t height);
