/*
 * Times CRC32_Buffer over 16 and 4096 bytes and CRC32_String over a fixed 22-character key.
 */
#include "core/crc32.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_Crc32Buffer(benchmark::State& state)
{
    std::string data(static_cast<size_t>(state.range(0)), 'q');
    for (auto _ : state)
        benchmark::DoNotOptimize(CRC32_Buffer(data.data(), static_cast<int>(data.size())));
    // Turns the result into bytes per second, so the two sizes can be compared.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc32Buffer)->Arg(16)->Arg(4096);

static void BM_Crc32String(benchmark::State& state)
{
    const char* key = "obj_enemy_wave_spawner";
    for (auto _ : state)
        benchmark::DoNotOptimize(CRC32_String(key));
}
BENCHMARK(BM_Crc32String);
