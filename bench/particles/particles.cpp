// One particle system of 10,000 live particles of one type (speed, direction, gravity, all four
// wobbles, three colours over life, three alphas, a built-in shape) updated and drawn, against a plain
// loop over float arrays doing the same arithmetic per particle and writing six 24-byte vertices into a
// plain array. CPU work only: the batch's GL submission and glFinish run outside the timing.
#include <cmath>
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/numbers.h"
#include "gpu/batch.h"
#include "gpu/gl_api.h"
#include "gpu/graphics.h"
#include "particles/particle_shapes.h"
#include "particles/particle_system.h"
#include "particles/particles_setup.h"
#include "platform/platform_setup.h"
#include "platform/window.h"
#include "ratio_reporter.h"

// Times two separate sets of particles that main builds before the benchmarks run: the engine's,
// reached through s_System, and the parallel arrays in s_Plain. Updates advance them in place and
// nothing resets them, so a draw works on whatever state earlier runs left. Engine draws end in
// Bench_Submit, which empties the batch with the clock stopped, while the plain draw overwrites
// one vertex array.
constexpr int32_t PARTICLES = 10000;
constexpr float DEG = 3.1415927f / 180.0f;

static int32_t s_System = -1;

// These numbers are repeated by hand in Plain_Make, Plain_Update and Plain_Draw, so change both
// sides together or the ratio compares different work. The life of 100,000,000 steps keeps
// particles from expiring during a run.
static void Bench_MakeSystem()
{
    int32_t type = ParticleType_Create();
    ParticleType_Shape(type, 1);
    ParticleType_Life(type, 100000000, 100000000);
    ParticleType_Speed(type, 0.5f, 2, 0.001f, 0.3f);
    ParticleType_Direction(type, 0, 360, 0.5f, 10);
    ParticleType_Orientation(type, 0, 360, 1, 15, false);
    ParticleType_Size(type, 0.1f, 0.3f, 0.0001f, 0.05f);
    ParticleType_Gravity(type, 0.01f, 270);
    ParticleType_Colour3(type, 0x0000FF, 0x00FF00, 0xFF0000);
    ParticleType_Alpha3(type, 1, 0.6f, 0);
    s_System = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(s_System, type, 320, 240, PARTICLES);
}

// Flushing after each draw keeps one iteration's vertices out of the next one's timed part, and
// glFinish waits until GL has finished with them.
static void Bench_Submit(benchmark::State& state)
{
    state.PauseTiming();
    Graphics_Flush();
    glFinish();
    state.ResumeTiming();
}

static void BM_ParticleUpdate(benchmark::State& state)
{
    for (auto _ : state)
        ParticleSystem_Update(s_System);
}
BENCHMARK(BM_ParticleUpdate)->Unit(benchmark::kMicrosecond);

static void BM_ParticleDrawIt(benchmark::State& state)
{
    for (auto _ : state) {
        ParticleSystem_DrawIt(s_System);
        Bench_Submit(state);
    }
}
BENCHMARK(BM_ParticleDrawIt)->Unit(benchmark::kMicrosecond);

static void BM_ParticleUpdateAndDraw(benchmark::State& state)
{
    for (auto _ : state) {
        ParticleSystem_Update(s_System);
        ParticleSystem_DrawIt(s_System);
        Bench_Submit(state);
    }
}
BENCHMARK(BM_ParticleUpdateAndDraw)->Unit(benchmark::kMicrosecond);

// ---- the plain loop

struct PlainParticles {
    std::vector<float> x, y, speed, direction, angle, size, alpha;
    std::vector<int32_t> age, life, seed;
    std::vector<uint32_t> colour;
    std::vector<BatchVertex> vertices;
};

static PlainParticles s_Plain;

static float Plain_Wave(float p, float q)
{
    float t = p / q;
    return (t <= 2 ? t : 4 - t) - 1;
}

// Blends each of the three low bytes on its own, rounding to nearest; the top byte stays 0 for
// Plain_Draw to fill with alpha. From 0x0000FF to 0x00FF00 at t = 0.25 the bytes become 191 and
// 64, giving 0x0040BF.
static uint32_t Plain_Merge(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        float ca = float((a >> shift) & 0xFF), cb = float((b >> shift) & 0xFF);
        out |= (uint32_t(lrintf(cb * t + ca * (1 - t))) & 0xFF) << shift;
    }
    return out;
}

static void Plain_Make()
{
    PlainParticles& p = s_Plain;
    // A fixed seed, set before the first draw, gives the same starting particles on each run.
    Random_SetSeed(5);
    for (int32_t i = 0; i < PARTICLES; i++) {
        p.x.push_back(320);
        p.y.push_back(240);
        p.speed.push_back(float(0.5 + 1.5 * Random_Real(1)));
        p.direction.push_back(float(360 * Random_Real(1)));
        p.angle.push_back(float(360 * Random_Real(1)));
        p.size.push_back(float(0.1 + 0.2 * Random_Real(1)));
        p.alpha.push_back(1);
        p.age.push_back(0);
        p.life.push_back(100000000);
        p.seed.push_back(int32_t(Random_Int(100000)));
        p.colour.push_back(0x0000FF);
    }
    // Sized once here, so Plain_Draw writes in place and no allocation is timed.
    p.vertices.resize(size_t(PARTICLES) * 6);
}

