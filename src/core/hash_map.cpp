// Text hashing of the hash map: MurmurHash3 x86 32-bit.
#include "core/hash_map.h"

#include <cstring>

// Hashes and compares the text keys of the hash map. CHashMap_StringHash runs the text through
// MurmurHash3 in four-byte blocks, a tail and a final mix, and CHashMap_StringEquals settles keys
// whose hashes agree.
static inline uint32_t Murmur_Rotl(uint32_t x, int r)
{
    return (x << r) | (x >> (32 - r));
}

uint32_t MurmurHash3_x86_32(const void* data, int length, uint32_t seed)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const int blocks = length / 4;
    const uint32_t c1 = 0xCC9E2D51u;
    const uint32_t c2 = 0x1B873593u;
    uint32_t h = seed;

    for (int i = 0; i < blocks; i++) {
        uint32_t k;
        std::memcpy(&k, bytes + i * 4, 4); // little-endian block
        k *= c1;
        k = Murmur_Rotl(k, 15);
        k *= c2;
        h ^= k;
        h = Murmur_Rotl(h, 13);
        h = h * 5 + 0xE6546B64u;
    }

    // The one to three bytes left over are gathered by falling through the cases: a length of 7
    // gives one block, then bytes 6, 5 and 4.
    const uint8_t* tail = bytes + blocks * 4;
    uint32_t k = 0;
    switch (length & 3) {
    case 3:
        k ^= static_cast<uint32_t>(tail[2]) << 16;
        [[fallthrough]];
    case 2:
        k ^= static_cast<uint32_t>(tail[1]) << 8;
        [[fallthrough]];
    case 1:
        k ^= tail[0];
        k *= c1;
        k = Murmur_Rotl(k, 15);
        k *= c2;
        h ^= k;
    }

    h ^= static_cast<uint32_t>(length);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

uint32_t CHashMap_StringHash(const char* text)
{
    // A null text hashes to 0 and equals only another null, so null works as a key.
    if (!text)
        return 0;
    return MurmurHash3_x86_32(text, static_cast<int>(std::strlen(text)), 0) & 0x7FFFFFFFu;
}

bool CHashMap_StringEquals(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}
