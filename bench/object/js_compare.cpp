// The object runtime's comparisons against plain C++: JS_RelationalCompare and JS_AbstractEquals on
// two reals against a non-inlined `<` and `==` on two doubles, JS_StrictEquals on reals against
// the same `==`, and JS_StrictEquals on two equal 32-byte strings against strcmp.
#include <benchmark/benchmark.h>

#include "bench_values.h"
#include "ratio_reporter.h"

#include <cstring>

#include "core/rvalue.h"
#include "object/js_compare.h"

namespace {

// Kept out of line so that the baseline pays for a real call, as the runtime's comparison does,
// and not just for one compare instruction.
__attribute__((noinline)) bool DoubleLess(double a, double b)
{
    return a < b;
}

__attribute__((noinline)) bool DoubleEquals(double a, double b)
{
    return a == b;
}

const char kText[] = "abcdefghijklmnopqrstuvwxyz012345"; // 32 bytes

void BM_DoubleLess(benchmark::State& state)
{
    // Passing both variables to DoNotOptimize in the loop makes the compiler assume they may have
    // changed; otherwise it could work out 1.5 < 2.5 once and drop the work.
    double a = 1.5, b = 2.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(DoubleLess(a, b));
    }
}
BENCHMARK(BM_DoubleLess);

// Uses the same unequal pair, 1.5 and 2.5, as the runtime's equality benchmarks, so both sides
// reach the answer false.
void BM_DoubleEquals(benchmark::State& state)
{
    double a = 1.5, b = 2.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(DoubleEquals(a, b));
    }
}
BENCHMARK(BM_DoubleEquals);

// The comparison gives back a return value and also fills result through a pointer, so both are
// kept alive.
void BM_RelationalCompareReals(benchmark::State& state)
{
    RValue a = Bench_Number(1.5), b = Bench_Number(2.5), result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(JS_RelationalCompare(&result, &a, &b, true));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_RelationalCompareReals);

// Like the relational comparison, this one takes a result to write to, so it is handled the same
// way.
void BM_AbstractEqualsReals(benchmark::State& state)
{
    RValue a = Bench_Number(1.5), b = Bench_Number(2.5), result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(JS_AbstractEquals(&result, &a, &b));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_AbstractEqualsReals);

// JS_StrictEquals has no result parameter; its return value is all there is to keep.
void BM_StrictEqualsReals(benchmark::State& state)
{
    RValue a = Bench_Number(1.5), b = Bench_Number(2.5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(JS_StrictEquals(&a, &b));
    }
}
BENCHMARK(BM_StrictEqualsReals);

void BM_Strcmp32(benchmark::State& state)
{
    // The array size counts the terminator, so 33 bytes are copied for 32 characters and strcmp
    // finds its end. Two separate arrays give the texts different addresses.
    char a[sizeof kText], b[sizeof kText];
    std::memcpy(a, kText, sizeof kText);
    std::memcpy(b, kText, sizeof kText);
    const char* pa = a;
    const char* pb = b;
    for (auto _ : state) {
        // Hiding the pointers from the optimiser stops it from working out the strcmp of known
        // contents at compile time.
        benchmark::DoNotOptimize(pa);
        benchmark::DoNotOptimize(pb);
        benchmark::DoNotOptimize(std::strcmp(pa, pb));
    }
}
BENCHMARK(BM_Strcmp32);

void BM_StrictEqualsStrings32(benchmark::State& state)
{
    // Two records with equal texts, so the comparison reads the bytes.
    RValue a, b;
    // The flags are set before the strings are made, as the locals start with indeterminate
    // members. Both values own their strings and are released after the loop.
    a.flags = b.flags = 0;
    RValue_InitString(&a, kText);
    RValue_InitString(&b, kText);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(JS_StrictEquals(&a, &b));
    }
    RValue_Release(&a);
    RValue_Release(&b);
}
BENCHMARK(BM_StrictEqualsStrings32);

} // namespace

int main(int argc, char** argv)
{
    // Both equality benchmarks on reals share the one `==` baseline, but the strict one has the
    // tighter ratio, 2.0 against 3.0.
    const RatioTarget targets[] = {
        {"BM_RelationalCompareReals", "BM_DoubleLess", 3.0},
        {"BM_AbstractEqualsReals", "BM_DoubleEquals", 3.0},
        {"BM_StrictEqualsReals", "BM_DoubleEquals", 2.0},
        {"BM_StrictEqualsStrings32", "BM_Strcmp32", 2.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
