// Mixing one block: the sources' samples, ramped gains and the conversion into the device's format.
#include <cmath>
#include <cstring>

#include "mixer/alu.h"
#include "mixer/device.h"
#include "mixer/mixer_sample.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/thread.h"

// The scratch blocks grow to the largest block asked for and are kept for the process.
struct MixScratch {
    float* mix;
    // Capacities are in bytes, not in floats.
    size_t mixBytes;
    float* samples;
    size_t sampleBytes;
};
static MixScratch s_scratch;
// Guards both scratch blocks for a whole mix. It is taken after the context lock, and any new user
// of both must keep that order.
static Mutex s_scratchLock("MixScratchMutex");

static float* Mix_EnsureScratch(float** block, size_t* have, size_t need)
{
    // The old content is dropped, not carried over. After a failed allocation the capacity is 0,
    // so the next call tries again.
    if (need > *have) {
        MemoryManager::Free(*block);
        *block = static_cast<float*>(MemoryManager::Alloc(need, __FILE__, __LINE__, false));
        *have = *block != nullptr ? need : 0;
    }
    return *block;
}

// Adds to what out already holds. Each source channel is added to each output channel with a gain
// that moves linearly over ramp frames and then holds. currentGains is only read; the caller
// stores the reached gains afterwards.
void aluMixRamped(int32_t sourceChannels, const float* samples, int32_t outputChannels, float* out,
                  float* currentGains, const float* targetGains, int32_t ramp, int32_t frames)
{
    for (int32_t i = 0; i < sourceChannels; i++) {
        for (int32_t j = 0; j < outputChannels; j++) {
            float h = 1.0f;
            // Stereo into stereo keeps left and right apart, while stereo into another layout
            // gives each side half weight so that the two sum to one signal. Mono passes at full
            // weight.
            if (sourceChannels == 2)
                h = outputChannels == 2 ? (i == j ? 1.0f : 0.0f) : 0.5f;
            float c = currentGains[j] * h;
            float step = ramp > 0 ? (targetGains[j] * h - c) / float(ramp) : 0.0f;
            int32_t m = 0;
            if (std::fabs(step) > 1.1920929e-7f) {
                // The ramp can be longer than the samples at hand, in which case it stops part
                // way. From 0 to 1 over 4 frames, the samples get 0, 0.25, 0.5 and 0.75, and later
                // ones get 1.
                m = ramp < frames ? ramp : frames;
                for (int32_t k = 0; k < m; k++) {
                    out[k * outputChannels + j] += c * samples[k * sourceChannels + i];
                    c += step;
                }
                // Lands exactly on the target, as repeated adding leaves a rounding error.
                if (m == ramp)
                    c = targetGains[j] * h;
            }
            // A held gain this small is treated as silence and its samples are skipped.
            if (std::fabs(c) > 0.001f)
                for (int32_t k = m; k < frames; k++)
                    out[k * outputChannels + j] += samples[k * sourceChannels + i] * c;
        }
    }
}

// True when adding with a ramp would use fixed gains on both stereo channels, each large enough to be
// added: the ramp step is too small to apply, as aluMixRamped decides it.
static bool Mix_FixedGains(const float* current, const float* target, int32_t ramp, float* left, float* right)
{
    for (int j = 0; j < 2; j++) {
        // The step and both thresholds must stay equal to those in aluMixRamped, or the two mixing
        // paths would disagree about the same source.
        float c = current[j];
        float step = ramp > 0 ? (target[j] - c) / float(ramp) : 0.0f;
        if (std::fabs(step) > 1.1920929e-7f || !(std::fabs(c) > 0.001f))
            return false;
    }
    *left = current[0];
    *right = current[1];
    return true;
}

static int16_t Mix_ToShort(float v)
{
    float scaled = v * 32768.0f;
    if (!(scaled == scaled))
        return 0;   // NaN has no integer value
    // Full scale positive gives 32768, one more than fits, so it becomes 32767. Without the
    // limits, converting a louder sum would be undefined.
    if (scaled > 32767.0f)
        scaled = 32767.0f;
    if (scaled < -32768.0f)
        scaled = -32768.0f;
    return int16_t(scaled);
}

// Where a source starts in this block, from its play stamp against the last block's time.
static int32_t Mix_StartFrame(MixSource* s, int32_t frames)
{
    int64_t last = g_MixerLastBlockTime.load(std::memory_order_acquire);
    s->startedFrames = 0;
    // Only a source still at its very beginning can be delayed, and only when an earlier block
    // gives a time to measure from.
    if (s->offset != 0 || last == 0)
        return 0;
    int64_t delta = 0;
    // Microseconds times frequency, so dividing by 1000000 gives frames. A source stamped 5000
    // microseconds after the last block at 48000 Hz is delayed 240 frames; in a block of 800, that
    // leaves 560.
    if (__builtin_mul_overflow(s->playTime - last, int64_t(s->currentBuffer->frequency), &delta))
        return 0;
    // Less than one frame, including a stamp older than the last block, means starting at once.
    if (delta < 1000000)
        return 0;
    int64_t delay = delta / 1000000;
    // A delay that reaches past this block is dropped, and the source starts at its first frame.
    if (delay >= frames)
        return 0;
    s->startedFrames = frames - int32_t(delay);
    return int32_t(delay);
}

