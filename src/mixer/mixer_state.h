// The mixer's records (context, sources, buffers), its process-wide values and its inner helpers.
#pragma once
#include <atomic>
#include <cstdint>

#include "mixer/al_api.h"

class Mutex;

enum : int {
    MIX_SPEAKER_SLOTS = 9,
    MIX_PANNING_ROWS = 512,
};

struct MixSource;

struct MixBuffer {
    MixBuffer* next;
    MixBuffer* previous;
    MixBuffer* queueNext;
    MixBuffer* queuePrevious;
    MixSource* queueOwner;   // the source whose queue holds the buffer
    const void* data;
    int32_t size;
    int32_t format;
    int32_t frequency;
    int32_t loopStart;
    int32_t frames;
    uint8_t flags;   // bit 0: owns its data
    ALuint name;
    char* textName;
};

struct MixSource {
    MixSource* next;
    MixSource* previous;
    MixBuffer* queueHead;
    MixBuffer* queueTail;
    int32_t buffersQueued;
    int32_t buffersProcessed;
    uint32_t listenerMask;
    ALuint name;
    int32_t state;
    bool firstMix;
    bool mixedThisBlock; // playing when the device's last block was mixed: only such a source advances
    bool noPanning;
    float currentGains[MIX_SPEAKER_SLOTS];
    float currentPitchFactor;
    int64_t playTime;
    int32_t startedFrames;
    float pitch;
    float appliedGain;
    float gain;
    float coneOuterGain;
    float minGain;
    float maxGain;
    float coneInnerAngle;
    float coneOuterAngle;
    float referenceDistance;
    float maxDistance;
    float rolloffFactor;
    float position[3];
    float velocity[3];
    float direction[3];
    bool sourceRelative;
    bool looping;
    int32_t distanceModel;
    uint32_t offset;
    uint32_t fraction;
    float dopplerFactor;
    MixBuffer* currentBuffer;
    int32_t sourceType;
    float blockPitchFactor;
};

struct ALCcontext_struct {
    int32_t distanceModel;
    float listenerPosition[3];
    float listenerVelocity[3];
    float listenerUp[3];
    float listenerForward[3];
    float listenerGain;
    float dopplerFactor;
    float dopplerVelocity;
    float speedOfSound;
    uint32_t listenerMask;
    Mutex* lock;
    MixSource* sourceHead;
    MixSource* sourceTail;
    ALuint nextSourceName;
    MixSource* freeSources;
    MixBuffer* bufferHead;
    MixBuffer* bufferTail;
    ALuint nextBufferName;
    ALCdevice* device;
    // Names to records, so a call finds its source or buffer without walking the lists.
    MixSource** sourceByName;
    ALuint sourceByNameCapacity;
    MixBuffer** bufferByName;
    ALuint bufferByNameCapacity;
};

// The current context, shared by the game thread and the output thread.
extern std::atomic<ALCcontext*> g_MixerContext;
// The audio tick's time stamp (microseconds of Timing_Time) that alSourcePlay copies; the audio core sets it.
extern std::atomic<int64_t> g_AudioTickTime;
// The time of the last mixed block; 0 until the first.
extern std::atomic<int64_t> g_MixerLastBlockTime;

// Blocks being mixed or advanced right now: a destroyed context waits for them, since they may have
// read it as current just before it stopped being so.
extern std::atomic<int32_t> g_MixerBlocksActive;

struct MixerBlockScope {
    MixerBlockScope() { g_MixerBlocksActive.fetch_add(1, std::memory_order_acq_rel); }
    ~MixerBlockScope() { g_MixerBlocksActive.fetch_sub(1, std::memory_order_acq_rel); }
    MixerBlockScope(const MixerBlockScope&) = delete;
    MixerBlockScope& operator=(const MixerBlockScope&) = delete;
};

// Raises an AL error for the calling thread.
void Mixer_SetError(ALenum error);
// The mixer's clock (Timing_Time unless a test set another).
int64_t Mixer_Time();
typedef int64_t (*MixerTimeFunction)();
// Test seam: the clock the mixer and the silent device read; null restores Timing_Time.
void Mixer_SetTimeFunction(MixerTimeFunction time);

void Mixer_Lock(ALCcontext* context);
void Mixer_Unlock(ALCcontext* context);
MixSource* Mixer_FindSource(ALCcontext* context, ALuint name);
// Records the name's source or buffer (null forgets it); the context lock is held.
void Mixer_IndexSource(ALCcontext* context, ALuint name, MixSource* source);
void Mixer_IndexBuffer(ALCcontext* context, ALuint name, MixBuffer* buffer);
MixBuffer* Mixer_FindBuffer(ALCcontext* context, ALuint name);

int32_t aluFormatChannels(int32_t format);
int32_t aluFormatBytes(int32_t format);
