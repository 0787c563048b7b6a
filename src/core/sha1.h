// SHA-1 message digest (RFC 3174) with an incremental interface; the context lives on the caller's stack.
#pragma once
#include <cstdint>

struct SHA1Context {
    uint32_t state[5];  // H0..H4: the digest once SHA1_Final has run
    uint32_t lengthLow;  // message length in bits
    uint32_t lengthHigh;
    uint8_t block[64];
    int32_t blockIndex;
    int32_t computed;
    int32_t corrupted;  // misuse, or a message longer than 2^64 - 1 bits
};

void SHA1_Init(SHA1Context* ctx);
void SHA1_Update(SHA1Context* ctx, const void* data, uint32_t length);
// False, without padding, when the context is corrupted.
bool SHA1_Final(SHA1Context* ctx);
