// SHA-1 block transform, padding and misuse tracking.
#include "core/digest.h"

// Hashes a message piece by piece: bytes collect in the context's 64-byte block, and each time it
// fills, the transform folds it into the five state words and rewinds the index. SHA1_Init must
// run first, since the other calls rely on the flags and index it clears. SHA1_Final pads once; a
// non-empty update after that marks the context corrupted, and SHA1_Final then returns false.
static inline uint32_t SHA1_Rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

static void SHA1_ProcessBlock(SHA1Context* ctx)
{
    uint32_t w[80];
    const uint8_t* b = ctx->block;
    for (int t = 0; t < 16; t++)
        w[t] = static_cast<uint32_t>(b[4 * t]) << 24 | static_cast<uint32_t>(b[4 * t + 1]) << 16 |
               static_cast<uint32_t>(b[4 * t + 2]) << 8 | static_cast<uint32_t>(b[4 * t + 3]);
    // Runs upwards because later words build on earlier ones: t = 16 mixes words 13, 8, 2 and 0,
    // and t = 19 already reads word 16.
    for (int t = 16; t < 80; t++)
        w[t] = SHA1_Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = ctx->state[0], bb = ctx->state[1], c = ctx->state[2], d = ctx->state[3], e = ctx->state[4];
    for (int t = 0; t < 80; t++) {
        uint32_t f, k;
        if (t < 20) {
            f = (bb & c) | (~bb & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = bb ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (bb & c) | (bb & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = bb ^ c ^ d;
            k = 0xCA62C1D6;
        }
        uint32_t temp = SHA1_Rotl(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = SHA1_Rotl(bb, 30);
        bb = a;
        a = temp;
    }
    // Added to the old state, not stored over it, so the digest depends on every earlier block.
    ctx->state[0] += a;
    ctx->state[1] += bb;
    ctx->state[2] += c;
    ctx->state[3] += d;
    ctx->state[4] += e;
    ctx->blockIndex = 0;
}

void SHA1_Init(SHA1Context* ctx)
{
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xEFCDAB89;
    ctx->state[2] = 0x98BADCFE;
    ctx->state[3] = 0x10325476;
    ctx->state[4] = 0xC3D2E1F0;
    ctx->lengthLow = ctx->lengthHigh = 0;
    ctx->blockIndex = 0;
    ctx->computed = 0;
    ctx->corrupted = 0;
}

void SHA1_Update(SHA1Context* ctx, const void* data, uint32_t length)
{
    if (length == 0)
        return;
    if (ctx->computed || ctx->corrupted) {
        ctx->corrupted = 1;
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < length && !ctx->corrupted; i++) {
        ctx->block[ctx->blockIndex++] = p[i];
        ctx->lengthLow += 8;
        // The low word wraps to 0 after 2^29 bytes and carries into the high word; a wrap of both
        // ends the count.
        if (ctx->lengthLow == 0 && ++ctx->lengthHigh == 0)
            ctx->corrupted = 1;
        if (ctx->blockIndex == 64)
            SHA1_ProcessBlock(ctx);
    }
}

static void SHA1_Pad(SHA1Context* ctx)
{
    ctx->block[ctx->blockIndex++] = 0x80;
    // The length takes bytes 56 to 63. After 55 pending bytes the marker leaves the index at 56
    // and one block is enough; after 56 it is 57, so a second block is needed.
    if (ctx->blockIndex > 56) {
        while (ctx->blockIndex < 64)
            ctx->block[ctx->blockIndex++] = 0;
        SHA1_ProcessBlock(ctx);
    }
    while (ctx->blockIndex < 56)
        ctx->block[ctx->blockIndex++] = 0;
    for (int i = 0; i < 4; i++) {
        ctx->block[56 + i] = static_cast<uint8_t>(ctx->lengthHigh >> (24 - 8 * i));
        ctx->block[60 + i] = static_cast<uint8_t>(ctx->lengthLow >> (24 - 8 * i));
    }
    SHA1_ProcessBlock(ctx);
}

bool SHA1_Final(SHA1Context* ctx)
{
    if (ctx->corrupted)
        return false;
    if (!ctx->computed) {
        SHA1_Pad(ctx);
        ctx->computed = 1;
    }
    return true;
}
