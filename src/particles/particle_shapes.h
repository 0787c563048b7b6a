// The particle shapes: their built-in textures and the images of the game file that stand in for them.
#pragma once
#include <cstdint>

struct EmbeddedTPE;
struct GLTexture;

constexpr int32_t PARTICLE_SHAPE_COUNT = 14;

// The shapes' constant names, in shape order.
extern const char* const g_ParticleShapeNames[PARTICLE_SHAPE_COUNT];
// Per shape, the first embedded image whose name contains the shape's name; null for none.
extern EmbeddedTPE* g_ParticleShapeImages[PARTICLE_SHAPE_COUNT];
// Per shape, its texture made from built-in image shape + 1; null before Particle_CreateTextures.
extern GLTexture* g_ParticleShapeTextures[PARTICLE_SHAPE_COUNT];

void Particle_FreeTextures();
