// CallBuiltinByIndex against calling the builtin's entry point directly, bare and with argument getters.
// Both sides produce their argument values for every call, as compiled code computes them: the direct
// caller into the entry point's contiguous array, the indexed caller into values it points at.
#include "script/builtin_call.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include "core/builtin_record.h"
#include "core/rvalue.h"

namespace {

// Times two routes to the same builtins: a call through a function pointer and a call by table
// index. The first pair of benchmarks uses a trivial builtin and rewrites the arguments before
// each call; the second uses builtins that read through the typed getters, with arguments built
// once before the loop. The direct route passes the value array itself and the indexed route an
// array of pointers into an equal one, so both read the same numbers. main pairs the two routes by
// argument count.
void TrivialBuiltin(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    result.kind = VALUE_REAL;
    result.real = argc ? args[0].real : 0.0;
}

// The pointers refer to this object's own values, so a copy would still point into the object it
// was copied from.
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
    // This call's numbers, stored as a caller stores the values it computed.
    void Produce(int argc, double x)
    {
        for (int i = 0; i < argc; i++) {
            values[i].real = x + i;
            values[i].flags = 0;
            values[i].kind = VALUE_REAL;
        }
        // Marks the array as used, so the stores are really made even though the trivial builtin
        // reads at most the first value.
        benchmark::DoNotOptimize(values);
    }
};

// Index 0 is right only while the trivial builtin is the first one added, so it has to be
// registered before the getter builtins. The count check keeps it from being added again, since
// the library may run a benchmark function several times to settle the iteration count.
int32_t RegisterTrivial()
{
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
    double x = 0;
    for (auto _ : state) {
        args.Produce(argc, x++);
        // Hides the pointer's value from the compiler, which could otherwise see the target and
        // inline the call.
        benchmark::DoNotOptimize(entry);
        // The builtin overwrites kind and value without releasing what was there, so the caller
        // does it first.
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
    double x = 0;
    for (auto _ : state) {
        args.Produce(argc, x++);
        benchmark::DoNotOptimize(index);
        CallBuiltinByIndex(nullptr, nullptr, result, argc, index, args.pointers);
        benchmark::DoNotOptimize(&result);
    }
}
BENCHMARK(BM_CallBuiltinByIndex)->Arg(0)->Arg(3)->Arg(8);

// Builtins that read their arguments through the typed getters: numbers, integers and one string.

namespace {

// Needs a string as its third argument. With the values built by GetterArguments(3) it returns 0 +
// 1 + 116 = 117, the last being the character code of 't'.
void ReadThreeBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double x = ZyGetReal(args, 0);
    int32_t n = ZyGetInt32(args, 1);
    const char* s = ZyGetString(args, 2);
    result.kind = VALUE_REAL;
    result.real = x + n + s[0];
}

// Four reals, three integers and a string: 0 to 3 add 6, 4 to 6 add 15 and 't' adds 116, which
// makes 137.
void ReadEightBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double sum = 0;
    for (int i = 0; i < 4; i++)
        sum += ZyGetReal(args, i);
    for (int i = 4; i < 7; i++)
        sum += ZyGetInt32(args, i);
    sum += ZyGetString(args, 7)[0];
    result.kind = VALUE_REAL;
    result.real = sum;
}

// Fills all eight slots with their own index, then turns slot count - 1 into a string, so count
// must be from 1 to 8. A count of 3 gives 0, 1, "text", and the later slots stay unused numbers.
struct GetterArguments {
    RValue values[8];
    RValue* pointers[8];
    explicit GetterArguments(int count)
    {
        for (int i = 0; i < 8; i++) {
            values[i].real = i;
            values[i].flags = 0;
            values[i].kind = VALUE_REAL;
            pointers[i] = &values[i];
        }
        values[count - 1].flags = 0;
        RValue_InitString(&values[count - 1], "text");
    }
    // Goes over all eight slots, so the string is released wherever count has put it.
    ~GetterArguments()
    {
        for (RValue& v : values)
            RValue_Release(&v);
    }
};

// Every count other than 3 selects the eight-argument reader, so a new Arg value needs its own
// case here and in the name choice below.
BuiltinFunction GetterBuiltin(int argc)
{
    return argc == 3 ? ReadThreeBuiltin : ReadEightBuiltin;
}

int32_t RegisterGetterBuiltin(int argc)
{
    const char* name = argc == 3 ? "read_three" : "read_eight";
    int32_t index;
    // Looks before adding, so repeated runs share one table entry; the second lookup fetches the
    // index the new entry was given.
    if (!Code_Function_Find(name, &index)) {
        Code_Function_Add(name, GetterBuiltin(argc), argc, false);
        Code_Function_Find(name, &index);
    }
    return index;
}

} // namespace

static void BM_GetterBuiltinDirect(benchmark::State& state)
{
    int argc = static_cast<int>(state.range(0));
    GetterArguments args(argc);
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    BuiltinFunction entry = GetterBuiltin(argc);
    for (auto _ : state) {
        benchmark::DoNotOptimize(entry);
        RValue_Release(&result);
        entry(result, nullptr, nullptr, argc, args.values);
        benchmark::DoNotOptimize(&result);
    }
}
BENCHMARK(BM_GetterBuiltinDirect)->Arg(3)->Arg(8);

static void BM_GetterBuiltinByIndex(benchmark::State& state)
{
    int argc = static_cast<int>(state.range(0));
    int32_t index = RegisterGetterBuiltin(argc);
    GetterArguments args(argc);
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    for (auto _ : state) {
        // Keeps the compiler from treating the index as a known value across iterations.
        benchmark::DoNotOptimize(index);
        CallBuiltinByIndex(nullptr, nullptr, result, argc, index, args.pointers);
        benchmark::DoNotOptimize(&result);
    }
}
BENCHMARK(BM_GetterBuiltinByIndex)->Arg(3)->Arg(8);

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_CallBuiltinByIndex/0", "BM_DirectEntryPoint/0", 1.5},
        {"BM_CallBuiltinByIndex/3", "BM_DirectEntryPoint/3", 1.5},
        {"BM_CallBuiltinByIndex/8", "BM_DirectEntryPoint/8", 1.5},
        {"BM_GetterBuiltinByIndex/3", "BM_GetterBuiltinDirect/3", 1.5},
        {"BM_GetterBuiltinByIndex/8", "BM_GetterBuiltinDirect/8", 1.5},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
