// Opaque colours as one 32-bit texel holds them in memory (red in the low byte, alpha in the high
// one), the form pixels are written to textures in and read back from the GL.
#pragma once
#include <cstdint>

constexpr uint32_t RED = 0xFF0000FFu;
constexpr uint32_t GREEN = 0xFF00FF00u;
constexpr uint32_t BLUE = 0xFFFF0000u;
constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr uint32_t BLACK = 0xFF000000u;
