// CallBuiltinByIndex against calling the builtin's entry point directly with a ready array.
#include "script/builtin_call.h"

#include <benchmark/benchmark.h>

#include "core/rvalue.h"

namespace {

// Measures what calling a builtin through its index adds to a direct call. Both benchmarks end in
// the same tiny function, which returns its first argument or 0 when there are none, with 0, 3 and
// 8 arguments. The direct side passes the array of values itself, the indexed side an array of
// pointers to them.
void TrivialBuiltin(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    result.kind = VALUE_REAL;
    result.real = argc ? args[0].real : 0.0;
}

struct Arguments {
    RValue values[8];
    RValue* pointers[8];
    Arguments()
    {
        for (int i = 0; i < 8; i++) {
            values[i].real = i;
            values[i].flags = 0;
            values[i].kind = VALUE_REAL;
            pointers[i] = &values[i];
        }
    }
};

int32_t RegisterTrivial()
{
    // The benchmark function can run more than once, so the builtin is added only while the table
    // is empty. Being the first entry, it has index 0.
    if (Code_Function_Count() == 0)
        Code_Function_Add("trivial", TrivialBuiltin, -1, false);
    return 0;
}

} // namespace

static void BM_DirectEntryPoint(benchmark::State& state)
{
    int argc = static_cast<int>(state.range(0));
    Arguments args;
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    BuiltinFunction entry = TrivialBuiltin;
    for (auto _ : state) {
        // Hides the pointer's value from the compiler, which could otherwise inline the call.
        benchmark::DoNotOptimize(entry);
        // Releases the previous result before the entry point overwrites it.
        RValue_Release(&result);
        entry(result, nullptr, nullptr, argc, args.values);
        benchmark::DoNotOptimize(&result);
    }
}
BENCHMARK(BM_DirectEntryPoint)->Arg(0)->Arg(3)->Arg(8);

static void BM_CallBuiltinByIndex(benchmark::State& state)
{
    int argc = static_cast<int>(state.range(0));
    int32_t index = RegisterTrivial();
    Arguments args;
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index);
        CallBuiltinByIndex(nullptr, nullptr, result, argc, index, args.pointers);
        benchmark::DoNotOptimize(&result);
    }
}
BENCHMARK(BM_CallBuiltinByIndex)->Arg(0)->Arg(3)->Arg(8);
