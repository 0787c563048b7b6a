// The update of single particles: ageing and death, step and death particles, motion with gravity and
// wobble, the alpha curve, packing, the automatic switch and the profiler sample.
#include "particle_fixture.h"

#include <cmath>

#include "script/profiler.h"
#include "script/runtime_error.h"

namespace {

// Each case shapes one type, puts its particles into one system and calls the update by hand, then
// reads the particles back by position. An update first ages particles and deals with deaths and
// offspring, and then moves and fades those that are left. Offspring are appended to the same
// array, so positions and counts show what was born, what died and in which order.
class ParticleUpdate : public ParticleTest {
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        // The base set-up has just emptied the tables, so the system and the type are made after
        // it.
        m_system = ParticleSystem_Create(-1, true);
        m_type = ParticleType_Create();
    }
    int32_t Count() const { return ParticleSystem_ParticleCount(m_system); }
    int32_t m_system = -1, m_type = -1;
};

TEST_F(ParticleUpdate, ALifetimeOfOneDiesAtTheFirstUpdateLeavingAgedDeathParticles)
{
    int32_t death = ParticleType_Create();
    ParticleType_Life(m_type, 1, 1);
    ParticleType_Speed(m_type, 3, 3, 0, 0);
    ParticleType_Death(m_type, 2, death);
    ParticleSystem_CreateParticles(m_system, m_type, 10, 20, 1);
    // The parent dies before it moves, so its speed of 3 never counts and the offspring start at
    // (10, 20). They are appended while the ageing stage is still running, which reaches them too
    // and gives them age 1.
    ParticleSystem_Update(m_system);
    ASSERT_EQ(Count(), 2);
    for (int32_t i = 0; i < 2; i++) {
        EXPECT_EQ(Particle(m_system, i)->type, death);
        EXPECT_EQ(Particle(m_system, i)->x, 10.0f);
        EXPECT_EQ(Particle(m_system, i)->y, 20.0f);
        EXPECT_EQ(Particle(m_system, i)->age, 1);
    }
}

// Two types dying into each other at lifetime 1 used to keep the stage going for ever; now the second
// generation waits for the next update.
TEST_F(ParticleUpdate, ParticlesGivenOffByOffspringWaitForTheNextUpdate)
{
    int32_t other = ParticleType_Create();
    ParticleType_Life(m_type, 1, 1);
    ParticleType_Life(other, 1, 1);
    ParticleType_Death(m_type, 1, other);
    ParticleType_Death(other, 1, m_type);
    ParticleSystem_CreateParticles(m_system, m_type, 0, 0, 1);
    ParticleSystem_Update(m_system);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Particle(m_system, 0)->type, m_type);
    // The parent dies and leaves one of the other type, which is aged in the same stage, dies too
    // and leaves one of m_type. That third particle is not aged until the next update, so the
    // stage comes to an end.
    EXPECT_EQ(Particle(m_system, 0)->age, 0);
    ParticleSystem_Update(m_system);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Particle(m_system, 0)->type, m_type);
    // Dying into itself ends as well.
    ParticleType_Death(m_type, 1, m_type);
    ParticleSystem_Update(m_system);
    EXPECT_EQ(Count(), 1);
}

TEST_F(ParticleUpdate, StepParticlesOfTheOwnTypeRaiseAndGiveOffNothing)
{
    ParticleType_Step(m_type, 2, m_type);
    ParticleSystem_CreateParticles(m_system, m_type, 0, 0, 2);
    bool saved = g_ErrorCatching;
    // With catching on, the error only sets g_ErrorFlag and the update carries on. Once the saved
    // mode is back, the same error leaves the update as an exception.
    g_ErrorCatching = true;
    g_ErrorFlag = false;
    ParticleSystem_Update(m_system);
    EXPECT_TRUE(g_ErrorFlag);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Particle(m_system, 1)->age, 1); // the stage went on after the first particle's error
    g_ErrorCatching = saved;
    g_ErrorFlag = false;
    EXPECT_TRUE(RaisesError([&] { ParticleSystem_Update(m_system); }));
}

TEST_F(ParticleUpdate, NegativeStepAndDeathNumbersAreChances)
{
    int32_t child = ParticleType_Create();
    // A negative number -n gives off one particle with a chance of 1 in n. The draw is scaled by n
    // and cut to a whole number, and 0 means yes: with -3, a draw of 0.2 gives 0.6 and so 0, while
    // 0.5 gives 1.5 and so 1.
    ParticleType_Step(m_type, -3, child);
    ParticleType_Life(m_type, 2, 2);
    ParticleType_Death(m_type, -3, child);
    ParticleType_Life(child, 50, 50);
    ParticleSystem_CreateParticles(m_system, m_type, 0, 0, 1);
    // The outcome is worked out by taking the same draws from the same seed. Seeding again just
    // before the update makes it see them from the start, after the draws that the birth took.
    Random_SetSeed(21);
    int32_t expected = 1 + (int64_t(Random_Real(1) * 3) == 0); // the step of the first update
    int32_t deathAndNoStep = int64_t(Random_Real(1) * 3) == 0; // the second update: death, no step
    Random_SetSeed(21);
    ParticleSystem_Update(m_system);
    EXPECT_EQ(Count(), expected);
    ParticleSystem_Update(m_system);
    // The parent is taken off and its death particle, if any, is added. With draws of 0.2 and 0.5
    // the counts are 2 and then 2 - 1 + 0 = 1.
    EXPECT_EQ(Count(), expected - 1 + deathAndNoStep);
}

