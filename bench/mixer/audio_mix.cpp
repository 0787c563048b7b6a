// The mixer's cost for one second of 64 looping 44.1 kHz stereo voices at 48 kHz, against a plain loop
// of the same arithmetic and against the system OpenAL library's own mixer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "mixer/mixer.h"
#include "audio_mix.h"
#include "ratio_reporter.h"

// Builds the shared voices and times several ways of mixing one second of them. The first call
// fills the static set and later calls return it, so the mixer, the plain loops and the system
// library all work from the same samples and gains. The mixer and the interpolating loop render in
// blocks and carry their playback positions from one block and one iteration to the next. The main
// function holds the mixer against that loop and against the system library, while the plain sum
// has no target.
const MixBenchVoices& MixBench_Voices()
{
    static MixBenchVoices voices;
    if (voices.samples.empty()) {
        for (int v = 0; v < MIX_BENCH_VOICES; v++) {
            std::vector<int16_t> s(size_t(MIX_BENCH_SOURCE_FRAMES) * 2);
            // Voice 0 is at 110 Hz and voice 63 at 2441 Hz. The frequencies are whole numbers and
            // a voice lasts exactly one second, so it holds complete cycles and loops without a
            // jump.
            double hz = 110.0 + 37.0 * v;
            for (int i = 0; i < MIX_BENCH_SOURCE_FRAMES; i++) {
                s[size_t(i) * 2] = int16_t(3000.0 * std::sin(2.0 * M_PI * hz * i / MIX_BENCH_SOURCE_RATE));
                s[size_t(i) * 2 + 1] = int16_t(3000.0 * std::cos(2.0 * M_PI * hz * i / MIX_BENCH_SOURCE_RATE));
            }
            voices.samples.push_back(std::move(s));
            // Gains rise from 0.2 for the first voice to 0.2 + 0.8 * 63 / 64 = 0.9875 for the
            // last.
            voices.gains.push_back(0.2f + 0.8f * float(v) / MIX_BENCH_VOICES);
        }
    }
    return voices;
}

static void BM_MixerOneSecond(benchmark::State& state)
{
    const MixBenchVoices& voices = MixBench_Voices();
    ALCdevice_struct* device = Device_New<ALCdevice_struct>();
    aluBuildPanning(device);
    ALCcontext* context = alcCreateContext(device, nullptr);
    // The al calls below act on the current context, so it must be set before buffers and sources
    // are generated.
    alcMakeContextCurrent(context);
    ALuint buffers[MIX_BENCH_VOICES], sources[MIX_BENCH_VOICES];
    alGenBuffers(MIX_BENCH_VOICES, buffers);
    alGenSources(MIX_BENCH_VOICES, sources);
    for (int v = 0; v < MIX_BENCH_VOICES; v++) {
        // The size is given in bytes: 44,100 frames of two 16-bit samples are 88,200 values or
        // 176,400 bytes.
        alBufferData(buffers[v], AL_FORMAT_STEREO16, voices.samples[size_t(v)].data(),
                     ALsizei(voices.samples[size_t(v)].size() * 2), MIX_BENCH_SOURCE_RATE);
        alSourcei(sources[v], AL_BUFFER, ALint(buffers[v]));
        // Looping keeps the voices playing however many iterations the benchmark runs.
        alSourcei(sources[v], AL_LOOPING, 1);
        alSourcef(sources[v], AL_GAIN, voices.gains[size_t(v)]);
        alSourcePlay(sources[v]);
    }
    std::vector<int16_t> out(size_t(MIX_BENCH_OUTPUT_RATE) * 2);
    for (auto _ : state) {
        // 48,000 / 800 gives 60 blocks, which fill the output exactly.
        for (int block = 0; block < MIX_BENCH_OUTPUT_RATE / MIX_BENCH_BLOCK; block++) {
            aluMixBlock(device, out.data() + block * MIX_BENCH_BLOCK * 2, MIX_BENCH_BLOCK);
            // Mixing and moving the sources on are separate calls, so each block needs both, in
            // this order and with the same frame count.
            aluAdvanceSources(device, MIX_BENCH_BLOCK);
        }
        benchmark::DoNotOptimize(out.data());
    }
    // The context is released as current before it is destroyed, and the device goes last because
    // the context was created on it.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    Device_Delete(device);
}
BENCHMARK(BM_MixerOneSecond)->Unit(benchmark::kMillisecond);

