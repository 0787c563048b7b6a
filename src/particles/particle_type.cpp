// Particle types: the table of types, their defaults and the setters scripts and the effects use.
#include "core/memory_manager.h"
#include "particles/particle_effects.h"
#include "particles/particle_system.h"

// Keeps particle types in a table of slots whose index is the handle callers pass; a null entry is
// a free slot that a later creation can take. The setters look the type up by index, do nothing
// when there is none, and store their values as given, without clamping them or putting min and
// max in order. The colour setters share one helper and the alpha setters another, which write the
// parameter arrays. Destroying all types also clears a flag of the built-in effects, so the two
// stay in step.
struct ParticleTypeTable {
    CParticleType** types;
    int32_t count;
};

static ParticleTypeTable s_Types;

// Every field but the additive flag and colour parameters 4 to 6, which keep their values.
static void ParticleType_SetDefaults(CParticleType* t)
{
    // The same -1 is stored by ParticleType_Shape when a shape takes the place of a sprite.
    t->sprite = -1;
    t->spriteAnimate = true;
    t->spriteStretch = false;
    t->spriteRandom = false;
    t->shape = 0;
    t->sizeMin = t->sizeMax = 1.0f;
    t->sizeIncrement = t->sizeWiggle = 0.0f;
    t->scaleX = t->scaleY = 1.0f;
    t->lifeMin = t->lifeMax = 100;
    t->deathType = t->deathNumber = 0;
    t->stepType = t->stepNumber = 0;
    t->speedMin = t->speedMax = t->speedIncrement = t->speedWiggle = 0.0f;
    t->directionMin = t->directionMax = t->directionIncrement = t->directionWiggle = 0.0f;
    t->gravityAmount = 0.0f;
    t->gravityDirection = 270.0f;
    t->orientationMin = t->orientationMax = t->orientationIncrement = t->orientationWiggle = 0.0f;
    t->orientationRelative = false;
    t->colourMode = PARTICLE_COLOUR_ONE;
    // All three 8-bit channels are at 255, which is white whichever order the channels have.
    t->colour[0] = t->colour[1] = t->colour[2] = 0xFFFFFF;
    t->alpha[0] = t->alpha[1] = t->alpha[2] = 1.0f;
}

// Takes the lowest empty slot and lengthens the array by one only when there is none: {A, null, B}
// gives 1, {A, B} gives 2.
int32_t ParticleType_Create()
{
    int32_t index = 0;
    while (index < s_Types.count && s_Types.types[index] != nullptr)
        index++;
    if (index == s_Types.count) {
        size_t bytes = sizeof(CParticleType*) * size_t(s_Types.count + 1);
        MemoryManager::SetLength(reinterpret_cast<void**>(&s_Types.types), bytes, __FILE__, __LINE__);
        s_Types.count++;
    }
    // The defaults do not write the additive flag or colour[3] to colour[5], so a new type gets
    // their first values from this allocation.
    auto* t = static_cast<CParticleType*>(MemoryManager::Alloc(sizeof(CParticleType), __FILE__, __LINE__, true));
    ParticleType_SetDefaults(t);
    s_Types.types[index] = t;
    return index;
}

bool ParticleType_Exists(int32_t index)
{
    return index >= 0 && index < s_Types.count && s_Types.types[index] != nullptr;
}

// The table owns the record. A pointer from here is void once the type is destroyed, so keep the
// index and ask again.
CParticleType* ParticleType_Get(int32_t index)
{
    return ParticleType_Exists(index) ? s_Types.types[index] : nullptr;
}

int32_t ParticleType_Count()
{
    int32_t filled = 0;
    for (int32_t i = 0; i < s_Types.count; i++)
        filled += s_Types.types[i] != nullptr;
    return filled;
}

// Works on the record in place, so its index and pointers to it stay valid.
void ParticleType_Clear(int32_t index)
{
    if (CParticleType* t = ParticleType_Get(index))
        ParticleType_SetDefaults(t);
}

// The array is not shortened, so other types keep their indices. Particles hold their type as an
// index and are not touched here, so one still alive can find its slot empty or filled by a newer
// type.
void ParticleType_Destroy(int32_t index)
{
    if (CParticleType* t = ParticleType_Get(index)) {
        MemoryManager::Free(t);
        s_Types.types[index] = nullptr;
    }
}

void ParticleType_DestroyAll()
{
    for (int32_t i = 0; i < s_Types.count; i++)
        MemoryManager::Free(s_Types.types[i]);
    MemoryManager::Free(s_Types.types);
    s_Types = ParticleTypeTable{};
    // The flag must not outlast the table, because type indices handed out before this point no
    // longer name anything.
    g_EffectSystems.typesCreated = false;
}