void aluMixBlock(ALCdevice* device, void* output, int32_t frames)
{
    // Must come before the context is read: otherwise alcDestroyContext could see no active block
    // and free the context this one had just picked up.
    MixerBlockScope active;
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr || frames <= 0 || output == nullptr)
        return;
    int32_t outChannels = aluFormatChannels(device->format);
    int32_t outBytes = aluFormatBytes(device->format);
    Mixer_Lock(c);
    s_scratchLock.Lock();
    // The sample scratch is shared by the sources in turn, so it is sized for the one with the
    // most channels.
    int32_t widest = 1;
    for (MixSource* s = c->sourceHead; s != nullptr; s = s->next) {
        if (s->state == AL_PLAYING && Mixer_BufferPlayable(s->currentBuffer) && (s->listenerMask & device->listenerMask) != 0) {
            int32_t ch = aluFormatChannels(s->currentBuffer->format);
            if (ch > widest)
                widest = ch;
        }
    }
    float* mix = Mix_EnsureScratch(&s_scratch.mix, &s_scratch.mixBytes, size_t(frames) * size_t(outChannels) * sizeof(float));
    float* samples = Mix_EnsureScratch(&s_scratch.samples, &s_scratch.sampleBytes, size_t(frames) * size_t(widest) * sizeof(float));
    if (mix == nullptr || samples == nullptr) {
        s_scratchLock.Unlock();
        Mixer_Unlock(c);
        return;
    }
    // Sources are added on top of each other, so the sum must start at zero.
    std::memset(mix, 0, size_t(frames) * size_t(outChannels) * sizeof(float));

    for (MixSource* s = c->sourceHead; s != nullptr; s = s->next) {
        // Marked before the listener mask is tested, so a playing source this device does not hear
        // still counts as mixed.
        s->mixedThisBlock = s->state == AL_PLAYING && Mixer_BufferPlayable(s->currentBuffer);
        if (!s->mixedThisBlock || (s->listenerMask & device->listenerMask) == 0)
            continue;
        MixBuffer* b = s->currentBuffer;
        int32_t start = Mix_StartFrame(s, frames);
        int32_t count = frames - start;
        bool first = s->firstMix;
        MixParams params;
        // A source's first block takes its target gains as the current ones, so it starts at its
        // proper level instead of sliding there from old values.
        if (first) {
            s->appliedGain = s->gain;
            aluComputeSourceParams(s, c, device, &params, s->gain);
            std::memcpy(s->currentGains, params.gains, sizeof(params.gains));
            s->currentPitchFactor = params.pitchFactor;
            s->firstMix = false;
        }
        aluComputeSourceParams(s, c, device, &params, s->gain);
        int32_t channels = aluFormatChannels(b->format);
        int32_t bytes = aluFormatBytes(b->format);
        MixSampler sampler = Mixer_ChooseSampler(channels, bytes);
        if (sampler == nullptr) {
            g_pLogConsole->Output("no mixing function for %d source channels %d source bytes\n", channels, bytes);
            continue;
        }
        s->blockPitchFactor = params.pitchFactor;
        float* into = mix + size_t(start) * size_t(outChannels);
        float left = 0.0f, right = 0.0f;
        // Fixed stereo gains need no ramp, so the samples go straight into the mix without passing
        // through the scratch block.
        if (outChannels == 2 && Mix_FixedGains(s->currentGains, params.gains, first ? 0 : count, &left, &right)) {
            Mixer_SampleIntoStereo(into, count, b, s, device, left, right);
        } else {
            // The sampler may give fewer frames than asked. The ramp still runs over the full
            // count, but only the frames produced are added.
            int32_t produced = sampler(samples, count, b, s, device);
            aluMixRamped(channels, samples, outChannels, into, s->currentGains, params.gains, first ? 0 : count,
                         produced < count ? produced : count);
        }
        // This block's target becomes the starting point of the next block's ramp, which keeps the
        // level free of jumps.
        std::memcpy(s->currentGains, params.gains, sizeof(params.gains));
        s->currentPitchFactor = params.pitchFactor;
        s->appliedGain = s->gain;
    }

    size_t values = size_t(frames) * size_t(outChannels);
    if (outBytes == 4) {
        std::memcpy(output, mix, values * sizeof(float));
    } else if (outBytes == 2) {
        int16_t* o = static_cast<int16_t*>(output);
        for (size_t i = 0; i < values; i++)
            o[i] = Mix_ToShort(mix[i]);
    }
    s_scratchLock.Unlock();
    // Stored while the context lock is still held, so the next block measures its start delays
    // from this moment.
    g_MixerLastBlockTime.store(Mixer_Time(), std::memory_order_release);
    Mixer_Unlock(c);
}
