// The particle module's face: particle types, systems with their particles and emitters, the update, the
// drawing, and the tables scripts and the built-in effects name by index.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

// What ParticleSystem_GetMaxDepth and ParticleSystem_GetNextDepth answer when no system is left.
constexpr float PARTICLE_NO_DEPTH = -1000000000.0f;
// The most particles one system holds; a create or burst past it makes none.
constexpr int64_t PARTICLE_MAX_COUNT = 0x7FFFFFFF;

enum ParticleColourMode : int32_t {
    PARTICLE_COLOUR_ONE, PARTICLE_COLOUR_TWO, PARTICLE_COLOUR_THREE, PARTICLE_COLOUR_RGB, PARTICLE_COLOUR_HSV,
    PARTICLE_COLOUR_MIX,
};

enum ParticleDistribution : int32_t { PS_DISTR_LINEAR, PS_DISTR_GAUSSIAN, PS_DISTR_INVGAUSSIAN };
enum ParticleRegionShape : int32_t { PS_SHAPE_RECTANGLE, PS_SHAPE_ELLIPSE, PS_SHAPE_DIAMOND, PS_SHAPE_LINE };

struct CParticleType {
    int32_t sprite;
    bool spriteAnimate, spriteStretch, spriteRandom;
    int32_t shape;
    float sizeMin, sizeMax, sizeIncrement, sizeWiggle;
    float scaleX, scaleY;
    int32_t lifeMin, lifeMax;
    int32_t deathType, deathNumber;
    int32_t stepType, stepNumber;
    float speedMin, speedMax, speedIncrement, speedWiggle;
    float directionMin, directionMax, directionIncrement, directionWiggle;
    float gravityAmount, gravityDirection;
    float orientationMin, orientationMax, orientationIncrement, orientationWiggle;
    bool orientationRelative;
    int32_t colourMode;
    int32_t colour[6];
    float alpha[3]; // start, middle, end
    bool additive;
};

struct CParticle {
    bool alive;
    int32_t type;
    int32_t age;
    int32_t lifetime;
    float x, y;
    float speed;
    float direction;
    float angle;
    uint32_t colour;
    float alpha;
    float size;
    int32_t startFrame;
    int32_t seed;
};

struct CParticleEmitter {
    bool inUse;
    int32_t streamNumber;
    float xMin, xMax, yMin, yMax;
    int32_t distribution;
    int32_t shape;
    int32_t streamType;
};

struct CParticleSystem {
    int32_t particleCapacity;
    CParticle** particles; // live ones first, oldest first; spare records past the count
    int32_t particleCount;
    int32_t emitterSlots;
    CParticleEmitter** emitters;
    int32_t emitterCount;
    bool drawOldToNew;
    float depth;
    float x, y;
    bool automaticUpdate;
    bool automaticDraw;
    int32_t elementId;
    bool destroyAtRoomEnd;
};

