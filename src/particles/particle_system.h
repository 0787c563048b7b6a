// Particle systems and particle types: the tables scripts and the built-in effects name by index.
#pragma once
#include <cstdint>

// What ParticleSystem_GetMaxDepth and ParticleSystem_GetNextDepth answer when no system is left.
constexpr float PARTICLE_NO_DEPTH = -1000000000.0f;

struct CParticle {
    int32_t type;
    float x, y;
    uint32_t colour;
};

struct CParticleSystem {
    float depth;
    int32_t layer;
    bool persistent;
    bool automaticDraw;
    CParticle* particles;
    int32_t particleCount;
    int32_t particleCapacity;
};

struct CParticleType {
    int32_t shape;
    float sizeMin, sizeMax, sizeIncrement, sizeWiggle;
    float scaleX, scaleY;
    int32_t lifeMin, lifeMax;
    float speedMin, speedMax, speedIncrement, speedWiggle;
    float directionMin, directionMax, directionIncrement, directionWiggle;
    float orientationMin, orientationMax, orientationIncrement, orientationWiggle;
    bool orientationRelative;
    float gravityAmount, gravityDirection;
    int32_t alphaCount; // 1, 2 or 3 alpha stages set
    float alpha[3];
};

bool ParticleSystem_Exists(int32_t index);
// A new system in the lowest free slot; the table grows by one when none is free.
int32_t ParticleSystem_Create(int32_t layer, bool persistent);
void ParticleSystem_Destroy(int32_t index);
void ParticleSystem_DestroyAll();
// The system of an index, or null.
CParticleSystem* ParticleSystem_Get(int32_t index);
void ParticleSystem_SetDepth(int32_t index, float depth);
void ParticleSystem_Clear(int32_t index);
void ParticleSystem_SetAutomaticDraw(int32_t index, bool on);
void ParticleSystem_Draw(int32_t index);
// The greatest depth among systems drawn automatically, PARTICLE_NO_DEPTH for none.
float ParticleSystem_GetMaxDepth();
// The greatest such depth below the given one, PARTICLE_NO_DEPTH for none.
float ParticleSystem_GetNextDepth(float depth);
// Draws every such system within 0.01 of the depth.
void ParticleSystem_DrawAtDepth(float depth);
// Emits count particles of the type at (x, y), each with the colour.
void ParticleSystem_CreateParticlesColour(int32_t system, int32_t type, uint32_t colour, int32_t count, float x,
    float y);

int32_t ParticleType_Create();
bool ParticleType_Exists(int32_t index);
CParticleType* ParticleType_Get(int32_t index);
int32_t ParticleType_Count();
void ParticleType_DestroyAll();
void ParticleType_Shape(int32_t type, int32_t shape);
void ParticleType_Size(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_Scale(int32_t type, float x, float y);
void ParticleType_Life(int32_t type, int32_t min, int32_t max);
void ParticleType_Speed(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_Direction(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_Orientation(int32_t type, float min, float max, float increment, float wiggle, bool relative);
void ParticleType_Gravity(int32_t type, float amount, float direction);
void ParticleType_Alpha1(int32_t type, float alpha);
void ParticleType_Alpha2(int32_t type, float start, float end);
void ParticleType_Alpha3(int32_t type, float start, float middle, float end);
