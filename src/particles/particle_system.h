// Particle systems: the table of systems with their depth and automatic drawing, as room drawing sees them.
#pragma once
#include <cstdint>

// What ParticleSystem_GetMaxDepth and ParticleSystem_GetNextDepth answer when no system is left.
constexpr float PARTICLE_NO_DEPTH = -1000000000.0f;

// A new system in the lowest free slot; its index.
int32_t ParticleSystem_Create(int32_t layer, bool persistent);
void ParticleSystem_Destroy(int32_t index);
void ParticleSystem_DestroyAll();
bool ParticleSystem_Exists(int32_t index);
void ParticleSystem_SetDepth(int32_t index, float depth);
void ParticleSystem_SetAutomaticDraw(int32_t index, bool on);
void ParticleSystem_Draw(int32_t index);
// The greatest depth among systems drawn automatically, PARTICLE_NO_DEPTH for none.
float ParticleSystem_GetMaxDepth();
// The greatest such depth below the given one, PARTICLE_NO_DEPTH for none.
float ParticleSystem_GetNextDepth(float depth);
// Draws every such system within 0.01 of the depth.
void ParticleSystem_DrawAtDepth(float depth);
