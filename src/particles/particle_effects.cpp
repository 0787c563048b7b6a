// Built-in particle effects: the two effect systems, the 35 types and the settings of each burst.
#include "particles/particle_effects.h"

#include <cmath>

#include "core/builtin_record.h"
#include "core/numbers.h"
#include "core/run_state.h"
#include "os/timing.h"
#include "particles/particle_system.h"
#include "particles/particles_setup.h"
#include "room_record/room.h"

// Produces ready-made bursts by tuning particle types and then spawning particles of them.
// Effect_Create makes sure that the shared systems and types exist, packs the request into a Burst
// and passes it to the function for that kind, which rewrites its type's settings before creating
// anything. The system and type indices live in g_EffectSystems and are reused from burst to
// burst. Because the types are shared, a new burst also changes what is later read from the type
// for particles still alive, such as their shape. The script functions at the end convert
// arguments and call the same code.
EffectSystems g_EffectSystems = {-1, -1, false, {}};

// First type of each kind; kinds with sizes have three in a row (small, medium, large).
enum EffectType : int32_t {
    // These are positions in g_EffectSystems.types. Large cloud is 30 + 2 = 32, so rain and snow,
    // which have a single type each, take 33 and 34 and fill the 35 entries. An explosion uses two
    // groups, T_EXPLOSION and T_CORE.
    T_EXPLOSION = 0, T_CORE = 3, T_RING = 6, T_ELLIPSE = 9, T_FIREWORK = 12, T_SMOKE = 15, T_SMOKEUP = 18,
    T_STAR = 21, T_SPARK = 24, T_FLARE = 27, T_CLOUD = 30, T_RAIN = 33, T_SNOW = 34,
};

constexpr uint32_t SHAPE_LINE = 3, SHAPE_STAR = 4, SHAPE_RING = 6, SHAPE_FLARE = 8, SHAPE_SPARK = 9,
                   SHAPE_EXPLOSION = 10, SHAPE_SNOW = 13;

double Effect_SpeedFactor()
{
    // Without a running room in the old format the speed counts as 0, which leads to a factor of
    // 1.
    double s = GameData_NewFormat ? FrameTimer_GetFPS(&g_GameTimer) : (g_RunRoom ? g_RunRoom->m_speed : 0);
    double m = g_FrameClock.measuredFps;
    // At 30 or less on either side nothing is scaled, which also keeps both divisors above zero.
    if (s > 30 && m > 30)
        return s / m < 1.2 ? 30.0 / s : 30.0 / m;
    return 1.0;
}

void Effect_CreateTypes()
{
    // Calling this again would overwrite the stored indices with those of new types, so
    // Effect_EnsureSystems checks typesCreated first.
    for (int32_t& type : g_EffectSystems.types)
        type = ParticleType_Create();
    g_EffectSystems.typesCreated = true;
}

void Effect_EnsureSystems()
{
    EffectSystems& e = g_EffectSystems;
    // Existence is tested on each call, not remembered, so a system that has gone since the last
    // effect is made again. The starting index of -1 takes the same path.
    if (!ParticleSystem_Exists(e.below)) {
        e.below = ParticleSystem_Create(-1, true);
        // Greater depths are drawn earlier, so this system ends up behind things with smaller
        // depths, and the negative depth below puts the other one in front.
        ParticleSystem_Depth(e.below, GameData_NewFormat ? 50.0f : 100000.0f);
    }
    if (!ParticleSystem_Exists(e.above)) {
        e.above = ParticleSystem_Create(-1, true);
        ParticleSystem_Depth(e.above, GameData_NewFormat ? -15000.0f : -100000.0f);
    }
    if (!e.typesCreated)
        Effect_CreateTypes();
}

void Effect_ClearAll()
{
    // The stored indices and the type list stay as they are, ready for the next effect.
    ParticleSystem_Clear(g_EffectSystems.below);
    ParticleSystem_Clear(g_EffectSystems.above);
}

// A life of k steps at 30 frames per second.
static int32_t Effect_Life(double k, double f)
{
    // Dividing by the factor keeps the duration in seconds: 20 steps at factor 0.5 become 40, and
    // 40 / 60 equals 20 / 30.
    return int32_t(std::lround(k / f));
}

// Settings of one burst: f scales speeds, increments and gravity; z is 0, 1 or 2 (small, medium, large).
struct Burst {
    int32_t system;
    uint32_t colour;
    float x, y;
    float f;
    // Indexes the three-entry tables directly, so it must stay within 0 to 2; Effect_Create
    // ensures that.
    int32_t z;
};

