// The world's own soft-body particle solver: per-particle records kept in creation order, the system's
// settings, and the motion rule applied after every library step.
#pragma once
#include <box2d/box2d.h>

#include <cstdint>

class IBuffer;

// Flag bits the solver acts on; every other bit is stored and returned unchanged.
constexpr uint32_t PHYSICS_PARTICLE_MARKED = 2;  // goes at the next step
constexpr uint32_t PHYSICS_PARTICLE_WALL = 4;    // never moves
// A world without a maximum count still holds no more particles than this.
constexpr int32_t PHYSICS_PARTICLE_HARD_LIMIT = 1048576;

struct PhysicsParticle {
    uint32_t flags;
    b2Vec2 position;  // metres
    b2Vec2 velocity;  // metres per second
    uint8_t colour[4];  // red, green, blue, alpha
    int64_t userData;   // the category in the low 32 bits
    int32_t group;      // group slot, -1 for none
};

struct PhysicsParticleSystem {
    PhysicsParticle* particles = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t maxCount = 0;  // 0: no limit
    float radius = 1;      // metres
    float density = 1;
    float damping = 1;     // stored only
    float gravityScale = 1;
};

// The index of the new particle, or -1 when the system is full.
int32_t PhysicsParticles_Add(PhysicsParticleSystem* system, uint32_t flags, b2Vec2 position, b2Vec2 velocity,
                             const uint8_t colour[4], int64_t userData);
// Marked particles go (the others keep their order), then the rest move by the motion rule with
// ray casts against the world's non-sensor fixtures.
void PhysicsParticles_Step(PhysicsParticleSystem* system, b2World* world, float dt);
// The records of [start, end) into the buffer, fields chosen by the data flags, positions and speeds
// divided by the scale; nothing for a range outside the particles. The buffer's position is kept.
void PhysicsParticles_Write(const PhysicsParticleSystem* system, int32_t start, int32_t end, IBuffer* buffer,
                            uint32_t dataFlags, float scale);
void PhysicsParticles_Free(PhysicsParticleSystem* system);
// The alpha byte of a 0..1 alpha: the low 8 bits of its truncated product with 255.
uint8_t PhysicsParticles_AlphaByte(float alpha);
