// Memory manager against glibc malloc on the same patterns, one thread and two.
#include "core/memory_manager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

// Runs the same allocation patterns over two interchangeable heap types, each offering static
// Alloc and Free, so that the template parameter is the only difference between a measurement and
// its counterpart. The patterns are a single pair, a shuffled batch, a pair with light traffic
// from another thread, and pairs on two threads. Each benchmark calls MemoryManager::Init before
// its loop, whichever heap it measures, so Init runs many times in one process.
struct MemoryManagerHeap {
    static void* Alloc(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, false); }
    static void Free(void* p) { MemoryManager::Free(p); }
};

struct SystemHeap {
    static void* Alloc(size_t size) { return std::malloc(size); }
    static void Free(void* p) { std::free(p); }
};

template <typename Heap>
static void BM_Pair(benchmark::State& state)
{
    MemoryManager::Init();
    size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = Heap::Alloc(size);
        // Makes the pointer count as used; otherwise the compiler may drop a malloc and free pair
        // altogether.
        benchmark::DoNotOptimize(p);
        Heap::Free(p);
    }
}
BENCHMARK_TEMPLATE(BM_Pair, MemoryManagerHeap)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK_TEMPLATE(BM_Pair, SystemHeap)->Arg(16)->Arg(64)->Arg(256);

// 1,000 blocks of 8 to 512 bytes, freed in a random order; one iteration is the whole batch.
struct MixedBatch {
    std::vector<size_t> sizes;
    std::vector<int> order;
    // Sizes and order come from one generator with a fixed seed, so both heaps see the same batch.
    MixedBatch()
    {
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> size(8, 512);
        for (int i = 0; i < 1000; i++) {
            sizes.push_back(static_cast<size_t>(size(random)));
            order.push_back(i);
        }
        std::shuffle(order.begin(), order.end(), random);
    }
};

template <typename Heap>
static void BM_MixedBatch(benchmark::State& state)
{
    MemoryManager::Init();
    static const MixedBatch batch;
    std::vector<void*> blocks(1000);
    for (auto _ : state) {
        // All 1,000 blocks are live before the first is freed.
        for (int i = 0; i < 1000; i++)
            blocks[i] = Heap::Alloc(batch.sizes[i]);
        for (int i : batch.order)
            Heap::Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK_TEMPLATE(BM_MixedBatch, MemoryManagerHeap);
BENCHMARK_TEMPLATE(BM_MixedBatch, SystemHeap);

// The main thread's pairs while a second thread does one pair every 10 microseconds.
template <typename Heap>
static void BM_PairWithBackgroundTraffic(benchmark::State& state)
{
    MemoryManager::Init();
    std::atomic<bool> stop{false};
    std::thread background([&] {
        auto next = std::chrono::steady_clock::now();
        while (!stop.load(std::memory_order_relaxed)) {
            // Deadlines advance from the previous deadline, not from the current time, so one late
            // pair does not shift the schedule. The wait spins because a sleep could overshoot 10
            // microseconds by far.
            next += std::chrono::microseconds(10);
            while (std::chrono::steady_clock::now() < next)
                ;
            void* p = Heap::Alloc(64);
            benchmark::DoNotOptimize(p);
            Heap::Free(p);
        }
    });
    for (auto _ : state) {
        void* p = Heap::Alloc(64);
        benchmark::DoNotOptimize(p);
        Heap::Free(p);
    }
    // The flag must be set before the join, or the thread would loop for ever. The join must come
    // before the function returns, since the thread uses stop by reference.
    stop = true;
    background.join();
}
BENCHMARK_TEMPLATE(BM_PairWithBackgroundTraffic, MemoryManagerHeap);
BENCHMARK_TEMPLATE(BM_PairWithBackgroundTraffic, SystemHeap);

// Two threads allocating flat out: the cost of the one global lock.
template <typename Heap>
static void BM_PairTwoThreads(benchmark::State& state)
{
    MemoryManager::Init();
    for (auto _ : state) {
        void* p = Heap::Alloc(64);
        benchmark::DoNotOptimize(p);
        Heap::Free(p);
    }
}
// The body runs on both threads at once; real time is used so that waiting for the other thread
// counts.
BENCHMARK_TEMPLATE(BM_PairTwoThreads, MemoryManagerHeap)->Threads(2)->UseRealTime();
BENCHMARK_TEMPLATE(BM_PairTwoThreads, SystemHeap)->Threads(2)->UseRealTime();
