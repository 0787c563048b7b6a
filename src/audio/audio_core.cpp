// The audio core's state: switches, start-up, sources and channel count, the per-frame tick, shutdown.
#include <new>

#include "audio/audio.h"
#include "audio/audio_emitter.h"
#include "audio/audio_group.h"
#include "audio/audio_queue.h"
#include "audio/audio_recorder.h"
#include "audio/listener.h"
#include "mixer/mixer_state.h"
#include "audio/ogg_audio.h"
#include "audio/sound_hardware.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "audio/audio_setup.h"

// Holds the audio core's global state and drives it from start-up to shutdown. Audio_Init makes
// the hardware object, the listener and one AL source per channel; Audio_Tick then moves gain
// ramps, pending stops, emitters, recorders and queues forward. Start-up, the tick and channel
// changes do nothing unless g_Audio.available was set beforehand through Audio_SetSwitches.
// Teardown has a fixed order: stop the instances, empty the emitter lists, then free sources and
// instance records.
AudioCore g_Audio = {false, false, 128, 127, nullptr, nullptr, 0, 400001, 1, 100000.0f, nullptr};

// Made by the first Audio_Init and reused by later ones; the pause and resume calls do nothing
// while it is null.
static SoundHardware* s_hardware;

bool Audio_NoAudio() { return SoundHardware_NoAudio(); }

void Audio_SetSwitches(bool noAudio, bool available)
{
    SoundHardware_SetNoAudio(noAudio);
    g_Audio.available = available;
}

void Audio_CloseHardware() { SoundHardware::Quit(); }

bool Audio_IsAvailable() { return g_Audio.available; }

int64_t Audio_Now() { return Mixer_Time(); }

// alGetError clears the error it reads, so after this call the return value is the only trace a
// caller has of it.
int32_t Audio_CheckError(const char* tag)
{
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        if (tag != nullptr)
            g_pLogConsole->Output("OpenAL error: %d (%s)\n", error, tag);
        else
            g_pLogConsole->Output("OpenAL error: %d\n", error);
    }
    return error;
}

const char* Audio_GetDeviceName()
{
    return alcGetString(alcGetContextsDevice(alcGetCurrentContext()), ALC_DEVICE_SPECIFIER);
}

// Overwrites both array pointers, so former arrays must be freed first. Only room for the instance
// pointers is made here; instanceCount starts at 0 although the array holds count slots.
void Audio_CreateSources(int32_t count)
{
    g_Audio.channelCount = count;
    g_Audio.sources = static_cast<ALuint*>(
        MemoryManager::Alloc(sizeof(ALuint) * size_t(count), __FILE__, __LINE__, true));
    g_Audio.instances = static_cast<SSoundInstance**>(
        MemoryManager::Alloc(sizeof(SSoundInstance*) * size_t(count), __FILE__, __LINE__, true));
    g_Audio.instanceCount = 0;
    alGenSources(count, g_Audio.sources);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        g_pLogConsole->Output("Error creating audio sources %d\n", error);
    g_OggAudio.Init(4, count);
    g_Audio.instanceLimit = count;
    Audio_CheckError("Audio_CreateSources");
}

// Sources and instance records go; the emitters' lists must already be empty of them.
static void Audio_FreeSources()
{
    g_OggAudio.Shutdown();
    if (g_Audio.sources != nullptr) {
        // Buffer 0 detaches whatever the source held. AL refuses that on a playing source, which
        // is why callers stop the instances first.
        for (int32_t i = 0; i < g_Audio.channelCount; i++)
            alSourcei(g_Audio.sources[i], AL_BUFFER, 0);
        alDeleteSources(g_Audio.channelCount, g_Audio.sources);
    }
    MemoryManager::Free(g_Audio.sources);
    g_Audio.sources = nullptr;
    // Only the first instanceCount slots hold records; the array itself is sized for the full
    // channel count.
    for (int32_t i = 0; i < g_Audio.instanceCount; i++)
        MemoryManager::Free(g_Audio.instances[i]);
    MemoryManager::Free(g_Audio.instances);
    g_Audio.instances = nullptr;
    g_Audio.instanceCount = 0;
}

