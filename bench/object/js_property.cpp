// Script-object property access and calls against their plain C++ counterparts: JS_Get and JS_Put
// by property id on a plain object of 8 members, and JS_CallFunction of a native.
#include <benchmark/benchmark.h>

#include "bench_values.h"
#include "ratio_reporter.h"

#include <cstdint>
#include <unordered_map>

#include "core/function_object.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "object/js_call.h"
#include "object/js_get_put.h"
#include "object/js_object.h"
#include "script/builtin_variable.h"
#include "script/code_variable.h"

namespace {

// Must stay a power of two, because the loops wrap their index with a mask: after 7 comes (7 + 1)
// & 7 = 0. It must also match the number of names listed below.
constexpr int kMembers = 8;
const char* const kNames[kMembers] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};

// Turns the names into ids once, so the loops measure access by id and no name lookup. The
// constructor sets up the variable tables first, since the slots are found or added in them.
struct Names {
    int32_t ids[kMembers];
    Names()
    {
        Variable_BuiltIn_Init();
        Code_Variable_Init(0, 0, 0);
        for (int i = 0; i < kMembers; i++)
            ids[i] = Code_Variable_FindOrAddSlot(nullptr, kNames[i]);
    }
};

// The static is built on the first call, and later calls return the same ids, so the maps and the
// objects are read with the same keys.
const Names& Interned()
{
    static Names names;
    return names;
}

// A plain object whose 8 members are writable data, and an empty object inheriting from it.
ZyObjectBase* PlainObject()
{
    // Dropping the prototype makes a search end at this object, which keeps a hit on an own member
    // free of any chain.
    ZyObjectBase* object = JS_NewPlainObject();
    object->m_prototype = nullptr;
    for (int i = 0; i < kMembers; i++)
        object->AddReal(kNames[i], i, 7);
    return object;
}

// Holds the same ids and values as the plain object, member i having the value i.
std::unordered_map<int32_t, double> Baseline()
{
    std::unordered_map<int32_t, double> map;
    for (int i = 0; i < kMembers; i++)
        map[Interned().ids[i]] = i;
    return map;
}

} // namespace

// The iterator is used without a check against end(), which is valid because every id in the list
// was put in by Baseline.
static void BM_UnorderedMapFind(benchmark::State& state)
{
    std::unordered_map<int32_t, double> map = Baseline();
    const int32_t* ids = Interned().ids;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(ids[i])->second);
        i = (i + 1) & (kMembers - 1);
    }
}
BENCHMARK(BM_UnorderedMapFind);

// The keys are all present already, so each assignment overwrites a value and never inserts or
// allocates. ClobberMemory makes the compiler carry out every store.
static void BM_UnorderedMapAssign(benchmark::State& state)
{
    std::unordered_map<int32_t, double> map = Baseline();
    const int32_t* ids = Interned().ids;
    int i = 0;
    double x = 0;
    for (auto _ : state) {
        map[ids[i]] = x;
        x += 1;
        i = (i + 1) & (kMembers - 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UnorderedMapAssign);

// Reads every member name in turn through the object.
static void GetEachMember(benchmark::State& state, ZyObjectBase* object)
{
    // Fetched before the loop, so the guard on the static is not part of the timing.
    const int32_t* ids = Interned().ids;
    int i = 0;
    RValue out;
    for (auto _ : state) {
        JS_GetById(object, &out, ids[i]);
        benchmark::DoNotOptimize(out.real);
        i = (i + 1) & (kMembers - 1);
    }
}

static void BM_JSGetHit(benchmark::State& state)
{
    GetEachMember(state, PlainObject());
}
BENCHMARK(BM_JSGetHit);

// The object itself has no members, so each read first misses on it and then finds the name on the
// prototype. The difference from BM_JSGetHit is the cost of that one step.
static void BM_JSGetPrototypeMember(benchmark::State& state)
{
    ZyObjectBase* object = JS_NewPlainObject();
    object->m_prototype = PlainObject();
    GetEachMember(state, object);
}
BENCHMARK(BM_JSGetPrototypeMember);

// Writes only members that exist, with a new real each time, to match the map's overwriting.
static void BM_JSPutExisting(benchmark::State& state)
{
    ZyObjectBase* object = PlainObject();
    const int32_t* ids = Interned().ids;
    int i = 0;
    double x = 0;
    for (auto _ : state) {
        RValue value = Bench_Number(x);
        JS_PutById(object, &value, ids[i], false);
        x += 1;
        i = (i + 1) & (kMembers - 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_JSPutExisting);

// Serves as the callee for both call benchmarks. It reads the arguments as reals without looking
// at their kind, so callers must pass reals; with 1 and 2 it gives 3, and with any count other
// than two it gives 0.
static void Add(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    result.real = argc == 2 ? args[0].real + args[1].real : 0.0;
    result.kind = VALUE_REAL;
}

static void BM_NativeThroughPointer(benchmark::State& state)
{
    // The volatile pointer is loaded again on each pass, so the compiler can't inline Add or turn
    // the call into a direct one.
    ZyBuiltinFunction volatile pointer = Add;
    ZyObjectBase* self = PlainObject();
    RValue args[2] = {Bench_Number(1), Bench_Number(2)};
    RValue out = Bench_Number(0);
    for (auto _ : state) {
        pointer(out, reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(self), 2, args);
        benchmark::DoNotOptimize(out.real);
    }
}
BENCHMARK(BM_NativeThroughPointer);

// Wraps the same Add and passes the same arguments as the pointer baseline, so what separates the
// two is the work JS_CallFunction does around the native.
static void BM_JSCallFunctionNative(benchmark::State& state)
{
    ZyObjectBase* function = JS_NewBuiltinFunction(Add, 2, false);
    ZyObjectBase* self = PlainObject();
    RValue args[2] = {Bench_Number(1), Bench_Number(2)};
    RValue out = Bench_Number(0);
    for (auto _ : state) {
        JS_CallFunction(self, self, &out, function, 2, args);
        benchmark::DoNotOptimize(out.real);
    }
}
BENCHMARK(BM_JSCallFunctionNative);

int main(int argc, char** argv)
{
    // Both reads are measured against the same map lookup, with more room, 3.0 in place of 2.0,
    // for the one that goes through the prototype.
    const RatioTarget targets[] = {
        {"BM_JSGetHit", "BM_UnorderedMapFind", 2.0},
        {"BM_JSGetPrototypeMember", "BM_UnorderedMapFind", 3.0},
        {"BM_JSPutExisting", "BM_UnorderedMapAssign", 3.0},
        {"BM_JSCallFunctionNative", "BM_NativeThroughPointer", 2.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
