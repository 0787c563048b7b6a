// Particle emitters: a system's emitter slots, the region distributions and shapes, bursts and streams.
#include <cmath>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/numbers.h"
#include "particles/particle_internal.h"

// Manages the emitters of each system and turns them into particles. An emitter is known by its
// index in the system's pointer array, and most functions reach it through ParticleEmitter_Get,
// which hides unused slots. Destroying one frees its slot for reuse but keeps the array, while
// ParticleEmitter_DestroyAll releases everything. ParticleEmitter_Burst picks points in a unit
// square, rejects those outside the shape and maps the rest to the region, whereas
// ParticleEmitter_Stream just stores a type and number. g_ParticleEmitterCount counts emitters in
// use across all systems, so it must change together with inUse.
int32_t g_ParticleEmitterCount;

static CParticleEmitter* ParticleEmitter_Get(int32_t system, int32_t emitter)
{
    CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr || emitter < 0 || emitter >= s->emitterCount)
        return nullptr;
    CParticleEmitter* e = s->emitters[emitter];
    return e && e->inUse ? e : nullptr;
}

int32_t ParticleEmitter_Create(int32_t system)
{
    CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr)
        return -1;
    int32_t index = 0;
    // Takes the lowest slot that is empty or no longer in use: with 0 and 2 in use and 1
    // destroyed, the new emitter becomes 1.
    while (index < s->emitterCount && s->emitters[index] && s->emitters[index]->inUse)
        index++;
    if (index == s->emitterCount) {
        size_t bytes = sizeof(CParticleEmitter*) * size_t(s->emitterCount + 1);
        MemoryManager::SetLength(reinterpret_cast<void**>(&s->emitters), bytes, __FILE__, __LINE__);
        // The added entry must be null before the Free below reads it.
        s->emitters[index] = nullptr;
        s->emitterCount = s->emitterSlots = index + 1;
    }
    // A reused slot still holds the record of the destroyed emitter.
    MemoryManager::Free(s->emitters[index]);
    auto* e = static_cast<CParticleEmitter*>(MemoryManager::Alloc(sizeof(CParticleEmitter), __FILE__, __LINE__, true));
    e->inUse = true;
    s->emitters[index] = e;
    g_ParticleEmitterCount++;
    return index;
}

bool ParticleEmitter_Exists(int32_t system, int32_t emitter)
{
    return ParticleEmitter_Get(system, emitter) != nullptr;
}

void ParticleEmitter_Clear(int32_t system, int32_t emitter)
{
    // Resets region and stream to zero but keeps the emitter in use, so its index stays valid and
    // the global count is unchanged.
    if (CParticleEmitter* e = ParticleEmitter_Get(system, emitter))
        *e = CParticleEmitter{true, 0, 0, 0, 0, 0, 0, 0, 0};
}

void ParticleEmitter_Destroy(int32_t system, int32_t emitter)
{
    if (CParticleEmitter* e = ParticleEmitter_Get(system, emitter)) {
        // The record stays in place so that the other emitters keep their indices. A second call
        // finds nothing in use and does not lower the count twice.
        e->inUse = false;
        g_ParticleEmitterCount--;
    }
}

void ParticleEmitter_DestroyAll(int32_t system)
{
    CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr)
        return;
    for (int32_t i = 0; i < s->emitterCount; i++) {
        // Destroyed emitters have already been taken off the count, so only those in use are
        // subtracted.
        if (s->emitters[i] && s->emitters[i]->inUse)
            g_ParticleEmitterCount--;
        MemoryManager::Free(s->emitters[i]);
    }
    MemoryManager::Free(s->emitters);
    s->emitters = nullptr;
    s->emitterCount = s->emitterSlots = 0;
}

void ParticleEmitter_Region(int32_t system, int32_t emitter, float xMin, float xMax, float yMin, float yMax,
    int32_t shape, int32_t distribution)
{
    if (CParticleEmitter* e = ParticleEmitter_Get(system, emitter)) {
        e->xMin = xMin;
        e->xMax = xMax;
        e->yMin = yMin;
        e->yMax = yMax;
        e->shape = shape;
        e->distribution = distribution;
    }
}

