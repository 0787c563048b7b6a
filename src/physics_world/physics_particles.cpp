// The soft-body particle buffer: adding particles, writing their records into buffers, marking those in
// a shape, and freeing it all.
#include "physics_world/physics_particles.h"

#include <cmath>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/buffer.h"

namespace {

// Every field travels as a real, whatever its buffer type. A double holds any 32-bit integer
// exactly, so flags and packed colours lose nothing.
void WriteValue(IBuffer* buffer, int32_t type, double value)
{
    RValue v{};
    v.real = value;
    v.kind = VALUE_REAL;
    buffer->Write(type, &v);
}

}  // namespace

uint8_t PhysicsParticles_AlphaByte(float alpha)
{
    // Nothing is clamped: 0.5 gives 127.5, cut to 127, while 2.0 gives 510, whose low byte is 254.
    double product = std::trunc(static_cast<double>(alpha) * 255.0);
    // Casting a NaN, an infinity or a value beyond the int64_t range is undefined, so those end
    // here as 0.
    if (!std::isfinite(product) || std::fabs(product) > 9.0e18)
        return 0;
    // The signed step keeps negative products defined: -1.0 gives -255, whose low byte is 1.
    return static_cast<uint8_t>(static_cast<uint64_t>(static_cast<int64_t>(product)) & 0xFF);
}

int32_t PhysicsParticles_Add(PhysicsParticleSystem* system, uint32_t flags, b2Vec2 position, b2Vec2 velocity,
                             const uint8_t colour[4], int64_t userData)
{
    int32_t limit = system->maxCount > 0 ? system->maxCount : PHYSICS_PARTICLE_HARD_LIMIT;
    // A maxCount of zero or less falls back to the hard limit; the second test also holds a larger
    // maxCount to it.
    if (system->count >= limit || system->count >= PHYSICS_PARTICLE_HARD_LIMIT)
        return -1;
    // Room doubles from 64. Growing may move the block, so a particle pointer or reference taken
    // before an add must not be used after it.
    if (system->count == system->capacity) {
        int32_t capacity = system->capacity ? system->capacity * 2 : 64;
        system->particles = static_cast<PhysicsParticle*>(MemoryManager::ReAlloc(
            system->particles, sizeof(PhysicsParticle) * static_cast<size_t>(capacity), __FILE__, __LINE__));
        system->capacity = capacity;
    }
    PhysicsParticle& p = system->particles[system->count];
    p.flags = flags;
    p.position = position;
    p.velocity = velocity;
    for (int k = 0; k < 4; ++k)
        p.colour[k] = colour[k];
    p.userData = userData;
    // New particles belong to no group; code that fills a group has to set the slot afterwards.
    p.group = -1;
    return system->count++;
}

void PhysicsParticles_Write(const PhysicsParticleSystem* system, int32_t start, int32_t end, IBuffer* buffer,
                            uint32_t dataFlags, float scale)
{
    // The end is exclusive and a bad range is refused whole, not cut to fit. With no particles
    // even [0, 0) stops here, since start is not below count.
    if (end > system->count || end < start || start < 0 || start >= system->count)
        return;
    int32_t position = buffer->m_position;
    for (int32_t i = start; i < end; ++i) {
        const PhysicsParticle& p = system->particles[i];
        // Field order is fixed and unselected fields leave no gap, so a reader needs the same
        // mask: 31 gives seven values a particle, 10 gives three (x, y, colour).
        if (dataFlags & 1)
            WriteValue(buffer, BUFFER_U32, p.flags);
        if (dataFlags & 2) {
            WriteValue(buffer, BUFFER_F32, p.position.x / scale);
            WriteValue(buffer, BUFFER_F32, p.position.y / scale);
        }
        if (dataFlags & 4) {
            WriteValue(buffer, BUFFER_F32, p.velocity.x / scale);
            WriteValue(buffer, BUFFER_F32, p.velocity.y / scale);
        }
        if (dataFlags & 8) {
            // Packed with alpha in the top byte and blue in the lowest: red 255, green 128, blue
            // 0, alpha 255 becomes 0xFFFF8000.
            uint32_t colour = static_cast<uint32_t>(p.colour[3]) << 24 | static_cast<uint32_t>(p.colour[0]) << 16 |
                              static_cast<uint32_t>(p.colour[1]) << 8 | p.colour[2];
            WriteValue(buffer, BUFFER_U32, colour);
        }
        if (dataFlags & 16)
            WriteValue(buffer, BUFFER_S32, static_cast<int32_t>(static_cast<uint32_t>(p.userData & 0xFFFFFFFF)));
    }
    buffer->Seek(BUFFER_SEEK_START, position);
}

int32_t PhysicsParticles_MarkInShape(PhysicsParticleSystem* system, const b2Shape* shape)
{
    // Callers build the shape in world metres already, so the transform must add nothing.
    b2Transform identity;
    identity.SetIdentity();
    b2AABB box;
    shape->ComputeAABB(&box, identity, 0);
    int32_t marked = 0;
    for (int32_t i = 0; i < system->count; ++i) {
        PhysicsParticle& p = system->particles[i];
        // Only what the shape's bounds hold is tested, as the library's query over the bounds does.
        if (p.position.x >= box.lowerBound.x && p.position.x <= box.upperBound.x &&
            p.position.y >= box.lowerBound.y && p.position.y <= box.upperBound.y &&
            shape->TestPoint(identity, p.position)) {
            // The particle stays in the buffer, so indices hold for now. One that was already
            // marked is counted again.
            p.flags |= PHYSICS_PARTICLE_MARKED;
            ++marked;
        }
    }
    return marked;
}

void PhysicsParticles_Free(PhysicsParticleSystem* system)
{
    // The groups must go before the table that holds their only pointers here.
    for (int32_t i = 0; i < system->groupCapacity; ++i)
        MemoryManager::Free(system->groups[i]);
    MemoryManager::Free(system->groups);
    system->groups = nullptr;
    system->groupCapacity = 0;
    MemoryManager::Free(system->particles);
    system->particles = nullptr;
    system->count = 0;
    system->capacity = 0;
    MemoryManager::Free(system->pairs);
    MemoryManager::Free(system->triads);
    MemoryManager::Free(system->contacts);
    MemoryManager::Free(system->bodyContacts);
    MemoryManager::Free(system->fixtures);
    MemoryManager::Free(system->proxies);
    MemoryManager::Free(system->weights);
    MemoryManager::Free(system->accumulation);
    MemoryManager::Free(system->depths);
    system->pairs = nullptr;
    system->triads = nullptr;
    system->contacts = nullptr;
    system->bodyContacts = nullptr;
    system->fixtures = nullptr;
    system->proxies = nullptr;
    system->weights = nullptr;
    system->accumulation = nullptr;
    system->depths = nullptr;
    // Counts and capacities drop with the pointers; a capacity left behind would make
    // PhysicsParticles_Add write through null instead of allocating. Settings such as radius and
    // maxCount, and the group definition, are kept.
    system->pairCount = system->pairCapacity = system->triadCount = system->triadCapacity = 0;
    system->contactCount = system->contactCapacity = system->workCapacity = 0;
    system->bodyContactCount = system->bodyContactCapacity = system->fixtureCount = system->fixtureCapacity = 0;
}