static int32_t Effect_Type(int32_t first, int32_t z)
{
    // For example, a large flare is 27 + 2, entry 29. Rain and snow read the list directly because
    // they have no size variants.
    return g_EffectSystems.types[first + z];
}

static void Effect_Explosion(const Burst& b)
{
    static const float size[3] = {0.1f, 0.3f, 0.4f}, grow[3] = {0.05f, 0.1f, 0.2f}, speed[3] = {2, 4, 7},
                       slow[3] = {-0.1f, -0.18f, -0.2f}, coreGrow[3] = {0.1f, 0.2f, 0.4f};
    static const int32_t lifeMin[3] = {10, 12, 15}, lifeMax[3] = {15, 17, 20}, coreLife[3] = {15, 17, 20};
    const float f = b.f;
    int32_t main = Effect_Type(T_EXPLOSION, b.z), core = Effect_Type(T_CORE, b.z);
    ParticleType_Shape(main, SHAPE_EXPLOSION);
    ParticleType_Size(main, size[b.z], size[b.z], grow[b.z] * f, 0);
    ParticleType_Orientation(main, false, 0, 360, 0, 0);
    ParticleType_Direction(main, 0, 360, 0, 0);
    ParticleType_Speed(main, speed[b.z] * f, speed[b.z] * f, slow[b.z] * f, 0);
    ParticleType_Alpha2(main, 0.6f, 0);
    ParticleType_Life(main, Effect_Life(lifeMin[b.z], f), Effect_Life(lifeMax[b.z], f));
    ParticleType_Shape(core, SHAPE_EXPLOSION);
    // The core starts at the same size as the other particles but grows twice as fast.
    ParticleType_Size(core, size[b.z], size[b.z], coreGrow[b.z] * f, 0);
    ParticleType_Orientation(core, false, 0, 360, 0, 0);
    ParticleType_Alpha2(core, 0.8f, 0);
    ParticleType_Life(core, Effect_Life(coreLife[b.z], f), Effect_Life(coreLife[b.z], f));
    ParticleSystem_CreateParticlesColour(b.system, main, b.x, b.y, b.colour, 20);
    // A single core particle is made with colour 0, black, whatever colour the burst has; the 20
    // others take the given colour.
    ParticleSystem_CreateParticlesColour(b.system, core, b.x, b.y, 0, 1);
}

static void Effect_RingOrEllipse(const Burst& b, bool ellipse)
{
    static const float ringGrow[3] = {0.15f, 0.25f, 0.4f}, ellipseGrow[3] = {0.2f, 0.35f, 0.6f};
    static const int32_t lifeMin[3] = {10, 13, 18}, lifeMax[3] = {12, 15, 20};
    int32_t t = Effect_Type(ellipse ? T_ELLIPSE : T_RING, b.z);
    ParticleType_Shape(t, SHAPE_RING);
    ParticleType_Alpha2(t, 1, 0);
    // Growth per step shrinks with the factor while life lengthens, so the final size holds: a
    // medium ring living 15 steps grows 0.25 * 15 = 3.75, and at factor 0.5 it grows 0.125 * 30 =
    // 3.75.
    ParticleType_Size(t, 0, 0, (ellipse ? ellipseGrow : ringGrow)[b.z] * b.f, 0);
    ParticleType_Life(t, Effect_Life(lifeMin[b.z], b.f), Effect_Life(lifeMax[b.z], b.f));
    // Ellipses have type entries of their own, so this flattening does not carry over to rings.
    if (ellipse)
        ParticleType_Scale(t, 1, 0.5f);
    ParticleSystem_CreateParticlesColour(b.system, t, b.x, b.y, b.colour, 1);
}

static void Effect_Firework(const Burst& b)
{
    static const float fastest[3] = {3, 6, 8}, gravity[3] = {0.1f, 0.15f, 0.17f};
    static const int32_t lifeMin[3] = {15, 20, 30}, lifeMax[3] = {25, 30, 40}, count[3] = {75, 150, 250};
    int32_t t = Effect_Type(T_FIREWORK, b.z);
    ParticleType_Shape(t, SHAPE_FLARE);
    ParticleType_Size(t, 0.1f, 0.2f, 0, 0);
    // The wide spread from slow to fast, in all directions, fills a disc instead of forming a thin
    // ring.
    ParticleType_Speed(t, 0.5f * b.f, fastest[b.z] * b.f, 0, 0);
    ParticleType_Direction(t, 0, 360, 0, 0);
    ParticleType_Alpha2(t, 1, 0.4f);
    ParticleType_Life(t, Effect_Life(lifeMin[b.z], b.f), Effect_Life(lifeMax[b.z], b.f));
    // Direction 270 is straight down, as angles run counterclockwise with 90 pointing up.
    ParticleType_Gravity(t, gravity[b.z] * b.f, 270);
    ParticleSystem_CreateParticlesColour(b.system, t, b.x, b.y, b.colour, count[b.z]);
}

