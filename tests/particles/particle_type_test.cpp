// Particle types: slots reused, defaults and what Clear keeps, the setters' stored values, bad indices.
#include "particle_fixture.h"

#include "particles/particle_effects.h"

namespace {

using ParticleTypes = ParticleTest;

TEST_F(ParticleTypes, ADestroyedSlotIsReusedWithoutGrowingTheTable)
{
    int32_t a = ParticleType_Create(), b = ParticleType_Create(), c = ParticleType_Create();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    // The hole is made in the middle of the table. ParticleType_Count gives the living types, 2 at
    // this point, not the number of slots.
    ParticleType_Destroy(b);
    EXPECT_FALSE(ParticleType_Exists(b));
    EXPECT_EQ(ParticleType_Count(), 2);
    EXPECT_EQ(ParticleType_Create(), 1);
    EXPECT_EQ(ParticleType_Count(), 3);
    EXPECT_EQ(ParticleType_Create(), 3) << "the reuse left the table at three slots";
}

TEST_F(ParticleTypes, ClearRestoresDefaultsButKeepsAdditiveAndTheLastThreeColourParameters)
{
    int32_t t = ParticleType_Create();
    ParticleType_Blend(t, true);
    // Clear sets the first three parameters to white and leaves the others, so 4, 5 and 6 are
    // still there afterwards.
    ParticleType_ColourRGB(t, 1, 2, 3, 4, 5, 6);
    // Each flag is the opposite of its default, so a flag that Clear missed would show. The values
    // set below differ from the defaults for the same reason.
    ParticleType_Sprite(t, 7, false, true, true);
    ParticleType_Size(t, 2, 3, 0.5f, 1);
    ParticleType_Life(t, 5, 9);
    ParticleType_Gravity(t, 1, 90);
    ParticleType_Alpha3(t, 0.1f, 0.2f, 0.3f);
    ParticleType_Step(t, 2, 4);
    ParticleType_Death(t, 3, 5);
    ParticleType_Clear(t);
    const CParticleType* p = ParticleType_Get(t);
    EXPECT_TRUE(p->additive);
    EXPECT_EQ(p->colourMode, PARTICLE_COLOUR_ONE);
    EXPECT_EQ(p->colour[0], 0xFFFFFF);
    EXPECT_EQ(p->colour[1], 0xFFFFFF);
    EXPECT_EQ(p->colour[2], 0xFFFFFF);
    EXPECT_EQ(p->colour[3], 4);
    EXPECT_EQ(p->colour[4], 5);
    EXPECT_EQ(p->colour[5], 6);
    EXPECT_EQ(p->sprite, -1);
    EXPECT_TRUE(p->spriteAnimate);
    EXPECT_FALSE(p->spriteStretch);
    EXPECT_FALSE(p->spriteRandom);
    EXPECT_EQ(p->sizeMin, 1.0f);
    EXPECT_EQ(p->sizeIncrement, 0.0f);
    EXPECT_EQ(p->lifeMin, 100);
    EXPECT_EQ(p->lifeMax, 100);
    EXPECT_EQ(p->gravityAmount, 0.0f);
    EXPECT_EQ(p->gravityDirection, 270.0f);
    EXPECT_EQ(p->alpha[0], 1.0f);
    EXPECT_EQ(p->alpha[2], 1.0f);
    EXPECT_EQ(p->stepNumber, 0);
    EXPECT_EQ(p->deathType, 0);
}

TEST_F(ParticleTypes, SettersStoreWhatTheyAreGiven)
{
    int32_t t = ParticleType_Create();
    // One pointer serves the whole case: the setters change the record in place.
    const CParticleType* p = ParticleType_Get(t);
    EXPECT_FALSE(p->additive);
    // Two alphas are stored as a three-point curve whose middle is their mean: (1 + 0) / 2 = 0.5.
    ParticleType_Alpha2(t, 1, 0);
    EXPECT_EQ(p->alpha[0], 1.0f);
    EXPECT_EQ(p->alpha[1], 0.5f);
    EXPECT_EQ(p->alpha[2], 0.0f);
    ParticleType_Sprite(t, 3, true, false, false);
    // Choosing a shape drops the sprite to -1, but choosing a sprite leaves the shape number as it
    // was.
    ParticleType_Shape(t, 5);
    EXPECT_EQ(p->sprite, -1);
    EXPECT_EQ(p->shape, 5);
    ParticleType_Sprite(t, 4, true, true, false);
    EXPECT_EQ(p->shape, 5);
    EXPECT_EQ(p->sprite, 4);
    // Min above max is stored as given.
    ParticleType_Speed(t, 5, 2, 0.1f, 0.2f);
    // Nothing swaps the two values. A pick as in ParticleTest::Pick then returns the min, 5,
    // because max - min is not above zero.
    EXPECT_EQ(p->speedMin, 5.0f);
    EXPECT_EQ(p->speedMax, 2.0f);
    // A colour setter touches only its mode and the parameters it names.
    ParticleType_ColourHSV(t, 1, 2, 3, 4, 5, 6);
    ParticleType_Colour2(t, 0x10, 0x20);
    EXPECT_EQ(p->colourMode, PARTICLE_COLOUR_TWO);
    EXPECT_EQ(p->colour[0], 0x10);
    EXPECT_EQ(p->colour[1], 0x20);
    // The 3 is left over from the HSV call; the two-colour setter wrote only the first two
    // parameters.
    EXPECT_EQ(p->colour[2], 3);
}

TEST_F(ParticleTypes, BadIndicesAreIgnored)
{
    int32_t t = ParticleType_Create();
    int32_t gone = ParticleType_Create();
    ParticleType_Destroy(gone);
    // The three indices fail for different reasons: below the table, past its end, and inside it
    // but on a destroyed slot.
    for (int32_t bad : {-1, 5, gone}) {
        ParticleType_Size(bad, 9, 9, 9, 9);
        ParticleType_Clear(bad);
        ParticleType_Destroy(bad);
        EXPECT_FALSE(ParticleType_Exists(bad));
        EXPECT_EQ(ParticleType_Get(bad), nullptr);
    }
    // The living type still has its default size, so no bad index reached a neighbouring slot.
    EXPECT_EQ(ParticleType_Get(t)->sizeMin, 1.0f);
    EXPECT_EQ(ParticleType_Count(), 1);
}

TEST_F(ParticleTypes, DestroyingAllMakesTheEffectsBuildTheirTypesAgain)
{
    // The effect state is global and the fixture does not reset it, so it is set to "nothing
    // built" here and again at the end.
    g_EffectSystems = EffectSystems{-1, -1, false, {}};
    Effect_Create(false, EF_RING, 1, 0xFF, 10, 10);
    EXPECT_TRUE(g_EffectSystems.typesCreated);
    EXPECT_EQ(ParticleType_Count(), EFFECT_TYPE_COUNT);
    ParticleType_DestroyAll();
    // The flag must fall together with the types. If it stayed set, the next effect would use
    // indices of types that no longer exist.
    EXPECT_FALSE(g_EffectSystems.typesCreated);
    EXPECT_EQ(ParticleType_Count(), 0);
    Effect_Create(false, EF_RING, 1, 0xFF, 10, 10);
    EXPECT_EQ(ParticleType_Count(), EFFECT_TYPE_COUNT);
    // The ring's type is stored one place after its shape number: entry 7 has shape 6.
    int32_t ring = g_EffectSystems.types[6 + 1];
    EXPECT_EQ(ParticleType_Get(ring)->shape, 6);
    g_EffectSystems = EffectSystems{-1, -1, false, {}};
}

} // namespace
