// The built-in particle effects over the particle tables: the speed factor, the systems and types made
// on first use and again when gone, sizes, the settings a burst leaves and where rain falls.
#include <gtest/gtest.h>

#include "core/run_state.h"
#include "os/timing.h"
#include "particles/particle_effects.h"
#include "particles/particle_system.h"
#include "particles/particles_setup.h"
#include "room_record/room.h"
#include "runner/frame_tick.h"
#include "support/scoped_room.h"

namespace {

// Fixture that starts each test with no effect systems or types, so the first Effect_Create has to
// make them. The room, the measured rate and the data format are globals that the effects read;
// the tests change them to choose the speed factor and the depths.
class ParticleEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An index of -1 names no system. The record is reset along with the tables because
        // indices left from an earlier test could name systems or types that are gone.
        g_EffectSystems = EffectSystems{-1, -1, false, {}};
        ParticleSystem_DestroyAll();
        ParticleType_DestroyAll();
        // Room speed and measured rate are both 30, which gives a speed factor of 1 unless a test
        // changes them.
        m_room.m_speed = 30;
        m_room.m_width = 500;
        m_room.m_height = 300;
        g_RunRoom = &m_room;
        g_FrameClock.measuredFps = 30;
        m_newFormat = GameData_NewFormat;
        GameData_NewFormat = false;
    }
    void TearDown() override
    {
        g_RunRoom = nullptr;
        GameData_NewFormat = m_newFormat;
        g_EffectSystems = EffectSystems{-1, -1, false, {}};
        ParticleSystem_DestroyAll();
        ParticleType_DestroyAll();
    }
    // Looks the index up on each call, since Effect_Create may replace a system. The result is
    // null when the index names none.
    static const CParticleSystem* System(bool below)
    {
        return ParticleSystem_Get(below ? g_EffectSystems.below : g_EffectSystems.above);
    }
    ScopedRoom m_room;
    bool m_newFormat = false;
};

TEST_F(ParticleEffects, SpeedFactorFollowsRoomSpeedAndMeasuredRate)
{
    // The factor is 30 over the rate and no more than 1: 30 / 60 = 0.5 and 30 / 40 = 0.75. A
    // measured 55 in a room of speed 60 still gives 0.5 rather than 30 / 55, so a small shortfall
    // counts as full speed.
    struct Case {
        int32_t speed, measured;
        double factor;
    } cases[] = {{60, 60, 0.5}, {60, 40, 0.75}, {30, 60, 1.0}, {60, 30, 1.0}, {60, 55, 0.5}};
    for (const Case& c : cases) {
        m_room.m_speed = c.speed;
        g_FrameClock.measuredFps = c.measured;
        EXPECT_DOUBLE_EQ(Effect_SpeedFactor(), c.factor) << c.speed << " at " << c.measured;
    }
    g_RunRoom = nullptr;
    EXPECT_EQ(Effect_SpeedFactor(), 1.0);
    // In camera mode the game timer's rate stands for the room speed.
    GameData_NewFormat = true;
    FrameTimer_SetFPS(&g_GameTimer, 60);
    g_FrameClock.measuredFps = 60;
    EXPECT_DOUBLE_EQ(Effect_SpeedFactor(), 0.5);
    // TearDown doesn't restore the game timer, so the test does it here.
    FrameTimer_SetFPS(&g_GameTimer, 30);
}

TEST_F(ParticleEffects, ASmallExplosionAtDoubleSpeedMovesAndLivesInSteps)
{
    m_room.m_speed = 60;
    g_FrameClock.measuredFps = 60;
    Effect_Create(false, EF_EXPLOSION, 0, 0x00FF00, 10, 20);
    const CParticleSystem* s = System(false);
    ASSERT_NE(s, nullptr);
    // Twenty coloured particles, then the core as the last one, index 20.
    ASSERT_EQ(s->particleCount, 21);
    const CParticleType* main = ParticleType_Get(s->particles[0]->type);
    EXPECT_EQ(main->speedMin, 1.0f);
    EXPECT_EQ(main->speedMax, 1.0f);
    EXPECT_FLOAT_EQ(main->speedIncrement, -0.05f);
    EXPECT_EQ(main->lifeMin, 20);
    EXPECT_EQ(main->lifeMax, 30);
    EXPECT_EQ(main->shape, 10);
    EXPECT_EQ(s->particles[0]->colour, 0x00FF00u);
    EXPECT_EQ(s->particles[20]->colour, 0u); // the dark core
    // Both systems are made even though the burst goes into only one.
    EXPECT_EQ(System(true)->particleCount, 0);
}