void Audio_Init()
{
    if (s_hardware == nullptr)
        s_hardware = new (MemoryManager::Alloc(sizeof(SoundHardware), __FILE__, __LINE__, true)) SoundHardware();
    s_hardware->Init();
    Audio_StartCore();
}

// With audio switched off, available is cleared too, so the later checks of that flag also fail
// and no sources are made.
void Audio_StartCore()
{
    if (Audio_NoAudio()) {
        g_Audio.available = false;
        return;
    }
    if (!g_Audio.available)
        return;
    if (g_Audio.listener == nullptr)
        g_Audio.listener = new (MemoryManager::Alloc(sizeof(Listener), __FILE__, __LINE__, true)) Listener();
    // The default limit of 127 gives 128 sources, equal to the default channelCount;
    // Audio_CreateSources then stores 128 as the new limit.
    Audio_CreateSources(g_Audio.instanceLimit + 1);
    alDistanceModel(AL_INVERSE_DISTANCE);
    Listener* l = g_Audio.listener;
    // The listener starts at the origin facing +z with +y up, and one kept from an earlier start
    // is put back there.
    l->position[0] = l->position[1] = l->position[2] = 0.0f;
    l->at[0] = 0.0f;
    l->at[1] = 0.0f;
    l->at[2] = 1.0f;
    l->up[0] = 0.0f;
    l->up[1] = 1.0f;
    l->up[2] = 0.0f;
    Audio_CheckError("Audio_Init");
}

void Audio_SetChannelCount(int32_t n)
{
    if (!g_Audio.available)
        return;
    if (n < 2)
        n = 2;
    n += n % 4;
    // Compared after the adjustments above, so a request that ends at the present count interrupts
    // no sound.
    if (n == g_Audio.channelCount)
        return;
    g_pLogConsole->Output("Audio setting channel count to %d\n", n);
    // Instances are stopped while their sources still exist; the steps below delete those sources.
    if (!Audio_NoAudio())
        for (int32_t i = 0; i < g_Audio.instanceCount; i++)
            Audio_StopInstance(g_Audio.instances[i], true);
    Audio_ClearEmitterLists();
    Audio_FreeSources();
    Audio_CreateSources(n);
}

// An end time above zero marks a running ramp. From 0.2 to 1.0 between times 1000 and 3000, time
// 1500 gives fraction 0.25 and gain 0.4. Past the end the gain lands exactly on the target and the
// zeroed end time switches the ramp off.
static void Audio_AdvanceRamp(float* gain, float start, float target, int64_t startTime, int64_t* endTime, int64_t now)
{
    if (*endTime <= 0)
        return;
    if (now > *endTime) {
        *gain = target;
        *endTime = 0;
        return;
    }
    double fraction = double(now - startTime) / double(*endTime - startTime);
    *gain = float(double(start) + double(target - start) * fraction);
}

static void Audio_AdvanceTable(const SoundTable& table, int64_t now)
{
    for (int32_t i = 0; i < table.count; i++)
        if (SSoundEntry* e = table.items[i])
            Audio_AdvanceRamp(&e->gain, e->rampStartGain, e->rampTargetGain, e->rampStartTime, &e->rampEndTime, now);
}

