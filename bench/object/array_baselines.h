// What the Array benchmarks share: their size, the name tables the Array code needs, and the
// std::vector baselines of appending 16-byte records, fresh or into storage kept from the last round.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "script/builtin_variable.h"
#include "script/code_variable.h"

namespace {

constexpr int kElements = 10000;

struct Record {
    double value;
    uint64_t tag;
};

void InitNames()
{
    static bool done = false;
    if (done)
        return;
    Variable_BuiltIn_Init();
    Code_Variable_Init(0, 0, 0);
    done = true;
}

void BM_VectorPushBack(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<Record> v;
        for (int i = 0; i < kElements; i++)
            v.push_back(Record{double(i), 0});
        benchmark::DoNotOptimize(v.data());
        benchmark::ClobberMemory();
    }
}

// The cost of an append without the allocator's (the memory manager's large blocks fault their pages
// in anew on every round).
void BM_VectorPushBackKept(benchmark::State& state)
{
    std::vector<Record> v;
    for (auto _ : state) {
        v.clear();
        for (int i = 0; i < kElements; i++)
            v.push_back(Record{double(i), 0});
        benchmark::DoNotOptimize(v.data());
        benchmark::ClobberMemory();
    }
}

} // namespace