void ParticleEmitter_Stream(int32_t system, int32_t emitter, int32_t type, int32_t number)
{
    CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) {
        g_pLogConsole->Output("part_emitter_stream :: particle system does not exist!");
        return;
    }
    if (emitter < 0 || emitter >= s->emitterCount) {
        g_pLogConsole->Output("part_emitter_stream :: specified emitter does not exist");
        return;
    }
    if (CParticleEmitter* e = s->emitters[emitter]) {
        e->streamType = type;
        e->streamNumber = number;
    }
}

float Particle_RandomInRange(int32_t distribution, float min, float max)
{
    float range = max - min;
    if (range <= 0.0f)
        return min;
    if (distribution == PS_DISTR_GAUSSIAN || distribution == PS_DISTR_INVGAUSSIAN) {
        float x;
        for (;;) {
            // Rejection sampling of a bell curve: x is drawn evenly from -3 to 3 and kept with
            // probability exp(-x * x / 2). Near 0 almost all draws are kept, at 2 about 13.5
            // percent.
            x = float((Random_Real(1.0) - 0.5) * 6.0);
            float e = std::exp(-x * x / 2.0f);
            if (Random_Real(1.0) < e)
                break;
        }
        const float sixth = 1.0f / 6.0f;
        // Maps -3 to min, 0 to the middle and 3 to max: for 0 to 60, an x of 1.5 gives 45.
        if (distribution == PS_DISTR_GAUSSIAN)
            return min + range * (x + 3.0f) * sixth;
        // Shifting the negative half up by 6 moves the peak to both ends: for 0 to 60, an x of 0.6
        // gives 6 and -0.6 gives 54.
        return min + range * (x < 0.0f ? x + 6.0f : x) * sixth;
    }
    return float(double(min) + double(range) * Random_Real(1.0));
}

void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number)
{
    CParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    if (e == nullptr)
        return;
    CParticleSystem* s = ParticleSystem_Get(system);
    // A negative number is a chance, not a count: -4 makes one particle in about one call out of
    // four.
    if (number < 0) {
        if (Random_Int(number) != 0) // the draw is modulo |number|
            return;
        number = 1;
    }
    if (number == 0)
        return;
    // The exact reservation makes room for the whole burst at once. If it would pass the limit,
    // the burst is dropped before any particle is made.
    if (int64_t(s->particleCount) + number >= s->particleCapacity && !ParticleSystem_Reserve(s, number, true))
        return;
    for (int32_t made = 0; made < number;) {
        float u = Particle_RandomInRange(e->distribution, 0.0f, 1.0f);
        float v = Particle_RandomInRange(e->distribution, 0.0f, 1.0f);
        // With both axes drawn towards the ends, points would crowd into the corners. Redrawing
        // one randomly chosen axis evenly spreads them along all four edges.
        if (e->distribution == PS_DISTR_INVGAUSSIAN && e->shape != PS_SHAPE_LINE) {
            double side = Random_Real(1.0);
            float w = float(Random_Real(1.0));
            (side < 0.5 ? u : v) = w;
        }
        // Keeps points within 0.5 of the centre of the unit square: 0.9 and 0.9 give 0.16 + 0.16 =
        // 0.32 and are drawn again. Rejected points do not raise made, so the burst still reaches
        // its full number.
        if (e->shape == PS_SHAPE_ELLIPSE && (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) > 0.25f)
            continue;
        if (e->shape == PS_SHAPE_DIAMOND && std::fabs(u - 0.5f) + std::fabs(v - 0.5f) > 0.5f)
            continue;
        float x = e->xMin + (e->xMax - e->xMin) * u;
        // A line uses u for both axes, so its points lie on the diagonal from the minimum corner
        // to the maximum corner.
        float y = e->yMin + (e->yMax - e->yMin) * (e->shape == PS_SHAPE_LINE ? u : v);
        ParticleSystem_CreateParticles(system, type, x, y, 1);
        // Counted even if the creation call refused, for example for an unknown type, so the loop
        // still ends.
        made++;
    }
}
