// The shared voice set of the mixing benchmark and the system library's loopback rendering of it.
#pragma once
#include <cstdint>
#include <vector>

constexpr int MIX_BENCH_VOICES = 64;
constexpr int MIX_BENCH_SOURCE_RATE = 44100;
constexpr int MIX_BENCH_SOURCE_FRAMES = 44100;
constexpr int MIX_BENCH_OUTPUT_RATE = 48000;
constexpr int MIX_BENCH_BLOCK = 800;

// Interleaved 16-bit stereo voices, each a different tone, and their gains.
struct MixBenchVoices {
    std::vector<std::vector<int16_t>> samples;
    std::vector<float> gains;
};

const MixBenchVoices& MixBench_Voices();

// The system OpenAL library's loopback device playing the same voices; false when it cannot be set up.
bool MixBench_OpenLoopback();
// Renders one second of 48 kHz 16-bit stereo in 800-frame blocks.
void MixBench_RenderLoopback(int16_t* out);
void MixBench_CloseLoopback();