TEST_F(ParticleUpdate, MotionCases)
{
    struct Case {
        const char* name;
        float speed, speedIncrement, direction, gravity, gravityDirection;
        float x, y, speedAfter, directionAfter;
    } cases[] = {
        {"speed never below zero", 0.5f, -1, 0, 0, 270, 0, 0, 0, 0},
        {"gravity from rest", 0, 0, 0, 0.5f, 270, 0, 0.5f, 0.5f, 270},
        {"gravity up", 0, 0, 0, 2, 90, 0, -2, 2, 90},
        {"right", 2, 0, 0, 0, 270, 2, 0, 2, 0},
        {"up and increment", 1, 1, 90, 0, 270, 0, -2, 2, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The type and the system are cleared for each case, so no setting carries over and
        // particle 0 is the new one. In the table y grows downwards, so direction 90 gives a
        // negative y. The increment is added before the move: speed 1 becomes 2 and y is -2.
        ParticleType_Clear(m_type);
        ParticleType_Speed(m_type, c.speed, c.speed, c.speedIncrement, 0);
        ParticleType_Direction(m_type, c.direction, c.direction, 0, 0);
        ParticleType_Gravity(m_type, c.gravity, c.gravityDirection);
        ParticleSystem_Clear(m_system);
        ParticleSystem_CreateParticles(m_system, m_type, 0, 0, 1);
        ParticleSystem_Update(m_system);
        const CParticle* p = Particle(m_system, 0);
        EXPECT_NEAR(p->x, c.x, 1e-5f);
        EXPECT_NEAR(p->y, c.y, 1e-5f);
        EXPECT_NEAR(p->speed, c.speedAfter, 1e-5f);
        EXPECT_NEAR(p->direction, c.directionAfter, 1e-3f);
    }
}

TEST_F(ParticleUpdate, TwoParticlesWobbleByTheirOwnSeeds)
{
    ParticleType_Speed(m_type, 2, 2, 0, 1);
    ParticleType_Direction(m_type, 0, 0, 0, 30);
    ParticleSystem_CreateParticles(m_system, m_type, 0, 0, 2);
    ParticleSystem_Update(m_system);
    for (int32_t i = 0; i < 2; i++) {
        const CParticle* p = Particle(m_system, i);
        // The 1 is the age after one update. For seed 5, (1 + 15) % 24 = 16 and the wave of 16
        // over 6 is 1/3, which turns the direction by 10 degrees. The speed takes (1 + 20) % 20 =
        // 1, a wave of -0.8, and becomes 1.2.
        float wd = Particle_Wave(float((1 + 3 * p->seed) % 24), 6);
        float ws = Particle_Wave(float((1 + 4 * p->seed) % 20), 5);
        float d = (0 + wd * 30) * 3.1415927f / 180.0f;
        EXPECT_FLOAT_EQ(p->x, std::cos(d) * (2 + ws));
        EXPECT_FLOAT_EQ(p->y, -std::sin(d) * (2 + ws));
        EXPECT_EQ(p->speed, 2.0f); // the wobble is not stored
    }
    EXPECT_NE(Particle(m_system, 0)->seed, Particle(m_system, 1)->seed);
    EXPECT_NE(Particle(m_system, 0)->x, Particle(m_system, 1)->x);
}

TEST_F(ParticleUpdate, WaveIsATriangleBetweenMinusOneAndOne)
{
    // The second argument is a quarter of the period: the wave climbs from -1 to 1 over 8 and
    // falls back over the next 8, so 15 gives 1 - 7 / 4 = -0.75.
    EXPECT_EQ(Particle_Wave(0, 4), -1.0f);
    EXPECT_EQ(Particle_Wave(4, 4), 0.0f);
    EXPECT_EQ(Particle_Wave(8, 4), 1.0f);
    EXPECT_EQ(Particle_Wave(12, 4), 0.0f);
    EXPECT_EQ(Particle_Wave(15, 4), -0.75f);
}

TEST_F(ParticleUpdate, AlphaFollowsTheThreePointCurveAndSizeStopsAtZero)
{
    ParticleType_Life(m_type, 10, 10);
    ParticleType_Alpha3(m_type, 1, 0.5f, 0.2f);
    ParticleType_Size(m_type, 0.3f, 0.3f, -0.2f, 0);
    ParticleSystem_CreateParticles(m_system, m_type, 0, 0, 1);
    // Half of the lifetime of 10 is spent on each leg: 1 to 0.5 in steps of 0.1, then 0.5 to 0.2
    // in steps of 0.06, so age 6 gives 0.44. The tenth update ends the particle, which is why nine
    // values are listed.
    const float expected[] = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.44f, 0.38f, 0.32f, 0.26f};
    for (float alpha : expected) {
        ParticleSystem_Update(m_system);
        EXPECT_NEAR(Particle(m_system, 0)->alpha, alpha, 1e-5f);
    }
    // The size goes 0.3, 0.1 and would then be -0.1; it is held at 0 and the particle lives on.
    EXPECT_EQ(Particle(m_system, 0)->size, 0.0f);
    ParticleSystem_Update(m_system);
    EXPECT_EQ(Count(), 0);
}

