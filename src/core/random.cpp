// WELL512a generator state, seeding by a linear congruential step, and the draws built on it.
#include "core/numbers.h"

namespace {

struct RandomState {
    uint32_t state[16];
    uint32_t index;
    uint32_t seed;
};

constexpr RandomState Random_Seeded(uint32_t seed)
{
    RandomState r{};
    r.seed = seed;
    uint32_t x = seed;
    for (int i = 0; i < 16; i++) {
        x = (x * 214013u + 2531011u) >> 16;  // the shifted value feeds the next step
        r.state[i] = x;
    }
    r.index = 0;
    return r;
}

}  // namespace

// Seeded with 0 before anything runs, so every run replays the same stream until a script seeds it.
constinit static RandomState g_random = Random_Seeded(0);

uint32_t Random_SetSeed(uint32_t seed)
{
    g_random = Random_Seeded(seed);
    return seed;
}

uint32_t Random_GetSeed()
{
    return g_random.seed;
}

uint32_t Random_StateWord(int i)
{
    return g_random.state[i & 15];
}

uint32_t Random_Next32()
{
    uint32_t* s = g_random.state;
    uint32_t i = g_random.index;
    uint32_t a = s[i];
    uint32_t c = s[(i + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = s[(i + 9) & 15];
    c ^= c >> 11;
    a = b ^ c;
    s[i] = a;
    uint32_t d = a ^ ((a << 5) & 0xDA442D20u);
    i = (i + 15) & 15;
    g_random.index = i;
    a = s[i];
    s[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    return s[i];
}

double Random_Real(double x)
{
    return Random_Next32() * 2.3283064365386963e-10 * x;
}

uint32_t Random_Int(int32_t n)
{
    if (n == 0)  // callers such as move_random may pass 0; a draw would divide by zero
        return 0;
    uint32_t range = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    return Random_Next32() % range;
}

uint32_t Random_MultiplyWithCarry(uint32_t* z, uint32_t* w)
{
    *z = 36969u * (*z & 0xFFFFu) + (*z >> 16);
    *w = 18000u * (*w & 0xFFFFu) + (*w >> 16);
    return (*z << 16) + (*w & 0xFFFFu);
}