static void Effect_Smoke(const Burst& b, bool rising)
{
    static const float sizeMin[3] = {0.2f, 0.4f, 0.4f}, sizeMax[3] = {0.4f, 0.7f, 1.0f}, slowest[3] = {3, 5, 6},
                       fastest[3] = {4, 6, 7};
    static const int32_t life[3] = {25, 30, 50}, count[3] = {6, 11, 16}, half[3] = {5, 15, 30};
    int32_t t = Effect_Type(rising ? T_SMOKEUP : T_SMOKE, b.z);
    ParticleType_Shape(t, SHAPE_EXPLOSION);
    ParticleType_Size(t, sizeMin[b.z], sizeMax[b.z], -0.01f * b.f, 0);
    ParticleType_Alpha2(t, 0.4f, 0);
    ParticleType_Life(t, Effect_Life(life[b.z], b.f), Effect_Life(life[b.z], b.f));
    if (rising) {
        // Speed and direction are set for rising smoke alone, and its separate type entries keep
        // them away from plain smoke.
        ParticleType_Speed(t, slowest[b.z] * b.f, fastest[b.z] * b.f, 0, 0);
        ParticleType_Direction(t, 90, 90, 0, 0);
    }
    int32_t h = half[b.z];
    for (int32_t k = 0; k < count[b.z]; k++) {
        // Scatters the puffs over a square around the burst: with h = 15 the draws run from 0 to
        // 29, so the offsets run from -15 to 14. The draws come first for x, then for y.
        float i = float(Random_Int(2 * h)), j = float(Random_Int(2 * h));
        ParticleSystem_CreateParticlesColour(b.system, t, b.x - float(h) + i, b.y - float(h) + j, b.colour, 1);
    }
}

// Stars, sparks and flares: one particle that shrinks as it turns.
static void Effect_Glint(const Burst& b, int32_t first, uint32_t shape)
{
    // Size and shrink are matched to the life below so that the particle reaches nothing as it
    // expires: 0.4 - 0.02 * 20, 0.75 - 0.03 * 25 and 1.2 - 0.04 * 30 are all 0. Change one table
    // and the others must follow.
    static const float size[3] = {0.4f, 0.75f, 1.2f}, shrink[3] = {-0.02f, -0.03f, -0.04f};
    static const int32_t life[3] = {20, 25, 30};
    int32_t t = Effect_Type(first, b.z);
    ParticleType_Shape(t, shape);
    // The small star runs from 0.4 down to a maximum of 0.3.
    float max = first == T_STAR && b.z == 0 ? 0.3f : size[b.z];
    // For the small star max is below min, a case in which Particle_Pick returns min.
    ParticleType_Size(t, size[b.z], max, shrink[b.z] * b.f, 0);
    ParticleType_Orientation(t, false, 0, 360, 0, 0);
    ParticleType_Life(t, Effect_Life(life[b.z], b.f), Effect_Life(life[b.z], b.f));
    ParticleSystem_CreateParticlesColour(b.system, t, b.x, b.y, b.colour, 1);
}

static void Effect_Cloud(const Burst& b)
{
    static const float size[3] = {2, 4, 8};
    int32_t t = Effect_Type(T_CLOUD, b.z);
    ParticleType_Shape(t, SHAPE_EXPLOSION);
    ParticleType_Size(t, size[b.z], size[b.z], 0, 0);
    ParticleType_Scale(t, 1, 0.5f);
    // Three alpha values let the cloud fade in from nothing to 0.3 and out again, so it neither
    // pops up nor vanishes abruptly.
    ParticleType_Alpha3(t, 0, 0.3f, 0);
    ParticleType_Life(t, Effect_Life(100, b.f), Effect_Life(100, b.f));
    ParticleSystem_CreateParticlesColour(b.system, t, b.x, b.y, b.colour, 1);
}

