// The particle update: ageing with step and death particles, motion, look, and the emitters' streams.
#include <cmath>

#include "core/numbers.h"
#include "particles/particle_internal.h"
#include "particles/particles_setup.h"
#include "script/profiler.h"
#include "script/runtime_error.h"

constexpr float PARTICLE_DEG_TO_RAD = 3.1415927f / 180.0f;

float Particle_Wave(float p, float q)
{
    float t = p / q;
    float u = t <= 2.0f ? t : 4.0f - t;
    return u - 1.0f;
}

// One particle by a chance of 1 in -n for negative n.
static int32_t Particle_ChanceNumber(int32_t n)
{
    if (n >= 0)
        return n;
    return int64_t(Random_Real(1.0) * -double(n)) == 0 ? 1 : 0;
}

// Only the particles alive when the stage begins and those they give off age and give off particles;
// what the latter give off waits for the next update, so types that give off each other (or a type of
// lifetime 1 dying into itself) cannot keep the stage going for ever.
static void ParticleSystem_AgeParticles(int32_t index)
{
    CParticleSystem* s = ParticleSystem_Get(index);
    int32_t originals = s->particleCount;
    int32_t end = originals;
    for (int32_t i = 0; i < end; i++) {
        CParticle* p = s->particles[i];
        const CParticleType* t = ParticleType_Get(p->type);
        p->age++;
        if (p->age >= p->lifetime) {
            p->alive = false;
            if (t != nullptr) {
                int32_t n = Particle_ChanceNumber(t->deathNumber);
                if (n > 0)
                    ParticleSystem_CreateParticles(index, t->deathType, p->x, p->y, n);
            }
        }
        if (t != nullptr && p->alive && t->stepNumber != 0) {
            int32_t n = Particle_ChanceNumber(t->stepNumber);
            if (n > 0) {
                if (t->stepType == p->type)
                    RaiseError("Error: a particle cannot spawn another of the same type");
                else
                    ParticleSystem_CreateParticles(index, t->stepType, p->x, p->y, n);
            }
        }
        if (i + 1 == originals)
            end = s->particleCount; // the originals' offspring age too, theirs do not
    }
    // Live records move to the front in their order; the dead ones' records stay behind as spares.
    int32_t live = 0;
    for (int32_t i = 0; i < s->particleCount; i++) {
        CParticle* p = s->particles[i];
        if (!p->alive)
            continue;
        if (i != live) {
            s->particles[i] = s->particles[live];
            s->particles[live] = p;
        }
        live++;
    }
    s->particleCount = live;
}

static void ParticleSystem_MoveParticles(CParticleSystem* s)
{
    for (int32_t i = 0; i < s->particleCount; i++) {
        CParticle* p = s->particles[i];
        const CParticleType* t = ParticleType_Get(p->type);
        if (t == nullptr)
            continue;
        p->speed += t->speedIncrement;
        if (p->speed < 0.0f)
            p->speed = 0.0f;
        p->direction += t->directionIncrement;
        p->angle += t->orientationIncrement;
        if (t->gravityAmount != 0.0f) {
            float d = p->direction * PARTICLE_DEG_TO_RAD, g = t->gravityDirection * PARTICLE_DEG_TO_RAD;
            float vx = std::cos(d) * p->speed + std::cos(g) * t->gravityAmount;
            float vy = -std::sin(d) * p->speed - std::sin(g) * t->gravityAmount;
            float direction;
            if (vx == 0.0f) {
                direction = vy > 0.0f ? 270.0f : 90.0f;
            } else {
                float a = std::atan2(vy, vx) * 180.0f / 3.1415927f;
                direction = a > 0.0f ? 360.0f - a : -a;
            }
            p->direction = direction - std::floor(direction / 360.0f) * 360.0f;
            p->speed = std::sqrt(vx * vx + vy * vy);
        }
        float wd = Particle_Wave(float((p->age + 3 * p->seed) % 24), 6.0f);
        float ws = Particle_Wave(float((p->age + 4 * p->seed) % 20), 5.0f);
        float d = (p->direction + wd * t->directionWiggle) * PARTICLE_DEG_TO_RAD;
        float speed = p->speed + ws * t->speedWiggle;
        p->x += std::cos(d) * speed;
        p->y -= std::sin(d) * speed;
    }
}

static void ParticleSystem_ChangeLook(CParticleSystem* s)
{
    for (int32_t i = 0; i < s->particleCount; i++) {
        CParticle* p = s->particles[i];
        const CParticleType* t = ParticleType_Get(p->type);
        if (t == nullptr)
            continue;
        p->size += t->sizeIncrement;
        if (p->size < 0.0f)
            p->size = 0.0f;
        Particle_ComputeColour(p);
        float f = p->lifetime > 0 ? 2.0f * float(p->age) / float(p->lifetime) : 1.0f;
        p->alpha = f < 1.0f ? (1.0f - f) * t->alpha[0] + f * t->alpha[1]
                            : (2.0f - f) * t->alpha[1] + (f - 1.0f) * t->alpha[2];
    }
}

static void ParticleSystem_RunStreams(int32_t index)
{
    CParticleSystem* s = ParticleSystem_Get(index);
    for (int32_t i = 0; i < s->emitterCount; i++) {
        const CParticleEmitter* e = s->emitters[i];
        if (e && e->inUse && e->streamNumber != 0)
            ParticleEmitter_Burst(index, i, e->streamType, e->streamNumber);
    }
}

void ParticleSystem_Update(int32_t index)
{
    CParticleSystem* s = ParticleSystem_Get(index);
    if (s == nullptr)
        return;
    ParticleSystem_AgeParticles(index);
    ParticleSystem_MoveParticles(s);
    ParticleSystem_ChangeLook(s);
    ParticleSystem_RunStreams(index);
}

namespace {
struct ParticleProfilerSample {
    bool on = g_ProfilerActive;
    ParticleProfilerSample()
    {
        if (on)
            Profiler_Start(PROFILER_KIND_SECTION, PROFILER_SECTION_PARTICLE_SYSTEM_UPDATE_ALL);
    }
    ~ParticleProfilerSample()
    {
        if (on)
            Profiler_End();
    }
};
} // namespace

void ParticleSystem_UpdateAll()
{
    ParticleProfilerSample sample; // closed on the way out of an error as well
    for (int32_t i = 0; i < ParticleSystem_SlotCount(); i++) {
        const CParticleSystem* s = ParticleSystem_Get(i);
        if (s && s->automaticUpdate)
            ParticleSystem_Update(i);
    }
}