TEST_F(ParticleUpdate, PackingKeepsTheOrderAndSpareRecords)
{
    int32_t shortLived = ParticleType_Create();
    ParticleType_Life(shortLived, 1, 1);
    for (int32_t i = 0; i < 6; i++)
        ParticleSystem_CreateParticles(m_system, i % 2 ? shortLived : m_type, float(i), 0, 1);
    ParticleSystem_Update(m_system);
    ASSERT_EQ(Count(), 3);
    for (int32_t i = 0; i < 3; i++)
        EXPECT_EQ(Particle(m_system, i)->x, float(2 * i));
    // Packing lowers the count only. The array keeps its capacity of 100, and the record at index
    // 5, now past the count, is still allocated.
    EXPECT_EQ(ParticleSystem_Get(m_system)->particleCapacity, 100);
    EXPECT_NE(ParticleSystem_Get(m_system)->particles[5], nullptr);
}

TEST_F(ParticleUpdate, AParticleWhoseTypeIsGoneStillAges)
{
    ParticleType_Life(m_type, 2, 2);
    ParticleType_Speed(m_type, 1, 1, 0, 0);
    ParticleSystem_CreateParticles(m_system, m_type, 0, 0, 1);
    ParticleType_Destroy(m_type);
    ParticleSystem_Update(m_system);
    // The lifetime is kept in the particle, so it still dies at age 2. Motion needs the type, so x
    // stays 0 despite the speed of 1.
    EXPECT_EQ(Particle(m_system, 0)->age, 1);
    EXPECT_EQ(Particle(m_system, 0)->x, 0.0f);
    ParticleSystem_Update(m_system);
    EXPECT_EQ(Count(), 0);
}

TEST_F(ParticleUpdate, AutomaticUpdateOffWaitsForAnExplicitUpdate)
{
    int32_t second = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(m_system, m_type, 0, 0, 1);
    ParticleSystem_CreateParticles(second, m_type, 0, 0, 1);
    ParticleSystem_AutomaticUpdate(m_system, false);
    ParticleSystem_UpdateAll();
    ParticleSystem_UpdateAll();
    EXPECT_EQ(Particle(m_system, 0)->age, 0);
    EXPECT_EQ(Particle(second, 0)->age, 2);
    // The switch holds back only ParticleSystem_UpdateAll; a direct update of the system works
    // regardless.
    ParticleSystem_Update(m_system);
    EXPECT_EQ(Particle(m_system, 0)->age, 1);
}

TEST_F(ParticleUpdate, ThePassIsOneProfilerSample)
{
    Profiler_Init(nullptr, 0);
    Profiler_SetEnabled(true);
    Profiler_BeginFrame();
    ASSERT_TRUE(g_ProfilerActive);
    ParticleSystem_CreateParticles(m_system, m_type, 0, 0, 1);
    ParticleSystem_UpdateAll();
    // Node 0 is the root of the profiler's tree, so being back there means no section is still
    // open.
    EXPECT_EQ(g_Profiler.currentNode, 0); // the sample was closed again
    int32_t samples = 0;
    const uint32_t key = Profiler_Key(PROFILER_KIND_SECTION, PROFILER_SECTION_PARTICLE_SYSTEM_UPDATE_ALL);
    // The sections opened straight under the root are its children, linked as siblings. Their call
    // counts are added up, so one pass must give exactly 1.
    for (int32_t n = g_Profiler.nodes[0].firstChild; n >= 0; n = g_Profiler.nodes[n].nextSibling)
        if (g_Profiler.nodes[n].key == key)
            samples += int32_t(g_Profiler.nodes[n].callCount);
    EXPECT_EQ(samples, 1);
    // An error leaving the pass closes the sample on the way.
    ParticleType_Step(m_type, 1, m_type);
    EXPECT_TRUE(RaisesError([] { ParticleSystem_UpdateAll(); }));
    EXPECT_EQ(g_Profiler.currentNode, 0);
    Profiler_EndFrame();
    Profiler_Free();
}

} // namespace
