// Scrambling of stored texts: the seeded byte substitution the runtime's stream undoes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Replaces every byte from start on by its permuted byte; count 0 means up to the end, a start at
// or past the end changes nothing.
void GD_Substitute(std::vector<uint8_t>& bytes, uint32_t seed, size_t start, size_t count);
