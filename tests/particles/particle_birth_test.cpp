// Particle births: every field against the test's own draws in the birth's order, the colour modes,
// the array's growth and the creation messages.
#include "particle_fixture.h"

#include <cmath>

#include "core/numbers.h"

namespace {

// Gives each test a fresh system and a fresh type on top of the base fixture. The tests set up the
// type, create particles in the system and read them back by index.
class ParticleBirths : public ParticleTest {
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        m_system = ParticleSystem_Create(-1, true);
        m_type = ParticleType_Create();
    }
    int32_t m_system = -1;
    int32_t m_type = -1;
};

// Makes one particle from a fixed seed, then seeds again and repeats the draws by hand. All draws
// come from one random stream, so one that is missing, added or out of order shifts the later
// values and fails the comparison.
TEST_F(ParticleBirths, EachFieldTakesItsDrawInOrder)
{
    struct Case {
        const char* name;
        int32_t colourMode;
        bool spriteRandom;
        float speedMax; // speed min is 2: a max of 2 takes no draw
    } cases[] = {
        {"one colour", PARTICLE_COLOUR_ONE, false, 6}, {"rgb", PARTICLE_COLOUR_RGB, true, 6},
        {"hsv", PARTICLE_COLOUR_HSV, false, 2}, {"mix", PARTICLE_COLOUR_MIX, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The type is reused for all rows, so the previous row's colour mode and ranges are
        // cleared first.
        ParticleType_Clear(m_type);
        ParticleType_Speed(m_type, 2, c.speedMax, 0, 0);
        ParticleType_Direction(m_type, 0, 360, 0, 0);
        ParticleType_Orientation(m_type, false, 10, 20, 0, 0);
        ParticleType_Life(m_type, 10, 20);
        ParticleType_Size(m_type, 0.5f, 1.5f, 0, 0);
        ParticleType_Alpha2(m_type, 0.7f, 0);
        ParticleType_Sprite(m_type, -1, true, false, c.spriteRandom);
        switch (c.colourMode) {
        case PARTICLE_COLOUR_RGB: ParticleType_ColourRGB(m_type, 10, 20, 300, 301, -1, -1); break;
        case PARTICLE_COLOUR_HSV: ParticleType_ColourHSV(m_type, 0, 255, 100, 400, -5, 200); break;
        case PARTICLE_COLOUR_MIX: ParticleType_ColourMix(m_type, 0x0000FF, 0xFF0000); break;
        default: ParticleType_Colour1(m_type, 0x123456); break;
        }
        ParticleSystem_Clear(m_system);
        Random_SetSeed(77);
        ParticleSystem_CreateParticles(m_system, m_type, 3.5f, -4, 1);
        // The same seed again rewinds the stream to where the birth began. From here the order of
        // the statements is the order of draws under test.
        Random_SetSeed(77);
        float speed = Pick(2, c.speedMax);
        float direction = Pick(0, 360);
        float angle = Pick(10, 20);
        // The draw is cut to a whole number, so a range of 10 to 20 gives lifetimes of 10 to 19,
        // as checked below.
        int32_t life = int32_t(Pick(10, 20));
        uint32_t colour = 0x123456;
        if (c.colourMode == PARTICLE_COLOUR_RGB) {
            // Bounds read unsigned: -1 is 4294967295, whose low byte is 0 after the float round trip.
            int64_t r = int64_t(Pick(10, 20)), g = int64_t(Pick(300, 301));
            // As a float 4294967295 rounds to 4294967296, which is 2 to the power 32. It needs 64
            // bits to hold, and its low byte is 0.
            int64_t b = int64_t(Pick(4294967295.0f, 4294967295.0f));
            // Only the low byte of each channel is kept, red lowest: a green of 300 becomes 300 -
            // 256 = 44.
            colour = uint32_t(r & 0xFF) | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF) << 16;
        } else if (c.colourMode == PARTICLE_COLOUR_HSV) {
            // A braced list is evaluated left to right, so hue, saturation and value are drawn in
            // that order. Each is cut to a whole number before the clamp.
            float hsv[3] = {float(int64_t(Pick(0, 255))), float(int64_t(Pick(100, 400))),
                float(int64_t(Pick(4294967291.0f, 200)))};
            // The clamp has to come before the conversion, since a saturation drawn from 100 to
            // 400 can lie above 255.
            Colour_ClampRGB(hsv);
            colour = Colour_FromHSV(ColourHSV{hsv[0], hsv[1], hsv[2]});
        } else if (c.colourMode == PARTICLE_COLOUR_MIX) {
            colour = Colour_Merge(0x0000FF, 0xFF0000, float(Random_Real(1)));
        }
        float size = Pick(0.5f, 1.5f);
        // Without a random sprite frame no number is drawn here, so the seed below takes the next
        // one in the stream instead.
        int32_t frame = c.spriteRandom ? int32_t(Random_Int(10000)) : 0;
        int32_t seed = int32_t(Random_Int(100000));
        const CParticle* p = Particle(m_system, 0);
        EXPECT_TRUE(p->alive);
        EXPECT_EQ(p->type, m_type);
        EXPECT_EQ(p->x, 3.5f);
        EXPECT_EQ(p->y, -4.0f);
        EXPECT_EQ(p->speed, speed);
        EXPECT_EQ(p->direction, direction);
        EXPECT_EQ(p->angle, angle);
        EXPECT_EQ(p->lifetime, life);
        EXPECT_GE(p->lifetime, 10);
        EXPECT_LE(p->lifetime, 19);
        EXPECT_EQ(p->age, 0);
        EXPECT_EQ(p->colour, colour);
        EXPECT_EQ(p->alpha, 0.7f);
        EXPECT_EQ(p->size, size);
        EXPECT_EQ(p->startFrame, frame);
        EXPECT_EQ(p->seed, seed);
    }
}

