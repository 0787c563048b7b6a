// The particle-system table.
#include "particles/particle_system.h"

#include <cmath>

#include "core/memory_manager.h"

struct ParticleSystemRecord {
    float depth;
    bool automaticDraw;
};

static ParticleSystemRecord** s_systems;
static int32_t s_count;

int32_t ParticleSystem_Create(int32_t, bool)
{
    int32_t index = 0;
    while (index < s_count && s_systems[index])
        index++;
    if (index == s_count) {
        s_systems = static_cast<ParticleSystemRecord**>(
            MemoryManager::ReAlloc(s_systems, sizeof(ParticleSystemRecord*) * size_t(s_count + 1), __FILE__, __LINE__, false));
        s_count++;
    }
    auto* system = static_cast<ParticleSystemRecord*>(
        MemoryManager::Alloc(sizeof(ParticleSystemRecord), __FILE__, __LINE__, true));
    system->automaticDraw = true;
    s_systems[index] = system;
    return index;
}

void ParticleSystem_Destroy(int32_t index)
{
    if (!ParticleSystem_Exists(index))
        return;
    MemoryManager::Free(s_systems[index]);
    s_systems[index] = nullptr;
}

void ParticleSystem_DestroyAll()
{
    for (int32_t i = 0; i < s_count; i++)
        MemoryManager::Free(s_systems[i]);
    MemoryManager::Free(s_systems);
    s_systems = nullptr;
    s_count = 0;
}

bool ParticleSystem_Exists(int32_t index)
{
    return index >= 0 && index < s_count && s_systems[index];
}

void ParticleSystem_SetDepth(int32_t index, float depth)
{
    if (ParticleSystem_Exists(index))
        s_systems[index]->depth = depth;
}

void ParticleSystem_SetAutomaticDraw(int32_t index, bool on)
{
    if (ParticleSystem_Exists(index))
        s_systems[index]->automaticDraw = on;
}

// least real: draws the system's particles in its draw order; a system has no particles yet.
void ParticleSystem_Draw(int32_t) {}

float ParticleSystem_GetMaxDepth()
{
    return ParticleSystem_GetNextDepth(INFINITY);
}

float ParticleSystem_GetNextDepth(float depth)
{
    float best = PARTICLE_NO_DEPTH;
    for (int32_t i = 0; i < s_count; i++) {
        const ParticleSystemRecord* s = s_systems[i];
        if (s && s->automaticDraw && s->depth < depth && s->depth > best)
            best = s->depth;
    }
    return best;
}

void ParticleSystem_DrawAtDepth(float depth)
{
    for (int32_t i = 0; i < s_count; i++) {
        const ParticleSystemRecord* s = s_systems[i];
        if (s && s->automaticDraw && std::fabs(s->depth - depth) <= 0.01f)
            ParticleSystem_Draw(i);
    }
}
