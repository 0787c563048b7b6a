// Emitters: slots and the counter, bursts with their chance and rejection draws, the region shapes and
// distributions, the exact resize and the stream messages.
#include "particle_fixture.h"

#include <cmath>
#include <vector>

namespace {

// Fixture with one system, one plain type and one emitter in slot 0. The tests that predict
// positions seed the generator, run a burst, then seed it again and repeat the same draws by hand,
// so they depend on the number and order of draws a burst makes.
class ParticleEmitters : public ParticleTest {
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        // The counter spans all systems, so it is reset before the first emitter is made; the
        // tests compare it with absolute numbers.
        g_ParticleEmitterCount = 0;
        m_system = ParticleSystem_Create(-1, true);
        m_type = ParticleType_Create();
        m_emitter = ParticleEmitter_Create(m_system);
    }
    // Copies the pointers, not the particles, so the result is good only until the system is
    // cleared or its particles go.
    std::vector<const CParticle*> Particles() const
    {
        const CParticleSystem* s = ParticleSystem_Get(m_system);
        return std::vector<const CParticle*>(s->particles, s->particles + s->particleCount);
    }
    int32_t m_system = -1, m_type = -1, m_emitter = -1;
};

TEST_F(ParticleEmitters, SlotsAreReusedAndCounted)
{
    int32_t second = ParticleEmitter_Create(m_system);
    EXPECT_EQ(m_emitter, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(g_ParticleEmitterCount, 2);
    ParticleEmitter_Destroy(m_system, 0);
    EXPECT_FALSE(ParticleEmitter_Exists(m_system, 0));
    EXPECT_EQ(g_ParticleEmitterCount, 1);
    // The freed slot 0 is taken before the list grows.
    EXPECT_EQ(ParticleEmitter_Create(m_system), 0);
    // The system's emitterCount is the number of slots, while g_ParticleEmitterCount follows the
    // live emitters.
    EXPECT_EQ(ParticleSystem_Get(m_system)->emitterCount, 2);
    // No such system: the call returns -1 and leaves the counter alone, as the count of 3 below
    // confirms.
    EXPECT_EQ(ParticleEmitter_Create(m_system + 3), -1);
    int32_t other = ParticleSystem_Create(-1, true);
    ParticleEmitter_Create(other);
    EXPECT_EQ(g_ParticleEmitterCount, 3);
    ParticleSystem_Reset(m_system, false); // its two emitters go
    EXPECT_EQ(g_ParticleEmitterCount, 1);
    ParticleSystem_Destroy(other);
    EXPECT_EQ(g_ParticleEmitterCount, 0);
}

TEST_F(ParticleEmitters, ANegativeBurstIsAChanceAndZeroIsNothing)
{
    ParticleEmitter_Burst(m_system, m_emitter, m_type, 0);
    EXPECT_EQ(ParticleSystem_ParticleCount(m_system), 0);
    // A burst of -4 makes one particle with a chance of one in four. Each seed is used twice,
    // first to learn what the draw gives and then for the burst itself; running many seeds lets
    // both outcomes come up.
    for (uint32_t seed = 1; seed <= 40; seed++) {
        ParticleSystem_Clear(m_system);
        Random_SetSeed(seed);
        bool one = Random_Int(4) == 0;
        Random_SetSeed(seed);
        ParticleEmitter_Burst(m_system, m_emitter, m_type, -4);
        EXPECT_EQ(ParticleSystem_ParticleCount(m_system), one ? 1 : 0) << seed;
    }
}

TEST_F(ParticleEmitters, RegionShapesKeepOnlyTheirPoints)
{
    struct Case {
        int32_t shape, distribution;
    } cases[] = {{PS_SHAPE_ELLIPSE, PS_DISTR_LINEAR}, {PS_SHAPE_DIAMOND, PS_DISTR_LINEAR},
        {PS_SHAPE_LINE, PS_DISTR_LINEAR}, {PS_SHAPE_LINE, PS_DISTR_GAUSSIAN}, {PS_SHAPE_LINE, PS_DISTR_INVGAUSSIAN},
        {PS_SHAPE_ELLIPSE, PS_DISTR_INVGAUSSIAN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape * 10 + c.distribution);
        ParticleSystem_Clear(m_system);
        ParticleEmitter_Region(m_system, m_emitter, 0, 100, 0, 50, c.shape, c.distribution);
        ParticleEmitter_Burst(m_system, m_emitter, m_type, 400);
        // All 400 must be there: a point outside the shape is drawn again, not dropped.
        ASSERT_EQ(ParticleSystem_ParticleCount(m_system), 400);
        for (const CParticle* p : Particles()) {
            // Scales the 100 x 50 region to a unit square, so one test fits every shape. The
            // ellipse becomes a circle of radius 0.5 with a squared limit of 0.25, the diamond a
            // sum of distances up to 0.5, and the line y = x / 2; the small excess allows for
            // float rounding.
            float u = p->x / 100.0f, v = p->y / 50.0f;
            if (c.shape == PS_SHAPE_ELLIPSE)
                EXPECT_LE((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f), 0.2501f);
            else if (c.shape == PS_SHAPE_DIAMOND)
                EXPECT_LE(std::fabs(u - 0.5f) + std::fabs(v - 0.5f), 0.5001f);
            else
                EXPECT_NEAR(p->y, p->x * 0.5f, 1e-3f);
        }
    }
}

TEST_F(ParticleEmitters, AnEllipseRedrawsRejectedPointsInTheBurstsOrder)
{
    ParticleEmitter_Region(m_system, m_emitter, 0, 100, 0, 50, PS_SHAPE_ELLIPSE, PS_DISTR_LINEAR);
    Random_SetSeed(9);
    ParticleEmitter_Burst(m_system, m_emitter, m_type, 30);
    Random_SetSeed(9);
    int32_t rejected = 0;
    // Counts only accepted points, so a rejected pair uses up two draws without moving to the next
    // particle.
    for (int32_t made = 0; made < 30;) {
        float u = float(Random_Real(1)), v = float(Random_Real(1));
        if ((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) > 0.25f) {
            rejected++;
            continue;
        }
        const CParticle* p = Particle(m_system, made++);
        EXPECT_EQ(p->x, 100.0f * u);
        EXPECT_EQ(p->y, 50.0f * v);
        Random_Int(100000); // the particle's seed: the type has no other ranges
    }
    // Without a rejection the replay would prove nothing about redrawing.
    EXPECT_GT(rejected, 0);
}

TEST_F(ParticleEmitters, AFlatRegionStillTakesBothDraws)
{
    ParticleEmitter_Region(m_system, m_emitter, 40, 40, 0, 10, PS_SHAPE_RECTANGLE, PS_DISTR_LINEAR);
    Random_SetSeed(5);
    ParticleEmitter_Burst(m_system, m_emitter, m_type, 5);
    Random_SetSeed(5);
    for (int32_t i = 0; i < 5; i++) {
        // The region has no width, yet the burst still draws for x. Leaving this draw out would
        // put v and the particle's seed out of step with the burst.
        Random_Real(1);
        float v = float(Random_Real(1));
        EXPECT_EQ(Particle(m_system, i)->x, 40.0f);
        EXPECT_EQ(Particle(m_system, i)->y, 10.0f * v);
        EXPECT_EQ(Particle(m_system, i)->seed, int32_t(Random_Int(100000)));
    }
}

TEST_F(ParticleEmitters, GaussianCrowdsTheMiddleAndInverseTheEnds)
{
    // Indexed by the distribution constants. The middle band 14..16 and the two end bands 10..11
    // and 19..20 each cover a fifth of the range, so the linear counts should be near 800 of 4000
    // and serve as the measure for the other two.
    int32_t middle[3] = {}, ends[3] = {};
    for (int32_t distribution : {PS_DISTR_LINEAR, PS_DISTR_GAUSSIAN, PS_DISTR_INVGAUSSIAN})
        for (int32_t i = 0; i < 4000; i++) {
            float r = Particle_RandomInRange(distribution, 10, 20);
            ASSERT_GE(r, 10.0f);
            ASSERT_LT(r, 20.0f);
            middle[distribution] += r >= 14.0f && r < 16.0f;
            ends[distribution] += r < 11.0f || r >= 19.0f;
        }
    EXPECT_GT(middle[PS_DISTR_GAUSSIAN], 2 * middle[PS_DISTR_LINEAR]);
    EXPECT_LT(ends[PS_DISTR_GAUSSIAN], ends[PS_DISTR_LINEAR] / 2);
    EXPECT_GT(ends[PS_DISTR_INVGAUSSIAN], 2 * ends[PS_DISTR_LINEAR]);
    EXPECT_LT(middle[PS_DISTR_INVGAUSSIAN], middle[PS_DISTR_LINEAR] / 2);
}

TEST_F(ParticleEmitters, ABurstThatDoesNotFitResizesExactly)
{
    ParticleSystem_CreateParticles(m_system, m_type, 0, 0, 30); // capacity 100
    // 30 + 70 fills the capacity of 100 exactly, so nothing is resized.
    ParticleEmitter_Burst(m_system, m_emitter, m_type, 70);
    EXPECT_EQ(ParticleSystem_Get(m_system)->particleCapacity, 100);
    // The list grows to just what is needed, 100 + 37 = 137, with no spare room.
    ParticleEmitter_Burst(m_system, m_emitter, m_type, 37);
    EXPECT_EQ(ParticleSystem_Get(m_system)->particleCapacity, 137);
    EXPECT_EQ(ParticleSystem_ParticleCount(m_system), 137);
}

TEST_F(ParticleEmitters, ABurstPastTheLargestCountMakesNoneAndSaysSo)
{
    CParticleSystem* s = ParticleSystem_Get(m_system);
    // Only 15 below the largest int32_t, so adding 100 would overflow. The burst has to refuse
    // before it resizes or writes, which the unchanged count and the capacity of 0 show.
    s->particleCount = 0x7FFFFFF0; // nothing is read below the count before the sum is checked
    std::string log = LogOf([&] { ParticleEmitter_Burst(m_system, m_emitter, m_type, 100); });
    EXPECT_NE(log.find("particle system full"), std::string::npos);
    EXPECT_EQ(s->particleCount, 0x7FFFFFF0);
    EXPECT_EQ(s->particleCapacity, 0);
    // No particles stand behind the false count, so it is set back before the teardown works on
    // the system.
    s->particleCount = 0;
}

TEST_F(ParticleEmitters, StreamsReportAMissingSystemOrEmitter)
{
    EXPECT_EQ(LogOf([&] { ParticleEmitter_Stream(m_system + 1, 0, m_type, 3); }),
        "part_emitter_stream :: particle system does not exist!");
    // Slot 1 is just past the single emitter and -1 lies below the first; both give the same
    // message.
    EXPECT_EQ(LogOf([&] { ParticleEmitter_Stream(m_system, 1, m_type, 3); }),
        "part_emitter_stream :: specified emitter does not exist");
    EXPECT_EQ(LogOf([&] { ParticleEmitter_Stream(m_system, -1, m_type, 3); }),
        "part_emitter_stream :: specified emitter does not exist");
    // A valid call logs nothing and only stores the number. The particles come with the next
    // update.
    EXPECT_EQ(LogOf([&] { ParticleEmitter_Stream(m_system, 0, m_type, 3); }), "");
    EXPECT_EQ(ParticleSystem_Get(m_system)->emitters[0]->streamNumber, 3);
    ParticleSystem_Update(m_system);
    EXPECT_EQ(ParticleSystem_ParticleCount(m_system), 3);
    EXPECT_EQ(Particle(m_system, 0)->age, 0); // made by the update: not aged in it
}

} // namespace