TEST_F(ParticleEffects, UnknownKindsStillMakeBothSystemsAndAllTypes)
{
    // One kind past the known range and one below it. The second pass finds the types already
    // made, so their count must not grow.
    for (int32_t kind : {12, -1}) {
        Effect_Create(true, kind, 1, 0xFFFFFF, 0, 0);
        ASSERT_NE(System(true), nullptr);
        ASSERT_NE(System(false), nullptr);
        EXPECT_EQ(System(true)->particleCount + System(false)->particleCount, 0);
        EXPECT_EQ(ParticleType_Count(), EFFECT_TYPE_COUNT);
    }
    EXPECT_EQ(System(true)->depth, 100000.0f);
    EXPECT_EQ(System(false)->depth, -100000.0f);
    // A system whose index no longer names one is made again, at the camera-mode depth now.
    ParticleSystem_Destroy(g_EffectSystems.above);
    GameData_NewFormat = true;
    Effect_Create(false, EF_RING, 0, 0, 0, 0);
    ASSERT_NE(System(false), nullptr);
    EXPECT_EQ(System(false)->depth, -15000.0f);
    EXPECT_EQ(System(false)->particleCount, 1);
    EXPECT_EQ(ParticleType_Count(), EFFECT_TYPE_COUNT);
}

TEST_F(ParticleEffects, SizesAndCountsPerKind)
{
    // Size 7 gives a firework 150 particles, which matches neither size 0 with 75 nor size 2 with
    // 250, so an unknown size is not pulled to either end.
    struct Case {
        int32_t kind, size;
        int32_t particles;
    } cases[] = {{EF_FIREWORK, 0, 75}, {EF_FIREWORK, 7, 150}, {EF_FIREWORK, 2, 250}, {EF_SMOKE, 1, 11},
        {EF_SMOKEUP, 2, 16}, {EF_STAR, 0, 1}, {EF_CLOUD, 2, 1}, {EF_SNOW, 2, 7}, {EF_RAIN, 0, 2}};
    for (const Case& c : cases) {
        // Removes the particles of the previous case, so each count is of one burst alone.
        Effect_ClearAll();
        Effect_Create(true, c.kind, c.size, 0xFF, 100, 100);
        EXPECT_EQ(System(true)->particleCount, c.particles) << c.kind << " size " << c.size;
    }
    // Clearing the effects leaves the types and their settings, so the star's sizes can be read
    // after other kinds have run. The minimum is larger than the maximum: the two are stored as
    // given, not sorted.
    const CParticleType* star = ParticleType_Get(g_EffectSystems.types[21]);
    EXPECT_EQ(star->sizeMin, 0.4f);
    EXPECT_EQ(star->sizeMax, 0.3f);
    // Medium smoke lands within 15 of the point.
    Effect_ClearAll();
    Effect_Create(true, EF_SMOKE, 1, 0xFF, 100, 200);
    for (int32_t i = 0; i < System(true)->particleCount; i++) {
        const CParticle& p = *System(true)->particles[i];
        EXPECT_GE(p.x, 85.0f);
        EXPECT_LT(p.x, 115.0f);
        EXPECT_GE(p.y, 185.0f);
        EXPECT_LT(p.y, 215.0f);
    }
}

TEST_F(ParticleEffects, RainFallsFromAboveAcrossTheRoomAndNeedsOne)
{
    // The point is far outside the room, yet the drops below start across its width and up to 100
    // past it, so rain ignores the position it is given.
    Effect_Create(false, EF_RAIN, 2, 0xFF, -999, -999);
    const CParticleSystem* s = System(false);
    ASSERT_EQ(s->particleCount, 9);
    for (int32_t i = 0; i < s->particleCount; i++) {
        EXPECT_GE(s->particles[i]->x, 0.0f);
        EXPECT_LT(s->particles[i]->x, 600.0f);
        EXPECT_GE(s->particles[i]->y, -30.0f);
        EXPECT_LT(s->particles[i]->y, -10.0f);
    }
    EXPECT_EQ(ParticleType_Get(s->particles[0]->type)->lifeMin, 60);
    Effect_ClearAll();
    // Rain and snow take their area from the room, so without one they make nothing.
    g_RunRoom = nullptr;
    Effect_Create(false, EF_RAIN, 2, 0xFF, 0, 0);
    Effect_Create(false, EF_SNOW, 2, 0xFF, 0, 0);
    EXPECT_EQ(System(false)->particleCount, 0);
}

} // namespace
