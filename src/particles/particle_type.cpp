// Particle types: the table of types and the settings their setters keep.
#include "particles/particle_system.h"

#include "core/memory_manager.h"

struct ParticleTypeTable {
    CParticleType** types;
    int32_t count;
};

static ParticleTypeTable s_Types;

// least real: the defaults of a new type match the full particle module's (shape, colours, blend mode,
// sprite and step and death emissions as well).
int32_t ParticleType_Create()
{
    size_t bytes = sizeof(CParticleType*) * size_t(s_Types.count + 1);
    s_Types.types = static_cast<CParticleType**>(s_Types.types ? MemoryManager::ReAlloc(s_Types.types, bytes, __FILE__, __LINE__)
                                                               : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    auto* t = static_cast<CParticleType*>(MemoryManager::Alloc(sizeof(CParticleType), __FILE__, __LINE__, true));
    t->sizeMin = t->sizeMax = 1.0f;
    t->scaleX = t->scaleY = 1.0f;
    t->lifeMin = t->lifeMax = 100;
    t->alphaCount = 1;
    t->alpha[0] = t->alpha[1] = t->alpha[2] = 1.0f;
    s_Types.types[s_Types.count] = t;
    return s_Types.count++;
}

bool ParticleType_Exists(int32_t index)
{
    return index >= 0 && index < s_Types.count && s_Types.types[index] != nullptr;
}

CParticleType* ParticleType_Get(int32_t index)
{
    return ParticleType_Exists(index) ? s_Types.types[index] : nullptr;
}

int32_t ParticleType_Count()
{
    return s_Types.count;
}

void ParticleType_DestroyAll()
{
    for (int32_t i = 0; i < s_Types.count; i++)
        MemoryManager::Free(s_Types.types[i]);
    MemoryManager::Free(s_Types.types);
    s_Types = ParticleTypeTable{};
}

void ParticleType_Shape(int32_t type, int32_t shape)
{
    if (CParticleType* t = ParticleType_Get(type))
        t->shape = shape;
}

void ParticleType_Size(int32_t type, float min, float max, float increment, float wiggle)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->sizeMin = min;
        t->sizeMax = max;
        t->sizeIncrement = increment;
        t->sizeWiggle = wiggle;
    }
}

void ParticleType_Scale(int32_t type, float x, float y)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->scaleX = x;
        t->scaleY = y;
    }
}

void ParticleType_Life(int32_t type, int32_t min, int32_t max)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->lifeMin = min;
        t->lifeMax = max;
    }
}

void ParticleType_Speed(int32_t type, float min, float max, float increment, float wiggle)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->speedMin = min;
        t->speedMax = max;
        t->speedIncrement = increment;
        t->speedWiggle = wiggle;
    }
}

void ParticleType_Direction(int32_t type, float min, float max, float increment, float wiggle)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->directionMin = min;
        t->directionMax = max;
        t->directionIncrement = increment;
        t->directionWiggle = wiggle;
    }
}

void ParticleType_Orientation(int32_t type, float min, float max, float increment, float wiggle, bool relative)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->orientationMin = min;
        t->orientationMax = max;
        t->orientationIncrement = increment;
        t->orientationWiggle = wiggle;
        t->orientationRelative = relative;
    }
}

void ParticleType_Gravity(int32_t type, float amount, float direction)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->gravityAmount = amount;
        t->gravityDirection = direction;
    }
}

static void ParticleType_Alpha(int32_t type, int32_t count, float a, float b, float c)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->alphaCount = count;
        t->alpha[0] = a;
        t->alpha[1] = b;
        t->alpha[2] = c;
    }
}

void ParticleType_Alpha1(int32_t type, float alpha)
{
    ParticleType_Alpha(type, 1, alpha, alpha, alpha);
}

void ParticleType_Alpha2(int32_t type, float start, float end)
{
    ParticleType_Alpha(type, 2, start, (start + end) / 2.0f, end);
}

void ParticleType_Alpha3(int32_t type, float start, float middle, float end)
{
    ParticleType_Alpha(type, 3, start, middle, end);
}
