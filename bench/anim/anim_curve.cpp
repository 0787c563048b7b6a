// CAnimCurveChannel::Evaluate of a 65-sample Catmull-Rom channel at 1,000 positions, against a plain
// binary search and interpolation over a copy of the samples, in the same run.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <algorithm>
#include <random>
#include <vector>

#include "anim/anim_curve.h"
#include "core/gc.h"

namespace {

// Times two ways of reading one baked curve at the same positions. The first call of TheCurve
// builds the channel, bakes its samples, copies them out and draws the positions; later calls
// return the same object, so none of this falls inside a timed loop. Both benchmarks add up their
// results and hand the sum to DoNotOptimize, which keeps the compiler from dropping the lookups.
constexpr int POSITION_COUNT = 1000;

struct Curve {
    CAnimCurveChannel* channel;
    std::vector<CurveSample> copy;
    std::vector<float> positions;
    Curve()
    {
        channel = new CAnimCurveChannel();
        channel->type = ANIMCURVE_CATMULL_ROM;
        channel->iterations = 16;
        CCurvePoint* points[5];
        const float values[5] = {0, 5, -3, 8, 2};
        for (int i = 0; i < 5; i++) {
            points[i] = new CCurvePoint();
            points[i]->position = float(i) / 4.0f;
            points[i]->value = values[i];
        }
        channel->SetPoints(points, 5);
        // The bake has to come before the copy, which reads samples and sampleCount. Five points
        // leave 4 spans, and 4 * 16 + 1 gives the 65 samples.
        channel->UpdateSamples();
        copy.assign(channel->samples, channel->samples + channel->sampleCount);
        // The fixed seed gives the same positions in each run of one build.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(0.0f, 1.0f);
        for (int i = 0; i < POSITION_COUNT; i++)
            positions.push_back(spread(random));
    }
};

Curve& TheCurve()
{
    static Curve curve; // its objects are never collected: no collection runs here
    return curve;
}

void BM_ChannelEvaluate(benchmark::State& state)
{
    Curve& c = TheCurve();
    for (auto _ : state) {
        float sum = 0.0f;
        for (float p : c.positions)
            sum += c.channel->Evaluate(p);
        benchmark::DoNotOptimize(sum);
    }
}

float PlainEvaluate(const std::vector<CurveSample>& samples, float position)
{
    position = std::clamp(position, 0.0f, 1.0f);
    // Leaving the first and last samples out of the search keeps both neighbours in range:
    // position 0 gives samples 0 and 1, and position 1 gives the last two.
    auto after = std::upper_bound(samples.begin() + 1, samples.end() - 1, position,
        [](float p, const CurveSample& s) { return p < s.x; });
    const CurveSample& a = *(after - 1);
    const CurveSample& b = *after;
    // Two samples at the same x would make the division below 0 / 0.
    if (a.x == b.x)
        return a.y;
    return a.y + (b.y - a.y) * ((position - a.x) / (b.x - a.x));
}

void BM_PlainSampleSearch(benchmark::State& state)
{
    Curve& c = TheCurve();
    for (auto _ : state) {
        float sum = 0.0f;
        for (float p : c.positions)
            sum += PlainEvaluate(c.copy, p);
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(BM_ChannelEvaluate);
BENCHMARK(BM_PlainSampleSearch);

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {{"BM_ChannelEvaluate", "BM_PlainSampleSearch", 1.5}};
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
