// Object and array hot paths: member lookup by id, storing a struct value, growing an array.
#include <benchmark/benchmark.h>

#include "bench_values.h"
#include "ratio_reporter.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/array.h"
#include "core/gc.h"
#include "core/object_base.h"
#include "core/rvalue.h"

namespace {

// Times member lookup, value stores and array growth, with a simpler counterpart for each.
// StructWith builds the objects that the lookup and store benchmarks work on, and StoreInto holds
// the one loop both stores share, so they differ only in the value assigned. main pairs each
// benchmark with its counterpart and a ratio.
constexpr int32_t kFirstId = 100000;

// Gives the struct numeric members with consecutive ids from kFirstId; a count of 0 leaves it
// without members.
ZyObjectBase* StructWith(int members)
{
    ZyObjectBase* object = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    for (int i = 0; i < members; i++) {
        RValue* cell = object->GetOrAddSlot(kFirstId + i);
        cell->real = i;
        cell->kind = VALUE_REAL;
    }
    return object;
}

} // namespace

static void BM_LookupSlotHit(benchmark::State& state)
{
    int members = int(state.range(0));
    ZyObjectBase* object = StructWith(members);
    int32_t i = 0;
    for (auto _ : state) {
        // The id cycles through the members StructWith added, so each lookup is a hit.
        benchmark::DoNotOptimize(object->LookupSlot(kFirstId + i));
        i = i + 1 == members ? 0 : i + 1;
    }
}
BENCHMARK(BM_LookupSlotHit)->Arg(8)->Arg(64);

static void BM_UnorderedMapFind(benchmark::State& state)
{
    int members = int(state.range(0));
    // Sized in full before the map takes addresses into it, as later growth would move the cells.
    std::vector<RValue> cells(size_t(members), Bench_Number(0));
    std::unordered_map<int32_t, RValue*> map;
    for (int i = 0; i < members; i++)
        map[kFirstId + i] = &cells[size_t(i)];
    int32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(kFirstId + i));
        i = i + 1 == members ? 0 : i + 1;
    }
}
BENCHMARK(BM_UnorderedMapFind)->Arg(8)->Arg(64);

// Both stores run as compiled code runs them: the container is the collector context.
static void StoreInto(benchmark::State& state, const RValue& value)
{
    ZyObjectBase* container = StructWith(1);
    // The cell is found once, so the loop times the assignment without the lookup.
    RValue* cell = container->GetOrAddSlot(kFirstId);
    // The single push is matched by GC_PopContext(1) after the loop.
    GC_PushContext(container);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&value);
        RValue_Assign(cell, &value);
        // Together with DoNotOptimize, this makes the compiler reload the value and carry out the
        // store on each pass.
        benchmark::ClobberMemory();
    }
    GC_PopContext(1);
}

static void BM_StoreNumber(benchmark::State& state)
{
    StoreInto(state, Bench_Number(4));
}
BENCHMARK(BM_StoreNumber);

static void BM_StoreStruct(benchmark::State& state)
{
    RValue value;
    value.obj = StructWith(0);
    value.flags = 0;
    value.kind = VALUE_OBJECT;
    StoreInto(state, value);
}
BENCHMARK(BM_StoreStruct);

static void BM_ArrayGrowOneAtATime(benchmark::State& state)
{
    for (auto _ : state) {
        RefDynamicArrayOfRValue array;
        for (int64_t i = 0; i < 10000; i++) {
            // Asks for one more element each time, so an iteration makes 10000 Grow calls. The
            // array is local, so its destruction is timed too.
            RefDynamicArrayOfRValue::Grow(&array, i + 1);
            array.m_items[i].real = double(i);
        }
        benchmark::DoNotOptimize(array.m_items);
    }
}
BENCHMARK(BM_ArrayGrowOneAtATime);

static void BM_VectorPushBack(benchmark::State& state)
{
    for (auto _ : state) {
        // Nothing is reserved, so the vector also pays for its own regrowth.
        std::vector<RValue> items;
        for (int64_t i = 0; i < 10000; i++)
            items.push_back(Bench_Number(double(i)));
        benchmark::DoNotOptimize(items.data());
    }
}
BENCHMARK(BM_VectorPushBack);

int main(int argc, char** argv)
{
    // The struct store is measured against the number store of the same runtime; the other rows
    // compare with standard containers.
    const RatioTarget targets[] = {
        {"BM_LookupSlotHit/8", "BM_UnorderedMapFind/8", 1.5},
        {"BM_LookupSlotHit/64", "BM_UnorderedMapFind/64", 1.5},
        {"BM_StoreStruct", "BM_StoreNumber", 1.5},
        {"BM_ArrayGrowOneAtATime", "BM_VectorPushBack", 3.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
