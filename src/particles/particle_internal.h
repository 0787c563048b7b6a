// What the particle module's files share beyond its face.
#pragma once
#include <cstdint>

#include "particles/particle_system.h"

// The pick between min and max: min without a draw when max - min <= 0.
float Particle_Pick(float min, float max);
// Makes room for `number` more particles; false (after a log line) when the system would pass the
// largest count. With exact the array becomes count + number long, else it grows by steps of 100.
bool ParticleSystem_Reserve(CParticleSystem* system, int32_t number, bool exact);
// Appends one zero-filled particle record at the end of the live ones, reusing a spare entry's place.
CParticle* ParticleSystem_AppendParticle(CParticleSystem* system);
