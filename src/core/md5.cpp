// MD5 block transform, padding and byte order.
#include "core/digest.h"

#include <cstring>

// Computes a 16-byte digest over data that arrives in pieces. MD5_Init comes first, then any
// number of MD5_Update calls, then MD5_Final; between calls the context holds the bit count, four
// running words and up to 63 pending bytes. MD5_Update feeds each full 64-byte block to
// MD5_Transform, and MD5_Final pads through MD5_Update itself, so the context needs a new MD5_Init
// before another message.
static const uint32_t kMd5Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

static const uint8_t kMd5Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

static inline uint32_t MD5_Rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

static void MD5_Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t m[16];
    // Assembling each word from bytes, low byte first, gives the same result on either host byte
    // order and lets the block start at an unaligned address.
    for (int i = 0; i < 16; i++)
        m[i] = static_cast<uint32_t>(block[4 * i]) | static_cast<uint32_t>(block[4 * i + 1]) << 8 |
               static_cast<uint32_t>(block[4 * i + 2]) << 16 | static_cast<uint32_t>(block[4 * i + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; i++) {
        uint32_t f;
        int g;
        int round = i >> 4;
        switch (round) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        // The mask wraps the word index to 0-15: i = 16 gives 81 & 15 = 1, i = 17 gives 86 & 15 =
        // 6.
        case 1: f = (d & b) | (~d & c); g = (5 * i + 1) & 15; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) & 15; break;
        default: f = c ^ (b | ~d); g = (7 * i) & 15; break;
        }
        // The old d must be kept before the shift overwrites it; it becomes the next a.
        uint32_t t = d;
        d = c;
        c = b;
        b = b + MD5_Rotl(a + f + kMd5Sine[i] + m[g], kMd5Shift[round][i & 3]);
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5_Init(MD5Context* ctx)
{
    ctx->bitCount[0] = ctx->bitCount[1] = 0;
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xEFCDAB89;
    ctx->state[2] = 0x98BADCFE;
    ctx->state[3] = 0x10325476;
}

void MD5_Update(MD5Context* ctx, const void* data, uint32_t length)
{
    if (length == 0)
        return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t held = (ctx->bitCount[0] >> 3) & 63;
    uint32_t low = ctx->bitCount[0] + (length << 3);
    // A smaller sum means the low word wrapped. The shift also drops the top three bits of length,
    // which length >> 29 adds to the high word.
    if (low < ctx->bitCount[0])
        ctx->bitCount[1]++;
    ctx->bitCount[0] = low;
    ctx->bitCount[1] += length >> 29;

    uint32_t room = 64 - held;
    uint32_t i = 0;
    if (length >= room) {
        std::memcpy(ctx->input + held, p, room);
        MD5_Transform(ctx->state, ctx->input);
        for (i = room; i + 63 < length; i += 64)
            MD5_Transform(ctx->state, p + i);
        held = 0;
    }
    std::memcpy(ctx->input + held, p + i, length - i);
}

void MD5_Final(MD5Context* ctx)
{
    // The count is saved before padding, because MD5_Update advances bitCount for the padding too.
    uint8_t count[8];
    for (int i = 0; i < 8; i++)
        count[i] = static_cast<uint8_t>(ctx->bitCount[i >> 2] >> (8 * (i & 3)));
    uint32_t held = (ctx->bitCount[0] >> 3) & 63;
    static const uint8_t padding[64] = {0x80};
    // Leaves exactly 8 bytes free in the last block: 3 held bytes take 53 of padding, while 60
    // held take 60 and run into a second block.
    MD5_Update(ctx, padding, held < 56 ? 56 - held : 120 - held);
    MD5_Update(ctx, count, 8);
    for (int i = 0; i < 16; i++)
        ctx->digest[i] = static_cast<uint8_t>(ctx->state[i >> 2] >> (8 * (i & 3)));
}
