// Particle systems: the table of systems with their depth and the particles emitted into them.
#include "particles/particle_system.h"

#include <cmath>
#include <cstring>

#include "core/memory_manager.h"

struct ParticleSystemTable {
    CParticleSystem** systems;
    int32_t count;
};

static ParticleSystemTable s_Systems;

bool ParticleSystem_Exists(int32_t index)
{
    return index >= 0 && index < s_Systems.count && s_Systems.systems[index] != nullptr;
}

CParticleSystem* ParticleSystem_Get(int32_t index)
{
    return ParticleSystem_Exists(index) ? s_Systems.systems[index] : nullptr;
}

// least real: in camera mode a system made with layer -1 also gets a particle-system element on the
// current room's layers, and the system keeps its draw order, automatic update and drawing.
int32_t ParticleSystem_Create(int32_t layer, bool persistent)
{
    int32_t index = 0;
    while (index < s_Systems.count && s_Systems.systems[index] != nullptr)
        index++;
    if (index == s_Systems.count) {
        size_t bytes = sizeof(CParticleSystem*) * size_t(s_Systems.count + 1);
        s_Systems.systems = static_cast<CParticleSystem**>(s_Systems.systems
                ? MemoryManager::ReAlloc(s_Systems.systems, bytes, __FILE__, __LINE__)
                : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
        s_Systems.count++;
    }
    auto* s = static_cast<CParticleSystem*>(MemoryManager::Alloc(sizeof(CParticleSystem), __FILE__, __LINE__, true));
    s->layer = layer;
    s->persistent = persistent;
    s->automaticDraw = true;
    s_Systems.systems[index] = s;
    return index;
}

void ParticleSystem_Destroy(int32_t index)
{
    CParticleSystem* s = ParticleSystem_Get(index);
    if (s == nullptr)
        return;
    MemoryManager::Free(s->particles);
    MemoryManager::Free(s);
    s_Systems.systems[index] = nullptr;
}

void ParticleSystem_DestroyAll()
{
    for (int32_t i = 0; i < s_Systems.count; i++)
        ParticleSystem_Destroy(i);
    MemoryManager::Free(s_Systems.systems);
    s_Systems = ParticleSystemTable{};
}

// least real: also queues the system for re-sorting among the drawn systems by depth.
void ParticleSystem_SetDepth(int32_t index, float depth)
{
    if (CParticleSystem* s = ParticleSystem_Get(index))
        s->depth = depth;
}

void ParticleSystem_Clear(int32_t index)
{
    if (CParticleSystem* s = ParticleSystem_Get(index))
        s->particleCount = 0;
}

// least real: each particle also takes its life, speed, direction, size, orientation and alpha from the
// type's ranges, and the system steps, ages and draws its particles.
void ParticleSystem_CreateParticlesColour(int32_t system, int32_t type, uint32_t colour, int32_t count, float x,
    float y)
{
    CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr || count <= 0 || !ParticleType_Exists(type))
        return;
    int64_t needed = int64_t(s->particleCount) + count;
    if (needed > s->particleCapacity) {
        int64_t capacity = s->particleCapacity > 0 ? s->particleCapacity : 16;
        while (capacity < needed)
            capacity *= 2;
        size_t bytes = sizeof(CParticle) * size_t(capacity);
        s->particles = static_cast<CParticle*>(s->particles ? MemoryManager::ReAlloc(s->particles, bytes, __FILE__, __LINE__)
                                                            : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
        s->particleCapacity = int32_t(capacity);
    }
    for (int32_t i = 0; i < count; i++)
        s->particles[s->particleCount++] = CParticle{type, x, y, colour};
}

void ParticleSystem_SetAutomaticDraw(int32_t index, bool on)
{
    if (CParticleSystem* s = ParticleSystem_Get(index))
        s->automaticDraw = on;
}

// least real: draws the system's particles in its draw order.
void ParticleSystem_Draw(int32_t) {}

float ParticleSystem_GetMaxDepth()
{
    return ParticleSystem_GetNextDepth(INFINITY);
}

float ParticleSystem_GetNextDepth(float depth)
{
    float best = PARTICLE_NO_DEPTH;
    for (int32_t i = 0; i < s_Systems.count; i++) {
        const CParticleSystem* s = s_Systems.systems[i];
        if (s && s->automaticDraw && s->depth < depth && s->depth > best)
            best = s->depth;
    }
    return best;
}

void ParticleSystem_DrawAtDepth(float depth)
{
    for (int32_t i = 0; i < s_Systems.count; i++) {
        const CParticleSystem* s = s_Systems.systems[i];
        if (s && s->automaticDraw && std::fabs(s->depth - depth) <= 0.01f)
            ParticleSystem_Draw(i);
    }
}
