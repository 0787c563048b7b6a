/*
 * Pins the random generator to a fixed stream, from the state words a seed produces to the draws
 * scaled into reals and integers. The generator's state is global, so each test seeds it before
 * drawing and does not depend on the order of tests. Random_Real and Random_Int use up draws of
 * the same stream as Random_Next32, which lets their results be computed from the known outputs of
 * seed 0.
 */
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

struct SeedCase {
    uint32_t seed;
    uint32_t words[4];
    // May be empty, in which case only the seeded state is checked.
    std::vector<uint32_t> outputs;
};

TEST(Random, SeedsFillTheStateAndGiveTheKnownStream)
{
    const SeedCase cases[] = {
        {0, {38, 162, 567, 1890}, {3473694700u, 3873705934u, 1301109006u, 3997463045u, 2359719656u}},
        {1, {41, 172, 600, 1997}, {2919988226u}},
        {4294967295u, {35, 152, 534, 1782}, {}},
    };
    for (const SeedCase& c : cases) {
        EXPECT_EQ(Random_SetSeed(c.seed), c.seed);
        EXPECT_EQ(Random_GetSeed(), c.seed);
        for (int i = 0; i < 16; i++)
            EXPECT_LE(Random_StateWord(i), 65535u) << "seed " << c.seed << " word " << i;
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(Random_StateWord(i), c.words[i]) << "seed " << c.seed << " word " << i;
        // Drawing changes the state, so the state words have to be compared before this loop.
        for (size_t i = 0; i < c.outputs.size(); i++)
            EXPECT_EQ(Random_Next32(), c.outputs[i]) << "seed " << c.seed << " draw " << i;
    }
}

TEST(Random, ReseedingReplaysTheSequence)
{
    Random_SetSeed(123456789);
    std::vector<uint32_t> first;
    for (int i = 0; i < 100; i++)  // several turns of the 16-word state
        first.push_back(Random_Next32());
    Random_SetSeed(123456789);
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(Random_Next32(), first[i]) << "draw " << i;
}

TEST(Random, RealIsTheDrawAsAFractionOfTwoToThe32)
{
    Random_SetSeed(0);
    EXPECT_EQ(Random_Real(1), 3473694700.0 / 4294967296.0);
    Random_SetSeed(0);
    // The first draw of seed 0 is about 0.80878 of the range, so a range of 10 gives about 8.0878.
    EXPECT_EQ(Random_Real(10), 3473694700.0 / 4294967296.0 * 10);
    for (int i = 0; i < 1000; i++) {
        double r = Random_Real(3);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 3);
    }
}

TEST(Random, IntDrawsModuloTheMagnitude)
{
    Random_SetSeed(0);
    uint32_t plus = Random_Int(5);
    Random_SetSeed(0);
    uint32_t minus = Random_Int(-5);
    EXPECT_EQ(plus, minus);
    EXPECT_EQ(plus, 3473694700u % 5);

    Random_SetSeed(0);
    // The magnitude of INT32_MIN is 2147483648, which does not fit an int32_t and has to be formed
    // unsigned. The result is 3473694700 - 2147483648 = 1326211052.
    EXPECT_EQ(Random_Int(INT32_MIN), 3473694700u % 2147483648u);
    // No reseed here: this takes the second draw of the stream.
    EXPECT_EQ(Random_Int(INT32_MAX), 3873705934u % 2147483647u);
}

TEST(Random, IntOfZeroReturnsZeroWithoutDrawing)
{
    Random_SetSeed(0);
    EXPECT_EQ(Random_Int(0), 0u);
    EXPECT_EQ(Random_Next32(), 3473694700u);  // the stream did not move
}
