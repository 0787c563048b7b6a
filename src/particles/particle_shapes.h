// The particle shapes and the images of the game file that stand in for their built-in textures.
#pragma once
#include <cstdint>

struct EmbeddedTPE;

constexpr int32_t PARTICLE_SHAPE_COUNT = 14;

// The shapes' constant names, in shape order.
extern const char* const g_ParticleShapeNames[PARTICLE_SHAPE_COUNT];
// Per shape, the first embedded image whose name contains the shape's name; null for none.
extern EmbeddedTPE* g_ParticleShapeImages[PARTICLE_SHAPE_COUNT];

// Looks every shape's image up among the embedded images read so far.
void Particle_FindShapeImages();
