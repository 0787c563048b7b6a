// Random builtins over the process-wide WELL512a stream: uniform reals, inclusive integer ranges, seeds.
#include <cstdint>

#include "core/builtin_record.h"
#include "core/numbers.h"
#include "data/builtin_result.h"
#include "data/math_builtins.h"
#include "os/timing.h"

// A 63-bit draw: the first output gives the low 32 bits, the second, masked to 31, the high ones.
static uint64_t RandomBuiltin_Draw63()
{
    uint64_t low = Random_Next32();
    uint64_t high = Random_Next32() & 0x7FFFFFFFu;
    return (high << 32) | low;
}

double F_Random(double x)
{
    return Random_Real(x);
}

double F_RandomRange(double a, double b)
{
    double lo = a < b ? a : b;
    double hi = a < b ? b : a;
    return Random_Real(hi - lo) + lo;
}

// Ranges are counted in unsigned 64 bits, so n + 1 and 1 - n never overflow.
double F_IRandom(int64_t n)
{
    uint64_t r = RandomBuiltin_Draw63();
    if (n >= 0)
        return double(int64_t(r % (uint64_t(n) + 1)));
    return -double(int64_t(r % (1 - uint64_t(n))));
}

double F_IRandomRange(int64_t a, int64_t b)
{
    int64_t lo = a < b ? a : b;
    int64_t hi = a < b ? b : a;
    uint64_t span = uint64_t(hi) - uint64_t(lo);
    uint64_t r = RandomBuiltin_Draw63();
    // The full 64-bit range has no count that fits: the draw itself is the offset.
    uint64_t offset = span == UINT64_MAX ? r : r % (span + 1);
    return double(int64_t(uint64_t(lo) + offset));
}

int64_t Random_IntBelow(int64_t n)
{
    uint64_t magnitude = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
    uint64_t r = RandomBuiltin_Draw63() % magnitude;
    return n < 0 ? -int64_t(r) : int64_t(r);
}

void F_RandomBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, F_Random(ZyGetReal(args, 0)));
}

void F_RandomRangeBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double a = ZyGetReal(args, 0);
    MathResult_Real(result, F_RandomRange(a, ZyGetReal(args, 1)));
}

void F_IRandomBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, F_IRandom(ZyGetInt64(args, 0)));
}

void F_IRandomRangeBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int64_t a = ZyGetInt64(args, 0);
    MathResult_Real(result, F_IRandomRange(a, ZyGetInt64(args, 1)));
}

void F_RandomSetSeed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Random_SetSeed(ZyGetUint32(args, 0));
    MathResult_Real(result, 0);
}

void F_RandomGetSeed(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    MathResult_Real(result, Random_GetSeed());
}

// Seeds from the absolute monotonic clock: (high + low) XOR (low rotated left by 16).
void F_Randomize(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    uint64_t now = uint64_t(Timing_Time() + Timing_StartTime());
    uint32_t low = uint32_t(now);
    uint32_t high = uint32_t(now >> 32);
    uint32_t seed = (high + low) ^ ((low << 16) | (low >> 16));
    Random_SetSeed(seed);
    MathResult_Real(result, seed);
}
