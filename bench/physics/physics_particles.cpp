// One step of the soft-body particle solver over 2,000 viscous particles pooled in a static cup, against
// the same step over 2,000 plain liquid particles in a cup of their own, in the same run.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include "physics_world/physics_particles.h"
#include "ratio_reporter.h"

namespace {

constexpr int32_t COLUMNS = 40;
constexpr int32_t ROWS = 50;
constexpr float STEP = 1.0f / 60;

struct Pool {
    b2World world{b2Vec2(0, 10)};
    PhysicsParticleSystem system;
    explicit Pool(uint32_t flags)
    {
        // A cup 64 m wide around the particles' block, open at the top.
        b2BodyDef def;
        b2Body* cup = world.CreateBody(&def);
        b2EdgeShape edge;
        const b2Vec2 corners[4] = {{-2, -100}, {-2, 80}, {62, 80}, {62, -100}};
        for (int i = 0; i < 3; ++i) {
            edge.SetTwoSided(corners[i], corners[i + 1]);
            cup->CreateFixture(&edge, 0);
        }
        const uint8_t colour[4] = {255, 255, 255, 255};
        for (int32_t r = 0; r < ROWS; ++r)
            for (int32_t c = 0; c < COLUMNS; ++c)
                PhysicsParticles_Add(&system, flags, b2Vec2(1.5f * float(c), 78.0f - 1.5f * float(r)), b2Vec2(0, 0),
                                     colour, 0);
        for (int i = 0; i < 120; ++i)  // settled into the cup before timing
            PhysicsParticles_Step(&system, &world, STEP);
    }
    ~Pool() { PhysicsParticles_Free(&system); }
};

void Pool_Run(benchmark::State& state, uint32_t flags)
{
    static Pool viscous(PHYSICS_PARTICLE_VISCOUS), plain(0);  // live for the run
    Pool& pool = flags ? viscous : plain;
    for (auto _ : state) {
        PhysicsParticles_Step(&pool.system, &pool.world, STEP);
        benchmark::DoNotOptimize(pool.system.particles);
    }
}

void BM_ViscousParticleStep(benchmark::State& state)
{
    Pool_Run(state, PHYSICS_PARTICLE_VISCOUS);
}

void BM_PlainParticleStep(benchmark::State& state)
{
    Pool_Run(state, 0);
}

} // namespace

BENCHMARK(BM_ViscousParticleStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainParticleStep)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {{"BM_ViscousParticleStep", "BM_PlainParticleStep", 2.0}};
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
