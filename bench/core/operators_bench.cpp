// Operators and array reads of compiled code against the plain native work they stand for.
#include "core/rvalue.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/array.h"

namespace {

// Times RValue operators and array reads beside small native equivalents. This struct has the
// fields of a numeric value, 8 + 4 + 4 = 16 bytes, so the plain addition works through pointers to
// similar memory. Each benchmark prepares its operands first, then hides them from the optimiser
// inside the loop so that no result can be worked out in advance.
struct Plain16 {
    double real;
    uint32_t flags;
    uint32_t kind;
};

// Kept out of line so that the baseline includes the cost of a call.
[[gnu::noinline]] void PlainAdd(Plain16* a, const Plain16* b)
{
    a->real += b->real;
}

// True when the two differ by at most eps, the limit included. It is the baseline for both integer
// comparisons.
[[gnu::noinline]] bool PlainWithin(double a, double b, double eps)
{
    return std::fabs(a - b) <= eps;
}

// Sets flags and kind as well as the number, so the operators receive a complete value.
RValue Number(double x)
{
    RValue v;
    v.real = x;
    v.flags = 0;
    v.kind = VALUE_REAL;
    return v;
}

} // namespace

static void BM_PlainAddNoInline(benchmark::State& state)
{
    Plain16 a{0, 0, 0};
    Plain16 b{1.5, 0, 0};
    for (auto _ : state) {
        PlainAdd(&a, &b);
        // Passing the address makes the compiler assume the sum is read, so the addition has to
        // reach memory.
        benchmark::DoNotOptimize(&a);
    }
}
BENCHMARK(BM_PlainAddNoInline);

static void BM_AddAssignNumbers(benchmark::State& state)
{
    RValue a = Number(0);
    RValue b = Number(1.5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&b);
        RValue_AddAssign(&a, &b);
        benchmark::DoNotOptimize(&a);
    }
}
BENCHMARK(BM_AddAssignNumbers);

static void BM_AddAssignReal(benchmark::State& state)
{
    RValue a = Number(0);
    double x = 1.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        RValue_AddAssignReal(&a, x);
        benchmark::DoNotOptimize(&a);
    }
}
BENCHMARK(BM_AddAssignReal);

static void BM_AddNumbers(benchmark::State& state)
{
    RValue a = Number(2);
    RValue b = Number(1.5);
    // The result goes to a separate value, so the operands stay the same, unlike the add-assign
    // loops where a keeps growing.
    RValue r;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(&b);
        RValue_Add(&r, &a, &b);
        benchmark::DoNotOptimize(&r);
    }
}
BENCHMARK(BM_AddNumbers);

static void BM_PlainWithinEpsilon(benchmark::State& state)
{
    // Lies 0.000005 below 1, inside the 0.00001 tolerance, so PlainWithin returns true. The
    // integer comparisons below use the same number.
    double a = 0.999995;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        bool r = PlainWithin(a, 1.0, 0.00001);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_PlainWithinEpsilon);

static void BM_LessInt(benchmark::State& state)
{
    RValue a = Number(0.999995);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&a);
        bool r = RValue_LessInt(&a, 1);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_LessInt);

static void BM_EqualsInt(benchmark::State& state)
{
    RValue a = Number(0.999995);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&a);
        bool r = RValue_EqualsInt(&a, 1);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_EqualsInt);

// A short string joined to another, from a fresh copy each time.
static void BM_StdStringConcat(benchmark::State& state)
{
    std::string a = "abcdefgh";
    std::string b = "ijklmnop";
    for (auto _ : state) {
        std::string s = a;
        // The joined text has 16 characters; with libstdc++ that is one more than the inline
        // buffer holds, so this step allocates.
        s += b;
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StdStringConcat);

static void BM_AddAssignStrings(benchmark::State& state)
{
    RValue a;
    a.flags = 0;
    RValue_InitString(&a, "abcdefgh");
    RValue b;
    b.flags = 0;
    RValue_InitString(&b, "ijklmnop");
    for (auto _ : state) {
        RValue s;
        // A new copy is needed each time because the add-assign changes its left operand; without
        // it the string would grow with each iteration.
        RValue_InitCopy(&s, &a);
        RValue_AddAssign(&s, &b);
        benchmark::DoNotOptimize(s.str);
        // Releases the joined string inside the loop, so strings do not pile up over the
        // iterations; this cost is timed as well.
        RValue_Release(&s);
    }
    RValue_Release(&a);
    RValue_Release(&b);
}
BENCHMARK(BM_AddAssignStrings);

// Both containers live in memory the loop cannot keep in registers, as arrays of game variables do.
static void BM_VectorAt(benchmark::State& state)
{
    std::vector<double> items(64, 1.5);
    benchmark::DoNotOptimize(&items);
    int32_t i = 0;
    for (auto _ : state) {
        // Hides the index from the compiler, so the range check in at() cannot be removed.
        benchmark::DoNotOptimize(i);
        double x = items.at(static_cast<size_t>(i));
        benchmark::DoNotOptimize(x);
        // The mask wraps 63 back to 0 and works because 64 is a power of two.
        i = (i + 1) & 63;
    }
}
BENCHMARK(BM_VectorAt);

static void BM_IndexArray(benchmark::State& state)
{
    RValue a;
    a.arr = RefDynamicArrayOfRValue::Create();
    a.flags = 0;
    a.kind = VALUE_ARRAY;
    // The length must cover the mask below, which yields indexes 0 to 63.
    RefDynamicArrayOfRValue::Grow(a.arr, 64);
    benchmark::DoNotOptimize(&a);
    int32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(i);
        double x = RValue_IndexArray(&a, i)->real;
        benchmark::DoNotOptimize(x);
        i = (i + 1) & 63;
    }
}
BENCHMARK(BM_IndexArray);

int main(int argc, char** argv)
{
    // One plain benchmark can serve several rows: the three additions share PlainAdd, and the two
    // comparisons share PlainWithin.
    const RatioTarget targets[] = {
        {"BM_AddAssignNumbers", "BM_PlainAddNoInline", 1.5},
        {"BM_AddAssignReal", "BM_PlainAddNoInline", 1.5},
        {"BM_AddNumbers", "BM_PlainAddNoInline", 3.0},
        {"BM_LessInt", "BM_PlainWithinEpsilon", 3.0},
        {"BM_EqualsInt", "BM_PlainWithinEpsilon", 3.0},
        {"BM_AddAssignStrings", "BM_StdStringConcat", 2.0},
        {"BM_IndexArray", "BM_VectorAt", 2.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
