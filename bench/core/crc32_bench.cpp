// CRC-32 of buffers against zlib's crc32 in the same run, and of short keys.
#include "core/digest.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

// Times CRC32_Buffer and zlib's crc32 over the same generated bytes, and CRC32_String on one fixed
// key. BenchData runs before the timed loop, and only the 65536-byte size is measured for both
// buffer functions.
static std::string BenchData(size_t size)
{
    std::string data(size, '\0');
    // The cast keeps the low byte, giving 7, 138, then 269 - 256 = 13; as 131 is odd, the pattern
    // repeats only after 256 bytes.
    for (size_t i = 0; i < size; i++)
        data[i] = static_cast<char>(i * 131 + 7);
    return data;
}

static void BM_Crc32Buffer(benchmark::State& state)
{
    std::string data = BenchData(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CRC32_Buffer(data.data(), static_cast<int>(data.size())));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc32Buffer)->Arg(16)->Arg(4096)->Arg(65536);

static void BM_ZlibCrc32(benchmark::State& state)
{
    std::string data = BenchData(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ZlibCrc32)->Arg(65536);

static void BM_Crc32String(benchmark::State& state)
{
    const char* key = "obj_enemy_wave_spawner";
    for (auto _ : state)
        benchmark::DoNotOptimize(CRC32_String(key));
}
BENCHMARK(BM_Crc32String);
