// Direct forms of the maths family that compiled code calls on every object's step, against the
// same formulas written as plain non-inlined functions here.
#include <cmath>

#include <benchmark/benchmark.h>

#include "core/numbers.h"
#include "core/rvalue.h"
#include "data/math_builtins.h"
#include "ratio_reporter.h"

namespace {

// Must stay a power of two, because the loops wrap their index with & (kInputs - 1).
constexpr int kInputs = 256;

struct Inputs {
    float x[kInputs];
    float y[kInputs];
    Inputs()
    {
        for (int i = 0; i < kInputs; i++) {
            // x runs through whole numbers from -100 to 99, and y through values from -7.5 to
            // 351.5: i = 3 gives x = 111 - 100 = 11, and i = 1 gives y = 91 - 7.5 = 83.5. Both
            // signs occur in both arrays.
            x[i] = float((i * 37) % 200) - 100.0f;
            y[i] = float((i * 91) % 360) - 7.5f;
        }
    }
};

const Inputs s_inputs;

// The plain forms are kept out of line so that the baseline pays for a real call too.
[[gnu::noinline]] float PlainDirection(float x1, float y1, float x2, float y2)
{
    float dx = x2 - x1;
    float dy = y2 - y1;
    // A vertical line is answered without atan2f, and equal points give 0. y grows downwards, so a
    // positive dy means 270 degrees.
    if (dx == 0.0f)
        return dy > 0.0f ? 270.0f : dy < 0.0f ? 90.0f : 0.0f;
    float a = atan2f(dy, dx) * 180.0f / 3.1415927f;
    // Flips the angle for the downward y axis and brings it into the range from 0 up to 360: dx =
    // 1, dy = 1 gives a = 45 and returns 315, while dy = -1 gives a = -45 and returns 45.
    return a > 0.0f ? 360.0f - a : 0.0f - a;
}

[[gnu::noinline]] float PlainSnap(float v)
{
    float whole;
    // modff cuts towards zero, so a value is snapped just when it lies slightly beyond a whole
    // number: 5.00005 becomes 5, but 4.99995 has the fraction 0.99995 and stays. This turns the
    // tiny remainder of a cosine at 90 degrees into zero.
    float fraction = modff(v, &whole);
    return fabsf(fraction) < 0.0001f ? whole : v;
}

[[gnu::noinline]] float PlainLengthdirX(float length, float direction)
{
    return PlainSnap(length * cosf(direction * 3.1415927f / 180.0f));
}

[[gnu::noinline]] float PlainLengthdirY(float length, float direction)
{
    // Negated because y grows downwards: length 10 at 90 degrees gives -10.
    return PlainSnap(-(length * sinf(direction * 3.1415927f / 180.0f)));
}

// The formula over the same values, without kind checks or a result value.
[[gnu::noinline]] double PlainMax3(RValue* const* values)
{
    double best = values[0]->real;
    for (int i = 1; i < 3; i++)
        if (values[i]->real > best)
            best = values[i]->real;
    return best;
}

[[gnu::noinline]] double PlainIRandomRange(int64_t a, int64_t b)
{
    // Two draws form one number, the first as the low 32 bits. The second is masked to 31 bits,
    // which keeps the whole below 2^63. The remainder by b - a + 1 then includes both ends: -5 and
    // 10 give 16 possible results. b must not be less than a.
    uint64_t low = Random_Next32();
    uint64_t high = Random_Next32() & 0x7FFFFFFFu;
    return double(a + int64_t(((high << 32) | low) % uint64_t(b - a + 1)));
}

} // namespace

static void BM_PointDirection(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        // The second point is the first with its coordinates swapped, so two arrays supply all
        // four arguments.
        benchmark::DoNotOptimize(F_PointDirection(s_inputs.x[i], s_inputs.y[i], s_inputs.y[i], s_inputs.x[i]));
        i = (i + 1) & (kInputs - 1);
    }
}
BENCHMARK(BM_PointDirection);

static void BM_PlainPointDirection(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainDirection(s_inputs.x[i], s_inputs.y[i], s_inputs.y[i], s_inputs.x[i]));
        i = (i + 1) & (kInputs - 1);
    }
}
BENCHMARK(BM_PlainPointDirection);

static void BM_LengthdirXY(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        // x serves as the length, which may be negative, and y as the direction. Both components
        // are computed in one iteration, as a caller moving by a vector needs them.
        benchmark::DoNotOptimize(F_LengthdirX(s_inputs.x[i], s_inputs.y[i]));
        benchmark::DoNotOptimize(F_LengthdirY(s_inputs.x[i], s_inputs.y[i]));
        i = (i + 1) & (kInputs - 1);
    }
}
BENCHMARK(BM_LengthdirXY);

static void BM_PlainLengthdirXY(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainLengthdirX(s_inputs.x[i], s_inputs.y[i]));
        benchmark::DoNotOptimize(PlainLengthdirY(s_inputs.x[i], s_inputs.y[i]));
        i = (i + 1) & (kInputs - 1);
    }
}
BENCHMARK(BM_PlainLengthdirXY);

static void BM_MaxOfThree(benchmark::State& state)
{
    RValue values[3];
    RValue* pointers[3] = {&values[0], &values[1], &values[2]};
    RValue result{{0}, 0, VALUE_REAL};
    int i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; k++) {
            // A window of three inputs slides along the array and wraps at its end: i = 255 reads
            // 255, 0 and 1.
            values[k].real = s_inputs.x[(i + k) & (kInputs - 1)];
            values[k].kind = VALUE_REAL;
        }
        benchmark::DoNotOptimize(F_Max(&result, 3, pointers)->real);
        i = (i + 1) & (kInputs - 1);
    }
}
BENCHMARK(BM_MaxOfThree);

static void BM_PlainMaxOfThree(benchmark::State& state)
{
    RValue values[3];
    RValue* pointers[3] = {&values[0], &values[1], &values[2]};
    int i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; k++) {
            values[k].real = s_inputs.x[(i + k) & (kInputs - 1)];
            // PlainMax3 never reads the kind, but it is stored here as well so that both loops do
            // the same filling and differ in the call alone.
            values[k].kind = VALUE_REAL;
        }
        benchmark::DoNotOptimize(PlainMax3(pointers));
        i = (i + 1) & (kInputs - 1);
    }
}
BENCHMARK(BM_PlainMaxOfThree);

static void BM_IRandomRange(benchmark::State& state)
{
    int64_t top = 10;
    for (auto _ : state) {
        benchmark::DoNotOptimize(F_IRandomRange(-5, top));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_IRandomRange);

// Nothing is seeded here, so the draws carry on from the generator's current state, two per
// iteration. The bounds are the same as in BM_IRandomRange.
static void BM_PlainIRandomRange(benchmark::State& state)
{
    int64_t top = 10;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainIRandomRange(-5, top));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainIRandomRange);

int main(int argc, char** argv)
{
    // Each direct form may take at most half as long again as its plain counterpart.
    const RatioTarget targets[] = {
        {"BM_PointDirection", "BM_PlainPointDirection", 1.5},
        {"BM_LengthdirXY", "BM_PlainLengthdirXY", 1.5},
        {"BM_MaxOfThree", "BM_PlainMaxOfThree", 1.5},
        {"BM_IRandomRange", "BM_PlainIRandomRange", 1.5},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
