// Scrambling of stored texts through the permutation shared with the runtime's stream.
#include "gamedata/gamedata_substitute.h"

#include "data/stream_substitution.h"

void GD_Substitute(std::vector<uint8_t>& bytes, uint32_t seed, size_t start, size_t count)
{
    uint8_t permutation[256], inverse[256];
    Substitution_Build(seed, permutation, inverse);
    if (start >= bytes.size())
        return;
    size_t end = count == 0 || count > bytes.size() - start ? bytes.size() : start + count;
    for (size_t i = start; i < end; ++i)
        bytes[i] = permutation[bytes[i]];
}