TEST_F(ParticleBirths, HsvChannelsAreClampedAndConverted)
{
    ParticleType_ColourHSV(m_type, 85, 85, 500, 500, -3, -3); // -3 reads as a huge value: clamped to 255
    ParticleSystem_CreateParticles(m_system, m_type, 0, 0, 1);
    // The hue counts 255 as a full turn, so 85 is one third.
    EXPECT_EQ(Particle(m_system, 0)->colour, Colour_FromHSV(ColourHSV{85, 255, 255}));
    // Green is the second byte of the colour, so the mask tests that it is full.
    EXPECT_EQ(Particle(m_system, 0)->colour & 0xFF00u, 0xFF00u); // a third of a turn is green
}

TEST_F(ParticleBirths, ArrayGrowsBySteps)
{
    ParticleSystem_CreateParticles(m_system, m_type, 0, 0, 150);
    const CParticleSystem* s = ParticleSystem_Get(m_system);
    EXPECT_EQ(s->particleCount, 150);
    // The capacity is a whole number of steps, not the exact count: 150 particles get 200 slots,
    // and three particles in a later test get 100.
    EXPECT_EQ(s->particleCapacity, 200);
    EXPECT_EQ(ParticleSystem_ParticleCount(m_system), 150);
    ParticleSystem_CreateParticles(m_system, m_type, 0, 0, 0);
    // A count of zero or below adds nothing and leaves the existing particles alone.
    ParticleSystem_CreateParticles(m_system, m_type, 0, 0, -3);
    EXPECT_EQ(s->particleCount, 150);
}

