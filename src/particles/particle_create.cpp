// Particles: birth from a type with its random draws, the colour rule, and appending to a system.
#include <cmath>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/numbers.h"
#include "particles/particle_internal.h"

// Gives birth to particles from a type record and stores them in a system's pointer array. Both
// creation entry points run through ParticleSystem_Emit, which checks the system, type and count,
// then repeats three steps: make room, append a record, and let Particle_Init draw its starting
// values. Room must be reserved before the append, because the append writes to the array without
// a bounds check. Particle_ComputeColour covers both birth and ageing, choosing between them by
// the particle's age and lifetime.
float Particle_Pick(float min, float max)
{
    float range = max - min;
    // An empty or reversed range yields min and takes no random draw.
    if (range <= 0.0f)
        return min;
    // The sum is done in double and narrowed once at the end: min 2, max 6 and a draw of 0.25 give
    // 3.
    return float(double(min) + double(range) * Random_Real(1.0));
}

// A channel of modes 3 and 4: the bounds read unsigned, the pick truncated.
static int64_t Particle_PickChannel(int32_t min, int32_t max)
{
    // A negative bound turns into a huge positive one here, so -1 is read as about 4.29 billion.
    return int64_t(Particle_Pick(float(uint32_t(min)), float(uint32_t(max))));
}

void Particle_ComputeColour(CParticle* p)
{
    const CParticleType* t = ParticleType_Get(p->type);
    if (t == nullptr)
        return;
    // A lifetime of zero or less also ends in this branch, which keeps the divisions by lifetime
    // further down from dividing by zero.
    if (p->age <= 0 || p->lifetime <= 0) {
        switch (t->colourMode) {
        case PARTICLE_COLOUR_ONE:
        case PARTICLE_COLOUR_TWO:
        case PARTICLE_COLOUR_THREE: p->colour = uint32_t(t->colour[0]); break;
        case PARTICLE_COLOUR_RGB: {
            int64_t r = Particle_PickChannel(t->colour[0], t->colour[1]);
            int64_t g = Particle_PickChannel(t->colour[2], t->colour[3]);
            int64_t b = Particle_PickChannel(t->colour[4], t->colour[5]);
            // Red sits in the low byte and blue in the third. The masks wrap instead of clamping,
            // so a pick of 300 becomes 44.
            p->colour = uint32_t(r & 0xFF) | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF) << 16;
            break;
        }
        case PARTICLE_COLOUR_HSV: {
            float hsv[3];
            for (int32_t i = 0; i < 3; i++)
                hsv[i] = float(Particle_PickChannel(t->colour[2 * i], t->colour[2 * i + 1]));
            Colour_ClampRGB(hsv);
            p->colour = Colour_FromHSV(ColourHSV{hsv[0], hsv[1], hsv[2]});
            break;
        }
        case PARTICLE_COLOUR_MIX:
            // This weight is drawn once at birth and then stays, since the ageing code below has
            // no case for this mode.
            p->colour = Colour_Merge(uint32_t(t->colour[0]), uint32_t(t->colour[1]), float(Random_Real(1.0)));
            break;
        default: break;
        }
        return;
    }
    if (t->colourMode == PARTICLE_COLOUR_TWO) {
        // Age 15 of 60 gives 0.25; the cap holds the second colour once age passes lifetime.
        float f = std::fmin(1.0f, float(p->age) / float(p->lifetime));
        p->colour = Colour_Merge(uint32_t(t->colour[0]), uint32_t(t->colour[1]), f);
    } else if (t->colourMode == PARTICLE_COLOUR_THREE) {
        // The weight runs from 0 to 2 over the life, one unit per colour pair: age 45 of 60 gives
        // 1.5, halfway between the second and third colours.
        float f = std::fmin(2.0f, 2.0f * float(p->age) / float(p->lifetime));
        p->colour = f < 1.0f ? Colour_Merge(uint32_t(t->colour[0]), uint32_t(t->colour[1]), f)
                             : Colour_Merge(uint32_t(t->colour[1]), uint32_t(t->colour[2]), f - 1.0f);
    }
}