// A shape removes the sprite, but not the other way round: ParticleType_Sprite leaves the stored
// shape, which is still there if the sprite is later set to -1.
void ParticleType_Shape(int32_t type, int32_t shape)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->shape = shape;
        t->sprite = -1;
    }
}

void ParticleType_Sprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool random)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->sprite = sprite;
        t->spriteAnimate = animate;
        t->spriteStretch = stretch;
        t->spriteRandom = random;
    }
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

// The number comes before the type here and in ParticleType_Death, against the order of the
// fields. Both are int32_t, so swapped arguments compile without complaint.
void ParticleType_Step(int32_t type, int32_t number, int32_t stepType)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->stepNumber = number;
        t->stepType = stepType;
    }
}

void ParticleType_Death(int32_t type, int32_t number, int32_t deathType)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->deathNumber = number;
        t->deathType = deathType;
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

void ParticleType_Orientation(int32_t type, bool relative, float min, float max, float increment, float wiggle)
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

// A colour setter changes the mode and the parameters it names only.
static void ParticleType_Colours(int32_t type, int32_t mode, int32_t count, const int32_t* values)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->colourMode = mode;
        // The count must not pass 6, the length of the colour array. Entries from count on keep
        // their old values: ParticleType_Colour1 after ParticleType_ColourRGB replaces colour[0]
        // and leaves the other five.
        for (int32_t i = 0; i < count; i++)
            t->colour[i] = values[i];
    }
}

void ParticleType_Colour1(int32_t type, int32_t colour)
{
    // The parameter's own address serves as a list of one; it is read only during the call.
    ParticleType_Colours(type, PARTICLE_COLOUR_ONE, 1, &colour);
}

void ParticleType_Colour2(int32_t type, int32_t colour1, int32_t colour2)
{
    const int32_t values[2] = {colour1, colour2};
    ParticleType_Colours(type, PARTICLE_COLOUR_TWO, 2, values);
}

void ParticleType_Colour3(int32_t type, int32_t colour1, int32_t colour2, int32_t colour3)
{
    const int32_t values[3] = {colour1, colour2, colour3};
    ParticleType_Colours(type, PARTICLE_COLOUR_THREE, 3, values);
}

void ParticleType_ColourRGB(int32_t type, int32_t rMin, int32_t rMax, int32_t gMin, int32_t gMax, int32_t bMin,
    int32_t bMax)
{
    // Min and max sit side by side for each channel: red at 0 and 1, green at 2 and 3, blue at 4
    // and 5.
    const int32_t values[6] = {rMin, rMax, gMin, gMax, bMin, bMax};
    ParticleType_Colours(type, PARTICLE_COLOUR_RGB, 6, values);
}

void ParticleType_ColourHSV(int32_t type, int32_t hMin, int32_t hMax, int32_t sMin, int32_t sMax, int32_t vMin,
    int32_t vMax)
{
    // Laid out in pairs as for RGB, so only the mode tells how the six numbers are to be read.
    const int32_t values[6] = {hMin, hMax, sMin, sMax, vMin, vMax};
    ParticleType_Colours(type, PARTICLE_COLOUR_HSV, 6, values);
}

// Fills the same two entries as ParticleType_Colour2 and differs from it by the mode alone.
void ParticleType_ColourMix(int32_t type, int32_t colour1, int32_t colour2)
{
    const int32_t values[2] = {colour1, colour2};
    ParticleType_Colours(type, PARTICLE_COLOUR_MIX, 2, values);
}

static void ParticleType_Alpha(int32_t type, float start, float middle, float end)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->alpha[0] = start;
        t->alpha[1] = middle;
        t->alpha[2] = end;
    }
}

// Equal values at start, middle and end stand for an alpha that does not change.
void ParticleType_Alpha1(int32_t type, float alpha)
{
    ParticleType_Alpha(type, alpha, alpha, alpha);
}

void ParticleType_Alpha2(int32_t type, float start, float end)
{
    // The middle is the mean of the ends, which makes the fade even: 1 and 0 are stored as 1, 0.5,
    // 0.
    ParticleType_Alpha(type, start, (start + end) * 0.5f, end);
}

void ParticleType_Alpha3(int32_t type, float start, float middle, float end)
{
    ParticleType_Alpha(type, start, middle, end);
}

// ParticleType_Clear does not reset this flag, so a type made additive stays so until this is
// called with false.
void ParticleType_Blend(int32_t type, bool additive)
{
    if (CParticleType* t = ParticleType_Get(type))
        t->additive = additive;
}