TEST_F(ParticleBirths, AGivenColourLastsOrGivesWayAtTheFirstUpdate)
{
    // Kept is true for the modes that choose a colour once at birth. The two- and three-colour
    // modes work theirs out from the age, so the first update replaces the given colour.
    struct Case {
        int32_t mode;
        bool kept;
    } cases[] = {{PARTICLE_COLOUR_ONE, true}, {PARTICLE_COLOUR_TWO, false}, {PARTICLE_COLOUR_THREE, false},
        {PARTICLE_COLOUR_RGB, true}, {PARTICLE_COLOUR_HSV, true}, {PARTICLE_COLOUR_MIX, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ParticleType_Clear(m_type);
        // A fixed life of 10 makes one update exactly a tenth of the life, which the expected
        // blends rely on.
        ParticleType_Life(m_type, 10, 10);
        switch (c.mode) {
        case PARTICLE_COLOUR_ONE: ParticleType_Colour1(m_type, 0x0000FF); break;
        case PARTICLE_COLOUR_TWO: ParticleType_Colour2(m_type, 0x0000FF, 0x00FF00); break;
        case PARTICLE_COLOUR_THREE: ParticleType_Colour3(m_type, 0x0000FF, 0x00FF00, 0xFF0000); break;
        case PARTICLE_COLOUR_RGB: ParticleType_ColourRGB(m_type, 0, 255, 0, 255, 0, 255); break;
        case PARTICLE_COLOUR_HSV: ParticleType_ColourHSV(m_type, 0, 255, 0, 255, 0, 255); break;
        default: ParticleType_ColourMix(m_type, 0x0000FF, 0x00FF00); break;
        }
        // Emptying the system puts the new particle at index 0, where the checks look.
        ParticleSystem_Clear(m_system);
        ParticleSystem_CreateParticlesColour(m_system, m_type, 0, 0, 0xABCDEF, 1);
        EXPECT_EQ(Particle(m_system, 0)->colour, 0xABCDEFu);
        ParticleSystem_Update(m_system);
        // After one of ten steps two colours are blended by 0.1. With three colours the first pair
        // spans only half the life, so the same age gives 0.1 * 2 = 0.2.
        uint32_t expected = c.kept ? 0xABCDEFu
            : c.mode == PARTICLE_COLOUR_TWO ? Colour_Merge(0x0000FF, 0x00FF00, 0.1f)
                                            : Colour_Merge(0x0000FF, 0x00FF00, 0.2f);
        EXPECT_EQ(Particle(m_system, 0)->colour, expected);
    }
}

TEST_F(ParticleBirths, ThreeColoursAtHalfLifeGiveTheSecondExactly)
{
    ParticleType_Life(m_type, 10, 10);
    ParticleType_Colour3(m_type, 0x102030, 0x405060, 0x708090);
    ParticleSystem_CreateParticles(m_system, m_type, 0, 0, 1);
    // Five updates out of a life of 10 reach the point where the first pair of colours hands over
    // to the second. The middle colour must come out there without a rounding error.
    for (int32_t i = 0; i < 5; i++)
        ParticleSystem_Update(m_system);
    EXPECT_EQ(Particle(m_system, 0)->age, 5);
    EXPECT_EQ(Particle(m_system, 0)->colour, 0x405060u);
}

TEST_F(ParticleBirths, MissingSystemOrTypeIsReportedOncePerCall)
{
    // Creating and then destroying a type gives an id that was valid once but no longer names a
    // type.
    int32_t gone = ParticleType_Create();
    ParticleType_Destroy(gone);
    // Ten particles are asked for and the log is compared whole, so a message printed per particle
    // would fail.
    EXPECT_EQ(LogOf([&] { ParticleSystem_CreateParticles(m_system + 5, m_type, 0, 0, 10); }),
        "part_particles_create :: particle system does not exist!");
    EXPECT_EQ(LogOf([&] { ParticleSystem_CreateParticles(m_system, gone, 0, 0, 10); }),
        "part_particles_create :: particle type does not exist!");
    // The variant with a given colour reports under the same function name as the plain one.
    EXPECT_EQ(LogOf([&] { ParticleSystem_CreateParticlesColour(m_system, -1, 0, 0, 0, 10); }),
        "part_particles_create :: particle type does not exist!");
    EXPECT_EQ(ParticleSystem_ParticleCount(m_system), 0);
}

// The count and the number are summed in 64 bits: past the largest count nothing is made.
TEST_F(ParticleBirths, ACreationPastTheLargestCountMakesNoneAndSaysSo)
{
    CParticleSystem* s = ParticleSystem_Get(m_system);
    ParticleSystem_CreateParticles(m_system, m_type, 0, 0, 3);
    // 0x7FFFFFF0 is 2147483632, and 100 more is 2147483732, which is 85 past the largest 32-bit
    // count. A 32-bit sum would overflow.
    s->particleCount = 0x7FFFFFF0; // as if nearly full; only the sum is looked at before anything is made
    std::string log = LogOf([&] { ParticleSystem_CreateParticles(m_system, m_type, 0, 0, 100); });
    EXPECT_NE(log.find("particle system full"), std::string::npos);
    EXPECT_EQ(s->particleCount, 0x7FFFFFF0);
    // The capacity is still the 100 slots made for the first three particles, so the refusal came
    // before any growth.
    EXPECT_EQ(s->particleCapacity, 100);
    // The true count goes back before anything walks the array by it, since only 100 slots exist.
    s->particleCount = 3;
}

} // namespace