void Audio_Tick()
{
    if (!g_Audio.available || g_Audio.suspended)
        return;
    if (g_MixerLastBlockTime.load(std::memory_order_acquire) == 0)
        g_MixerLastBlockTime.store(Audio_Now(), std::memory_order_release);
    // One reading serves all the ramps below, so sounds and instances move to the same moment.
    int64_t now = Audio_Now();
    g_AudioTickTime.store(now, std::memory_order_release);
    AudioGroup_Tick();
    if (g_Audio.listener != nullptr)
        g_Audio.listener->Apply();
    Audio_CheckError("Audio_Tick Start");
    g_OggAudio.Tick(g_Audio.instances, g_Audio.instanceCount);
    Audio_AdvanceTable(g_SoundTables.sounds, now);
    Audio_AdvanceTable(g_SoundTables.bufferSounds, now);
    Audio_AdvanceTable(g_SoundTables.queues, now);
    for (int32_t i = 0; i < g_Audio.instanceCount; i++) {
        SSoundInstance* instance = g_Audio.instances[i];
        if (!instance->playing)
            continue;
        // A pending stop counts ticks: a counter at 1 becomes 2 now and 3 on the next tick, when
        // the instance is stopped. Until then its ramp and gain are left alone.
        if (instance->stopCounter != 0) {
            if (instance->stopCounter >= 3) {
                instance->stopCounter = 0;
            } else if (++instance->stopCounter == 3) {
                Audio_StopInstance(instance, true);
                instance->stopCounter = 0;
            }
            continue;
        }
        Audio_AdvanceRamp(&instance->gain, instance->rampStartGain, instance->rampTargetGain,
                          instance->rampStartTime, &instance->rampEndTime, now);
        // An instance without a source has a negative index; its ramp still advances, but there is
        // nothing to set.
        if (instance->sourceIndex >= 0)
            alSourcef(g_Audio.sources[instance->sourceIndex], AL_GAIN, Audio_EffectiveGain(instance));
    }
    Audio_UpdateEmitters();
    Audio_PollRecorders();
    // A queue's sound id is its table index plus AUDIO_QUEUE_BASE; empty slots are skipped.
    for (int32_t i = 0; i < g_SoundTables.queues.count; i++)
        if (g_SoundTables.queues.items[i] != nullptr)
            Audio_DrainQueue(Audio_FindInstanceOfSound(AUDIO_QUEUE_BASE + i), AUDIO_QUEUE_BASE + i, false);
    Audio_CheckError("Audio_Tick End");
}

// The flag makes Audio_Tick return early, so ramps and stop counters are not advanced until
// Audio_Resume clears it.
void Audio_Suspend()
{
    g_pLogConsole->Output("Suspending Audio...\n");
    g_Audio.suspended = true;
    g_OggAudio.SuspendThreads();
    g_pLogConsole->Output("Audio Suspended\n");
}

void Audio_Resume()
{
    g_Audio.suspended = false;
    g_OggAudio.ResumeThreads();
}

// Acts only when audio is not switched off yet the AL core is unavailable; with the core running
// it does nothing.
void Audio_HardwarePause()
{
    if (!Audio_NoAudio() && !g_Audio.available && s_hardware != nullptr)
        SoundHardware_PauseMusic();
}

void Audio_HardwareResume()
{
    if (!Audio_NoAudio() && !g_Audio.available && s_hardware != nullptr)
        SoundHardware_ResumeMusic();
}

void Audio_Quit()
{
    if (g_Audio.available) {
        Audio_StopAllRecorders();
        if (!Audio_NoAudio())
            for (int32_t i = 0; i < g_Audio.instanceCount; i++)
                Audio_StopInstance(g_Audio.instances[i], true);
        // Audio_FreeSources calls this again, so Shutdown must go on accepting a second call.
        g_OggAudio.Shutdown();
        Audio_ClearEmitterLists();
        Audio_FreeSources();
    }
    // From here on the cleanup also runs when the core never became available.
    Audio_FreeRecorders();
    // The group loaders end before the tables they fill go.
    AudioGroup_DestroyAll();
    SoundTables_FreeAll();
    Audio_FreeEmitters();
    if (g_Audio.listener != nullptr) {
        // The listener was built by placement new in manager memory, so its destructor is called
        // by hand and the block goes back to the manager.
        g_Audio.listener->~Listener();
        MemoryManager::Free(g_Audio.listener);
        g_Audio.listener = nullptr;
    }
    // A following pass starts as the first did.
    g_Audio.channelCount = 128;
    // One below channelCount, because Audio_StartCore adds one to the limit when it creates the
    // sources.
    g_Audio.instanceLimit = 127;
    g_Audio.defaultListenerMask = 1;
    g_Audio.suspended = false;
}