void Particle_Init(int32_t type, CParticle* p, float x, float y)
{
    const CParticleType* t = ParticleType_Get(type);
    if (t == nullptr)
        return;
    p->alive = true;
    p->type = type;
    p->x = x;
    p->y = y;
    p->speed = Particle_Pick(t->speedMin, t->speedMax);
    p->direction = Particle_Pick(t->directionMin, t->directionMax);
    p->angle = Particle_Pick(t->orientationMin, t->orientationMax);
    p->lifetime = int32_t(Particle_Pick(float(t->lifeMin), float(t->lifeMax)));
    p->age = 0;
    // Type, lifetime and age must be set by now, as the colour rule reads all three from the
    // record; age 0 selects the birth colours.
    Particle_ComputeColour(p);
    p->alpha = t->alpha[0];
    p->size = Particle_Pick(t->sizeMin, t->sizeMax);
    p->startFrame = t->spriteRandom ? int32_t(Random_Int(10000)) : 0;
    // Drawing adds the seed to the age when it computes the wiggle, so particles born together do
    // not pulse in step.
    p->seed = int32_t(Random_Int(100000));
}

bool ParticleSystem_Reserve(CParticleSystem* s, int32_t number, bool exact)
{
    // Added in 64 bits so that a large request cannot overflow before it is compared with the
    // limit.
    int64_t needed = int64_t(s->particleCount) + int64_t(number);
    if (needed > PARTICLE_MAX_COUNT) {
        g_pLogConsole->Output("particle system full: %d particles cannot be added to %d\n", number,
            s->particleCount);
        return false;
    }
    // An exact request sets the capacity to the needed length, even if that shrinks the array.
    // Otherwise it grows in steps of 100 up to the limit: from 0, a need of 130 gives 200.
    int64_t capacity = s->particleCapacity;
    if (exact)
        capacity = needed;
    else
        while (capacity < needed)
            capacity = capacity + 100 > PARTICLE_MAX_COUNT ? PARTICLE_MAX_COUNT : capacity + 100;
    if (capacity == s->particleCapacity)
        return true;
    // Spare records past the new length go; new entries start empty.
    for (int64_t i = capacity; i < s->particleCapacity; i++)
        MemoryManager::Free(s->particles[i]);
    size_t bytes = sizeof(CParticle*) * size_t(capacity);
    // Spare records are freed before this call, while the array still holds their pointers. Gained
    // entries are nulled after it, because ParticleSystem_AppendParticle frees whatever a slot
    // holds and would otherwise act on a stale pointer.
    MemoryManager::SetLength(reinterpret_cast<void**>(&s->particles), bytes, __FILE__, __LINE__);
    // A block that once held more keeps its old entries past a shorter length.
    for (int64_t i = s->particleCapacity; i < capacity; i++)
        s->particles[i] = nullptr;
    s->particleCapacity = int32_t(capacity);
    return true;
}

// The caller must have made sure that particleCount is below the capacity. The slot past the live
// particles may still hold a spare record, which is freed before the new one takes its place.
CParticle* ParticleSystem_AppendParticle(CParticleSystem* s)
{
    CParticle*& slot = s->particles[s->particleCount++];
    MemoryManager::Free(slot);
    slot = static_cast<CParticle*>(MemoryManager::Alloc(sizeof(CParticle), __FILE__, __LINE__, true));
    return slot;
}

// The checks and the loop both creation operations share; colour is applied when given.
static void ParticleSystem_Emit(int32_t system, int32_t type, float x, float y, const uint32_t* colour,
    int32_t number)
{
    CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) {
        g_pLogConsole->Output("part_particles_create :: particle system does not exist!");
        return;
    }
    if (!ParticleType_Exists(type)) {
        g_pLogConsole->Output("part_particles_create :: particle type does not exist!");
        return;
    }
    if (number <= 0)
        return;
    // A request that does not fit is refused as a whole, so no partial burst appears.
    if (int64_t(s->particleCount) + number > PARTICLE_MAX_COUNT) {
        ParticleSystem_Reserve(s, number, false); // only reports
        return;
    }
    for (int32_t i = 0; i < number; i++) {
        // Asking for one more without the exact flag grows the array by up to 100 entries, so most
        // passes skip the reallocation.
        if (s->particleCount >= s->particleCapacity && !ParticleSystem_Reserve(s, 1, false))
            return;
        CParticle* p = ParticleSystem_AppendParticle(s);
        Particle_Init(type, p, x, y);
        // This has to follow Particle_Init, which sets the colour from the type. In the two- and
        // three-colour modes, a later Particle_ComputeColour call at a positive age replaces it
        // again.
        if (colour != nullptr)
            p->colour = *colour;
    }
}

void ParticleSystem_CreateParticles(int32_t system, int32_t type, float x, float y, int32_t number)
{
    ParticleSystem_Emit(system, type, x, y, nullptr, number);
}

void ParticleSystem_CreateParticlesColour(int32_t system, int32_t type, float x, float y, uint32_t colour,
    int32_t number)
{
    // Passing a pointer marks that a colour was given, so 0 remains usable as black.
    ParticleSystem_Emit(system, type, x, y, &colour, number);
}
