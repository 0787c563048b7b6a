// The targets of core_bench: the memory manager against glibc, CRC-32 against zlib.
#include "ratio_reporter.h"

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_Pair<MemoryManagerHeap>/16", "BM_Pair<SystemHeap>/16", 2.5},
        {"BM_Pair<MemoryManagerHeap>/64", "BM_Pair<SystemHeap>/64", 2.5},
        {"BM_Pair<MemoryManagerHeap>/256", "BM_Pair<SystemHeap>/256", 2.5},
        {"BM_MixedBatch<MemoryManagerHeap>", "BM_MixedBatch<SystemHeap>", 2.5},
        // A second thread doing one pair every 10 us, against the single-thread figure.
        {"BM_PairWithBackgroundTraffic<MemoryManagerHeap>", "BM_Pair<MemoryManagerHeap>/64", 1.5},
        {"BM_Crc32Buffer/65536", "BM_ZlibCrc32/65536", 2.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
