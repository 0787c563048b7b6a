// Mixing blocks, advancing sources, source parameters, samplers and the panning table.
#pragma once
#include <cstdint>

#include "mixer/mixer_state.h"

struct MixParams {
    float gains[MIX_SPEAKER_SLOTS];
    float pitchFactor;
};

void aluMixBlock(ALCdevice* device, void* output, int32_t frames);
void aluAdvanceSources(ALCdevice* device, int32_t frames);
void aluBuildPanning(ALCdevice* device);
void aluComputeSourceParams(const MixSource* source, const ALCcontext* context, const ALCdevice* device,
                            MixParams* out, float gain);

typedef int32_t (*MixSampler)(float* out, int32_t frames, const MixBuffer* buffer, const MixSource* source,
                              const ALCdevice* device);
int32_t aluSampleMono8(float* out, int32_t frames, const MixBuffer* buffer, const MixSource* source, const ALCdevice* device);
int32_t aluSampleMono16(float* out, int32_t frames, const MixBuffer* buffer, const MixSource* source, const ALCdevice* device);
int32_t aluSampleMonoFloat32(float* out, int32_t frames, const MixBuffer* buffer, const MixSource* source, const ALCdevice* device);
int32_t aluSampleStereo8(float* out, int32_t frames, const MixBuffer* buffer, const MixSource* source, const ALCdevice* device);
int32_t aluSampleStereo16(float* out, int32_t frames, const MixBuffer* buffer, const MixSource* source, const ALCdevice* device);
int32_t aluSampleStereoFloat32(float* out, int32_t frames, const MixBuffer* buffer, const MixSource* source, const ALCdevice* device);

void aluMixRamped(int32_t sourceChannels, const float* samples, int32_t outputChannels, float* out,
                  float* currentGains, const float* targetGains, int32_t ramp, int32_t frames);

// The 14-bit fixed-point step of a source over its current buffer (combined pitch capped at 256).
int64_t aluSourceStep(const MixSource* source, const MixBuffer* buffer, const ALCdevice* device);

// Applies a "name=degrees,..." speaker layout to the channels' angles, then sorts the channels by angle.
void aluApplyLayout(const char* text, int32_t channels, int32_t* slots, float* angles);

// The mixer's configuration lookups; both answer the given default.
const char* aluConfigString(const char* name, const char* fallback);
bool aluConfigBool(const char* name, bool fallback);