// ---- types
int32_t ParticleType_Create();
bool ParticleType_Exists(int32_t index);
CParticleType* ParticleType_Get(int32_t index);
// The slots that hold a type.
int32_t ParticleType_Count();
void ParticleType_Clear(int32_t index);
void ParticleType_Destroy(int32_t index);
void ParticleType_DestroyAll();
void ParticleType_Shape(int32_t type, int32_t shape);
void ParticleType_Sprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_Size(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_Scale(int32_t type, float x, float y);
void ParticleType_Life(int32_t type, int32_t min, int32_t max);
void ParticleType_Step(int32_t type, int32_t number, int32_t stepType);
void ParticleType_Death(int32_t type, int32_t number, int32_t deathType);
void ParticleType_Speed(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_Direction(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_Orientation(int32_t type, bool relative, float min, float max, float increment, float wiggle);
void ParticleType_Gravity(int32_t type, float amount, float direction);
void ParticleType_Colour1(int32_t type, int32_t colour);
void ParticleType_Colour2(int32_t type, int32_t colour1, int32_t colour2);
void ParticleType_Colour3(int32_t type, int32_t colour1, int32_t colour2, int32_t colour3);
void ParticleType_ColourRGB(int32_t type, int32_t rMin, int32_t rMax, int32_t gMin, int32_t gMax, int32_t bMin,
    int32_t bMax);
void ParticleType_ColourHSV(int32_t type, int32_t hMin, int32_t hMax, int32_t sMin, int32_t sMax, int32_t vMin,
    int32_t vMax);
void ParticleType_ColourMix(int32_t type, int32_t colour1, int32_t colour2);
void ParticleType_Alpha1(int32_t type, float alpha);
void ParticleType_Alpha2(int32_t type, float start, float end);
void ParticleType_Alpha3(int32_t type, float start, float middle, float end);
void ParticleType_Blend(int32_t type, bool additive);

// ---- systems
bool ParticleSystem_Exists(int32_t index);
// The system of an index, or null.
CParticleSystem* ParticleSystem_Get(int32_t index);
// With layers in use, layer -1 is the dynamic layer of depth 0; -1 when the system cannot be placed.
int32_t ParticleSystem_Create(int32_t layer, bool persistent);
void ParticleSystem_Reset(int32_t index, bool moveToDepthZero);
void ParticleSystem_Destroy(int32_t index);
void ParticleSystem_DestroyAll();
int32_t ParticleSystem_Count();
// The slots of the system table, filled or not.
int32_t ParticleSystem_SlotCount();
int32_t ParticleSystem_GetLayer(int32_t index);
void ParticleSystem_SetLayer(int32_t index, int32_t layer);
void ParticleSystem_DrawOrder(int32_t index, bool oldToNew);
void ParticleSystem_Position(int32_t index, float x, float y);
void ParticleSystem_AutomaticUpdate(int32_t index, bool on);
void ParticleSystem_AutomaticDraw(int32_t index, bool on);
// Stores the depth now; the element moves when the step applies the queued change.
void ParticleSystem_Depth(int32_t index, float depth);
void ParticleSystem_ApplyDepthChange(int32_t index);
int32_t ParticleSystem_PendingDepthCount();
void ParticleSystem_Clear(int32_t index);
int32_t ParticleSystem_ParticleCount(int32_t index);

// ---- particles
void Particle_Init(int32_t type, CParticle* particle, float x, float y);
void Particle_ComputeColour(CParticle* particle);
void ParticleSystem_CreateParticles(int32_t system, int32_t type, float x, float y, int32_t number);
void ParticleSystem_CreateParticlesColour(int32_t system, int32_t type, float x, float y, uint32_t colour,
    int32_t number);

// ---- emitters
// Emitters in use over all systems.
extern int32_t g_ParticleEmitterCount;
int32_t ParticleEmitter_Create(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
void ParticleEmitter_Clear(int32_t system, int32_t emitter);
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
void ParticleEmitter_DestroyAll(int32_t system);
void ParticleEmitter_Region(int32_t system, int32_t emitter, float xMin, float xMax, float yMin, float yMax,
    int32_t shape, int32_t distribution);
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number);
void ParticleEmitter_Stream(int32_t system, int32_t emitter, int32_t type, int32_t number);
float Particle_RandomInRange(int32_t distribution, float min, float max);

// ---- update
// The triangle wave between -1 and 1 the wobbles follow.
float Particle_Wave(float p, float q);
void ParticleSystem_Update(int32_t index);

// ---- drawing
void ParticleSystem_DrawIt(int32_t index);
// Only while the system's automatic draw is on.
void ParticleSystem_Draw(int32_t index);
// The greatest depth among systems drawn automatically, PARTICLE_NO_DEPTH for none.
float ParticleSystem_GetMaxDepth();
// The greatest such depth below the given one, PARTICLE_NO_DEPTH for none.
float ParticleSystem_GetNextDepth(float depth);
// Draws every such system within 0.01 of the depth.
void ParticleSystem_DrawAtDepth(float depth);