// The floor: 14-bit fixed-point linear interpolation to 48 kHz, gain, a float block sum, 16-bit output.
static void BM_PlainLoopFloor(benchmark::State& state)
{
    const MixBenchVoices& voices = MixBench_Voices();
    // Source frames per output frame with 14 fraction bits: 44100 / 48000 * 16384 = 15052.8, cut
    // to 15052.
    const uint32_t step = uint32_t(float(MIX_BENCH_SOURCE_RATE) / MIX_BENCH_OUTPUT_RATE * 16384.0f);
    std::vector<uint32_t> position(MIX_BENCH_VOICES, 0), fraction(MIX_BENCH_VOICES, 0);
    std::vector<float> mix(MIX_BENCH_BLOCK * 2);
    std::vector<int16_t> out(size_t(MIX_BENCH_OUTPUT_RATE) * 2);
    for (auto _ : state) {
        for (int block = 0; block < MIX_BENCH_OUTPUT_RATE / MIX_BENCH_BLOCK; block++) {
            std::fill(mix.begin(), mix.end(), 0.0f);
            for (int v = 0; v < MIX_BENCH_VOICES; v++) {
                const int16_t* s = voices.samples[size_t(v)].data();
                // Scales 16-bit samples to the range of -1 to 1 and applies a fixed factor of
                // about 1 / sqrt(2). The output step below multiplies by 32768 again.
                float gain = voices.gains[size_t(v)] * 0.70710677f / 32768.0f;
                uint32_t pos = position[size_t(v)], frac = fraction[size_t(v)];
                for (int i = 0; i < MIX_BENCH_BLOCK; i++) {
                    // The last frame is blended with frame 0, so the loop point is interpolated
                    // like any other.
                    uint32_t next = pos + 1 < MIX_BENCH_SOURCE_FRAMES ? pos + 1 : 0;
                    float f = float(frac) * (1.0f / 16384.0f);
                    mix[size_t(i) * 2] += (float(s[next * 2]) * f + float(s[pos * 2]) * (1.0f - f)) * gain;
                    mix[size_t(i) * 2 + 1] += (float(s[next * 2 + 1]) * f + float(s[pos * 2 + 1]) * (1.0f - f)) * gain;
                    frac += step;
                    // The whole part of the fraction moves the position. At most 16383 + 15052 =
                    // 31435 is shifted, so the step is 0 or 1 frame and a single subtraction is
                    // enough to wrap.
                    pos += frac >> 14;
                    frac &= 16383;
                    if (pos >= MIX_BENCH_SOURCE_FRAMES)
                        pos -= MIX_BENCH_SOURCE_FRAMES;
                }
                // Saved for the next block, which carries on at the same point in the voice.
                position[size_t(v)] = pos;
                fraction[size_t(v)] = frac;
            }
            int16_t* o = out.data() + block * MIX_BENCH_BLOCK * 2;
            for (int i = 0; i < MIX_BENCH_BLOCK * 2; i++) {
                float x = mix[size_t(i)] * 32768.0f;
                // Clamped before the cast, because converting a float outside the 16-bit range is
                // undefined: a sum of 40000 becomes 32767.
                o[i] = int16_t(x > 32767.0f ? 32767.0f : x < -32768.0f ? -32768.0f : x);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlainLoopFloor)->Unit(benchmark::kMillisecond);

static void BM_OpenALLoopback(benchmark::State& state)
{
    if (!MixBench_OpenLoopback()) {
        // A failed open may already have loaded the library or opened the device, so the close is
        // needed here as well.
        MixBench_CloseLoopback();
        state.SkipWithError("the system OpenAL library's loopback device is not available");
        return;
    }
    std::vector<int16_t> out(size_t(MIX_BENCH_OUTPUT_RATE) * 2);
    for (auto _ : state) {
        MixBench_RenderLoopback(out.data());
        benchmark::DoNotOptimize(out.data());
    }
    MixBench_CloseLoopback();
}
BENCHMARK(BM_OpenALLoopback)->Unit(benchmark::kMillisecond);

// For reference only: summing the voices with their gains, without resampling.
static void BM_PlainFloatSum(benchmark::State& state)
{
    const MixBenchVoices& voices = MixBench_Voices();
    std::vector<float> mix(size_t(MIX_BENCH_OUTPUT_RATE) * 2);
    for (auto _ : state) {
        std::fill(mix.begin(), mix.end(), 0.0f);
        for (int v = 0; v < MIX_BENCH_VOICES; v++) {
            const int16_t* s = voices.samples[size_t(v)].data();
            float gain = voices.gains[size_t(v)] / 32768.0f;
            // The output has 96,000 values and a voice 88,200, so the index wraps and the last
            // 7,800 values reuse the voice's beginning.
            for (size_t i = 0; i < mix.size(); i++)
                mix[i] += float(s[i % (MIX_BENCH_SOURCE_FRAMES * 2)]) * gain;
        }
        benchmark::DoNotOptimize(mix.data());
    }
}
BENCHMARK(BM_PlainFloatSum)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The mixer may take three times as long as the plain loop but no longer than the system
    // library.
    const RatioTarget targets[] = {
        {"BM_MixerOneSecond", "BM_PlainLoopFloor", 3.0},
        {"BM_MixerOneSecond", "BM_OpenALLoopback", 1.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
