// The built-in particle effects: twelve ready-made bursts into a below and an above particle system,
// their 35 particle types tuned per burst for 30 frames per second and scaled to the game's speed.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

enum EffectKind : int32_t {
    EF_EXPLOSION, EF_RING, EF_ELLIPSE, EF_FIREWORK, EF_SMOKE, EF_SMOKEUP, EF_STAR, EF_SPARK, EF_FLARE, EF_CLOUD,
    EF_RAIN, EF_SNOW, EF_KIND_COUNT,
};

constexpr int32_t EFFECT_TYPE_COUNT = 35;

struct EffectSystems {
    int32_t below; // particle-system indices; remade when they no longer name a system
    int32_t above;
    bool typesCreated;
    int32_t types[EFFECT_TYPE_COUNT];
};

extern EffectSystems g_EffectSystems;

// Sizes: 0 small, 2 large, any other medium.
void Effect_Create(bool below, int32_t kind, int32_t size, uint32_t colour, float x, float y);
void Effect_EnsureSystems();
void Effect_CreateTypes();
double Effect_SpeedFactor();

void F_EffectCreateBelow(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EffectCreateAbove(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EffectClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
