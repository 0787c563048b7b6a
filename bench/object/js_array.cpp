// Arrays and for-in of the object runtime against their plain C++ counterparts: appending 10,000
// reals through JS_Array_SetElement and reading them through JS_Array_GetElement against a vector
// of 16-byte records, writing every element of a full Array over against writing a vector's, and a for-in walk of 1,000 properties against iterating an unordered map.
#include <benchmark/benchmark.h>

#include "bench_values.h"
#include "ratio_reporter.h"

#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "object/js_get_put.h"
#include "object/js_object.h"

#include "array_baselines.h"

namespace {

constexpr int kProperties = 1000;


// An Array holding the reals 0 .. kElements - 1.
RValue FilledArray()
{
    InitNames();
    RValue array;
    JS_Array_New(&array, 0);
    ZyObjectBase* store = JS_Array_Elements(array.obj);
    for (int i = 0; i < kElements; i++) {
        RValue v = Bench_Number(i);
        JS_Array_SetElement(store, uint32_t(i), &v);
    }
    return array;
}

// A plain object of kProperties enumerable properties.
ZyObjectBase* WideObject()
{
    InitNames();
    ZyObjectBase* object = JS_NewPlainObject();
    object->m_prototype = nullptr;
    char name[16];
    for (int i = 0; i < kProperties; i++) {
        std::snprintf(name, sizeof name, "p%d", i);
        object->AddReal(name, i, 7);
    }
    return object;
}

} // namespace

BENCHMARK(BM_VectorPushBack);

static void BM_JSArraySetElement(benchmark::State& state)
{
    InitNames();
    ZyObjectBase* store = JS_NewElementStore(0, VALUE_UNSET);
    for (auto _ : state) {
        for (int i = 0; i < kElements; i++) {
            RValue v = Bench_Number(i);
            JS_Array_SetElement(store, uint32_t(i), &v);
        }
        benchmark::ClobberMemory();
        // Back to an empty store, as a new vector starts empty.
        MemoryManager::Free(store->m_slots);
        store->m_slots = nullptr;
        store->m_slotCapacity = 0;
        store->m_slotCount = 0;
    }
}
BENCHMARK(BM_JSArraySetElement);

BENCHMARK(BM_VectorPushBackKept);

static void BM_JSArraySetElementKept(benchmark::State& state)
{
    InitNames();
    ZyObjectBase* store = JS_NewElementStore(0, VALUE_UNSET);
    for (auto _ : state) {
        store->m_slotCount = 0; // the reals left behind need no release
        for (int i = 0; i < kElements; i++) {
            RValue v = Bench_Number(i);
            JS_Array_SetElement(store, uint32_t(i), &v);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_JSArraySetElementKept);

static void BM_VectorRead(benchmark::State& state)
{
    std::vector<Record> v;
    for (int i = 0; i < kElements; i++)
        v.push_back(Record{double(i), 0});
    for (auto _ : state) {
        for (int i = 0; i < kElements; i++) {
            Record r = v[size_t(i)];
            benchmark::DoNotOptimize(r);
        }
    }
}
BENCHMARK(BM_VectorRead);

static void BM_JSArrayGetElement(benchmark::State& state)
{
    RValue array = FilledArray();
    RValue out;
    for (auto _ : state) {
        for (int i = 0; i < kElements; i++) {
            RValue index = Bench_Number(i);
            JS_Array_GetElement(&array, &index, &out);
            benchmark::DoNotOptimize(out);
        }
    }
}
BENCHMARK(BM_JSArrayGetElement);

static void BM_VectorWrite(benchmark::State& state)
{
    std::vector<Record> v(size_t(kElements), Record{0, 0});
    double round = 0;
    for (auto _ : state) {
        round += 1;
        for (int i = 0; i < kElements; i++) {
            // One record at a time, as the Array is given one value at a time, not a vectorised fill.
            v[size_t(i)] = Record{round + i, 0};
            benchmark::DoNotOptimize(v[size_t(i)]);
        }
        benchmark::DoNotOptimize(v.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VectorWrite);

// Every element of a full Array written over with a new real, as `a[i] = x` in a loop does.
static void BM_JSArrayOverwriteElement(benchmark::State& state)
{
    RValue array = FilledArray();
    ZyObjectBase* store = JS_Array_Elements(array.obj);
    double round = 0;
    for (auto _ : state) {
        round += 1;
        for (int i = 0; i < kElements; i++) {
            RValue v = Bench_Number(round + i);
            JS_Array_SetElement(store, uint32_t(i), &v);
        }
        benchmark::ClobberMemory();
    }
    if (store->m_slotCount != uint32_t(kElements) || store->m_slots[kElements - 1].real != round + kElements - 1)
        state.SkipWithError("the writes did not land in the Array's elements");
}
BENCHMARK(BM_JSArrayOverwriteElement);

static void BM_UnorderedMapWalk(benchmark::State& state)
{
    std::unordered_map<int32_t, double> map;
    for (int i = 0; i < kProperties; i++)
        map[100000 + i] = i;
    for (auto _ : state) {
        for (const auto& entry : map)
            benchmark::DoNotOptimize(entry);
    }
    state.SetItemsProcessed(state.iterations() * kProperties);
}
BENCHMARK(BM_UnorderedMapWalk);

static void BM_ForInWalk(benchmark::State& state)
{
    ZyObjectBase* object = WideObject();
    for (auto _ : state) {
        PropertyIterator* it = JS_PropertyIterator_New(object);
        RValue key;
        while (JS_PropertyIterator_Next(it, &key)) {
            benchmark::DoNotOptimize(key.str);
            RValue_Release(&key);
        }
        JS_PropertyIterator_Free(it);
    }
    state.SetItemsProcessed(state.iterations() * kProperties);
}
BENCHMARK(BM_ForInWalk);

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_JSArraySetElement", "BM_VectorPushBack", 2.0},
        {"BM_JSArraySetElementKept", "BM_VectorPushBackKept", 2.0},
        {"BM_JSArrayGetElement", "BM_VectorRead", 2.0},
        {"BM_JSArrayOverwriteElement", "BM_VectorWrite", 2.0},
        {"BM_ForInWalk", "BM_UnorderedMapWalk", 5.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
