// Inner helpers shared by mixing and advancing: playable buffers, and sampler choice.
#pragma once
#include <cstdint>

#include "mixer/alu.h"

bool Mixer_BufferPlayable(const MixBuffer* b);
MixSampler Mixer_ChooseSampler(int32_t channels, int32_t bytes);
// Samples and adds into a stereo mix at fixed gains in one pass; false for formats without a sampler.
bool Mixer_SampleIntoStereo(float* mix, int32_t frames, const MixBuffer* b, const MixSource* s, const ALCdevice* d,
                            float left, float right);
