// The script-visible WELL512a random generator: one process-wide stream, replayable from a seed.
#pragma once
#include <cstdint>

uint32_t Random_SetSeed(uint32_t seed);
uint32_t Random_GetSeed();
uint32_t Random_Next32();
// Next value as a fraction of 2^32, times x: in [0, x) for positive x.
double Random_Real(double x);
// Next value modulo |n|, taken unsigned; 0 for n == 0 without drawing.
uint32_t Random_Int(int32_t n);
// State word i (0..15), for checks of the seeding.
uint32_t Random_StateWord(int i);

// One step of a two-word multiply-with-carry generator over the caller's two state words.
uint32_t Random_MultiplyWithCarry(uint32_t* z, uint32_t* w);
