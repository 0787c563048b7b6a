// Soft-body particles through their builtins: a world at scale 0.1, particles made by script, byte
// buffers freed after each case and the records they are read into.
#pragma once
#include "support/physics_world_fixture.h"

#include <cstring>
#include <vector>

#include "data/buffer.h"

constexpr float SCALE = 0.1f;

class Particles : public PhysicsWorldTest {
protected:
    void TearDown() override
    {
        // Ids from NewBuffer are freed here, so a case that fails halfway still releases them.
        for (int32_t id : m_buffers)
            Buffer_Free(id);
        PhysicsWorldTest::TearDown();
    }
    int32_t NewBuffer(int32_t size = 1)
    {
        int32_t id = Buffer_New(size, BUFFER_GROW, 1);
        m_buffers.push_back(id);
        return id;
    }
    static double Create(float x, float y, float xSpeed, float ySpeed, uint32_t flags = 0, uint32_t colour = 0xFFFFFF,
                         double alpha = 1, double category = 0)
    {
        // The builtin takes the flags ahead of the position, unlike this helper's parameters.
        // CallReal gives -12345 for a result that is not a real.
        return CallReal("physics_particle_create", nullptr,
                        {V_Real(flags), V_Real(x), V_Real(y), V_Real(xSpeed), V_Real(ySpeed), V_Real(colour),
                         V_Real(alpha), V_Real(category)});
    }
    template <typename T>
    static T At(int32_t buffer, int32_t offset)
    {
        T value;
        // Copied rather than cast, since a byte offset need not be aligned for T. Nothing checks
        // the range: offset + sizeof(T) must lie within the buffer, and T must be trivially
        // copyable.
        std::memcpy(&value, Buffer_Get(buffer)->m_data + offset, sizeof value);
        return value;
    }
    double Count() { return CallReal("physics_particle_count", nullptr); }
    const PhysicsParticle& Particle(int32_t i) { return m_world->m_particles.particles[i]; }
    std::vector<int32_t> m_buffers;
};
