// The world's side of the soft-body particles: units converted between pixels and metres.
#include "physics/physics_particles.h"
#include "physics/physics_world.h"

// Creates, marks, reflags and exports the particles held in m_particles. Positions and speeds are
// multiplied by m_scale on the way in, and PhysicsParticles_Write divides by it on the way out.
// Methods taking an index ignore one outside the particles.
int32_t CPhysicsWorld::CreateParticle(uint32_t flags, uint32_t colour, int64_t category, float x, float y,
                                      float xSpeed, float ySpeed, float alpha)
{
    // The lowest byte is red: 0x332211 gives red 0x11, green 0x22, blue 0x33.
    const uint8_t bytes[4] = {static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
                              static_cast<uint8_t>((colour >> 16) & 0xFF), PhysicsParticles_AlphaByte(alpha)};
    return PhysicsParticles_Add(&m_particles, flags, b2Vec2(x * m_scale, y * m_scale),
                                b2Vec2(xSpeed * m_scale, ySpeed * m_scale), bytes, category);
}

void CPhysicsWorld::DeleteParticle(int32_t index)
{
    // Only marks the particle; it keeps its index until the next step removes it.
    if (index >= 0 && index < m_particles.count)
        m_particles.particles[index].flags |= PHYSICS_PARTICLE_MARKED;
}

void CPhysicsWorld::SetParticleFlags(int32_t index, uint32_t flags)
{
    if (index >= 0 && index < m_particles.count)
        m_particles.particles[index].flags = flags;
}

void CPhysicsWorld::SetParticleCategoryFlags(int32_t category, uint32_t flags)
{
    // Category 0 matches every particle.
    for (int32_t i = 0; i < m_particles.count; ++i)
        if (category == 0 || static_cast<int32_t>(m_particles.particles[i].userData & 0xFFFFFFFF) == category)
            m_particles.particles[i].flags = flags;
}

void CPhysicsWorld::GetParticleData(IBuffer* buffer, uint32_t dataFlags)
{
    PhysicsParticles_Write(&m_particles, 0, m_particles.count, buffer, dataFlags, m_scale);
}

void CPhysicsWorld::GetParticleDataParticle(int32_t index, IBuffer* buffer, uint32_t dataFlags)
{
    // INT32_MAX is refused because index + 1 below would overflow.
    if (index < 0 || index == INT32_MAX)
        return;
    PhysicsParticles_Write(&m_particles, index, index + 1, buffer, dataFlags, m_scale);
}
