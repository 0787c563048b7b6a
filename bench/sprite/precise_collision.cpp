// Sprite against sprite over two fully overlapping 64 × 64 precise sprites with no solid pixel in
// common (a checkerboard and its inverse), unscaled and turned 30°, against a hand-written loop over
// the same two byte masks.
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "draw/draw_setup.h"
#include "ratio_reporter.h"
#include "sprite/sprite_table.h"

constexpr int32_t SIDE = 64;

static CSprite* s_First;
static CSprite* s_Second;

// A precise sprite whose mask is a checkerboard of the given phase.
static CSprite* Bench_Sprite(int32_t phase)
{
    CSprite* s = Sprite_Data(Sprite_Create());
    s->m_width = s->m_height = SIDE;
    s->m_frameCount = 1;
    const uint8_t* runs[1];
    std::vector<uint8_t> run(size_t(SIDE) * SIDE);
    for (int32_t y = 0; y < SIDE; y++)
        for (int32_t x = 0; x < SIDE; x++)
            run[size_t(y) * SIDE + size_t(x)] = ((x + y + phase) & 1) ? 0x80 : 0x00;  // one pixel a byte
    runs[0] = run.data();
    int32_t length = int32_t(run.size());
    s->MasksFromRuns(runs, &length, 1);
    return s;
}

static void BM_CollideUnscaled(benchmark::State& state)
{
    SpriteBox box{0, 0, SIDE - 1, SIDE - 1};
    for (auto _ : state) {
        bool hit = Sprite_CollideSprites(s_First, 0, box, 0, 0, s_Second, 1, 1, 0, 1, 1, 0, 0, box, 0, 0);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_CollideUnscaled);

static void BM_CollideRotated(benchmark::State& state)
{
    SpriteBox box{0, 0, SIDE - 1, SIDE - 1};
    for (auto _ : state) {
        bool hit = Sprite_CollideSprites(s_First, 0, box, 32, 32, s_Second, 1, 1, 30, 1, 1, 30, 0, box, 32, 32);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_CollideRotated);

// The same overlap walked over the two masks directly, column by column.
static void BM_HandLoop(benchmark::State& state)
{
    const uint8_t* a = s_First->m_masks[0].bytes;
    const uint8_t* b = s_Second->m_masks[0].bytes;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        bool hit = false;
        for (int32_t x = 0; x < SIDE && !hit; x++)
            for (int32_t y = 0; y < SIDE; y++)
                if (a[y * SIDE + x] && b[y * SIDE + x]) {
                    hit = true;
                    break;
                }
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_HandLoop);

int main(int argc, char** argv)
{
    s_First = Bench_Sprite(0);
    s_Second = Bench_Sprite(1);
    const RatioTarget targets[] = {
        {"BM_CollideUnscaled", "BM_HandLoop", 2.0},
        {"BM_CollideRotated", "BM_HandLoop", 6.0},
    };
    int status = Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
    Sprite_Free();
    return status;
}
