// MD5 message digest (RFC 1321) with an incremental interface; the context lives on the caller's stack.
#pragma once
#include <cstdint>

struct MD5Context {
    uint32_t bitCount[2];  // low word first; wraps at 2^64 bits
    uint32_t state[4];
    uint8_t input[64];
    uint8_t digest[16];  // written by MD5_Final
};

void MD5_Init(MD5Context* ctx);
void MD5_Update(MD5Context* ctx, const void* data, uint32_t length);
void MD5_Final(MD5Context* ctx);