static void Plain_Update()
{
    PlainParticles& p = s_Plain;
    const float g = 0.01f, gd = 270 * DEG;
    for (int32_t i = 0; i < PARTICLES; i++) {
        p.age[i]++;
        p.speed[i] = std::fmax(0.0f, p.speed[i] + 0.001f);
        p.direction[i] += 0.5f;
        p.angle[i] += 1;
        float d = p.direction[i] * DEG;
        // Screen y grows downwards, hence the negated sines: gravity at 270 degrees adds 0.01 to
        // vy.
        float vx = std::cos(d) * p.speed[i] + std::cos(gd) * g, vy = -std::sin(d) * p.speed[i] - std::sin(gd) * g;
        float a = std::atan2(vy, vx) / DEG;
        // Turns atan2's -180..180, measured with y down, back into a counter-clockwise angle:
        // straight down gives a = 90 and so 270, straight up gives -90 and so 90.
        float direction = a > 0 ? 360 - a : -a;
        p.direction[i] = direction - std::floor(direction / 360) * 360;
        p.speed[i] = std::sqrt(vx * vx + vy * vy);
        float wd = Plain_Wave(float((p.age[i] + 3 * p.seed[i]) % 24), 6);
        float ws = Plain_Wave(float((p.age[i] + 4 * p.seed[i]) % 20), 5);
        // The wobbled direction and speed only move the position; they aren't stored, so the
        // wobble doesn't build up from step to step.
        float md = (p.direction[i] + wd * 10) * DEG, ms = p.speed[i] + ws * 0.3f;
        p.x[i] += std::cos(md) * ms;
        p.y[i] -= std::sin(md) * ms;
        p.size[i] = std::fmax(0.0f, p.size[i] + 0.0001f);
        // t runs from 0 to 2 over the life, one unit for each pair of colours and alphas. At age
        // 25,000,000 it is 0.5, halfway from the first to the second, with alpha 0.8.
        float t = std::fmin(2.0f, 2.0f * float(p.age[i]) / float(p.life[i]));
        p.colour[i] = t < 1 ? Plain_Merge(0x0000FF, 0x00FF00, t) : Plain_Merge(0x00FF00, 0xFF0000, t - 1);
        p.alpha[i] = t < 1 ? (1 - t) * 1 + t * 0.6f : (2 - t) * 0.6f + (t - 1) * 0;
    }
}

static void Plain_Draw()
{
    PlainParticles& p = s_Plain;
    const float z = Graphics_GetDepth();
    static const float u[4] = {0, 1, 1, 0}, w[4] = {0, 0, 1, 1};
    // Two triangles that share the diagonal between corners 0 and 2.
    static const int32_t corner[6] = {0, 1, 2, 2, 3, 0};
    for (int32_t i = 0; i < PARTICLES; i++) {
        float angle = p.angle[i] + Plain_Wave(float((p.age[i] + 2 * p.seed[i]) % 16), 4) * 15;
        float s = p.size[i] + Plain_Wave(float((p.age[i] + p.seed[i]) % 16), 4) * 0.05f;
        float ix = std::trunc(p.x[i]), iy = std::trunc(p.y[i]);
        float h = 32 * s, c = std::cos(angle * DEG), n = std::sin(angle * DEG);
        const float dx[4] = {-h, h, h, -h}, dy[4] = {-h, -h, h, h};
        float a = p.alpha[i] * 255;
        // Alpha is clamped before the cast, because converting a negative or too large float to an
        // unsigned integer is undefined; 0.6 becomes 153 in the top byte.
        uint32_t colour = (p.colour[i] & 0xFFFFFF) | (a >= 255 ? 255u : a > 0 ? uint32_t(a) : 0u) << 24;
        BatchVertex* v = &p.vertices[size_t(i) * 6];
        for (int32_t k = 0; k < 6; k++) {
            int32_t j = corner[k];
            v[k] = BatchVertex{u[j], w[j], colour, ix + dx[j] * c + dy[j] * n, iy - dx[j] * n + dy[j] * c, z};
        }
    }
    benchmark::DoNotOptimize(p.vertices.data());
}

static void BM_PlainUpdate(benchmark::State& state)
{
    for (auto _ : state)
        Plain_Update();
}
BENCHMARK(BM_PlainUpdate)->Unit(benchmark::kMicrosecond);

static void BM_PlainDraw(benchmark::State& state)
{
    for (auto _ : state)
        Plain_Draw();
}
BENCHMARK(BM_PlainDraw)->Unit(benchmark::kMicrosecond);

static void BM_PlainUpdateAndDraw(benchmark::State& state)
{
    for (auto _ : state) {
        Plain_Update();
        Plain_Draw();
    }
}
BENCHMARK(BM_PlainUpdateAndDraw)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    CreateDesktopWindow(640, 480);
    // The display is tested first, so GL is not initialised without a window. Textures and both
    // particle sets follow only once GL is up.
    if (g_Window.display == nullptr || !GR_D3D_Init(g_Window.window, 640, 480, 0)) {
        std::fprintf(stderr, "particles bench: needs an X server with GLX\n");
        return 1;
    }
    Particle_CreateTextures();
    Bench_MakeSystem();
    Plain_Make();
    const RatioTarget targets[] = {
        {"BM_ParticleUpdateAndDraw", "BM_PlainUpdateAndDraw", 3.0},
        {"BM_ParticleUpdate", "BM_PlainUpdate", 3.0},
        {"BM_ParticleDrawIt", "BM_PlainDraw", 3.0},
    };
    int status = Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
    Particle_Shutdown();
    Graphics_Shutdown();
    Graphics_ShutdownGL();
    Window_Destroy();
    return status;
}
