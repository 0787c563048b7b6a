// The seeded byte permutation shared by the stream's unsubstitution and the game-data writer's substitution.
#pragma once
#include <cstdint>

// Texts scrambled with other constants do not read back.
constexpr uint32_t SUBSTITUTION_MODULUS = 239;
constexpr uint32_t SUBSTITUTION_OFFSET = 11;
constexpr uint32_t SUBSTITUTION_BOUND = 251; // swaps k and k + 1 for k below it
constexpr uint32_t SUBSTITUTION_SWAPS = 4099;
// The seed the script layer scrambles and unscrambles stored texts with.
constexpr uint32_t SUBSTITUTION_SCRIPT_SEED = 0x5EED1E55u;

// The permutation of a seed and its inverse: inverse[permutation[i]] == i.
inline void Substitution_Build(uint32_t seed, uint8_t permutation[256], uint8_t inverse[256])
{
    for (uint32_t i = 0; i < 256; ++i)
        permutation[i] = static_cast<uint8_t>(i);
    uint32_t step = seed % SUBSTITUTION_MODULUS + SUBSTITUTION_OFFSET;
    uint32_t cursor = seed / SUBSTITUTION_MODULUS + step;
    for (uint32_t n = 0; n < SUBSTITUTION_SWAPS; ++n) {
        uint32_t k = cursor % SUBSTITUTION_BOUND;
        uint8_t swap = permutation[k];
        permutation[k] = permutation[k + 1];
        permutation[k + 1] = swap;
        cursor += step;
    }
    for (uint32_t i = 0; i < 256; ++i)
        inverse[permutation[i]] = static_cast<uint8_t>(i);
}