// Rain and snow fall over the whole room, from just above it; x and y of the burst are not used.
static void Effect_Weather(const Burst& b, bool snow)
{
    const CRoom* room = g_RunRoom;
    // The room supplies the width and height that spread and life depend on, so without one
    // nothing is created.
    if (room == nullptr)
        return;
    static const int32_t rain[3] = {2, 5, 9}, flakes[3] = {1, 3, 7};
    int32_t t = g_EffectSystems.types[snow ? T_SNOW : T_RAIN];
    double height = room->m_height, width = room->m_width;
    if (snow) {
        ParticleType_Shape(t, SHAPE_SNOW);
        ParticleType_Size(t, 0.1f, 0.25f, 0, 0);
        ParticleType_Alpha1(t, 0.6f);
        ParticleType_Orientation(t, false, 0, 360, 0, 0);
        ParticleType_Speed(t, 2.5f * b.f, 3.0f * b.f, 0, 0);
        ParticleType_Direction(t, 240, 300, 0, 20);
        // Life follows the room height so that flakes can cross it: a height of 480 gives 240
        // steps, and at 2.5 per step that is a path of 600. The factor cancels out, as it slows
        // the flake and lengthens its life.
        ParticleType_Life(t, Effect_Life(height * 0.5, b.f), Effect_Life(height * 0.5, b.f));
    } else {
        ParticleType_Shape(t, SHAPE_LINE);
        ParticleType_Size(t, 0.2f, 0.3f, 0, 0);
        ParticleType_Orientation(t, true, 0, 0, 0, 0);
        ParticleType_Speed(t, 7.0f * b.f, 7.0f * b.f, 0, 0);
        ParticleType_Direction(t, 260, 260, 0, 0);
        ParticleType_Alpha1(t, 0.4f);
        // Rain is faster and needs fewer steps: a height of 480 gives 96 steps, and 96 * 7 = 672.
        ParticleType_Life(t, Effect_Life(height * 0.2, b.f), Effect_Life(height * 0.2, b.f));
    }
    int32_t count = (snow ? flakes : rain)[b.z];
    for (int32_t k = 0; k < count; k++) {
        double r = Random_Real(1.0), q = Random_Real(20.0);
        // The starting strip is 1.2 room widths long. Rain at 260 degrees drifts left, so its
        // extra part lies beyond the right edge; snow drifts both ways and starts 60 further left.
        // The start height falls between -30 and -10, out of view above the room.
        float x = float(width * r * 1.2 - (snow ? 60.0 : 0.0)), y = float(q - 30.0);
        ParticleSystem_CreateParticlesColour(b.system, t, x, y, b.colour, 1);
    }
}

void Effect_Create(bool below, int32_t kind, int32_t size, uint32_t colour, float x, float y)
{
    // Has to come before the Burst is built, which copies the system index. It also runs for an
    // unknown kind, so the systems exist after any call.
    Effect_EnsureSystems();
    if (kind < 0 || kind >= EF_KIND_COUNT)
        return;
    Burst b{below ? g_EffectSystems.below : g_EffectSystems.above, colour, x, y, float(Effect_SpeedFactor()),
        size == 0 ? 0 : size == 2 ? 2 : 1};
    switch (kind) {
    case EF_EXPLOSION: return Effect_Explosion(b);
    case EF_RING: return Effect_RingOrEllipse(b, false);
    case EF_ELLIPSE: return Effect_RingOrEllipse(b, true);
    case EF_FIREWORK: return Effect_Firework(b);
    case EF_SMOKE: return Effect_Smoke(b, false);
    case EF_SMOKEUP: return Effect_Smoke(b, true);
    case EF_STAR: return Effect_Glint(b, T_STAR, SHAPE_STAR);
    case EF_SPARK: return Effect_Glint(b, T_SPARK, SHAPE_SPARK);
    case EF_FLARE: return Effect_Glint(b, T_FLARE, SHAPE_FLARE);
    case EF_CLOUD: return Effect_Cloud(b);
    case EF_RAIN: return Effect_Weather(b, false);
    // After the range check above, only EF_SNOW can arrive here.
    default: return Effect_Weather(b, true);
    }
}

// effect_create_below and effect_create_above: (kind, x, y, size, colour).
static void Effect_Builtin(bool below, int argc, RValue* args)
{
    // A call with too few arguments is ignored without a message, since all five are read below.
    if (argc < 5)
        return;
    // The script passes size and colour after the position, so the arguments are reordered here.
    Effect_Create(below, ZyGetInt32(args, 0), ZyGetInt32(args, 3), uint32_t(ZyGetInt32(args, 4)), ZyGetFloat(args, 1),
        ZyGetFloat(args, 2));
}

void F_EffectCreateBelow(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Effect_Builtin(true, argc, args);
}

void F_EffectCreateAbove(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Effect_Builtin(false, argc, args);
}

void F_EffectClear(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Clears the below and above systems together; script has no choice between them here.
    Effect_ClearAll();
}
