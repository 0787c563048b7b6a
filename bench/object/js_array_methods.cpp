// Array.prototype methods against plain C++: sort of 10,000 distinct strings with the default
// comparator against std::sort of the same std::string values by strcmp, and 10,000 pushes of one
// real through the native callback against std::vector push_back of 16-byte records, with fresh
// storage each round and with storage kept.
#include <benchmark/benchmark.h>

#include "bench_values.h"
#include "ratio_reporter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "core/string_record.h"
#include "object/js_array_methods.h"
#include "object/js_object.h"

#include "array_baselines.h"

namespace {



// kElements distinct texts in a fixed shuffled order.
const std::vector<std::string>& Texts()
{
    // Built on the first call and kept, so both sort benchmarks start from the same texts in the
    // same order.
    static std::vector<std::string> texts;
    if (texts.empty()) {
        char text[32];
        for (int i = 0; i < kElements; i++) {
            // The number is padded with zeros to five digits, so 42 becomes "item00042" and byte
            // order agrees with numeric order. That makes "item00000" the smallest text, which the
            // check after the Array sort relies on.
            std::snprintf(text, sizeof text, "item%05d", i);
            texts.push_back(text);
        }
        // The constant seed repeats the same shuffle on every run with the same standard library.
        std::shuffle(texts.begin(), texts.end(), std::mt19937(12345));
    }
    return texts;
}

} // namespace

static void BM_StdSortStrings(benchmark::State& state)
{
    const std::vector<std::string>& texts = Texts();
    std::vector<std::string> v;
    for (auto _ : state) {
        // Sorting works in place, so without a fresh copy every round after the first would sort
        // input already in order. The copy is made with the timer stopped.
        state.PauseTiming();
        v = texts;
        state.ResumeTiming();
        std::sort(v.begin(), v.end(),
                  [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_StdSortStrings);

// Keeps its own set of values in shuffled order beside the Array, so the Array can be put back to
// that order before each round. Only the sort call is timed.
static void BM_ArraySortDefault(benchmark::State& state)
{
    InitNames();
    const std::vector<std::string>& texts = Texts();
    std::vector<RValue> original(kElements);
    for (int i = 0; i < kElements; i++) {
        original[size_t(i)].flags = 0;
        RValue_InitString(&original[size_t(i)], texts[size_t(i)].c_str());
    }
    RValue array;
    // The Array is made with its full length, and the loop below then sets every index from 0 to
    // 9999.
    JS_Array_New(&array, kElements);
    ZyObjectBase* store = JS_Array_Elements(array.obj);
    for (int i = 0; i < kElements; i++)
        JS_Array_SetElement(store, uint32_t(i), &original[size_t(i)]);
    RValue result = Bench_Number(0);
    for (auto _ : state) {
        state.PauseTiming();
        // The sort has moved the values about, so each slot first releases whatever it now holds
        // and only then takes its copy. In the other order the old value would be overwritten
        // unreleased and the new one released at once.
        for (int i = 0; i < kElements; i++) {
            RValue_Release(&store->m_slots[i]);
            RValue_InitCopy(&store->m_slots[i], &original[size_t(i)]);
        }
        state.ResumeTiming();
        // The Array is passed as the calling instance, and the argument count of 0 means no
        // comparator is given, so the default one is used.
        F_JS_Array_sort(result, reinterpret_cast<CInstance*>(array.obj), nullptr, 0, nullptr);
        benchmark::DoNotOptimize(store->m_slots);
    }
    // Tests the first element only, once after the timed loop, so the check costs the measurement
    // nothing.
    if (std::strcmp(store->m_slots[0].str->text, "item00000") != 0)
        state.SkipWithError("not sorted");
    for (RValue& v : original)
        RValue_Release(&v);
}
BENCHMARK(BM_ArraySortDefault);

BENCHMARK(BM_VectorPushBack);

// Each push is a separate call of the native with one argument, so the time covers the callback's
// own overhead as well as growing the storage from nothing in every round.
static void BM_ArrayPushNative(benchmark::State& state)
{
    InitNames();
    RValue array;
    JS_Array_New(&array, 0);
    ZyObjectBase* store = JS_Array_Elements(array.obj);
    auto* self = reinterpret_cast<CInstance*>(array.obj);
    RValue result = Bench_Number(0);
    for (auto _ : state) {
        for (int i = 0; i < kElements; i++) {
            RValue v = Bench_Number(i);
            F_JS_Array_push(result, self, nullptr, 1, &v);
        }
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
        // Back to an empty Array, as a new vector starts empty.
        MemoryManager::Free(store->m_slots);
        // The pointer, capacity and count have to be cleared together once the block is freed, or
        // the next push would write through a stale pointer. This stays inside the timed region,
        // as the vector's destruction does in its benchmark.
        store->m_slots = nullptr;
        store->m_slotCapacity = 0;
        store->m_slotCount = 0;
    }
}
BENCHMARK(BM_ArrayPushNative);

BENCHMARK(BM_VectorPushBackKept);

// Only the count is reset between rounds, so storage grown in the first round is reused by the
// later ones and the figure leaves out most of the allocation cost.
static void BM_ArrayPushNativeKept(benchmark::State& state)
{
    InitNames();
    RValue array;
    JS_Array_New(&array, 0);
    ZyObjectBase* store = JS_Array_Elements(array.obj);
    auto* self = reinterpret_cast<CInstance*>(array.obj);
    RValue result = Bench_Number(0);
    for (auto _ : state) {
        store->m_slotCount = 0; // the reals left behind need no release
        for (int i = 0; i < kElements; i++) {
            RValue v = Bench_Number(i);
            F_JS_Array_push(result, self, nullptr, 1, &v);
        }
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ArrayPushNativeKept);

int main(int argc, char** argv)
{
    // Fresh storage is paired with fresh storage and kept with kept, so neither push figure is set
    // against a vector that allocates differently.
    const RatioTarget targets[] = {
        {"BM_ArraySortDefault", "BM_StdSortStrings", 3.0},
        {"BM_ArrayPushNative", "BM_VectorPushBack", 3.0},
        {"BM_ArrayPushNativeKept", "BM_VectorPushBackKept", 3.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
